// The framework on JUCE 7: the installer's additions to the core and its host layer.
#pragma once

#include "juce/XRegistryValues.h"
