// XTextViewModel: the text label's flags, drag, auto-show rule and pending layout.
#include "models/XTextViewModel.h"

#include <strings.h>

#include "core/XMessage.h"
#include "core/XParam.h"
#include "models/XParamBinding.h"

// The style words only switch flags on, so a later call without them leaves autoShow_ and
// multiline_ as they were.
bool XTextViewModel::Configure(const XMessage& attrs, bool bound, bool missingTrackClears) {
    bool on = false;
    if (attrs.FindBool("trackmouse", &on) == kXOk)
        trackMouse_ = on;
    else if (missingTrackClears)
        trackMouse_ = false;
    bool opaque = false;
    ForEachTemplateStyleWord(attrs, [&](const char* word) {
        if (!strcasecmp(word, "autoshow")) {
            if (bound) autoShow_ = true;
        } else if (!strcasecmp(word, "nonTransparent")) {
            opaque = true;
        } else if (!strcasecmp(word, "multiline")) {
            multiline_ = true;
        }
    });
    // on may still hold the "trackmouse" value, so it counts only when this lookup succeeds.
    if (attrs.FindBool("drawShadow", &on) == kXOk) drawShadow_ = on;
    return opaque;
}

bool XTextViewModel::Press(const XPoint& p, int32 button, bool enabled) {
    if (button != 1 || !trackMouse_ || !enabled) return false;
    dragPoint_ = p;
    dragging_ = true;
    return true;
}

void XTextViewModel::DragTo(const XPoint& p, XParam* param, float scale, bool tall,
                            const std::function<void(int32)>& stepControl) {
    // Tracking is tested again because Configure can clear it during a drag without resetting
    // dragging_.
    if (!dragging_ || !trackMouse_) return;
    StepTextDrag(param, scale, p.x - dragPoint_.x, p.y - dragPoint_.y, tall, stepControl);
    // Steps are relative: a press at x 10 and moves to 13 and 18 pass 3, then 5, not 8.
    dragPoint_ = p;
}

bool XTextViewModel::IsOwnChange(int32 code, const XParam* source, const XParam* bound) {
    // The null test keeps a notice without a source from matching an unbound label, where both
    // pointers are null.
    return (code == kXParamChanged || code == kXParamChangedApproved) && source && source == bound;
}

bool XTextViewModel::ShowsAfter(int32 code) const {
    return autoShow_ && code == kXParamChangedApproved;
}

void XTextViewModel::LabelChanged() {
    if (multiline_) needsLayout_ = true;
}
