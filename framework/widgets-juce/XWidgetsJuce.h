// The widget set on JUCE 7.
#pragma once

#include "widgets-juce/XButton.h"
#include "widgets-juce/XLCDView.h"
#include "widgets-juce/XMatrix.h"
#include "widgets-juce/XPot.h"
#include "widgets-juce/XSlider.h"
#include "widgets-juce/XSpinner.h"
#include "widgets-juce/XTouchKey.h"
#include "widgets-juce/XWidgetControls.h"
