/*
 * Shows a modal dialog for the package server settings and applies its answer. The start texts
 * wait in the dialog object until Prepare can put them into the views that InitContent has looked
 * up. Connect joins the fields into one text, stores it as the entered text and ends the dialog.
 * ShowServerSettings then parses that text back into server_, saves it and clears the list rows.
 */
#include "app/ServerSettingsDialog.h"

#include "app/Ferrule.h"
#include "core/XLog.h"
#include "core/XMessage.h"
#include "juce/widgets/XListView.h"
#include "juce/widgets/XTextEditView.h"

namespace {

constexpr const char* kServerPrompt = "Server and share (address\\path)";

// A missing field reads as empty text, the same as a blank one.
XString FieldText(const XTextEditView* field) {
    return field ? field->Text() : XString();
}

void SetFieldText(XTextEditView* field, const XString& text) {
    if (field) field->SetText(text.CStr(), true);
}

}  // namespace

ServerSettingsDialog::ServerSettingsDialog(const XString& serverPath, const XString& userName, const XString& password)
    : XQTextEntryDialog("Settings", kServerPrompt, serverPath, nullptr, nullptr, kSettingsDialogTemplate, "Connect",
                        "Cancel"),
      initialPath_(serverPath),
      initialUser_(userName),
      initialPassword_(password) {}

void ServerSettingsDialog::InitContent() {
    XQTextEntryDialog::InitContent();
    // dynamic_cast gives null both for a view that was not found and for one of another type, so
    // the methods below test the pointers before they use them.
    address_ = dynamic_cast<XTextEditView*>(FindView("IPTextField", true));
    user_ = dynamic_cast<XTextEditView*>(FindView("UserTextField", true));
    password_ = dynamic_cast<XTextEditView*>(FindView("PasswordTextField", true));
}

void ServerSettingsDialog::Prepare() {
    XQTextEntryDialog::Prepare();
    // The fields depend on one another in order: without the address field none is filled, and
    // without the user field the password is not filled either.
    if (!address_) return;
    SetFieldText(address_, initialPath_);
    address_->SelectAll();
    address_->SetFocus(true);
    if (!user_) return;
    SetFieldText(user_, initialUser_);
    SetFieldText(password_, initialPassword_);
}

void ServerSettingsDialog::MessageReceived(XMessage* message) {
    // OK is not passed on to the base class. Connect decides whether the dialog ends, so a refused
    // entry leaves it open.
    if (message && message->What() == kXMsgDialogOK) {
        Connect();
        return;
    }
    XQTextEntryDialog::MessageReceived(message);
}

void ServerSettingsDialog::Connect() {
    if (!address_) return;
    XString result = FieldText(address_);
    if (result.IsEmpty()) {
        Refuse("IP Is Blank", "Please enter a valid IP.");
        return;
    }
    if (!user_) return;
    const XString user = FieldText(user_);
    if (user.IsEmpty()) {
        Refuse("User Name is Blank", "Please enter a user name.");
        return;
    }
    if (!password_) return;
    // Address "\\srv\pkg", user "anna" and password "x" give "\\srv\pkg;anna;x". An empty password
    // is accepted and leaves the text ending in a semicolon.
    result += ";";
    result += user;
    result += ";";
    result += FieldText(password_);
    // The text has to be stored before the dialog ends, because the caller reads it with Text()
    // once Exec has returned 1.
    SetEnteredText(result);
    EndDialog(1);
}

void ServerSettingsDialog::Refuse(const char* caption, const char* text) {
    LogPrintf("%s: %s", caption, text);
    XQMessageDialog message(caption, text, this, nullptr, "OK");
    message.Exec(this);
}

// ---- the application's 'sets' ----

void Ferrule::ShowServerSettings() {
    // Ctrl+Shift+S typed into the open dialog asks again: one dialog at a time.
    static bool open = false;
    if (open) return;
    // The destructor clears the flag on the cancelled return as well as at the end of the
    // function; a flag left set would keep the dialog from opening again.
    struct Open {
        Open() { open = true; }
        ~Open() { open = false; }
    } running;
    ServerSettingsDialog dialog(ServerPathText(server_), server_.userName, server_.password);
    // Only Connect changes anything: Cancel, the close box and a window that went away
    // without an answer keep the settings.
    if (dialog.Exec(nullptr) != 1) return;
    server_ = ParseServerSettings(dialog.Text().CStr());
    SaveServerSettings(server_);
    if (list_) list_->RemoveAllRows();
}
