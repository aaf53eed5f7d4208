// Numeric parameters: ranges, steps, tapers, unit texts, setters, gestures and actions.
#include "core/XNumericParam.h"

#include "core/XEdition.h"
#include "core/XTapers.h"
#include "platform/Time.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Truncation toward zero into an int, saturating instead of overflowing.
int TruncInt(double v) {
    // NaN is the one value unequal to itself. It would pass both range tests below and reach
    // int(v), which is undefined for it.
    if (!(v == v)) return 0;
    if (v >= 2147483647.0) return 2147483647;
    if (v <= -2147483648.0) return -2147483647 - 1;
    return int(v);
}

bool IsCubicTaper(const XParamDesc& d) {
    // The cubic curve applies only when the range reaches down to -96 dB or lower and ends exactly
    // at 0. Other kXUnitDbCubic ranges are stepped linearly.
    return d.unit == kXUnitDbCubic && d.min <= -96.0 && d.max == 0.0;
}

const XParamDesc& DefaultNumericRow() {
    static const XParamDesc row = [] {
        XParamDesc r;
        r.id = -1;
        return r;
    }();
    return row;
}

}  // namespace

XNumericParam::XNumericParam() {
    SetDescriptor(&DefaultNumericRow());
}

XNumericParam::XNumericParam(const XParamDesc* row) {
    SetDescriptor(row ? row : &DefaultNumericRow());
}

XNumericParam::~XNumericParam() {
    AnnounceGoingAway();
}

void XNumericParam::SetDescriptor(const XParamDesc* row) {
    if (!row) return;
    // The base call comes first because the default is read from fDesc. The value is then stored
    // without a range check, and a null row changes nothing.
    XDescribedParam::SetDescriptor(row);
    fValue = fDesc.defaultValue;
}

double XNumericParam::StepValue(uint32 step) {
    // A step map replaces the built-in arithmetic entirely. Its last argument gives the direction:
    // 0 turns a step into a value, 1 in StepOf turns a value into a step.
    if (fCallbacks.stepMap) {
        double value = 0.0;
        uint32 s = step;
        fCallbacks.stepMap(this, &value, &s, 0);
        return value;
    }
    const uint32 steps = fSteps;
    if (IsCubicTaper(fDesc)) {
        // Both the last index and the count itself land on position 1. With 101 steps, step 100
        // gives 100/100 and step 101 gives 101/101. The zero test below keeps the division valid
        // when there are no steps.
        uint32 divisor = (steps > 1 && step != steps) ? steps - 1 : steps;
        if (divisor == 0) divisor = 1;
        return DbCube(float(step) / float(divisor));
    }
    if (fDesc.unit == kXUnitInteger) {
        const double v = fDesc.min + double(step);
        return v > fDesc.max ? fDesc.max : v;
    }
    if (fDesc.unit == kXUnitOnOff) return step == 0 ? 0.0 : 1.0;
    const uint32 divisor = StepDivisor();
    if (fDesc.unit == kXUnitDbFader) return FaderPosToDb(float(step) * 100.0f / float(divisor));
    // The step size is rounded to single precision, so the top step can overshoot, which the test
    // against max catches. For 0 to 1 with a divisor of 10, the size is about 0.1000000015, step
    // 10 gives 1.000000015, and max is returned.
    const float size = float(fDesc.max - fDesc.min) / float(divisor);
    const double v = fDesc.min + double(size) * double(step);
    if (fDesc.max < v) return fDesc.max;
    return double(float(v));
}

uint32 XNumericParam::StepOf(double value) {
    if (fCallbacks.stepMap) {
        double v = value;
        uint32 step = 0;
        fCallbacks.stepMap(this, &v, &step, 1);
        return step;
    }
    const uint32 steps = fSteps;
    if (IsCubicTaper(fDesc)) return ToStep(double(float(steps > 0 ? steps - 1 : 0) * InverseDbCube(float(value))));
    if (fDesc.unit == kXUnitInteger) return ToStep(value - fDesc.min);
    if (fDesc.unit == kXUnitOnOff) return value == 0.0 ? 0 : 1;
    if (fDesc.unit == kXUnitDbFader) {
        const float pos = FaderDbToPos(float(value)) * 0.01f;
        return ToStep(double(pos * float(steps > 0 ? steps - 1 : 0)));
    }
    const float size = float((fDesc.max - fDesc.min) / double(StepDivisor()));
    // Adding a half before the floor picks the nearest step, so a value that rounding left just
    // under its step still maps back to it. With min 0 and size 0.1, 0.26 gives 2.6 + 0.5 = 3.1,
    // hence step 3.
    return ToStep(std::floor((value - fDesc.min) / double(size) + 0.5));
}

