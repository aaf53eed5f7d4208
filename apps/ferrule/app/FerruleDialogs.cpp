#include "app/FerruleDialogs.h"

#include "core/XLog.h"
#include "juce/XGuiApp.h"
#include "juce/XTopLevelWindow.h"
#include "widgets-juce/XQDialog.h"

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

}  // namespace

void FerruleDialogs::ShowMessage(const char* title, const char* text, const char* button) {
    LogPrintf("%s: %s", title ? title : "", text ? text : "");
    XQMessageDialog dialog(Text(title), Text(text), Owner(), nullptr, Text(button));
    dialog.Exec(dialog.Owner());
}

int32 FerruleDialogs::AskOkCancel(const char* title, const char* text, const char* ok, const char* cancel) {
    LogPrintf("%s: %s", title ? title : "", text ? text : "");
    XQOkCancelDialog dialog(Text(title), Text(text), Owner(), nullptr, Text(ok), Text(cancel));
    return dialog.Exec(dialog.Owner()) == 1 ? 1 : 2;
}

int32 FerruleDialogs::ShowInstructions(const char* text) {
    LogPrintf("Instructions: %s", text ? text : "");
    XQOkCancelDialog dialog("Instructions", Text(text), Owner(), kInstructionsTemplate);
    return dialog.Exec(dialog.Owner()) == 1 ? 1 : 2;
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
