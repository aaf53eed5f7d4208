// The widget set on JUCE 7.
#pragma once

#include "widgets-juce/XWidgetControls.h"
#include "widgets-juce/XQPopupWindow.h"
