// XKeyboardState: the keyboard state that text entry reads, shared by both toolkit editions.
//
// InitTextEntryState (the text-entry start-up the control registry runs once) creates the
// parameter "keyboard\caps", which starts at the keyboard's Caps Lock state and toggles
// Caps Lock when it is set to 1, and the parameter "keyboard\shift", and defines the
// template constants X_TEXTENTRY_CLEAR ('txtc'), X_NUM_ENTRY_UP ('numu') and
// X_NUM_ENTRY_DOWN ('numd').
//
// The Caps Lock itself is a service the toolkit edition sets (SetCapsLockOps); without one
// the state reads off and the toggle does nothing. GUI thread only.
#pragma once

#include "core/XTypes.h"

class XParam;

// The keyboard's Caps Lock: its state and a toggle.
struct XCapsLockOps {
    bool (*isOn)() = nullptr;
    void (*toggle)() = nullptr;
};
void SetCapsLockOps(const XCapsLockOps& ops);
// Whether a Caps Lock service has been set.
bool HasCapsLockOps();
// The approval callback of "keyboard\caps": at the set phase Caps Lock is toggled once.
bool SetCapsLockFromParam(XParam* param, double* value, void* user, int32 phase);
// Logs "TextEntryDialog_Init", then creates the parameters (once per process) and defines
// the constants.
void InitTextEntryState();
