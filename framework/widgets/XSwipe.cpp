// The Shift swipe of dragging controls.
#include "widgets/XSwipe.h"

#include "core/XShiftSwipe.h"
#include "qt/IViewContainer.h"
#include "qt/XView.h"

// Passes each call on to the core swipe functions together with the view's window, null for a null
// view; the caller keeps the engaged flag.
void XTakeShiftSwipe(XView* view, bool& engaged) {
    XShiftSwipeTake(view ? view->Window() : nullptr, view, engaged);
}

bool XFollowShiftSwipe(XView* view, bool& engaged) {
    return XShiftSwipeFollow(view ? view->Window() : nullptr, view, engaged);
}

void XReleaseShiftSwipe(XView* view, bool& engaged) {
    XShiftSwipeRelease(view ? view->Window() : nullptr, view, engaged);
}
