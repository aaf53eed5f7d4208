// XSlider on JUCE: the linear fader ("slider").
//
// A control with a track and a thumb that shows and sets its parameter along a straight
// track: vertical when its frame is taller than wide (position 0 at the bottom), else
// horizontal (position 0 at the left). Its value is the thumb's offset in pixels, up to the
// travel (the track's length less the thumb's). Pictures ("imagename" or "imageDesc": the
// track, the thumb and the lit thumb) or the look-and-feel's drawn groove and cap show it
// (XLookAndFeel::DrawSlider). A press on the track jumps the parameter there, a press on
// the thumb keeps the grip point under the pointer while dragging; the pointer is hidden
// during the drag. Up and Down step it, Page Up and Page Down by ten. With Shift held a
// press or drag makes the slider its root's swipe source instead.
//
// "drawtext", "textrect" and "simplerender" are read and kept but draw nothing here.
// Pictures belong to the resource manager's cache. GUI thread only.
#pragma once

#include "core/XRect.h"
#include "models/XSliderTrack.h"
#include "core/XTypes.h"
#include "juce/widgets/XPaintedControl.h"

inline namespace juce_edition {

class XImage;

class XSlider : public XPaintedControl<XPaintedSlider> {
public:
    XSlider();
    ~XSlider() override;

    // ---- view and control ----
    void Configure(const XMessage& attrs) override;
    // A slider with a track picture takes its size; one without is drawn over what lies
    // beneath (colour key black).
    void Attached() override;
    void Draw(XGraphicsPort* port) override;
    bool KeyDown(int32 key, int32 modifiers) override;
    bool MouseDown(const XPoint& p, int32 button) override;
    bool MouseMoved(const XPoint& p, int32 button) override;
    bool MouseUp(const XPoint& p, int32 button) override;
    // Redraws only where the thumb was and is.
    void SetValue(int32 value) override;
    // The travel.
    uint32 StepCount() override;

    // ---- added by the slider ----
    // The share 0..1 of the travel at p (0 when the thumb fills the track).
    virtual double FractionAt(const XPoint& p);

    bool IsVertical() const;
    XRect ThumbRect(int32 value);
    bool IsPressed() const { return pressed_; }
    bool DrawsText() const { return drawText_; }
    bool SimpleRender() const { return simpleRender_; }
    XRect TextRect() const { return textRect_; }
    int16 KnobOffset() const { return static_cast<int16>(knobOffset_); }
    int32 ThumbHeight() const { return thumbHeight_; }
    int32 GrabOffset() const { return grabOffset_; }

    // ---- what the painter reads ----
    XImage* TrackImage() const override { return track_; }
    XImage* ThumbImage() const override { return thumb_; }
    XImage* LitThumbImage() const override { return litThumb_; }

protected:
    // The track's geometry now (a vertical thumb's default length is fixed on first use).
    XSliderTrack Track();
    // The value with the thumb centred on p, at least 0.
    int32 ValueAt(const XPoint& p);

    bool pressed_ = false;
    bool drawText_ = false;
    bool simpleRender_ = false;
    bool swiping_ = false;
    XRect textRect_{0, 0, 0, 0};
    XImage* track_ = nullptr;
    XImage* thumb_ = nullptr;
    XImage* litThumb_ = nullptr;
    int32 knobOffset_ = 0;  // within -32768 .. 32767
    XPoint lastMouse_;
    int32 thumbHeight_ = 0;
    int32 grabOffset_ = 0;
};

}  // namespace juce_edition
