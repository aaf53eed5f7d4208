// The JUCE edition's base, free of JUCE: registry writers and key paths, threads,
// broadcasters, the file and folder helpers.
// Every public header of the folder.
#pragma once

#include "juce/base/XBroadcaster.h"
#include "juce/base/XFileOps.h"
#include "juce/base/XInstallJuceEdition.h"
#include "juce/base/XRegistryValues.h"
#include "juce/base/XThread.h"
#include "juce/base/XVirtualBlockPool.h"
