// The dragging widgets' pointer and last drag point.
#include "widgets-juce/XDragSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

inline namespace juce_edition {

XPoint& XLastDragPoint() {
    // One point is shared by all callers, and the reference lets them write it as well as read it.
    static XPoint point;
    return point;
}

void XHideDragPointer() {
    juce::Desktop::getInstance().getMainMouseSource().hideCursor();
}

void XShowDragPointer() {
    juce::Desktop::getInstance().getMainMouseSource().revealCursor();
}

void XShowDragPointerAt(const XPoint& screen) {
    // The pointer is moved before it is revealed, so it does not flash at its old place.
    juce::Desktop::setMousePosition(juce::Point<int>(screen.x, screen.y));
    XShowDragPointer();
}

}  // namespace juce_edition
