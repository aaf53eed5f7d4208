// The Shift swipe of dragging controls.
#include "qt/widgets/XSwipe.h"

#include "models/XShiftSwipe.h"
#include "qt/views/IViewContainer.h"
#include "qt/views/XView.h"

void XTakeShiftSwipe(XView* view, bool& engaged) {
    // A null view is passed on together with a null window, so the shared swipe function decides
    // what becomes of engaged, not this wrapper.
    XShiftSwipeTake(view ? view->Window() : nullptr, view, engaged);
}

bool XFollowShiftSwipe(XView* view, bool& engaged) {
    return XShiftSwipeFollow(view ? view->Window() : nullptr, view, engaged);
}

void XReleaseShiftSwipe(XView* view, bool& engaged) {
    XShiftSwipeRelease(view ? view->Window() : nullptr, view, engaged);
}
