// Parameters: named, observable values that views, menus and the application share.
//
// A parameter is built from a descriptor row (XParamDesc), keeps its observers (handlers told
// 1000000 when the value changes, 1000001 when it changes through an approving setter and
// 1000006 when the parameter goes away) and can be registered under a backslash path in the
// process-wide parameter directory, where FindParam finds it without regard to case.
// The kinds of parameter each have a header of their own: XNumericParam.h, XStringParam.h,
// XListParam.h and XTimeParam.h; those built from a row share XDescribedParam (below).
//
// Observers are called without any framework lock held: each turn of a walk reads its entry
// and the next one's place under the lock and tells the entry outside it. So an
// observer may change other parameters or post to other loopers from its notification on
// any thread without lock-order trouble.
#pragma once

#include <cstdarg>
#include <vector>

#include "core/XHandler.h"
#include "core/XString.h"
#include "core/XTypes.h"

class XParam;

// Notification codes.
enum : int32 {
    kXParamChanged = 1000000,
    kXParamChangedApproved = 1000001,
    kXParamRebind = 1000005,
    kXParamGoingAway = 1000006,
};

// Flags of a descriptor row.
enum : int32 {
    kXParamNotSaved = 0x01,
    kXParamPreference = 0x20,
};

// Unit codes (also the type code that the parameter-set factory reads).
enum : int32 {
    kXUnitInteger = 1,
    kXUnitOnOff = 2,
    kXUnitPercent = 3,
    kXUnitSeconds = 4,
    kXUnitMilliseconds = 5,
    kXUnitFrequency = 9,
    kXUnitDbCubic = 14,
    kXUnitDbFader = 18,
    kXUnitPan = 19,
    kXUnitTime = 1000,
    kXUnitText = 1001,
    kXUnitList = 1002,
};

// Value kinds.
enum : int32 {
    kXValueNumber = 0,
    kXValueTime = 1,
    kXValueText = 2,
    kXValueList = 3,
};

// The record through which a control drives a parameter.
struct XParamAction {
    enum : int32 {
        kBegin = 0,      // begin gesture
        kSetValue = 1,   // set value to amount
        kSetStep = 2,    // set step number amount
        kSetNormal = 3,  // set normalised position amount (0..1, linear in the range)
        kAddValue = 4,   // add amount to the value
        kMoveSteps = 5,  // move by amount steps
        kEnd = 6,        // end gesture
    };
    int32 kind = 0;
    float amount = 0.0f;
    uint32 time = 0;  // milliseconds of the tick count
};

// Callbacks. Phase of the approval callback: 0 begins a gesture, 1 asks to set the pointed
// value (false vetoes), 2 ends a gesture. Direction of the step map: 0 fills the value from
// the step, 1 the step from the value.
typedef const char* (*XParamTextFn)(XParam* param, double value, void* user);
typedef bool (*XParamApproveFn)(XParam* param, double* value, void* user, int32 phase);
typedef void (*XParamStepMapFn)(XParam* param, double* value, uint32* step, int32 direction);
typedef double (*XParamValueFn)(XParam* param, double value, void* user);
typedef bool (*XParamActionFn)(XParam* param, XParamAction* action, void* user);
typedef const char* (*XParamShortTextFn)(XParam* param, double value, void* user1, void* user2);

struct XParamCallbacks {
    XParamTextFn text = nullptr;
    void* textUser = nullptr;
    XParamApproveFn approve = nullptr;
    void* approveUser = nullptr;
    XParamStepMapFn stepMap = nullptr;
    XParamValueFn value = nullptr;
    void* valueUser = nullptr;
    XParamActionFn action = nullptr;
    void* actionUser = nullptr;
};

// A descriptor row; static tables of rows end at a row whose name is empty.
struct XParamDesc {
    int32 id = -1;
    char name[52] = {};
    int32 unit = 0;
    double min = 0.0;
    double max = 1.0;
    double defaultValue = 0.0;
    int32 steps = 1;
    int32 flags = 0;
    const XParamCallbacks* callbacks = nullptr;
};

// Called when a change should mark the application's current document modified (changes
// of parameters without the not-saved flag). Null (the default) marks nothing.
void SetParamModifiedHook(void (*hook)(XParam* param));

// Threads: any thread may observe, register, find and change a parameter, one thread at a time per value.
class XParam : public XHandler {
public:
    XParam();
    ~XParam() override;

    // A parameter that observes another re-announces the same code.
    void ParamChanged(int32 code, XParam* source, int32 userData) override;
    // The last component of the registered path; else the descriptor's name; else "".
    const char* Name() const override;

