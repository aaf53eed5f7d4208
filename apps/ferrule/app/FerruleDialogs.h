// The installer's questions and messages as modal dialogs, and a stand-in that holds a
// message until the program can show it.
#pragma once

#include <vector>

#include "core/XString.h"
#include "engine/InstallerDialogs.h"

// Modal dialogs from the skin's dialog templates, owned by the main window once there is one
// (centred on it), before that by none; each question and message is also logged.
class FerruleDialogs : public InstallerDialogs {
public:
    void ShowMessage(const char* title, const char* text, const char* button) override;
    int32 AskOkCancel(const char* title, const char* text, const char* ok, const char* cancel) override;
    // A package's instructions with OK and Cancel: 1 when accepted, else 2.
    int32 ShowInstructions(const char* text);
};

// Holds the messages given to it until ShowHeld passes them on in order; questions cannot
// wait and go on at once.
class DeferredDialogs : public InstallerDialogs {
public:
    explicit DeferredDialogs(InstallerDialogs& target) : target_(target) {}

    void ShowMessage(const char* title, const char* text, const char* button) override;
    int32 AskOkCancel(const char* title, const char* text, const char* ok, const char* cancel) override;
    void ShowHeld();

private:
    struct Held {
        XString title, text, button;
    };
    InstallerDialogs& target_;
    std::vector<Held> held_;
};
