// XTimeEditModel: what the time edits of both toolkit editions share: the time value they
// hold and the rules that turn the field's text into that value, the value into text, and the
// value into the bound time parameter and back.
//
// The value is the model: a finished or committed edit is read in the value's format, and the
// field then shows the value's text again, so a partial or invalid entry never stays.
#pragma once

#include "core/XMessageCodes.h"
#include "core/XTime.h"
#include "core/XTypes.h"

class XParam;
class XTimeParam;

class XTimeEditModel {
public:
    const XTime& Value() const { return value_; }
    int32 Format() const { return value_.Format(); }
    // The value starts afresh as zero in the format.
    void Reset(int32 format);
    // A "timeformat" name, upper-cased: "SMPTE", "BBT" or "SAMPLES" resets the value in that
    // format (true); any other name keeps it (false).
    bool SetFormatNamed(const char* name);
    // The value's text in its format.
    const char* Text() const { return value_.ToString(value_.Format()); }

    // Typed characters a time field takes: digits, ':' and '.'.
    static bool AcceptsChar(char c) { return (c >= '0' && c <= '9') || c == ':' || c == '.'; }
    // The parameter when it holds a time, else null.
    static XTimeParam* TimeParamOf(XParam* param);

    // The time parameter's time, converted into the value's format, becomes the value when it
    // differs from it: true then.
    bool TakeParam(XParam* param);
    // A committed text (20000012): true when it reads in the value's format and differs from
    // the value, which takes it; otherwise the value stays.
    bool TakeCommitted(const char* text);
    // A finished text: an SMPTE text that is not valid is normalised first; false, with the
    // value unchanged, when that fails. Otherwise the value takes the text when it reads.
    bool TakeFinished(const char* text);
    // Sets the time parameter (when param is one) to the shown text read in the value's format,
    // notifying its observers.
    void PushToParam(XParam* param, const char* shown) const;

private:
    XTime value_;
};