double XNumericParam::Value() {
    // The callback may substitute another value for the stored one. Stepping in PerformAction
    // starts from this result, whereas Accepts compares with fValue.
    if (fCallbacks.value) return fCallbacks.value(this, fValue, fCallbacks.valueUser);
    return fValue;
}

const char* XNumericParam::UnitText(int32 unit, double v) {
    // The buffer is shared by all calls on a thread, so the returned text lasts only until the
    // next UnitText call there.
    static thread_local char text[128];
    switch (unit) {
        case kXUnitInteger: std::snprintf(text, sizeof text, "%d", TruncInt(v)); break;
        case kXUnitOnOff: std::snprintf(text, sizeof text, "%s", v == 0.0 ? "Off" : "On"); break;
        // The value is a fraction and is truncated, not rounded: 0.999 becomes 99.9 and shows as
        // "99%".
        case kXUnitPercent: std::snprintf(text, sizeof text, "%d%%", TruncInt(v * 100.0)); break;
        case kXUnitSeconds: std::snprintf(text, sizeof text, "%.2f s", v); break;
        case kXUnitMilliseconds: std::snprintf(text, sizeof text, "%.1f ms", v); break;
        case kXUnitFrequency:
            if (v > 1000.0)
                std::snprintf(text, sizeof text, "%.2f kHz", v * 0.001);
            else
                std::snprintf(text, sizeof text, "%.2f Hz", v);
            break;
        case kXUnitDbCubic:
        case kXUnitDbFader:
            if (v <= -96.0)
                std::snprintf(text, sizeof text, "-oo dB");
            else
                std::snprintf(text, sizeof text, "%.2f dB", v);
            break;
        case kXUnitPan: {
            // Single-precision thresholds, double-precision arithmetic.
            const double left = double(0.475f);
            const double right = double(0.525f);
            if (v < left)
                std::snprintf(text, sizeof text, "L %d", TruncInt((left - v) * 50.0 * 2.105263159545835));
            else if (v > right)
                std::snprintf(text, sizeof text, "R %d", TruncInt((v - right) * 50.0 * 2.105263159545835));
            else
                std::snprintf(text, sizeof text, "C");
            break;
        }
        default: std::snprintf(text, sizeof text, "%.2f", v); break;
    }
    return text;
}

const char* XNumericParam::ValueText(double value) {
    if (fCallbacks.text) {
        // A null from the callback becomes an empty string, so SetFromText can pass the result
        // straight to strcmp.
        const char* text = fCallbacks.text(this, value, fCallbacks.textUser);
        return text ? text : "";
    }
    if (fDesc.unit == kXUnitPan && CoreEdition().panTextByStep) {
        // The installer's edition counts the pan from the step index: 50 is the centre.
        static thread_local char text[32];
        const int32 step = int32(StepOf(value));
        if (step < 50)
            std::snprintf(text, sizeof text, "L %d", 50 - step);
        else if (step > 50)
            std::snprintf(text, sizeof text, "R %d", step - 50);
        else
            std::snprintf(text, sizeof text, "C");
        return text;
    }
    return UnitText(fDesc.unit, value);
}

bool XNumericParam::Accepts(double value) const {
    // A NaN is neither in nor out of range by comparison; it is refused.
    if (std::isnan(value)) return false;
    // The range ends are accepted, but the current value is refused. A false from the setters can
    // therefore mean "unchanged" as well as "out of range", and no notification follows in either
    // case.
    return !(value == fValue || value > fDesc.max || value < fDesc.min);
}

bool XNumericParam::SetValue(double value, bool notify) {
    if (!Accepts(value)) return false;
    // The value is stored before observers are told, so they read the new one. MarkModified runs
    // even when notify is false.
    fValue = value;
    if (notify) Changed(kXParamChanged);
    MarkModified();
    return true;
}

