// XScrolledView: a view whose content scrolls. The scroll offset (x, y) is never positive;
// scrolling moves the children by the offset's change.
#pragma once

#include "juce/views/XView.h"

inline namespace juce_edition {

class XScrolledView : public XView {
public:
    XScrolledView() = default;
    explicit XScrolledView(const XRect& frame) : XView(frame) {}

    // The offset moves by (dx, dy), each coordinate held at 0 or below; the children move
    // by what the offset really moved.
    void ScrollBy(int32 dx, int32 dy);
    void ScrollTo(int32 x, int32 y) { ScrollBy(x - offset_.x, y - offset_.y); }
    XPoint ScrollOffset() const { return offset_; }

    // The point goes to the parent as the frame origin minus the scroll offset.
    bool MouseDown(const XPoint& p, int32 button) override;
    bool MouseMoved(const XPoint& p, int32 button) override;
    bool MouseUp(const XPoint& p, int32 button) override;
    bool MouseWheel(const XPoint& p, int32 delta) override;

private:
    XPoint InParent(const XPoint& p) const;

    XPoint offset_{0, 0};
};

}  // namespace juce_edition
