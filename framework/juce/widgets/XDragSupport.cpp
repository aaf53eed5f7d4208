// The dragging widgets' pointer and last drag point.
#include "juce/widgets/XDragSupport.h"

#include "juce/views/XView.h"

inline namespace juce_edition {

XPoint& XLastDragPoint() {
    static XPoint point;
    return point;
}

void XHideDragPointer() {
    XView::HideCursor();
}

void XShowDragPointer() {
    XView::ShowCursor();
}

void XShowDragPointerAt(const XPoint& screen) {
    XView::SetMousePosition(screen.x, screen.y);
    XShowDragPointer();
}

}  // namespace juce_edition
