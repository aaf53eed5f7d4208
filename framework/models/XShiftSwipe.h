// The Shift swipe of dragging controls, for the view containers of both toolkit editions
// (Container: one with SwipeSource and SetSwipeSource): while Shift is held, a drag hands
// the container's swipe to the view (so the swipe goes on instead of the control changing);
// once Shift is let go, the view gives the swipe back and the drag goes on as usual.
#pragma once

#include "models/XInputState.h"

// At a press: with Shift held the view takes the swipe and engaged is set.
template <class Container, class View>
void XShiftSwipeTake(Container* container, View* view, bool& engaged) {
    if (!IsShiftDown() || !container) return;
    container->SetSwipeSource(view);
    engaged = true;
}

// True while Shift holds the swipe for the view (the drag must not change the control);
// engaged remembers that the view took it. Once Shift is let go the view gives it back.
template <class Container, class View>
bool XShiftSwipeFollow(Container* container, View* view, bool& engaged) {
    if (IsShiftDown() && container) {
        if (container->SwipeSource() != view) {
            container->SetSwipeSource(view);
            engaged = true;
        }
        return true;
    }
    if (engaged && container && container->SwipeSource() == view) {
        container->SetSwipeSource(nullptr);
        engaged = false;
    }
    return false;
}

// At the release: the view gives the swipe back if it holds it; engaged is cleared.
template <class Container, class View>
void XShiftSwipeRelease(Container* container, View* view, bool& engaged) {
    if (container && container->SwipeSource() == view) container->SetSwipeSource(nullptr);
    engaged = false;
}
