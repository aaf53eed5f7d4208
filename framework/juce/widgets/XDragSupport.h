// What the dragging widgets (the knob and the sliders) share: the last pointer position of
// the drag in progress, and the pointer hidden while a drag runs.
//
// GUI thread only.
#pragma once

#include "core/XPoint.h"

inline namespace juce_edition {

// The last pointer position of the drag in progress, in the dragged view's coordinates
// (only one drag runs at a time).
XPoint& XLastDragPoint();

// Hides the pointer for a drag.
void XHideDragPointer();
// Shows it again where it is, or first moves it to screen (screen coordinates).
void XShowDragPointer();
void XShowDragPointerAt(const XPoint& screen);

}  // namespace juce_edition
