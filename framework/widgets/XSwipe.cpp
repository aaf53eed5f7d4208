// The Shift swipe of dragging controls.
#include "widgets/XSwipe.h"

#include "core/XInputState.h"
#include "qt/IViewContainer.h"
#include "qt/XView.h"

void XTakeShiftSwipe(XView* view, bool& engaged) {
    if (!IsShiftDown()) return;
    if (IViewContainer* w = view ? view->Window() : nullptr) {
        w->SetSwipeSource(view);
        engaged = true;
    }
}

bool XFollowShiftSwipe(XView* view, bool& engaged) {
    IViewContainer* w = view ? view->Window() : nullptr;
    if (IsShiftDown() && w) {
        if (w->SwipeSource() != view) {
            w->SetSwipeSource(view);
            engaged = true;
        }
        return true;
    }
    if (engaged && w && w->SwipeSource() == view) {
        w->SetSwipeSource(nullptr);
        engaged = false;
    }
    return false;
}

void XReleaseShiftSwipe(XView* view, bool& engaged) {
    if (IViewContainer* w = view ? view->Window() : nullptr)
        if (w->SwipeSource() == view) w->SetSwipeSource(nullptr);
    engaged = false;
}
