// XPot: the rotary knob ("pot").
//
// Its value is an angle in degrees: 0 points straight down and the pointer turns clockwise
// (90 left, 180 up, 270 right); a bound parameter maps to 22 at its lowest step and 338 at its
// highest, so it never points into the gap at the bottom. It is drawn from a strip of frame
// pictures ("imagename", or "imageArrayBase" with "imageCount") or as a shaded disc with a
// pointer line from "center" of length "radius" (or the parameter's value text with
// "valuetext"; style "noline" draws neither). Dragging up turns it up (twice the control's
// "paramDelta" in steps per pixel, half that with Alt); the arrow and page keys step it.
// Style "simButton" makes it a push button that sends its message on press and release and
// shows "simButtonImage" while pressed. "type" ("pan", "fan") is only stored.
//
// Pictures belong to the resource manager's cache. GUI thread only.
#pragma once

#include "models/XKnobModel.h"
#include "core/XObjectList.h"
#include "core/XPoint.h"
#include "qt/views/XControl.h"

class QPixmap;

class XPot : public XControl {
public:
    XPot();
    ~XPot() override;

    void Configure(const XMessage& attrs) override;
    void Draw() override;
    bool KeyDown(int key, int* modifiers) override;
    bool MouseDown(const XPoint& p, int button) override;
    bool MouseMoved(const XPoint& p, int buttons) override;
    bool MouseUp(const XPoint& p, int button) override;
    XView* Click(const XPoint& p) override;
    unsigned StepCount() override;
    int StepsFromParam(XParam* p) override;
    // The angle the bound parameter shows at a value (its step's angle); 0 without one.
    int AngleForValue(double value);

    int Radius() const { return radius_; }
    bool SimulatedButton() const { return simButton_; }
    bool IsDragging() const { return dragging_; }
    bool ValueText() const { return valueText_; }
    bool DrawsLine() const { return drawLine_; }
    XPoint Center() const { return center_; }
    int32 Type() const { return type_; }
    void SetType(int32 type) { type_ = type; }

    int32 CountFrames() const { return pictures_.CountItems(); }
    // The frame picture shown for the current parameter step.
    int32 FrameIndex();
    // The pointer's end for an angle in degrees.
    XPoint PointerEnd(int angle) const;

private:
    bool dragging_ = false;
    bool valueText_ = false;
    bool drawLine_ = true;
    bool swipeEngaged_ = false;
    bool simButton_ = false;
    QPixmap* pressedPicture_ = nullptr;
    int32 type_ = 0;
    XObjectList pictures_;
    XPoint center_;
    int16 radius_ = 0;
};
