// Text parameters.
#include "core/XStringParam.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

bool EqualNoCase(const char* a, const char* b) {
    return strcasecmp(a ? a : "", b ? b : "") == 0;
}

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
    AnnounceGoingAway();
}

void XStringParam::SetDescriptor(const XParamDesc* row) {
    if (!row) return;
    fDesc = *row;
    fCallbacks = row->callbacks ? *row->callbacks : XParamCallbacks();
    if (fDesc.unit == kXUnitOnOff)
        fSteps = 1;
    else if (fDesc.unit == kXUnitInteger)
        fSteps = (fDesc.max - fDesc.min + 1.0) > 0.0 ? uint32(fDesc.max - fDesc.min + 1.0) : 0;
    else
        fSteps = fDesc.steps > 0 ? uint32(fDesc.steps) : 0;
}

void XStringParam::SetTextCallback(XParamTextFn fn, void* user) {
    fCallbacks.text = fn;
    fCallbacks.textUser = user;
}

void XStringParam::SetApproveCallback(XParamApproveFn fn, void* user) {
    fCallbacks.approve = fn;
    fCallbacks.approveUser = user;
}

void XStringParam::SetValueCallback(XParamValueFn fn, void* user) {
    fCallbacks.value = fn;
    fCallbacks.valueUser = user;
}

void XStringParam::SetActionCallback(XParamActionFn fn, void* user) {
    fCallbacks.action = fn;
    fCallbacks.actionUser = user;
}

void XStringParam::SetShortTextCallback(XParamShortTextFn fn, void* user1, void* user2) {
    fShortText = fn;
    fShortUser1 = user1;
    fShortUser2 = user2;
}

const char* XStringParam::ShortValueText(double value) {
    static XString result;
    return ShortenedValueText(fShortText, fShortUser1, fShortUser2, value, result);
}

void XStringParam::SetMax(double max) {
    fDesc.max = max;
    fSteps = (max + 1.0) > 0.0 ? uint32(max + 1.0) : 0;
}

uint32 XStringParam::StepOf(double value) {
    if (!(value > 0.0)) return 0;
    if (value >= 4294967295.0) return 0xFFFFFFFFu;
    return uint32(value);
}

int32 XStringParam::MaxStepIndex() {
    const double max = Max();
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
    if (EqualNoCase(text, fText.CStr())) return false;
    if (fCallbacks.text && *text) {
        bool known = false;
        for (int32 i = 0, last = MaxStepIndex(); i <= last && !known; ++i) known = EqualNoCase(StepText(i), text);
        if (!known) return false;
    }
    fText = text;
    if (notify) Changed(kXParamChanged);
    MarkModified();
    return true;
}

double XStringParam::Value() {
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
    return fText.CStr();
}

bool XStringParam::SetValue(double value, bool notify) {
    if (fCallbacks.text) return SetString(ValueText(value), notify);
    char text[64];
    std::snprintf(text, sizeof text, "%f", value);
    return SetString(text, notify);
}

bool XStringParam::SetValueApproved(double value, bool announce) {
    if (fCallbacks.approve && !fCallbacks.approve(this, &value, fCallbacks.approveUser, 1)) return false;
    const bool changed = SetValue(value, false);
    if (changed && announce) Changed(kXParamChangedApproved);
    return changed;
}

bool XStringParam::SetFromTextApproved(const char* text, bool announce) {
    if (!text) text = "";
    if (fCallbacks.approve && fCallbacks.text) {
        for (int32 i = 0, last = MaxStepIndex(); i <= last; ++i) {
            if (EqualNoCase(StepText(i), text)) {
                double value = double(i);
                if (!fCallbacks.approve(this, &value, fCallbacks.approveUser, 1)) return false;
                break;
            }
        }
    }
    const bool changed = SetString(text, false);
    if (changed && announce) Changed(kXParamChangedApproved);
    return changed;
}

bool XStringParam::ResetToDefault() {
    if (fCallbacks.text) return SetString(ValueText(DefaultValue()), true);
    return SetString("", true);
}
