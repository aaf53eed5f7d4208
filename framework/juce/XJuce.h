// The framework on JUCE 7: the installer's additions to the core and its host layer.
#pragma once

#include "core/XEdition.h"
#include "core/XFile.h"
#include "core/XFolderScan.h"
#include "core/XTextFile.h"
#include "juce/XBroadcaster.h"
#include "juce/XColorPicker.h"
#include "juce/XControl.h"
#include "juce/XControlRegistry.h"
#include "juce/XFileOps.h"
#include "juce/XJuceFile.h"
#include "juce/XKeys.h"
#include "juce/XRegistryValues.h"
#include "juce/XScrolledView.h"
#include "juce/XTemplateReader.h"
#include "juce/XThread.h"
#include "juce/XView.h"
