// The widget set on JUCE 7.
#pragma once

#include "widgets-juce/XButton.h"
#include "widgets-juce/XFaderBar.h"
#include "widgets-juce/XPictView.h"
#include "widgets-juce/XPopupMenu.h"
#include "widgets-juce/XPot.h"
#include "widgets-juce/XQMenu.h"
#include "widgets-juce/XQDialog.h"
#include "widgets-juce/XQPopupWindow.h"
#include "widgets-juce/XShapeViews.h"
#include "widgets-juce/XSizer.h"
#include "widgets-juce/XSlider.h"
#include "widgets-juce/XSpinner.h"
#include "widgets-juce/XTextEditView.h"
#include "widgets-juce/XTimeEdit.h"
#include "widgets-juce/XWidgetControls.h"
#include "widgets-juce/XWindowFrame.h"
