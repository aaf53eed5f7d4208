// XScrollBarState: what both editions of the bitmap scroll bar keep besides their pictures
// and targets: the geometry, the steps, the state of a press and its auto-repeat, and the
// target names of the template.
#pragma once

#include "core/XPoint.h"
#include "core/XRect.h"
#include "core/XString.h"
#include "core/XTypes.h"
#include "models/XScrollBarEdition.h"
#include "models/XScrollBarGeometry.h"

// The geometry (orientation, range and thumb proportion, with the bounds and thumb picture
// length of its last placement), the steps, the state of a press (thumb dragged, arrow or
// track held, value changed) and its auto-repeat, and the "scrolltarget" names.
struct XScrollBarState : XScrollBarGeometry {
    explicit XScrollBarState(const XScrollBarEdition& e) : XScrollBarGeometry(e) {}

    int32 smallStep = 1;
    int32 bigStep = 10;
    // A repeat steps by this many small steps (10 while the track is held) ...
    int32 repeatSteps = 1;
    // ... and comes 200 - repeatRamp milliseconds after the one before.
    int32 repeatRamp = 0;
    bool changed = false;
    bool dragging = false;
    bool forwardHeld = false;
    bool backwardHeld = false;
    // Where the dragged thumb was taken, from its top left corner.
    XPoint grab;
    // The "scrolltarget" names of every template read, joined with ",".
    XString targetNames;

    // A fresh bar of the orientation: range 0 .. 1000, steps 1 and 10, thumb proportion
    // 0.1, nothing held (the target names stay).
    void Reset(bool toHorizontal);
    // A template's keys: a fresh bar of their orientation, their range and steps, and their
    // target names added to the others.
    void Configure(const XScrollBarKeys& keys);
    // The geometry placed in bounds with a thumb picture of that length (0 without one).
    const XScrollBarGeometry& Geometry(const XRect& bounds, int32 thumbPictureLength);
    // v held to 0 .. maximum.
    int32 Held(int32 v) const;
    // Calls fn(name) for every non-empty target name, in order.
    template <class Fn>
    void ForEachTargetName(Fn fn) const {
        const XString names = targetNames;
        uint32 cursor = 0;
        while (cursor < names.Length()) {
            const XString name = names.Tokenize(cursor, ',');
            if (name.Length() > 0) fn(name);
        }
    }
    // A range still empty (maximum 0) takes a target's length along the bar.
    void TakeRangeFrom(int32 width, int32 height) {
        if (maximum == 0) maximum = horizontal ? width : height;
    }
    // A press at p, on the geometry of the last placement, with the bar at value. On the
    // thumb the drag starts at the grab (false). Elsewhere the forward arrow steps forward
    // by the small step, the backward arrow back (no step at a value of 1 or below), the
    // track by ten small steps towards the pointer; the side is held for the repeats, the
    // ramp starts again (true: the repeat is due). step(next) sets the value (next not yet
    // held to the range).
    template <class Step>
    bool Press(const XPoint& p, int32 value, Step step) {
        changed = false;
        const XScrollBarPart part = PartAt(p, value);
        if (part == XScrollBarPart::kThumb) {
            const XRect thumb = ThumbRect(value);
            grab = XPoint(p.x - thumb.left, p.y - thumb.top);
            dragging = true;
            return false;
        }
        if (part == XScrollBarPart::kEndArrow) {
            step(int64(value) + smallStep);
            forwardHeld = true;
        } else if (part == XScrollBarPart::kStartArrow) {
            if (value > 1) step(int64(value) - smallStep);
            backwardHeld = true;
        } else {
            // The track pages by ten small steps towards the pointer, and so do its repeats.
            repeatSteps = 10;
            const bool after = part == XScrollBarPart::kTrackAfter;
            step(int64(value) + (after ? 10 : -10) * int64(smallStep));
            (after ? forwardHeld : backwardHeld) = true;
        }
        repeatRamp = 0;
        if (!edition.firstStepIsChange) changed = false;
        return true;
    }
    // A repeat of the held arrow or track from value: false when nothing is held (or the
    // backward end is reached); else the value to step to (not yet held to the range) and
    // the ramp grown.
    bool Repeat(int32 value, int64& next);
    // Milliseconds to the next repeat.
    int32 RepeatDelay() const { return 200 - repeatRamp; }
    // The release of a press: nothing held any more; true when the press changed the value
    // (the final value message is due; the caller clears changed once it is sent).
    bool Release();
};
