#include "app/FerruleDialogs.h"

#include <string>

#include "core/XLog.h"
#include "engine/InstallerHost.h"
#include "juce/views/XGuiApp.h"
#include "juce/views/XTopLevelWindow.h"
#include "juce/views/XQDialog.h"

namespace {

constexpr const char* kInstructionsTemplate = "Dialogs\\InstructionsDialog.txt";

XString Text(const char* text) {
    return XString(text ? text : "");
}

// The dialogs' owner, which they are centred on: the main window once there is one.
XView* Owner() {
    XGuiApp* app = GetGuiApp();
    XTopLevelWindow* main = app ? app->MainWindow() : nullptr;
    return main ? &main->WindowView() : nullptr;
}

// The dialog's title and text as one line of the log: each line break of the text (CR LF,
// CR or LF) is written as "\n". False (also logged) when a stop was asked: no dialog is
// shown then, and a question counts as declined.
bool LogDialog(const char* title, const char* text) {
    std::string line;
    for (const char* p = text ? text : ""; *p; ++p) {
        if (*p == '\r' || *p == '\n') {
            if (*p == '\r' && p[1] == '\n') ++p;
            line += "\\n";
        } else {
            line += *p;
        }
    }
    const bool stopping = InstallerStopRequested();
    LogPrintf("%s: %s%s", title ? title : "", line.c_str(), stopping ? " (not shown: the installer stops)" : "");
    return !stopping;
}

}  // namespace

void FerruleDialogs::ShowMessage(const char* title, const char* text, const char* button) {
    if (!LogDialog(title, text)) return;
    XQMessageDialog dialog(Text(title), Text(text), Owner(), nullptr, Text(button));
    dialog.Exec(dialog.Owner());
}

int32 FerruleDialogs::AskOkCancel(const char* title, const char* text, const char* ok, const char* cancel) {
    if (!LogDialog(title, text)) return 2;
    XQOkCancelDialog dialog(Text(title), Text(text), Owner(), nullptr, Text(ok), Text(cancel));
    return dialog.Exec(dialog.Owner()) == 1 ? 1 : 2;
}

int32 FerruleDialogs::ShowInstructions(const char* text) {
    if (!LogDialog("Instructions", text)) return 2;
    // A dialog of its own, without owner, centred on the display.
    XQOkCancelDialog dialog("Instructions", Text(text), nullptr, kInstructionsTemplate);
    return dialog.Exec(nullptr) == 1 ? 1 : 2;
}

void DeferredDialogs::ShowMessage(const char* title, const char* text, const char* button) {
    held_.push_back({Text(title), Text(text), Text(button)});
}

int32 DeferredDialogs::AskOkCancel(const char* title, const char* text, const char* ok, const char* cancel) {
    return target_.AskOkCancel(title, text, ok, cancel);
}

void DeferredDialogs::ShowHeld() {
    std::vector<Held> held;
    held.swap(held_);
    for (const Held& message : held)
        target_.ShowMessage(message.title.CStr(), message.text.CStr(), message.button.CStr());
}
