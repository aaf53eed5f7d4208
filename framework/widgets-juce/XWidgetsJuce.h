// The widget set on JUCE 7.
#pragma once

#include "widgets-juce/XButton.h"
#include "widgets-juce/XQDialog.h"
#include "widgets-juce/XQPopupWindow.h"
#include "widgets-juce/XSizer.h"
#include "widgets-juce/XWidgetControls.h"
#include "widgets-juce/XWindowFrame.h"
