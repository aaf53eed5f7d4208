// The time parameter: carries an XTime through the parameter system.
#pragma once

#include "core/XNumericParam.h"
#include "core/XTime.h"

class XTimeParam : public XNumericParam {
public:
    // Built from a row of value kind "time"; starts in samples with the row's default.
    explicit XTimeParam(const XParamDesc* row);
    ~XTimeParam() override;

    const XTime& Time() const { return fTime; }
    // False when the time equals the current one (in samples); otherwise assigns it
    // (converted into the parameter's format) and, with notify, tells the observers 1000000.
    // Answers notify.
    bool SetTime(const XTime& time, bool notify);

    int32 ValueKind() override { return kXValueTime; }
    int32 Unit() override { return kXUnitTime; }
    // The time in samples.
    double Value() override { return fTime.ToSamples(); }
    const char* Text() override { return fTime.ToString(fTime.Format()); }
    const char* ShortText() override { return fTime.ToString(fTime.Format()); }
    const char* ValueText(double) override { return "error"; }
    const char* ShortValueText(double) override { return "error"; }
    double Min() override { return 0.0; }
    double DefaultValue() override { return 0.0; }
    double StepValue(uint32) override { return 0.0; }
    uint32 StepCount() override { return 1; }
    // Moves the time by whole frames (backwards not below 0), then as SetTime.
    bool StepBy(int32 frames, bool notify) override;

private:
    XTime fTime;
};
