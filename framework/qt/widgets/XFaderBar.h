// XFaderBar and XMeterStick: sliders drawn as a bar that fills the track up to the value.
//
// XFaderBar ("faderbar") keeps the slider's value model, mouse and keys and draws a bar in
// one of five styles: normal (from the bottom or left), posNegDraw (between the middle and
// the value, in the highlight colour from half way), growFromCenter, inverted (from the top
// or right) and panning (the slider's simple marker). It may have a sunken bevel
// ("effect" "sunken", "effectsize", "effectcolor") and, with background and thumb pictures,
// copies its unlit and lit parts from them and draws a nub picture ("nubImage") at the bar's
// end. The style word "dashed" and its colour "color1" (the background colour when absent)
// are read and kept for the skins that set them; the bar draws the same with or without them.
//
// XMeterStick ("meterstick") is a fader bar used as a level meter: it ignores presses and
// the wheel, can show its parameter inverted ("inverseValue") and draws a peak marker from a
// second parameter ("peakparam") while "gui\meters\Peak Hold" is non-zero. The peak's
// timing belongs to the owner of the peak parameter.
//
// GUI thread only.
#pragma once

#include "core/XColor.h"
#include "models/XFaderModel.h"
#include "qt/widgets/XSlider.h"

class XFaderBar : public XSlider {
public:
    XFaderBar();

    void Configure(const XMessage& attrs) override;
    void Draw() override;
    unsigned StepCount() override;
    double FractionAt(const XPoint& p) override;
    // The bar for a position, by the style.
    virtual XRect BarRectFor(int position);
    XRect FilledRect(int position) { return BarRectFor(position); }

    // The bounds, inset by the effect size with the sunken effect.
    XRect BarRect() const;
    // Where the nub picture goes for a position: centred on the bar's end.
    XRect NubRect(int position);
    // The coordinate (y vertical, x horizontal) of the bar's moving end for a position.
    int BarEnd(int position);
    // The middle of the bar area along the track, in view coordinates.
    int Middle() const;

    int32 Style() const { return style_.mode; }
    int32 Effect() const { return style_.effect; }
    int EffectSize() const { return style_.effectSize; }
    XColor EffectColor() const { return style_.effectColor; }
    XColor HighlightColor() const { return style_.hiliteColor; }
    QPixmap* NubPicture() const { return nub_; }
    bool IsDashed() const { return style_.dashed; }
    XColor DashColor() const { return style_.dashColor; }

protected:
    void InvalidateMove(int from, int to) override;
    bool PictureMode() const { return background_ && thumb_; }

protected:
    // The bar's geometry now.
    XFaderTrack Track() const;

private:
    void DrawBar();
    void DrawFromCenter();
    // Fills r from the picture's same rectangle, or with the colour.
    void Paint(const XRect& r, QPixmap* picture, const XColor& colour);

    XFaderStyle style_;
    QPixmap* nub_ = nullptr;
};

class XMeterStick : public XFaderBar {
public:
    XMeterStick();
    ~XMeterStick() override;

    void Configure(const XMessage& attrs) override;
    void Draw() override;
    bool MouseDown(const XPoint& p, int button) override;
    bool MouseWheel(const XPoint& p, int delta) override;
    int StepsFromParam(XParam* p) override;
    void ParamChanged(int32 code, XParam* source, int32 userData) override;

    // The one-pixel line of the peak marker at a position.
    XRect PeakRect(int position);

    XParam* PeakParam() const { return peakParam_; }
    bool InverseValue() const { return inverse_; }
    int LastPeak() const { return lastPeak_; }
    XColor PeakColor() const { return peakColor_; }

private:
    int32 lastPeak_ = 0;
    XParam* peakParam_ = nullptr;
    XColor peakColor_{0, 0, 0, 255};
    bool inverse_ = false;
};
