// XPanner on JUCE ("xypanner") and XSurroundPanner ("surroundpanner"): balls on a plane.
//
// Each ball is bound to a pair of parameters ("xparam", "yparam" entry i) for its x and y
// position (y grows upward) and is drawn as its picture ("ballimage") or a filled circle
// ("color1", size "ballheight") with its name ("ballName", in "color2") over a background
// picture ("imagename", whose size the panner takes) or a centre cross, with a crosshair
// through the selected ball (styles "nocrosshairs", "nolabels"). Dragging a ball writes its
// two parameters with the pointer hidden; with a single ball a press anywhere moves it
// there; Control resets the pressed ball to its defaults. With Shift held a drag makes the
// panner its root's swipe source instead.
//
// The surround panner adds speaker and subwoofer icons laid out by a mode parameter
// ("modeparam"), each lit while its bus-assign parameter ("busassignparam" 0..7) is above 0.
//
// Parameters are observed, not owned; pictures belong to the resource manager's cache.
// GUI thread only.
#pragma once

#include "models/XPannerModel.h"
#include "core/XPoint.h"
#include "core/XRect.h"
#include "juce/views/XView.h"

inline namespace juce_edition {

class XImage;

using XPannerBall = XPannerBallOf<XImage>;

class XPanner : public XView {
public:
    XPanner() = default;
    ~XPanner() override;

    void Configure(const XMessage& attrs) override;
    void Attached() override;
    bool IsEnabled() override { return true; }
    void Draw(XGraphicsPort* port) override;
    // The selected ball's x parameter; the first ball's when none is selected.
    XParam* Param() override;
    bool KeyDown(int32, int32) override { return false; }
    bool MouseDown(const XPoint& p, int32 button) override;
    bool MouseMoved(const XPoint& p, int32 button) override;
    bool MouseUp(const XPoint& p, int32 button) override;
    void ParamChanged(int32 code, XParam* source, int32 userData) override;
    // The bounds erased, then the background picture or the centre cross.
    virtual void DrawBackground(XGraphicsPort* port);

    int32 CountBalls() const { return model_.Count(); }
    XPannerBall* BallAt(int32 index) const { return model_.At(index); }
    int32 DraggedBall() const { return model_.dragged; }
    int32 SelectedBall() const { return model_.selected; }
    bool Crosshairs() const { return model_.crosshairs; }
    bool Labels() const { return model_.labels; }

protected:
    // Redraws a ball at its new (or drawn) place: with crosshairs the bands through it
    // across the whole panner.
    void InvalidateBall(int32 index, bool drawn);
    XRect LocalBounds() const { return XRect(0, 0, Width(), Height()); }

    XImage* background_ = nullptr;
    XPannerModelOf<XImage> model_;
    bool swiping_ = false;
};

class XSurroundPanner : public XPanner {
public:
    XSurroundPanner() = default;
    ~XSurroundPanner() override;

    void Configure(const XMessage& attrs) override;
    void DrawBackground(XGraphicsPort* port) override;
    void ParamChanged(int32 code, XParam* source, int32 userData) override;

    // The icon place of speaker 1 to 12 (the subwoofer icon's size with sub, else the
    // speaker icon's); empty for other numbers or a missing dim icon.
    XRect SpeakerRect(int place, bool sub) const;
    // 0 to 7 (no 5) from the mode parameter.
    int Layout() const { return XSurroundLayout(params_.Mode()); }
    XParam* ModeParam() const { return params_.Mode(); }
    XParam* BusParam(int i) const { return params_.Bus(i); }

private:
    XSurroundParams params_;
    // Dim and lit speaker, dim and lit subwoofer.
    XImage* icons_[4] = {};
};

// Enters "xypanner" and "surroundpanner" in the control registry.
void RegisterPannerControls();

}  // namespace juce_edition
