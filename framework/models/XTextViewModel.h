// XTextViewModel: the text label (XTextView) of both toolkit editions without its toolkit:
// the template's flags, the drag that steps the bound parameter ("trackmouse"), the
// auto-show rule and the pending layout of a multi-line label. The editions draw, show and
// hide the label and take its focus.
#pragma once

#include <functional>

#include "core/XPoint.h"
#include "core/XTypes.h"

class XMessage;
class XParam;

// How long an auto-show label stays shown after a change.
constexpr int32 kXTextAutoShowMs = 2000;

class XTextViewModel {
public:
    // The label's template keys after the control's own: "trackmouse" (a missing key clears
    // the flag when missingTrackClears, else keeps it), the style words "autoshow" (taken
    // only when bound to a parameter), "multiline" and "nonTransparent", then "drawShadow"
    // (kept when missing). Answers whether "nonTransparent" was given.
    bool Configure(const XMessage& attrs, bool bound, bool missingTrackClears);

    bool TracksMouse() const { return trackMouse_; }
    bool IsMultiline() const { return multiline_; }
    bool IsAutoShow() const { return autoShow_; }
    bool DrawsShadow() const { return drawShadow_; }

    // ---- dragging ----
    // A press of button (1: the left one) at p on a tracking label that takes input starts
    // a drag; answers whether it did.
    bool Press(const XPoint& p, int32 button, bool enabled);
    // A move to p: while a tracking label is dragged, the bound parameter steps by the move
    // since the last point (StepTextDrag at scale parameter steps a pixel; tall: the view is
    // taller than wide) and p becomes the last point.
    void DragTo(const XPoint& p, XParam* param, float scale, bool tall, const std::function<void(int32)>& stepControl);
    void Release() { dragging_ = false; }
    bool IsDragging() const { return dragging_; }

    // ---- the bound parameter ----
    // Whether a parameter notice is a change of the bound parameter (the label's own).
    static bool IsOwnChange(int32 code, const XParam* source, const XParam* bound);
    // Whether an own change shows the label for kXTextAutoShowMs: an auto-show label changed
    // through the approving setter.
    bool ShowsAfter(int32 code) const;

    // ---- layout of a multi-line label ----
    // The label's text changed: a multi-line label is laid out again when next shown.
    void LabelChanged();
    // Whether the label is to be laid out before it shows.
    bool NeedsLayout() const { return multiline_ && needsLayout_; }
    bool LayoutPending() const { return needsLayout_; }
    void LaidOut() { needsLayout_ = false; }

private:
    bool trackMouse_ = false;
    bool multiline_ = false;
    bool autoShow_ = false;
    bool drawShadow_ = false;
    bool needsLayout_ = false;
    bool dragging_ = false;
    XPoint dragPoint_;
};
