// The time parameter.
#include "core/XTimeParam.h"
#include "core/XNumericParam.h"

XTimeParam::XTimeParam(const XParamDesc* row) : XNumericParam(row), fTime(kXTimeSamples) {
    fTime.SetSamples(row ? row->defaultValue : 0.0);
}

XTimeParam::~XTimeParam() {
    AnnounceGoingAway();
}

bool XTimeParam::SetTime(const XTime& time, bool notify) {
    if (time == fTime) return false;
    fTime = time;
    if (notify) Changed(kXParamChanged);
    return notify;
}

bool XTimeParam::StepBy(int32 frames, bool notify) {
    XTime moved(kXTimeSamples);
    // Assignment keeps the target's samples format, so the step below is plain arithmetic even
    // while fTime holds SMPTE or bars.
    moved = fTime;
    // Widening before the negation keeps the lowest int32 from overflowing: -2147483648 becomes
    // 2147483648 frames.
    const double delta = FramesToSamples(frames < 0 ? uint32(-int64(frames)) : uint32(frames));
    double samples = moved.ToSamples() + (frames < 0 ? -delta : delta);
    if (samples < 0.0) samples = 0.0;
    moved.SetSamples(samples);
    return SetTime(moved, notify);
}
