// The questions and messages the installer's start-up and package list put to the user.
// The installer application answers them with modal dialogs; tests give stand-ins.
#pragma once

#include "core/XTypes.h"

class InstallerDialogs {
public:
    virtual ~InstallerDialogs() = default;

    // A modal message with one button.
    virtual void ShowMessage(const char* title, const char* text, const char* button) = 0;
    // A modal question with an accepting and a cancelling button: 1 when accepted, else 2.
    virtual int32 AskOkCancel(const char* title, const char* text, const char* ok, const char* cancel) = 0;
};
