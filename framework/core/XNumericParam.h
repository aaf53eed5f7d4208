// XNumericParam: a parameter of numbers: a range, steps (linear, or on a decibel taper for the
// cubic and fader units), unit texts, setters with approval, gestures and actions.
#pragma once

#include "core/XParam.h"
#include "core/XTypes.h"

class XNumericParam : public XDescribedParam {
public:
    XNumericParam();
    explicit XNumericParam(const XParamDesc* row);
    ~XNumericParam() override;

    // As XDescribedParam's, and the value becomes the row's default (nobody is told).
    void SetDescriptor(const XParamDesc* row) override;
    int32 Unit() override { return fDesc.unit; }
    void* Attachment() override { return fAttachment; }
    void SetAttachment(void* attachment) override { fAttachment = attachment; }
    double StepValue(uint32 step) override;
    uint32 StepOf(double value) override;
    int32 ValueKind() override { return kXValueNumber; }
    double Value() override;
    const char* ValueText(double value) override;
    const char* Text() override { return ValueText(Value()); }
    void BeginChange() override;
    void EndChange() override;
    bool IsChanging() override { return fChanging; }
    bool PerformAction(const XParamAction& action) override;
    bool SetFromTextApproved(const char* text, bool announce) override;
    bool SetFromText(const char* text, bool notify) override;
    bool SetValue(double value, bool notify) override;
    bool SetValueQuietly(double value, bool notify) override;
    bool ResetToDefault() override { return SetValue(DefaultValue(), true); }
    bool StepBy(int32 steps, bool notify) override;

    // The unit table's text of a value (no callbacks), in a text of the calling thread's own,
    // valid until its next call.
    static const char* UnitText(int32 unit, double value);

private:
    bool Accepts(double value) const;

    double fValue = 0.0;
    bool fChanging = false;
    void* fAttachment = nullptr;
};