bool XNumericParam::SetValueQuietly(double value, bool notify) {
    if (!Accepts(value)) return false;
    fValue = value;
    // Unlike SetValue, this path neither calls Changed nor marks the parameter modified.
    if (notify) NotifyObserversDirectly(kXParamChanged);
    return true;
}

bool XNumericParam::SetFromText(const char* text, bool notify) {
    if (!text) return false;
    XString t(text);
    // Numbers are taken as values, not as step indexes, and are tried before any display text.
    if (t.IsInteger()) return SetValue(double(std::strtol(text, nullptr, 10)), notify);
    if (t.IsFloat()) return SetValue(std::strtod(text, nullptr), notify);
    const uint32 steps = StepCount();
    // Other text is compared with the display text of each step, which is done only for 1 to 19
    // steps. "Off" on an on/off parameter with the default texts matches step 0 and sets 0.0. The
    // match is exact, including case.
    if (steps < 1 || steps > 19) return false;
    for (uint32 i = 0; i < steps; ++i) {
        const double v = StepValue(i);
        if (std::strcmp(ValueText(v), text) == 0) return SetValue(v, notify);
    }
    return false;
}

bool XNumericParam::SetFromTextApproved(const char* text, bool announce) {
    if (!text) return false;
    XString t(text);
    // Only numbers are understood here; step names such as "Off" return false.
    if (t.IsInteger()) return SetValueApproved(double(std::strtol(text, nullptr, 10)), announce);
    if (t.IsFloat()) return SetValueApproved(std::strtod(text, nullptr), announce);
    return false;
}

void XNumericParam::BeginChange() {
    // The flag is raised before the callbacks run and EndChange lowers it after its own, so both
    // sets of callbacks see fChanging as true. Approve is called with phase 0 here and 2 at the
    // end, with a dummy value, and its result is ignored.
    fChanging = true;
    if (fCallbacks.approve) {
        double zero = 0.0;
        fCallbacks.approve(this, &zero, fCallbacks.approveUser, 0);
    }
    if (fCallbacks.action) {
        XParamAction action{XParamAction::kBegin, 0.0f, platform::TickCount()};
        fCallbacks.action(this, &action, fCallbacks.actionUser);
    }
}

void XNumericParam::EndChange() {
    if (fCallbacks.approve) {
        double zero = 0.0;
        fCallbacks.approve(this, &zero, fCallbacks.approveUser, 2);
    }
    if (fCallbacks.action) {
        XParamAction action{XParamAction::kEnd, 0.0f, platform::TickCount()};
        fCallbacks.action(this, &action, fCallbacks.actionUser);
    }
    fChanging = false;
}

bool XNumericParam::PerformAction(const XParamAction& given) {
    // The callback works on a copy, so it can alter the kind or amount that is carried out without
    // touching the caller's action. Returning false cancels the action.
    XParamAction action = given;
    if (fCallbacks.action && !fCallbacks.action(this, &action, fCallbacks.actionUser)) return false;
    if (action.kind != XParamAction::kMoveSteps) return PerformPlainAction(action);
    // Moved by whole steps, held at the ends; a two-state parameter of 0 .. 2 at most wraps.
    const int n = TruncInt(double(action.amount));
    // An amount smaller than one whole step, such as 0.5, truncates to 0 and changes nothing.
    if (n == 0) return false;
    const int64 steps = int64(StepCount());
    const int64 s = int64(StepOf(Value()));
    // Widening before the negation matters: the magnitude of the lowest 32-bit int does not fit in
    // an int.
    const int64 m = n < 0 ? -int64(n) : int64(n);
    const bool wraps = steps <= 2 && Min() == 0.0 && Max() <= 2.0;
    int64 result;
    // The move is compared with the room left, so the result stays within 0 to steps. With 10
    // steps, going from 8 by 5 stops at 10 and from 3 by -5 stops at 0. When wrapping with a count
    // of 1, going up from 1 gives 0 and down from 0 gives 1.
    if (n < 0)
        result = s < m ? (wraps ? steps : 0) : s - m;
    else
        result = steps - s < m ? (wraps ? 0 : steps) : s + m;
    return SetValueApproved(StepValue(uint32(result)), true);
}

bool XNumericParam::StepBy(int32 steps, bool) {
    // Going through PerformAction lets the action callback change or refuse the move before any
    // step is computed.
    return PerformAction(XParamAction{XParamAction::kMoveSteps, float(steps), platform::TickCount()});
}
