// XListParam: a parameter that stands for whichever item its index parameter's value selects.
#pragma once

#include <vector>

#include "core/XParam.h"
#include "core/XTypes.h"

// Value, text and range calls go to fItem; while it is null they fall back to fixed answers, such
// as a range of 0 to 1 with one step and the value 0. SelectItem sets fItem from the index, and
// ParamChanged clears it when the index or the selected item goes away. Id, flags and descriptor
// are constant and do not follow the item.
class XListParam : public XParam {
public:
    explicit XListParam(const XParamDesc* row = nullptr);
    ~XListParam() override;

    // The index parameter (observed) and the items (observed, not owned).
    void SetIndexParam(XParam* index);
    void AddItem(XParam* item);
    // Null until an index and a matching item exist, and again when the index points past the last
    // item.
    XParam* Item() const { return fItem; }
    XParam* IndexParam() const { return fIndex; }

    void ParamChanged(int32 code, XParam* source, int32 userData) override;
    void Notify(int32 code, XParam* source, int32 userData) override;

    void SetDescriptor(const XParamDesc*) override {}
    int32 Unit() override { return fItem ? fItem->Unit() : kXUnitList; }
    const XParamDesc* Descriptor() const override { return nullptr; }
    int32 Flags() override { return 0; }
    void SetFlags(int32) override {}
    int32 Id() override { return -1; }
    void SetTextCallback(XParamTextFn, void*) override {}
    // The one callback that is kept; the other callback setters discard theirs.
    void SetApproveCallback(XParamApproveFn fn, void* user) override;
    void SetValueCallback(XParamValueFn, void*) override {}
    void SetActionCallback(XParamActionFn, void*) override {}
    XParamShortTextFn ShortTextCallback() override { return nullptr; }
    void SetShortTextCallback(XParamShortTextFn, void*, void*) override {}
    const char* ShortValueText(double value) override { return fItem ? fItem->ShortValueText(value) : ""; }
    const char* ShortText() override { return fItem ? fItem->ShortText() : ""; }
    double Min() override { return fItem ? fItem->Min() : 0.0; }
    double Max() override { return fItem ? fItem->Max() : 1.0; }
    uint32 StepCount() override { return fItem ? fItem->StepCount() : 1; }
    void SetMax(double) override {}
    bool IsTwoState() override { return fItem ? fItem->IsTwoState() : false; }
    double StepValue(uint32 step) override { return fItem ? fItem->StepValue(step) : 0.0; }
    uint32 StepOf(double value) override { return fItem ? fItem->StepOf(value) : 0; }
    int32 ValueKind() override { return kXValueList; }
    double Value() override { return fItem ? fItem->Value() : 0.0; }
    double DefaultValue() override { return fItem ? fItem->DefaultValue() : 0.0; }
    const char* ValueText(double value) override { return fItem ? fItem->ValueText(value) : ""; }
    const char* Text() override { return fItem ? fItem->Text() : ""; }
    void BeginChange() override;
    void EndChange() override;
    bool IsChanging() override { return fItem ? fItem->IsChanging() : false; }
    bool PerformAction(const XParamAction& action) override;
    bool SetFromTextApproved(const char* text, bool announce) override {
        return fItem ? fItem->SetFromTextApproved(text, announce) : false;
    }
    bool SetValueApproved(double value, bool announce) override;
    bool SetFromText(const char* text, bool notify) override {
        return fItem ? fItem->SetFromText(text, notify) : false;
    }
    // Goes to the item without asking fApprove, unlike SetValueApproved.
    bool SetValue(double value, bool notify) override { return fItem ? fItem->SetValue(value, notify) : false; }
    bool SetValueQuietly(double value, bool notify) override {
        return fItem ? fItem->SetValueQuietly(value, notify) : false;
    }
    bool ResetToDefault() override { return fItem ? fItem->ResetToDefault() : false; }
    bool StepBy(int32 steps, bool notify) override { return fItem ? fItem->StepBy(steps, notify) : false; }
    // Asks the item in turn, so with a list inside a list the answer comes from the innermost
    // selected item.
    XParam* CurrentParam() override { return fItem ? fItem->CurrentParam() : nullptr; }

private:
    void SelectItem();

    // Points at an entry of fItems or is null; a negative or NaN index value leaves it as it was.
    XParam* fItem = nullptr;
    XParam* fIndex = nullptr;
    // In the order added, which the index counts from 0. These are bare pointers, so an item must
    // outlive the list or announce kXParamGoingAway first.
    std::vector<XParam*> fItems;
    XParamApproveFn fApprove = nullptr;
    // Handed back to fApprove on each call, never read here.
    void* fApproveUser = nullptr;
};
