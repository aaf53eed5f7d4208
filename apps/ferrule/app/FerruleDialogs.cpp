#include "app/FerruleDialogs.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include "core/XLog.h"

void FerruleDialogs::ShowMessage(const char* title, const char* text, const char* button) {
    LogPrintf("%s: %s", title ? title : "", text ? text : "");
    juce::AlertWindow::showMessageBox(juce::MessageBoxIconType::NoIcon, juce::String::fromUTF8(title ? title : ""),
                                      juce::String::fromUTF8(text ? text : ""),
                                      juce::String::fromUTF8(button ? button : "OK"));
}

int32 FerruleDialogs::AskOkCancel(const char* title, const char* text, const char* ok, const char* cancel) {
    LogPrintf("%s: %s", title ? title : "", text ? text : "");
    const bool accepted = juce::AlertWindow::showOkCancelBox(
        juce::MessageBoxIconType::QuestionIcon, juce::String::fromUTF8(title ? title : ""),
        juce::String::fromUTF8(text ? text : ""), juce::String::fromUTF8(ok ? ok : "OK"),
        juce::String::fromUTF8(cancel ? cancel : "Cancel"), nullptr, nullptr);
    return accepted ? 1 : 2;
}

void DeferredDialogs::ShowMessage(const char* title, const char* text, const char* button) {
    held_.push_back({XString(title), XString(text), XString(button)});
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
