// The Shift swipe of dragging controls: while Shift is held, a drag hands the window's swipe
// to the view (so the window scrolls instead of the control changing); once Shift is let go,
// the view gives the swipe back and the drag goes on as usual.
#pragma once

class XView;

// At a press: with Shift held the view takes the window's swipe and engaged is set.
void XTakeShiftSwipe(XView* view, bool& engaged);
// True while Shift holds the swipe for the view (the drag must not change the control);
// engaged remembers that the view took it.
bool XFollowShiftSwipe(XView* view, bool& engaged);
// At the release: the view gives the window's swipe back if it holds it; engaged is cleared.
void XReleaseShiftSwipe(XView* view, bool& engaged);