    virtual void SetDescriptor(const XParamDesc* row) = 0;
    virtual int32 Unit() = 0;
    virtual const XParamDesc* Descriptor() const = 0;
    virtual int32 Flags() = 0;
    virtual void SetFlags(int32 flags) = 0;
    virtual void* Attachment() { return nullptr; }
    virtual void SetAttachment(void*) {}
    virtual int32 Id() = 0;
    // Tells every observer except `except` through the base delivery of XHandler::Notify.
    virtual void NotifyObservers(int32 code, XHandler* except);
    virtual void SetTextCallback(XParamTextFn fn, void* user) = 0;
    virtual void SetApproveCallback(XParamApproveFn fn, void* user) = 0;
    virtual void SetValueCallback(XParamValueFn fn, void* user) = 0;
    virtual void SetActionCallback(XParamActionFn fn, void* user) = 0;
    virtual XParamShortTextFn ShortTextCallback() = 0;
    virtual void SetShortTextCallback(XParamShortTextFn fn, void* user1, void* user2) = 0;
    // The short text of a value; in a text of the calling thread's own, valid until its next
    // call of ShortValueText or ShortText.
    virtual const char* ShortValueText(double value) = 0;
    virtual const char* ShortText() = 0;
    virtual double Min() = 0;
    virtual double Max() = 0;
    virtual uint32 StepCount() = 0;
    virtual void SetMax(double max) = 0;
    virtual bool IsTwoState() = 0;
    virtual double StepValue(uint32 step) = 0;
    virtual uint32 StepOf(double value) = 0;
    virtual int32 ValueKind() = 0;
    virtual double Value() = 0;
    virtual double DefaultValue() = 0;
    virtual float Normalize(float value);
    virtual float NormalizedValue();
    virtual double NormalizedToValue(float fraction);
    // The text of a value; a text made for the call is the calling thread's own, valid until
    // its next call of ValueText or Text.
    virtual const char* ValueText(double value) = 0;
    virtual const char* Text() = 0;
    virtual void BeginChange() {}
    virtual void EndChange() {}
    virtual bool IsChanging() { return false; }
    virtual bool PerformAction(const XParamAction&) { return false; }
    virtual bool SetFromTextApproved(const char* text, bool announce) = 0;
    virtual bool SetValueApproved(double value, bool announce) = 0;
    virtual bool SetNormalizedApproved(double fraction);
    virtual bool SetFromText(const char* text, bool notify) = 0;
    virtual bool SetValue(double value, bool notify) = 0;
    virtual bool SetNormalized(double fraction, bool notify);
    virtual bool SetValueQuietly(double value, bool notify) = 0;
    virtual bool ResetToDefault() = 0;
    virtual bool StepBy(int32 steps, bool notify) = 0;
    virtual uint32 CurrentStep();
    virtual bool SetStep(uint32 step);
    virtual XParam* CurrentParam() { return this; }

    // Observers (not owned). The same handler may be added several times.
    void AddObserver(XHandler* handler, int32 userWord, bool tellNow);
    void RemoveObserver(XHandler* handler);
    int32 CountObservers() const;
    // Announces a change to the observers (unless the application is quitting).
    void Changed(int32 code);

    // Registers the parameter under a printf-formatted backslash path; false when the path
    // is taken (the parameter is then unregistered).
    bool Register(const char* format, ...) __attribute__((format(printf, 2, 3)));
    bool RegisterV(const char* format, va_list args);
    // The registered path (letters as given), "" when not registered.
    const char* Path() const { return fPath.CStr(); }
    // The path without its last component, in a text of the calling thread's own, valid until
    // its next call.
    const char* GroupPath() const;

protected:
    // Tells the observers 1000006 (unless quitting), once. Each concrete class calls it
    // first thing in its destructor, so that observers told may still read the whole
    // parameter (value, unit, name); the base destructor only covers a class that does not.
    void AnnounceGoingAway();
    // The divisor of the step arithmetic: steps - 1 when steps > 1, else steps (never 0).
    uint32 StepDivisor();
    // A number as a step number, truncated toward zero: NaN and anything below 1 give 0, and
    // anything past the last step number (4294967295) gives the last.
    static uint32 ToStep(double value);
    // The step count of the whole numbers from min to max (max - min + 1, as ToStep takes it).
    static uint32 StepsOfRange(double min, double max) { return ToStep(max - min + 1.0); }
    // Tells every observer through its own (overridable) XHandler::Notify.
    void NotifyObserversDirectly(int32 code);
    // Marks the current document modified unless the not-saved flag is set.
    void MarkModified();
    // Performs an action of any kind but kMoveSteps, which each kind moves by its own rule
    // (false here): begins or ends the gesture, or sets the value, the step, the normalised
    // position (linear in the range) or the value plus the amount (in single precision, held
    // within Min and Max), approved and announced.
    bool PerformPlainAction(const XParamAction& action);

private:
    void Unregister();

    XString fPath;
    bool fPending = false;
    bool fGoneAnnounced = false;
    struct Observers;
    Observers* fObservers;
};

// The base of the kinds built from a descriptor row (XNumericParam, XStringParam): the row,
// its callbacks and the short-text callback, the step count the row gives (one for the on-off
// unit, the whole numbers of the range for the integer unit, else the row's steps), the
// approving setter and the short texts.
class XDescribedParam : public XParam {
public:
    // Takes a copy of the row and of its callbacks (none without), and the row's step count.
    void SetDescriptor(const XParamDesc* row) override;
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
    // The short-text callback's text of value (else the value text), cut to what follows its
    // last ':', with each '|' then made a ':'. Valid until the next short text of a
    // described parameter.
    const char* ShortValueText(double value) override;
    const char* ShortText() override { return ShortValueText(Value()); }
    double Min() override { return fDesc.min; }
    double Max() override { return fDesc.max; }
    uint32 StepCount() override { return fSteps; }
    // The new maximum, and the step count of the whole numbers from 0 to it.
    void SetMax(double max) override;
    bool IsTwoState() override { return StepCount() < 3; }
    double DefaultValue() override { return fDesc.defaultValue; }
    // Asks the approval callback (phase 1), which may change or veto the value, then sets it
    // quietly and, when it changed and announce is set, tells the observers 1000001.
    bool SetValueApproved(double value, bool announce) override;

protected:
    XParamDesc fDesc;
    XParamCallbacks fCallbacks;
    XParamShortTextFn fShortText = nullptr;
    void* fShortUser1 = nullptr;
    void* fShortUser2 = nullptr;
    uint32 fSteps = 1;
};

// The parameter registered under the printf-formatted path (any letter case), or null.
XParam* FindParam(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The same parameter; or two with equal StepCount, Min, Max and ValueKind.
bool ParamsMatch(XParam* a, XParam* b);
// Whether two parameters differ in kind, range or value (null always differs).
bool ParamsDiffer(XParam* a, XParam* b);
