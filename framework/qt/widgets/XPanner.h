// XPanner ("xypanner") and XSurroundPanner ("surroundpanner"): balls on a plane.
//
// Each ball is bound to a pair of parameters ("xparam", "yparam" entry i) for its x and y
// position (y grows upward) and is drawn as its picture ("ballimage") or a filled circle
// ("color1", size "ballheight") with its name ("ballName", in "color2") over a background
// picture ("imagename") or a centre cross, with a crosshair through the selected ball
// (styles "nocrosshairs", "nolabels"). Dragging a ball writes its two parameters; with a
// single ball a press anywhere moves it there; Control resets to the defaults.
//
// The surround panner adds speaker and subwoofer icons laid out by a mode parameter
// ("modeparam"), each lit while its bus-assign parameter ("busassignparam" 0..7) is above 0.
//
// Parameters are observed, not owned. GUI thread only.
#pragma once

#include "core/XColor.h"
#include "models/XPannerModel.h"
#include "core/XPoint.h"
#include "core/XRect.h"
#include "qt/views/XView.h"

class QPixmap;

using XPannerBall = XPannerBallOf<QPixmap>;

class XPanner : public XView {
public:
    XPanner();
    ~XPanner() override;

    void Configure(const XMessage& attrs) override;
    bool IsEnabled() override { return true; }
    XParam* Param() override;
    void Attached() override;
    void Draw() override;
    bool MouseDown(const XPoint& p, int button) override;
    bool MouseMoved(const XPoint& p, int buttons) override;
    bool MouseUp(const XPoint& p, int button) override;
    virtual void DrawBackground();
    void ParamChanged(int32 code, XParam* source, int32 userData) override;

    void UpdateBallRect(int index);
    void InvalidateBall(int index, bool drawn);

    int32 CountBalls() const { return model_.Count(); }
    XPannerBall* BallAt(int index) const { return model_.At(index); }
    int HitBall() const { return model_.dragged; }
    int SelectedBall() const { return model_.selected; }
    bool Crosshairs() const { return model_.crosshairs; }
    bool Labels() const { return model_.labels; }

protected:
    QPixmap* background_ = nullptr;
    XPannerModelOf<QPixmap> model_;
    bool swipeEngaged_ = false;
};

class XSurroundPanner : public XPanner {
public:
    XSurroundPanner();
    ~XSurroundPanner() override;

    void Configure(const XMessage& attrs) override;
    void DrawBackground() override;
    void ParamChanged(int32 code, XParam* source, int32 userData) override;

    void SetModeParam(XParam* p);
    void SetBusParam(XParam* p, int index);
    // 0 to 7 (no 5) from the mode parameter.
    int Layout() { return XSurroundLayout(params_.Mode()); }
    bool IsBusLit(int bus, int) { return XSurroundBusLit(params_.Bus(bus)); }

    XParam* ModeParam() const { return params_.Mode(); }
    XParam* BusParam(int i) const { return params_.Bus(i); }

private:
    XSurroundParams params_;
    QPixmap* icons_[4] = {};
};
