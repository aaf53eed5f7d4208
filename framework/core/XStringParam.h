// XStringParam: a parameter of text, whose steps may be the text callback's texts.
#pragma once

#include "core/XParam.h"
#include "core/XString.h"
#include "core/XTypes.h"

class XStringParam : public XDescribedParam {
public:
    XStringParam();
    explicit XStringParam(const XParamDesc* row);
    ~XStringParam() override;

    // The text setter (also SetFromText): false for a text equal to the current one
    // ignoring case, or one outside the text callback's texts.
    bool SetString(const char* text, bool notify);

    int32 Unit() override { return kXUnitText; }
    double StepValue(uint32 step) override { return double(step); }
    uint32 StepOf(double value) override { return ToStep(value); }
    int32 ValueKind() override { return kXValueText; }
    double Value() override;
    const char* ValueText(double value) override;
    const char* Text() override { return fText.CStr(); }
    bool SetFromTextApproved(const char* text, bool announce) override;
    bool SetFromText(const char* text, bool notify) override { return SetString(text, notify); }
    bool SetValue(double value, bool notify) override;
    bool SetValueQuietly(double value, bool notify) override { return SetValue(value, notify); }
    bool ResetToDefault() override;
    bool StepBy(int32, bool) override { return false; }

private:
    // The text callback's text of step i, or null.
    const char* StepText(int32 i);
    int32 MaxStepIndex();

    XString fText;
};
