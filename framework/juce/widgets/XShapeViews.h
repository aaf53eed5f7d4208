// The passive shapes of the installer's templates on JUCE: filled rectangles ("fill",
// plain or sunken), circles ("circle"), frames ("frame") and lines ("line"). Fill and
// circle views come from block pools of their own (subclasses of another size get heap
// memory through the same pools).
//
// GUI thread only.
#pragma once

#include "core/XBlockPool.h"
#include "models/XFillEffect.h"
#include "core/XPoint.h"
#include "core/XTypes.h"
#include "juce/views/XLookAndFeel.h"
#include "juce/views/XView.h"

inline namespace juce_edition {

class XFillView : public XView, public XPooledNew<XFillView> {
public:
    static XBlockPool* Pool();

    // "effect" "sunken" and "effectsize".
    void Configure(const XMessage& attrs) override;
    void Draw(XGraphicsPort* port) override;

    int32 Effect() const { return effect_; }
    int16 EffectSize() const { return effectSize_; }

private:
    int32 effect_ = kFillPlain;
    int16 effectSize_ = 4;
};

class XCircleView : public XView, public XPooledNew<XCircleView> {
public:
    static XBlockPool* Pool();

    // "effect" "antialias", "linewidth" above 0; the frame is then made square (the
    // longer side cut to the shorter, left and top kept).
    void Configure(const XMessage& attrs) override;
    // A ring of the line width drawn inwards from the bounds; drawing stops once the
    // rectangle is empty.
    void Draw(XGraphicsPort* port) override;

    int32 LineWidth() const { return lineWidth_; }

private:
    bool antialias_ = false;
    int32 lineWidth_ = 1;
};

// Drawn by the look-and-feel's frame painter: the background erased unless transparent,
// then outlines of the frame width, broken at the top for the label as a caption.
class XFrameView : public XView, public XPaintedView {
public:
    // "framewidth" above 0.
    void Configure(const XMessage& attrs) override;
    void Draw(XGraphicsPort* port) override;

    // The painter's questions.
    bool IsTransparent() const override { return XView::IsTransparent(); }
    XString Label() const override { return XView::Label(); }
    XColor TextColor() const override { return XView::TextColor(); }

    int32 FrameWidth() const { return frameWidth_; }

private:
    int32 frameWidth_ = 1;
};

class XLineView : public XView {
public:
    // "location" twice (start and end, parent coordinates) spans the frame between them;
    // otherwise the line runs from the frame's top-left to its bottom-right. A frame of no
    // width or height grows by one pixel.
    void Configure(const XMessage& attrs) override;
    void Draw(XGraphicsPort* port) override;

    XPoint Start() const { return start_; }
    XPoint End() const { return end_; }

private:
    XPoint start_;
    XPoint end_;
};

}  // namespace juce_edition
