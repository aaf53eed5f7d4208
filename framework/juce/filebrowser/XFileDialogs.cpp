/*
 * Builds the file manager's small dialogs and the checks behind them. The validators judge the
 * typed name, show an error box or a replace question over the entry dialog, and give the focus
 * back to its field when they refuse. The progress dialog splits its work between two threads: the
 * receiver operations pack their values into messages and post them, and MessageReceived unpacks
 * them on the GUI thread, where it changes the two parameters or ends the dialog.
 */
#include "juce/filebrowser/XFileDialogs.h"

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "models/XFileRules.h"
#include "core/XFileUtils.h"
#include "models/XListingRules.h"
#include "core/XLog.h"
#include "core/XMessage.h"
#include "juce/base/XFileOps.h"
#include "juce/views/XView.h"
#include "juce/widgets/XTextEditView.h"
#include "platform/CaseMatch.h"

inline namespace juce_edition {

namespace {

constexpr auto kClosingPause = std::chrono::milliseconds(500);

// The text with its first "%1" replaced by the name.
XString WithName(const char* text, const char* name) {
    std::string out(text ? text : "");
    const size_t at = out.find("%1");
    // The inserted name is not searched again, so a name that holds "%1" itself stays whole.
    if (at != std::string::npos) out.replace(at, 2, name ? name : "");
    return XString(out.c_str());
}

// The two replace questions, made once when the program starts and shown as they stand.
const XString gReplaceFolderText("A folder named \"%1\" already exists. Do you wish to overwrite the existing folder?");
const XString gReplaceFileText("A file named \"%1\" already exists. Do you wish to overwrite the existing file?");

// The installer's table differs from the file browsers' from code 4 on: 4 is the missing
// name, and the browsers' 4 and 5 move one up.
const char* FileErrorTextFor(int32 code, bool withName) {
    if (code == 4) return "You must specify a filename.";
    // Code 5 reads the browsers' entry 4 and code 6 their entry 5, both without a name.
    if (code == 5 || code == 6) return XFileErrorText(code - 1, false);
    if (code < 0 || code > 3) return nullptr;
    return XFileErrorText(code, withName);
}

// The last component of a typed name: "/" counts as "\", empty when the text ends with one.
std::string LastComponent(const char* text) {
    std::string name(text ? text : "");
    for (char& c : name)
        if (c == '/') c = '\\';
    // With no separator the whole text is the name; "a/b.txt" gives "b.txt" and "a/" gives an
    // empty name.
    const size_t cut = name.find_last_of('\\');
    return cut == std::string::npos ? name : name.substr(cut + 1);
}

bool EndsWithNoCase(const std::string& text, const std::string& end) {
    // Tested first, since the unsigned subtraction below would wrap for a text shorter than the
    // ending.
    if (end.size() > text.size()) return false;
    return platform::EqualNoCase(std::string_view(text).substr(text.size() - end.size()), end);
}

void ShowError(const XString& text) {
    XQErrorDialog error(text);
    error.Exec(nullptr);
}

}  // namespace

// ---- FileErrorDialog --------------------------------------------------------------------------

FileErrorDialog::FileErrorDialog(int32 code, const char* fileName) : XQErrorDialog(TextFor(code, fileName)) {}

XString FileErrorDialog::TextFor(int32 code, const char* fileName) {
    const bool withName = fileName && *fileName;
    const char* text = FileErrorTextFor(code, withName);
    if (!text) return XString();
    return withName ? WithName(text, fileName) : XString(text);
}

// ---- ConfirmReplaceDialog ---------------------------------------------------------------------

ConfirmReplaceDialog::ConfirmReplaceDialog(const char* name, bool isFolder, XView* owner)
    : XQOkCancelDialog(isFolder ? "Confirm Folder Replace" : "Confirm File Replace",
                       WithName((isFolder ? gReplaceFolderText : gReplaceFileText).CStr(), name), owner) {}

// ---- validators -------------------------------------------------------------------------------

ValidateFileName::ValidateFileName(const char* extension, const char* folder)
    : fExtension(extension), fFolder(folder) {}

// The text is selected only when the field is an XTextEditView; another kind of view just gets the
// focus.
void ValidateFileName::Refocus(XQTextEntryDialog* dialog) {
    if (!dialog) return;
    XView* field = dialog->TextField();
    if (auto* edit = dynamic_cast<XTextEditView*>(field)) edit->SelectAll();
    if (field) field->SetFocus(true);
}

// With the extension "txt" or ".txt", "song" becomes "song.txt", while "song.TXT" stays as typed
// because the ending is compared without regard to case. An empty extension adds nothing, which is
// how ValidateFolderName sets up this class.
XString ValidateFileName::PathFor(const char* text) const {
    XString trimmed;
    XString(text).TrimRight(' ', trimmed);
    std::string name(trimmed.CStr());
    const std::string extension(fExtension.CStr());
    if (!extension.empty() && !EndsWithNoCase(name, extension)) {
        if (name.find('.') == std::string::npos && extension[0] != '.') name += '.';
        name += extension;
    }
    return XJoinPath(fFolder.CStr(), name.c_str());
}

bool ValidateFileName::Validate(const char* text, XQTextEntryDialog* dialog) {
    const int32 check = XValidateFileName(LastComponent(text).c_str());
    if (check != 0) {
        // Refusals 2 and 3 have their own message; any other is reported as code 4, the missing
        // name.
        FileErrorDialog error(check == 2 || check == 3 ? check : 4);
        error.Exec(dialog);
        Refocus(dialog);
        return false;
    }
    // Looked up with the extension added, so "song" also finds an existing "song.txt".
    if (XFileExists(PathFor(text).CStr())) {
        XString trimmed;
        XString(text).TrimRight(' ', trimmed);
        ConfirmReplaceDialog confirm(trimmed.CStr(), false, dialog);
        if (confirm.Exec(dialog) != 1) {
            Refocus(dialog);
            return false;
        }
    }
    return true;
}

ValidateFolderName::ValidateFolderName(const char* folder) : ValidateFileName("", folder) {}

bool ValidateFolderName::Validate(const char* text, XQTextEntryDialog* dialog) {
    if (!dialog) return false;
    const XFolderNameCheck check = XCheckFolderName(fFolder.CStr(), text, &XFolderExists);
    if (check.verdict == XFolderNameCheck::kAccept) return true;
    // This text is shown as it comes; the one for kExists gets the typed name in place of "%1".
    if (check.verdict == XFolderNameCheck::kRefused)
        ShowError(check.refusal);
    else if (check.verdict == XFolderNameCheck::kExists)
        ShowError(WithName(check.refusal, text));
    Refocus(dialog);
    return false;
}

// ---- XProgressDialog --------------------------------------------------------------------------

XProgressDialog::XProgressDialog(const XString& caption, const XString& text, XView* owner, bool showOk)
    : XQMessageDialog(caption, text, owner, "Dialogs\\ProgressDialog.txt", "Abort"), showOk_(showOk) {
    XParamDesc range;
    range.min = 0;
    range.max = 100;
    // 101 steps give one for each whole value from 0 to 100.
    range.steps = 101;
    progress_.SetDescriptor(&range);
}

void XProgressDialog::InitContent() {
    XQMessageDialog::InitContent();
    progressText_.SetString(" ", true);
    auto* bar = dynamic_cast<XControl*>(FindView("ProgressBar", true));
    // A layout without the bar or the label ends the set-up at that point, so the button's
    // visibility is then not touched here.
    if (!bar) return;
    bar->SetParam(&progress_);
    auto* label = dynamic_cast<XControl*>(FindView("ProgressText", true));
    if (!label) return;
    label->SetParam(&progressText_);
    if (XView* ok = FindView("OKButton", true)) ok->setVisible(showOk_);
}

// A message that cannot be posted is logged and dropped; the caller is not told.
void XProgressDialog::Post(XMessage& message) {
    if (PostMessage(&message) != kXOk)
        LogPrintf("XProgressDialog: message %d could not be posted", int(message.What()));
}

void XProgressDialog::SetText(const char* text) {
    std::string shown(text ? text : "");
    // A path "C:\a" shows as "C|\a".
    for (char& c : shown)
        if (c == ':') c = '|';
    XMessage message(kMsgSetText);
    message.AddString("text", shown.c_str());
    Post(message);
}

void XProgressDialog::SetProgress(int32 value) {
    XMessage message(kMsgSetProgress);
    message.AddInt32("value", uint32(value) > 100 ? 100 : value);
    Post(message);
}

void XProgressDialog::ShowProgress(int32 item, int32 total) {
    // The fraction is cut off, not rounded: item 1 of 3 shows 33, and with a total of 0 item 1
    // shows 100.
    const double share = double(item) / double(total == 0 ? 1 : total) * 100.0;
    SetProgress(int32(share));
}

// Sends the step and not a new value: the current value is read when the message is handled, so
// several quick calls add up.
void XProgressDialog::Advance(int32 step, bool wrap) {
    XMessage message(kMsgAdvance);
    message.AddInt32("step", step);
    message.AddBool("wrap", wrap);
    Post(message);
}

void XProgressDialog::Reset() {
    SetProgress(0);
}

// Leaves the dialog open, unlike Finish.
void XProgressDialog::Complete() {
    SetProgress(100);
    SetText("Completed!");
    std::this_thread::sleep_for(kClosingPause);
}

void XProgressDialog::Fail() {
    XMessage message(kMsgEnd);
    message.AddInt32("result", 3);
    Post(message);
}

// The pause comes before the end message, so the last state stays visible for that time while the
// GUI thread goes on.
void XProgressDialog::Finish() {
    std::this_thread::sleep_for(kClosingPause);
    XMessage message(kMsgEnd);
    message.AddInt32("result", 1);
    Post(message);
}

void XProgressDialog::MessageReceived(XMessage* message) {
    if (!message) return;
    int32 value = 0;
    switch (message->What()) {
        case kXMsgDialogOK: aborted.Emit(); return;
        case kMsgSetText: {
            const char* text = nullptr;
            // A message that lacks its text leaves the old one; kMsgSetProgress and kMsgEnd
            // likewise do nothing without their field.
            if (message->FindString("text", &text) == kXOk) progressText_.SetString(text, true);
            return;
        }
        case kMsgSetProgress:
            if (message->FindInt32("value", &value) == kXOk) progress_.SetValue(value, true);
            return;
        case kMsgAdvance: {
            int32 step = 0;
            bool wrap = false;
            (void)message->FindInt32("step", &step);  // missing: no step
            (void)message->FindBool("wrap", &wrap);   // missing: no wrap
            const int32 current = int32(progress_.Value());
            int32 next = current + step;
            // From 98 a step of 5 gives 100, wrapping or not; the next wrapping step of 5 then
            // starts over at 5.
            if (next > 100) next = wrap && current >= 100 ? step : 100;
            progress_.SetValue(uint32(next) > 100 ? 100 : next, true);
            return;
        }
        case kMsgEnd:
            if (message->FindInt32("result", &value) == kXOk) EndDialog(value);
            return;
        default: XQMessageDialog::MessageReceived(message);
    }
}

}  // namespace juce_edition
