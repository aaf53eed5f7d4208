// The server settings dialog: the package server's address and share path, the user name
// and the password in three fields of "Dialogs\SettingsDialog.txt". Connect refuses a blank
// address or user name with a message and otherwise ends the dialog with the result text
// "address\path;user;password".
#pragma once

#include "core/XString.h"
#include "juce/views/XQDialog.h"

inline namespace juce_edition {
class XTextEditView;
}  // namespace juce_edition

constexpr const char* kSettingsDialogTemplate = "Dialogs\\SettingsDialog.txt";

class ServerSettingsDialog : public XQTextEntryDialog {
public:
    // The texts the three fields start with.
    ServerSettingsDialog(const XString& serverPath, const XString& userName, const XString& password);

    // The OK/Cancel content, then the fields "IPTextField", "UserTextField" and
    // "PasswordTextField" (each may be missing).
    void InitContent() override;
    // Result 0; the fields take their texts, the address field selected with the focus.
    void Prepare() override;
    // 1500 (Connect): Connect; the rest as a text-entry dialog.
    void MessageReceived(XMessage* message) override;
    // Nothing without the address field; a blank address or user name is refused with a
    // message and the dialog stays open; with all three fields the dialog ends with 1 and
    // the result text. The result is read with Text().
    void Connect();

    XTextEditView* AddressField() const { return address_; }
    XTextEditView* UserField() const { return user_; }
    XTextEditView* PasswordField() const { return password_; }

private:
    void Refuse(const char* caption, const char* text);

    XString initialPath_, initialUser_, initialPassword_;
    XTextEditView* address_ = nullptr;
    XTextEditView* user_ = nullptr;
    XTextEditView* password_ = nullptr;
};
