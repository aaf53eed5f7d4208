// XKeyboardState: the Caps Lock service and the text-entry start-up.
#include "models/XKeyboardState.h"

#include <cstdio>

#include "core/XLog.h"
#include "core/XMessage.h"
#include "core/XParam.h"
#include "core/XNumericParam.h"
#include "models/XTemplateParser.h"

namespace {

// Connects the installed Caps Lock service to the keyboard parameters. SetCapsLockOps should run
// before InitTextEntryState, which reads the starting state once; the toggle is looked up at each
// call, so a service installed later still works.
XCapsLockOps gCapsLock;

}  // namespace

void SetCapsLockOps(const XCapsLockOps& ops) {
    gCapsLock = ops;
}

bool HasCapsLockOps() {
    return gCapsLock.isOn || gCapsLock.toggle;
}

// The value is not examined: each call at phase 1 toggles once, and other phases return false.
bool SetCapsLockFromParam(XParam*, double*, void*, int32 phase) {
    if (phase != 1) return false;
    if (gCapsLock.toggle) gCapsLock.toggle();
    return true;
}

void InitTextEntryState() {
    LogPrintf("TextEntryDialog_Init");
    static XParamDesc caps;
    caps.id = -1;
    std::snprintf(caps.name, sizeof caps.name, "%s", "CapsLock");
    caps.unit = kXUnitOnOff;
    caps.min = 0.0;
    caps.max = 1.0;
    caps.defaultValue = 0.0;
    caps.steps = 2;
    caps.flags = 0;
    static XParamDesc shift = caps;
    std::snprintf(shift.name, sizeof shift.name, "%s", "Shift");
    static XNumericParam* capsParam = nullptr;
    if (!capsParam) {
        capsParam = new XNumericParam(&caps);
        // After a refused registration the pointer goes back to null, so a later call tries again.
        if (!capsParam->Register("%s", "keyboard\\caps")) {
            delete capsParam;
            capsParam = nullptr;
        } else {
            // Set before the callback is attached; otherwise entering the starting state could
            // itself toggle Caps Lock.
            capsParam->SetValue(gCapsLock.isOn && gCapsLock.isOn() ? 1.0 : 0.0, true);
            capsParam->SetApproveCallback(&SetCapsLockFromParam, nullptr);
        }
        auto* shiftParam = new XNumericParam(&shift);
        if (!shiftParam->Register("%s", "keyboard\\shift")) delete shiftParam;
    }
    // Refused only when already defined, by an earlier start in this process.
    (void)DefineTemplateConstant("X_TEXTENTRY_CLEAR", XFourCC("txtc"));
    (void)DefineTemplateConstant("X_NUM_ENTRY_UP", XFourCC("numu"));
    (void)DefineTemplateConstant("X_NUM_ENTRY_DOWN", XFourCC("numd"));
}
