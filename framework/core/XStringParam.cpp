// Text parameters.
#include "core/XStringParam.h"
#include "platform/CaseMatch.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool EqualNoCase(const char* a, const char* b) {
    return platform::EqualNoCase(a ? a : "", b ? b : "");
}

// Built once on first use and shared by the parameters that are given no row; it must outlive
// them, hence the static.
const XParamDesc& DefaultTextRow() {
    static const XParamDesc row = [] {
        XParamDesc r;
        r.id = -1;
        r.unit = kXUnitText;
        return r;
    }();
    return row;
}

}  // namespace

XStringParam::XStringParam() {
    SetDescriptor(&DefaultTextRow());
}

XStringParam::XStringParam(const XParamDesc* row) {
    SetDescriptor(row ? row : &DefaultTextRow());
}

XStringParam::~XStringParam() {
    // Called here rather than left to a base destructor, because fText and the overrides of this
    // class are gone by then.
    AnnounceGoingAway();
}

int32 XStringParam::MaxStepIndex() {
    const double max = Max();
    // The negated test also catches NaN. The answer -1 makes the loops over the steps run zero
    // times; the cap of 100000 bounds those searches and keeps the cast in range.
    if (!(max >= 0.0)) return -1;
    return max > 100000.0 ? 100000 : int32(max);
}

const char* XStringParam::StepText(int32 i) {
    if (!fCallbacks.text) return nullptr;
    const char* text = fCallbacks.text(this, double(i), fCallbacks.textUser);
    return text ? text : "";
}

bool XStringParam::SetString(const char* text, bool notify) {
    if (!text) text = "";
    // A change of case alone, "on" to "ON", counts as no change and keeps the old spelling.
    if (EqualNoCase(text, fText.CStr())) return false;
    // An empty text skips the step search, so a parameter with fixed texts can still be cleared.
    if (fCallbacks.text && *text) {
        bool known = false;
        for (int32 i = 0, last = MaxStepIndex(); i <= last && !known; ++i) known = EqualNoCase(StepText(i), text);
        if (!known) return false;
    }
    // Stores the caller's spelling, not the step's. MarkModified below runs even when notify is
    // false.
    fText = text;
    if (notify) Changed(kXParamChanged);
    MarkModified();
    return true;
}

double XStringParam::Value() {
    // With a text callback the value is the index of the matching step; an unmatched text reads 0,
    // the same as step 0.
    if (fCallbacks.text) {
        for (int32 i = 0, last = MaxStepIndex(); i <= last; ++i)
            if (EqualNoCase(StepText(i), fText.CStr())) return double(i);
        return 0.0;
    }
    if (fText.IsInteger()) return double(std::strtol(fText.CStr(), nullptr, 10));
    if (fText.IsFloat()) return std::strtod(fText.CStr(), nullptr);
    return 0.0;
}

const char* XStringParam::ValueText(double value) {
    if (fCallbacks.text) {
        const char* text = fCallbacks.text(this, value, fCallbacks.textUser);
        return text ? text : "";
    }
    // Without a callback the value plays no part: the answer is the current text.
    return fText.CStr();
}

bool XStringParam::SetValue(double value, bool notify) {
    if (fCallbacks.text) return SetString(ValueText(value), notify);
    char text[64];
    std::snprintf(text, sizeof text, "%f", value);
    return SetString(text, notify);
}

bool XStringParam::SetFromTextApproved(const char* text, bool announce) {
    if (!text) text = "";
    if (fCallbacks.approve && fCallbacks.text) {
        for (int32 i = 0, last = MaxStepIndex(); i <= last; ++i) {
            if (EqualNoCase(StepText(i), text)) {
                double value = double(i);
                // The callback gets a local copy of the step index, and only its yes or no is
                // used. A text that matches no step is not put to it.
                if (!fCallbacks.approve(this, &value, fCallbacks.approveUser, 1)) return false;
                break;
            }
        }
    }
    // Sets without notifying, so that a change is announced once, as approved.
    const bool changed = SetString(text, false);
    if (changed && announce) Changed(kXParamChangedApproved);
    return changed;
}

bool XStringParam::ResetToDefault() {
    if (fCallbacks.text) return SetString(ValueText(DefaultValue()), true);
    return SetString("", true);
}
