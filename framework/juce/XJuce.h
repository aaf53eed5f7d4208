// The framework on JUCE 7: the installer's additions to the core and its host layer.
#pragma once

#include "core/XColorTable.h"
#include "core/XEdition.h"
#include "core/XFile.h"
#include "core/XFolderScan.h"
#include "core/XFontTable.h"
#include "core/XTextFile.h"
#include "juce/XBroadcaster.h"
#include "juce/XFileOps.h"
#include "juce/XJuceFile.h"
#include "juce/XLookAndFeel.h"
#include "juce/XFont.h"
#include "juce/XGraphicsPort.h"
#include "juce/XImage.h"
#include "juce/XRegistryValues.h"
#include "juce/XResourceManager.h"
#include "juce/XThread.h"
