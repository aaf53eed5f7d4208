// XPot on JUCE: the rotary knob ("pot").
//
// A control bound to a parameter, shown as a strip of frame pictures ("imagename", or
// "imageArrayBase" with "imageCount"; one frame per position) or, without pictures, as a
// shaded disc with a pointer painted by the look-and-feel (XLookAndFeel::DrawKnob). Dragging
// turns it: the larger of the upward and the rightward move counts, two parameter steps a
// pixel ("paramDelta" scales them), half a step with Alt; the pointer is hidden during the
// drag and put back where the press was. Up and Down step it, Page Up and Page Down by ten.
// With Shift held a press or drag makes the knob its root's swipe source instead.
//
// Style "simButton" makes the knob a push button: it sends its message with "isDown" at
// the press, the plain message at a release inside, and shows "simButtonImage" over its
// frame while pressed (without one it draws 4 pixels right and down).
//
// "center", "radius", "valuetext" and style "noline" are kept but change nothing on screen;
// "type" is "pan" or "fan" or plain. Pictures belong to the resource manager's cache.
// GUI thread only.
#pragma once

#include "models/XKnobModel.h"
#include "core/XObjectList.h"
#include "core/XPoint.h"
#include "core/XTypes.h"
#include "juce/widgets/XPaintedControl.h"

inline namespace juce_edition {

class XImage;

class XPot : public XPaintedControl<XPaintedView> {
public:
    XPot();
    ~XPot() override;

    // ---- view and control ----
    void Configure(const XMessage& attrs) override;
    void Draw(XGraphicsPort* port) override;
    bool KeyDown(int32 key, int32 modifiers) override;
    bool MouseDown(const XPoint& p, int32 button) override;
    bool MouseMoved(const XPoint& p, int32 button) override;
    bool MouseUp(const XPoint& p, int32 button) override;
    // A tap on a plain knob bound to a parameter posts 1004005 to the application; any
    // other click is a press at p.
    bool Click(const XPoint& p) override;
    // Twice the knob's height.
    uint32 StepCount() override;

    // ---- added by the knob ----
    // The knob's angle in degrees for a parameter value (0 without a parameter).
    virtual int32 AngleForValue(double value);
    virtual bool IsReversedStrip() const { return false; }
    virtual int16 Radius() const { return radius_; }
    virtual bool IsSimButton() const { return simButton_; }
    virtual bool IsPressed() const { return pressed_; }
    virtual bool ValueText() const { return valueText_; }
    virtual bool DrawsLine() const { return drawLine_; }
    virtual XPoint Centre() const { return centre_; }
    virtual int32 Type() const { return type_; }
    virtual void SetType(int32 type) { type_ = type; }
    virtual int32 FirstFrameOffset() const { return 0; }

    int32 CountFrames() const { return frames_.CountItems(); }
    // The frame shown for the parameter's step; -1 without frames.
    int32 FrameIndex();
    bool HidesCursor() const { return hiddenCursor_; }

private:
    bool pressed_ = false;
    bool valueText_ = false;
    bool drawLine_ = true;
    bool simButton_ = false;
    XImage* simButtonImage_ = nullptr;
    int32 type_ = kXKnobPlain;
    XObjectList frames_;
    XPoint centre_;
    int16 radius_ = 0;
    XPoint dragStart_;
    bool swiping_ = false;
    bool hiddenCursor_ = false;
};

}  // namespace juce_edition
