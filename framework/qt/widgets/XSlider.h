// XSlider: the linear fader of the widget set.
//
// A skinned control with a track and a movable thumb (a picture or a drawn cap) that shows
// and sets a parameter along a straight track; it is dragged with the mouse (the thumb's
// centre jumps to the pointer) or stepped with the arrow keys. Its value is a position in
// pixels along the track, from 0 up to the step count; with a bound parameter the position
// follows the parameter and user input writes the parameter. A slider is vertical when its
// frame is strictly taller than wide; position 0 is the bottom (vertical) or the left.
//
// Template keys (besides the control keys): "imagename" entries 0, 1, 2 (or "imageDesc")
// for the background, thumb and pressed-thumb pictures (a background gives the frame its
// size), "knoboffset", "thumbheight", "style" words "drawtext" and "simplerender", and
// "textrect" (with "drawtext").
//
// Pictures belong to the resource manager's cache. GUI thread only.
#pragma once

#include "models/XKnobModel.h"
#include "core/XPoint.h"
#include "core/XRect.h"
#include "models/XSliderTrack.h"
#include "core/XTypes.h"
#include "qt/views/XControl.h"

class QPixmap;

class XSlider : public XControl {
public:
    XSlider();
    ~XSlider() override;

    void Configure(const XMessage& attrs) override;
    void Attached() override;
    void Draw() override;
    bool KeyDown(int key, int* modifiers) override;
    bool MouseDown(const XPoint& p, int button) override;
    bool MouseMoved(const XPoint& p, int buttons) override;
    bool MouseUp(const XPoint& p, int button) override;
    unsigned StepCount() override;
    // Stores the position and invalidates only what changes on screen.
    void SetValue(int v) override;
    // The fraction 0..1 of the parameter's range at a point.
    virtual double FractionAt(const XPoint& p);

    bool IsVertical() const;
    XRect ThumbRect(int position);
    // The position under a point, held to 0..extent (used without a parameter).
    int PositionAt(const XPoint& p);

    bool IsDragging() const { return dragging_; }
    bool DrawsText() const { return drawText_; }
    bool SimpleRender() const { return simpleRender_; }
    bool SwipeEngaged() const { return swipeEngaged_; }
    XRect TextRect() const { return textRect_; }
    int KnobOffset() const { return knobOffset_; }
    int ThumbHeight() const { return thumbHeight_; }
    QPixmap* BackgroundPicture() const { return background_; }
    QPixmap* ThumbPicture() const { return thumb_; }
    QPixmap* PressedPicture() const { return pressed_; }

protected:
    // The track's geometry now (a vertical slider's thumb height is fixed on first use).
    XSliderTrack Track();
    // Invalidates what a move of the shown position from `from` to `to` changes.
    virtual void InvalidateMove(int from, int to);
    // Sets the value without any invalidation.
    void StoreValue(int v);
    void DrawSimple();
    void DrawCap(const XRect& r);
    // The text rectangle placed at the thumb rectangle t.
    XRect PlacedTextRect(const XRect& t) const;

    bool dragging_ = false;
    bool drawText_ = false;
    bool simpleRender_ = false;
    bool swipeEngaged_ = false;
    XRect textRect_{0, 0, 0, 0};
    XPoint lastMouse_;
    QPixmap* background_ = nullptr;
    QPixmap* thumb_ = nullptr;
    QPixmap* pressed_ = nullptr;
    int32 knobOffset_ = 0;
    int32 thumbHeight_ = 0;
};
