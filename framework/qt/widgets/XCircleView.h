// XCircleView: a circle inscribed in a square frame, filled or as concentric outlines.
//
// Template keys (layout keyword "circle"): "effect" exactly "antialias" turns antialiasing
// on; "linewidth" above 0 is the number of one-pixel outlines (the default 1); 0 (set in
// code) fills the circle. Configure makes the frame square by shrinking its longer side.
// Circle views come from a block pool of their own.
//
// GUI thread only.
#pragma once

#include <cstddef>

#include "core/XBlockPool.h"
#include "core/XTypes.h"
#include "qt/views/XView.h"

class XCircleView : public XView, public XPooledNew<XCircleView> {
public:
    XCircleView();
    ~XCircleView() override;

    // The circle view pool.
    static XBlockPool* Pool();

    void Configure(const XMessage& attrs) override;
    void Draw() override;

    bool Antialias() const { return antialias_; }
    void SetAntialias(bool on) { antialias_ = on; }
    int32 LineWidth() const { return lineWidth_; }
    void SetLineWidth(int32 width) { lineWidth_ = width; }

private:
    bool antialias_ = false;
    int32 lineWidth_ = 1;
};
