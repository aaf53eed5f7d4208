// The framework's views and skins on JUCE 7, with the installer's additions to the core.
// Every public header of the folder.
#pragma once

#include "juce/views/XColorPicker.h"
#include "juce/views/XControl.h"
#include "juce/views/XControlRegistry.h"
#include "juce/views/XFont.h"
#include "juce/views/XGraphicsPort.h"
#include "juce/views/XGuiApp.h"
#include "juce/views/XImage.h"
#include "juce/views/XJuceApplication.h"
#include "juce/views/XJuceFile.h"
#include "juce/views/XKeys.h"
#include "juce/views/XLookAndFeel.h"
#include "juce/views/XQDialog.h"
#include "juce/views/XQMenu.h"
#include "juce/views/XQPopupWindow.h"
#include "juce/views/XResourceManager.h"
#include "juce/views/XScrolledView.h"
#include "juce/views/XTemplateReader.h"
#include "juce/views/XTextView.h"
#include "juce/views/XTopLevelWindow.h"
#include "juce/views/XView.h"
