// XNumericParam: a parameter of numbers: a range, steps (linear, or on a decibel taper for the
// cubic and fader units), unit texts, setters with approval, gestures and actions.
#pragma once

#include "core/XParam.h"
#include "core/XTypes.h"

class XNumericParam : public XParam {
public:
    XNumericParam();
    explicit XNumericParam(const XParamDesc* row);
    ~XNumericParam() override;

    void SetDescriptor(const XParamDesc* row) override;
    int32 Unit() override { return fDesc.unit; }
    const XParamDesc* Descriptor() const override { return &fDesc; }
    int32 Flags() override { return fDesc.flags; }
    void SetFlags(int32 flags) override { fDesc.flags = flags; }
    void* Attachment() override { return fAttachment; }
    void SetAttachment(void* attachment) override { fAttachment = attachment; }
    int32 Id() override { return fDesc.id; }
    void SetTextCallback(XParamTextFn fn, void* user) override;
    void SetApproveCallback(XParamApproveFn fn, void* user) override;
    void SetValueCallback(XParamValueFn fn, void* user) override;
    void SetActionCallback(XParamActionFn fn, void* user) override;
    XParamShortTextFn ShortTextCallback() override { return fShortText; }
    void SetShortTextCallback(XParamShortTextFn fn, void* user1, void* user2) override;
    const char* ShortValueText(double value) override;
    const char* ShortText() override { return ShortValueText(Value()); }
    double Min() override { return fDesc.min; }
    double Max() override { return fDesc.max; }
    uint32 StepCount() override { return fSteps; }
    void SetMax(double max) override;
    bool IsTwoState() override { return StepCount() < 3; }
    double StepValue(uint32 step) override;
    uint32 StepOf(double value) override;
    int32 ValueKind() override { return kXValueNumber; }
    double Value() override;
    double DefaultValue() override { return fDesc.defaultValue; }
    const char* ValueText(double value) override;
    const char* Text() override { return ValueText(Value()); }
    void BeginChange() override;
    void EndChange() override;
    bool IsChanging() override { return fChanging; }
    bool PerformAction(const XParamAction& action) override;
    bool SetFromTextApproved(const char* text, bool announce) override;
    bool SetValueApproved(double value, bool announce) override;
    bool SetFromText(const char* text, bool notify) override;
    bool SetValue(double value, bool notify) override;
    bool SetValueQuietly(double value, bool notify) override;
    bool ResetToDefault() override { return SetValue(DefaultValue(), true); }
    bool StepBy(int32 steps, bool notify) override;

    // The unit table's text of a value (no callbacks).
    static const char* UnitText(int32 unit, double value);

private:
    bool Accepts(double value) const;

    XParamDesc fDesc;
    XParamCallbacks fCallbacks;
    XParamShortTextFn fShortText = nullptr;
    void* fShortUser1 = nullptr;
    void* fShortUser2 = nullptr;
    double fValue = 0.0;
    uint32 fSteps = 1;
    bool fChanging = false;
    void* fAttachment = nullptr;
};
