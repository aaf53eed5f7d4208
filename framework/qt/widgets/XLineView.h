// XLineView: a straight line between two points.
//
// Template key (layout keyword "line"): "location", first and second value, the end points
// in the parent's coordinates. The frame becomes the box of the two points (at least one
// pixel wide and high) and the points are kept in view coordinates. A slanted line is
// transparent, with its back colour as colour key; a horizontal or vertical line is not.
//
// GUI thread only.
#pragma once

#include "core/XPoint.h"
#include "core/XTypes.h"
#include "qt/views/XView.h"

class XLineView : public XView {
public:
    XLineView();
    ~XLineView() override;

    void Configure(const XMessage& attrs) override;
    void Draw() override;

    // The end points in view coordinates.
    XPoint Start() const { return start_; }
    XPoint End() const { return end_; }
    void SetPoints(const XPoint& start, const XPoint& end) {
        start_ = start;
        end_ = end;
    }

private:
    XPoint start_;
    XPoint end_;
};
