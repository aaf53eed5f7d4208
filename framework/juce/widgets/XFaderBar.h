// XFaderBar and XMeterStick on JUCE: sliders drawn as a bar that fills the track up to the
// value.
//
// XFaderBar ("faderbar") keeps the slider's value, mouse and keys and draws a bar in one of
// five modes: normal (from the bottom or the left), posNegDraw (between the middle and the
// value, in the highlight colour from half way), growFromCenter, inverted (from the top or
// the right) and panning (drawn as a slider). It may have a sunken bevel ("effect"
// "sunken", "effectsize", "effectcolor") and, with track and thumb pictures, copies its
// unfilled and filled parts from them and draws a nub picture ("nubImage") at the bar's
// end. "dashed" and "color1" are read and kept but draw nothing here. A value change
// redraws only the strip between the old and the new end (the whole bar when it fills
// from the middle) and the nub.
//
// XMeterStick ("meterstick") is a fader bar that only displays: it ignores presses and the
// wheel, can show its parameter inverted ("inverseValue") and, while "gui\meters\Peak Hold"
// is not 0, marks the value of a second parameter ("peakparam") with a line in "peakColor".
//
// GUI thread only.
#pragma once

#include "core/XColor.h"
#include "models/XFaderModel.h"
#include "juce/widgets/XSlider.h"

inline namespace juce_edition {

class XFaderBar : public XSlider {
public:
    void Configure(const XMessage& attrs) override;
    void Draw(XGraphicsPort* port) override;
    void SetValue(int32 value) override;
    // The bar's length along the axis.
    uint32 StepCount() override;
    // Inverted bars count from the other end.
    double FractionAt(const XPoint& p) override;
    // The filled part of the bar for a value.
    virtual XRect FilledRect(int32 value);

    int32 Mode() const { return style_.mode; }
    const XFaderStyle& Style() const { return style_; }
    XImage* NubImage() const { return nub_; }

protected:
    XFaderTrack Track() const;

private:
    XFaderStyle style_;
    XImage* nub_ = nullptr;
};

class XMeterStick : public XFaderBar {
public:
    ~XMeterStick() override;

    void Configure(const XMessage& attrs) override;
    void Draw(XGraphicsPort* port) override;
    bool MouseDown(const XPoint& p, int32 button) override;
    bool MouseWheel(const XPoint& p, int32 delta) override;
    // Inverted: (1 - the normalised value) x the travel; else the control's rule.
    int32 StepsFromParam(XParam* param) override;
    void ParamChanged(int32 code, XParam* source, int32 userData) override;

    XParam* PeakParam() const { return peakParam_; }
    bool InverseValue() const { return inverse_; }
    XColor PeakColor() const { return peakColor_; }
    int32 LastPeak() const { return lastPeak_; }

private:
    int32 lastPeak_ = 0;
    XParam* peakParam_ = nullptr;
    XColor peakColor_{180, 180, 40, 255};
    bool inverse_ = false;
};

}  // namespace juce_edition
