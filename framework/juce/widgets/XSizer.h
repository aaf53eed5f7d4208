// XSizer on JUCE ("sizer"): the splitter bar between sibling views.
//
// The template names the views before the bar ("addtopleft": above a horizontal bar, left
// of a vertical one) and after it ("addbottomright"); "draw" false makes the bar invisible
// but still draggable. When attached, the bar takes its orientation from its shape,
// becomes 5 pixels thick (0 without drawing), looks its neighbours up among its parent's
// children once and fits them against itself. Dragging it with the left button moves it
// and both groups' edges next to it, measured in screen coordinates; no neighbour is
// made smaller than the minimum size. A drag that hits the minimum blocks until the
// pointer moves back the other way.
//
// The bar does not own its neighbours. GUI thread only.
#pragma once

#include "core/XObjectList.h"
#include "core/XPoint.h"
#include "models/XSizerRules.h"
#include "core/XStringList.h"
#include "juce/views/XView.h"

inline namespace juce_edition {

class XSizer : public XView {
public:
    XSizer();
    ~XSizer() override;

    void Configure(const XMessage& attrs) override;
    void Attached() override;
    void Draw(XGraphicsPort* port) override;
    int32 CursorAt(const XPoint& p) override;
    bool MouseDown(const XPoint& p, int32 button) override;
    bool MouseMoved(const XPoint& p, int32 button) override;
    bool MouseUp(const XPoint& p, int32 button) override;
    // Outside a drag: the neighbours' edges next to the bar move by the point's y
    // (horizontal bar) or x (vertical bar), those before it by d and those after by -d;
    // the bar stays.
    void MoveEdgesBy(const XPoint& p) override;

    // Fits the view against the bar and adds it to the views before or after it.
    void AttachTopLeft(XView* view);
    void AttachBottomRight(XView* view);

    bool IsHorizontal() const { return horizontal_; }
    bool IsDragging() const { return drag_.dragging; }
    bool IsBlocked() const { return drag_.blocked; }
    bool Draws() const { return draw_; }
    int32 MinimumSize() const { return minSize_; }
    int32 CountTopLeft() const { return topLeft_.CountItems(); }
    int32 CountBottomRight() const { return bottomRight_.CountItems(); }

private:
    XObjectList topLeft_;
    XObjectList bottomRight_;
    XStringList topLeftNames_;
    XStringList bottomRightNames_;
    int32 cursor_;
    XSizerDrag drag_;
    bool horizontal_ = true;
    bool draw_ = true;
    int32 minSize_;
};

}  // namespace juce_edition
