// XSizer: the splitter bar ("sizer") between sibling views.
//
// The template names the views on its top or left side ("addtopleft") and those on its
// bottom or right side ("addbottomright"); at its first attachment the bar takes its
// orientation from its shape (wider than tall: a horizontal bar that moves up and down),
// becomes 5 pixels thick (0 with "draw" false) and fits its neighbours against itself.
// Dragging it moves it and resizes both groups, never letting a view shrink below 10 pixels;
// once blocked, the drag waits until the pointer comes back over the bar.
//
// The bar does not own its neighbours. GUI thread only.
#pragma once

#include <string>
#include <vector>

#include "core/XObjectList.h"
#include "core/XPoint.h"
#include "models/XSizerRules.h"
#include "qt/views/XView.h"

class XSizer : public XView {
public:
    XSizer();
    ~XSizer() override;

    void Configure(const XMessage& attrs) override;
    bool IsEnabled() override { return true; }
    int CursorAt(const XPoint& p) override;
    void Attached() override;
    void Draw() override;
    void FrameMoved(const XPoint& delta) override;
    bool MouseDown(const XPoint& p, int button) override;
    bool MouseMoved(const XPoint& p, int buttons) override;
    bool MouseUp(const XPoint& p, int button) override;

    void AttachTopLeft(XView* view);
    void AttachBottomRight(XView* view);
    // The part of a wanted move d that keeps every neighbour at the minimum size or more.
    int LimitMove(int d);
    void MoveNeighbours(int d);

    bool IsHorizontal() const { return horizontal_; }
    bool IsDragging() const { return drag_.dragging; }
    bool IsBlocked() const { return drag_.blocked; }
    bool Draws() const { return draw_; }
    int32 CountTopLeft() const { return topLeft_.CountItems(); }
    int32 CountBottomRight() const { return bottomRight_.CountItems(); }

private:
    XView* FindNeighbour(const std::string& name);

    XObjectList topLeft_;
    XObjectList bottomRight_;
    std::vector<std::string> topLeftNames_;
    std::vector<std::string> bottomRightNames_;
    int16 cursor_ = kXSizerCursorHorizontal;
    XSizerDrag drag_;
    bool horizontal_ = true;
    bool draw_ = true;
    int minSize_ = kXSizerMinimumSize;
    // Set while the bar moves its neighbours itself.
    bool moving_ = false;
};
