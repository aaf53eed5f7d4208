// XScrollBar: the scroll bar a layout template places ("scrollbar").
//
// A control whose value is a scroll position in pixels: it scrolls its target views (the
// views named by "scrolltarget" among its parent's children, or added in code) by setting
// their scroll offset to minus the value on its axis, and the views give their offset back
// when they are scrolled by other means. It has an arrow at each end and a track that page
// while held (pulse 66: after 200 ms, then 20 ms sooner each time down to every 20 ms), and
// a thumb that can be dragged. The value message goes out on every change, with "final"
// false while the thumb is dragged, and once more at the release of a drag or repeat that
// changed the value.
//
// It draws from the window-frame skin ("winframe\scrollthumb.bmp" or "scrollthumbh.bmp"
// and the arrow pictures) or, without the thumb picture, as a plain bevelled bar.
//
// Template keys: "horizontal", "min", "max" (0 when missing: the first target's size is
// taken), "smallstep" (1 when missing or not above 0), "bigstep" (10 when missing or 0;
// stored only), "scrolltarget" (repeated), "param" (the maximum becomes its step count).
//
// The bar does not own its targets. GUI thread only.
#pragma once

#include "core/XLinkedList.h"
#include "core/XPoint.h"
#include "core/XRect.h"
#include "models/XScrollBarGeometry.h"
#include "models/XScrollBarState.h"
#include "core/XString.h"
#include "core/XTypes.h"
#include "qt/views/XControl.h"

class QPixmap;

// The auto-repeat pulse of the bitmap scroll bar.

class XScrollBar : public XControl {
public:
    XScrollBar();
    ~XScrollBar() override;

    // ---- view and control operations ----
    void Configure(const XMessage& attrs) override;
    void Attached() override;
    void Draw() override;
    XPoint SizeLimit(bool maximum) override;
    bool MouseDown(const XPoint& p, int button) override;
    bool MouseMoved(const XPoint& p, int buttons) override;
    bool MouseUp(const XPoint& p, int button) override;
    // Held to 0..maximum; a new value scrolls every target and sends the value message.
    void SetValue(int v) override;
    void HandlePulse(int32 code) override;
    // A copy of m (or of the bar's message) with "final" (true unless dragging); kXErrFailed
    // without any message.
    XResult Invoke(XMessage* m = nullptr) override;

    // As SetValue without the limits; the source view is not scrolled.
    virtual void SetValueFromTarget(int v, XView* source);

    // ---- targets ----
    void AddTarget(XView* v);
    void RemoveTarget(XView* v);
    int32 CountTargets() const { return targets_.CountItems(); }
    XView* TargetAt(int32 index) const;

    // Resets the bar (range 0..1000, steps 1 and 10, thumb proportion 0.1) and looks the
    // thumb picture of the orientation up; with it the bar takes the picture's thickness.
    void SetOrientation(bool horizontal);
    bool IsHorizontal() const { return state_.horizontal; }

    // ---- geometry (view coordinates, right and bottom exclusive) ----
    XRect StartArrowRect();
    XRect EndArrowRect();
    XRect TrackRect();
    XRect ThumbRect(int v);
    // The value whose thumb starts at p minus the grab offset (held to minimum..maximum).
    int PointToValue(const XPoint& p);

    // ---- attributes and state ----
    int32 Minimum() const { return state_.minimum; }
    int32 Maximum() const { return state_.maximum; }
    void SetRange(int32 min, int32 max) {
        state_.minimum = min;
        state_.maximum = max;
    }
    int32 SmallStep() const { return state_.smallStep; }
    void SetSmallStep(int32 step) { state_.smallStep = step; }
    int32 BigStep() const { return state_.bigStep; }
    float ThumbProportion() const { return state_.thumbProportion; }
    void SetThumbProportion(float p) { state_.thumbProportion = p; }
    bool IsPlain() const { return plain_; }
    bool IsDragging() const { return state_.dragging; }
    bool IsSteppingUp() const { return state_.forwardHeld; }
    bool IsSteppingDown() const { return state_.backwardHeld; }
    bool HasChanged() const { return state_.changed; }
    int32 Acceleration() const { return state_.repeatSteps; }
    int32 RepeatRamp() const { return state_.repeatRamp; }
    const XString& TargetNames() const { return state_.targetNames; }

private:
    // The geometry of the bar as it stands.
    const XScrollBarGeometry& Geometry();
    void DrawArrow(bool end);
    // SetValue with a step's result held to the range of a value.
    void StepTo(int64 v);
    // Takes a new value: sends the value message and scrolls every target but source.
    void Apply(int v, XView* source);
    void Unlink(XView* v);

    XLinkedList targets_;
    XScrollBarState state_;
    QPixmap* thumbPicture_ = nullptr;
    bool plain_ = true;
};
