/*
 * Holds one time value and moves it between field text and a bound time parameter. Text is read in
 * the format the held value already has, so Reset or SetFormatNamed must choose the format before
 * any text is taken. Parameters pass through TimeParamOf, which makes a null or a parameter of
 * another kind a no-op.
 */
#include "models/XTimeEditModel.h"

#include <memory>
#include <strings.h>

#include "core/XParam.h"
#include "core/XString.h"
#include "core/XTimeParam.h"

void XTimeEditModel::Reset(int32 format) {
    // XTime keeps its format for life: a new value in the new format.
    std::destroy_at(&value_);
    // No object lives in value_ until this call returns, so nothing may read it between the two
    // steps.
    std::construct_at(&value_, format);
}

bool XTimeEditModel::SetFormatNamed(const char* name) {
    if (!name || !*name) return false;
    if (!strcasecmp(name, "SMPTE"))
        Reset(kXTimeSMPTE);
    else if (!strcasecmp(name, "BBT"))
        Reset(kXTimeBBT);
    else if (!strcasecmp(name, "SAMPLES"))
        Reset(kXTimeSamples);
    else
        return false;
    return true;
}

XTimeParam* XTimeEditModel::TimeParamOf(XParam* param) {
    return param && param->ValueKind() == kXValueTime ? static_cast<XTimeParam*>(param) : nullptr;
}

bool XTimeEditModel::TakeParam(XParam* param) {
    XTimeParam* tp = TimeParamOf(param);
    if (!tp || tp->Time() == value_) return false;
    value_ = tp->Time();
    return true;
}

bool XTimeEditModel::TakeCommitted(const char* text) {
    XTime t(value_.Format());
    if (!t.FromString(text ? text : "", value_.Format()) || t == value_) return false;
    value_ = t;
    return true;
}

bool XTimeEditModel::TakeFinished(const char* text) {
    XString given(text ? text : "");
    const int32 format = value_.Format();
    // Only SMPTE text gets this second chance, and it works on the local copy.
    if (format == kXTimeSMPTE && !IsValidSMPTEText(given.CStr(), kXTimeSMPTE) &&
        NormalizeSMPTEText(given, false) != kXOk)
        return false;
    XTime t(format);
    // Text that does not read keeps the old value yet still ends in true, so true does not mean
    // the value changed.
    if (t.FromString(given.CStr(), format)) value_ = t;
    return true;
}

void XTimeEditModel::PushToParam(XParam* param, const char* shown) const {
    if (XTimeParam* tp = TimeParamOf(param)) tp->SetTime(XTime(shown ? shown : "", value_.Format()), true);
}
