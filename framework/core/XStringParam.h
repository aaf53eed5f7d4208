// XStringParam: a parameter of text, whose steps may be the text callback's texts.
#pragma once

#include "core/XParam.h"
#include "core/XString.h"
#include "core/XTypes.h"

class XStringParam : public XParam {
public:
    XStringParam();
    explicit XStringParam(const XParamDesc* row);
    ~XStringParam() override;

    // The text setter (also SetFromText): false for a text equal to the current one
    // ignoring case, or one outside the text callback's texts.
    bool SetString(const char* text, bool notify);

    void SetDescriptor(const XParamDesc* row) override;
    int32 Unit() override { return kXUnitText; }
    const XParamDesc* Descriptor() const override { return &fDesc; }
    int32 Flags() override { return fDesc.flags; }
    void SetFlags(int32 flags) override { fDesc.flags = flags; }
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
    double StepValue(uint32 step) override { return double(step); }
    uint32 StepOf(double value) override;
    int32 ValueKind() override { return kXValueText; }
    double Value() override;
    double DefaultValue() override { return fDesc.defaultValue; }
    const char* ValueText(double value) override;
    const char* Text() override { return fText.CStr(); }
    bool SetFromTextApproved(const char* text, bool announce) override;
    bool SetValueApproved(double value, bool announce) override;
    bool SetFromText(const char* text, bool notify) override { return SetString(text, notify); }
    bool SetValue(double value, bool notify) override;
    bool SetValueQuietly(double value, bool notify) override { return SetValue(value, notify); }
    bool ResetToDefault() override;
    bool StepBy(int32, bool) override { return false; }

private:
    // The text callback's text of step i, or null.
    const char* StepText(int32 i);
    int32 MaxStepIndex();

    XParamDesc fDesc;
    XParamCallbacks fCallbacks;
    XParamShortTextFn fShortText = nullptr;
    void* fShortUser1 = nullptr;
    void* fShortUser2 = nullptr;
    XString fText;
    uint32 fSteps = 1;
};
