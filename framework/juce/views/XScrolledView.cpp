/*
 * Scrolls a view by moving its child components along with a stored offset, and hands mouse events
 * on to the parent view after converting the point, a right press first opening the context menu.
 */
#include "juce/views/XScrolledView.h"

#include <algorithm>

inline namespace juce_edition {

void XScrolledView::ScrollBy(int32 dx, int32 dy) {
    if (dx == 0 && dy == 0) return;
    const XPoint before = offset_;
    auto held = [](int32 from, int32 d) {
        // Added in 64 bits because the sum of two int32 values can overflow before it is clamped.
        const int64 v = static_cast<int64>(from) + d;
        return static_cast<int32>(std::clamp<int64>(v, -0x7FFFFFFF, 0));
    };
    offset_ = XPoint(held(offset_.x, dx), held(offset_.y, dy));
    // The children follow the clamped change, not the request: at offset -5, a dy of 20 gives 0
    // and moves them by 5.
    const int32 mx = offset_.x - before.x;
    const int32 my = offset_.y - before.y;
    if (mx == 0 && my == 0) return;
    for (juce::Component* c : getChildren()) c->setTopLeftPosition(c->getX() + mx, c->getY() + my);
    InvalidateBounds();
}

XPoint XScrolledView::InParent(const XPoint& p) const {
    return XPoint(p.x + getX() - offset_.x, p.y + getY() - offset_.y);
}

bool XScrolledView::MouseDown(const XPoint& p, int32 button) {
    if (button == 2) ShowContextMenu(p);
    XView* parent = ParentView();
    return parent && parent->MouseDown(InParent(p), button);
}

bool XScrolledView::MouseMoved(const XPoint& p, int32 button) {
    XView* parent = ParentView();
    return parent && parent->MouseMoved(InParent(p), button);
}

bool XScrolledView::MouseUp(const XPoint& p, int32 button) {
    XView* parent = ParentView();
    return parent && parent->MouseUp(InParent(p), button);
}

bool XScrolledView::MouseWheel(const XPoint& p, int32 delta) {
    XView* parent = ParentView();
    return delta != 0 && parent && parent->MouseWheel(InParent(p), delta);
}

}  // namespace juce_edition
