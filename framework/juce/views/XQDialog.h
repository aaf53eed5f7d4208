// Skinned modal dialogs on JUCE: popup windows whose face is built from a layout template.
//
// XQDialog is an XQPopupWindow that runs modally (Exec) and ends with a result: 1 accepted
// (OK), 2 cancelled or closed, 0 when the window went away without an answer. Its buttons
// reach it through its handler on the application looper: "OKButton" sends 1500,
// "CancelButton" 1501 and "closeBox" its own message (a close box sends 10000006, which
// answers 2). Each end of the dialog notifies the result broadcaster.
//
//   XQMessageDialog    "Dialogs\OKDialog.txt": "Title", "WindowFrame" and the window take
//                      the caption, "DialogText" the text, "OKButton" the OK label; Escape
//                      and Return accept
//   XQOkCancelDialog   "Dialogs\okcanceldialog.txt": also "CancelButton"; Escape cancels
//   XQTextEntryDialog  "Dialogs\GetTextDialog.txt": also "TextField", whose text OK checks
//                      (a blank entry is refused with a message unless allowed, then the
//                      validator decides)
//   XQErrorDialog      a message dialog captioned "Error" (of the context "FileDialogs")
//
// Views are looked up by name anywhere in the dialog; a missing one is skipped, and a
// missing template leaves the dialog without views (Escape, Return and closing the window
// still end it). A dialog may be run again. GUI thread only; a dialog must not be destroyed
// while its Exec runs.
#pragma once

#include "models/XDialogRules.h"
#include "core/XString.h"
#include "juce/base/XBroadcaster.h"
#include "juce/views/XQPopupWindow.h"

inline namespace juce_edition {

class XQDialog : public XQPopupWindow {
public:
    explicit XQDialog(XView* owner);
    // Leaves the application looper unless the application is quitting.
    ~XQDialog() override;

    // Shows the dialog, builds and prepares it, centres it on the owner (or on the display
    // that holds its position), runs the modal loop and answers the result. The window is
    // hidden when the loop ends.
    int32 Exec(XView* owner);
    // Stores the result, leaves the modal loop and notifies the result broadcaster.
    void EndDialog(int32 result);
    // Result 1 or 2, then EndDialog; true.
    bool Accept();
    bool Reject();

    // ---- own virtual operations ----
    // InitContent, then the view "closeBox" sends to the dialog's handler.
    virtual void Init();
    // The window's label, translated.
    virtual void SetTitle(const XString& title);
    // Joins the application looper and applies the template (once per dialog).
    virtual void InitContent();
    // Called by Exec after the modal loop with the result; nothing here.
    virtual void Finished(int32 result);
    // Before the modal loop: the result goes back to 0.
    virtual void Prepare();
    // Escape and Return as typed into the window; false for other keys.
    virtual bool HandleDialogKey(int32 key);

    // ---- popup window ----
    // Accept (plain and message dialogs).
    bool HandleEscape() override;
    bool HandleReturn() override;
    // 10000006: Reject; the rest to the window.
    void MessageReceived(XMessage* message) override;

    int32 Result() const { return result_; }
    XView* Owner() const { return owner_; }
    const XString& TemplateName() const { return templateName_; }
    void SetTemplateName(const char* name) { templateName_ = name ? name : ""; }

    // Notified with the result each time the dialog ends.
    XBroadcaster<int32> resultBroadcaster;

protected:
    // The named control sends message what (a new one; none for 0) to the dialog's handler.
    void AimControl(const char* name, int32 what);

private:
    int32 result_ = 0;
    XString templateName_;
    XView* owner_;
    bool templateApplied_ = false;
};

class XQMessageDialog : public XQDialog {
public:
    // An empty or null template name is "Dialogs\OKDialog.txt".
    XQMessageDialog(const XString& caption, const XString& text, XView* owner = nullptr,
                    const char* templateName = nullptr, const XString& okLabel = "OK");

    // The dialog's content, then the caption, the text and the OK button.
    void InitContent() override;
    // Keeps the caption; "Title", "WindowFrame" and the window show it translated.
    virtual void SetCaption(const XString& caption);
    // 1500: result 1; the rest as a dialog.
    void MessageReceived(XMessage* message) override;

    const XString& Caption() const { return caption_; }
    const XString& Text() const { return text_; }

protected:
    XString caption_;
    XString text_;
    XString okLabel_;
};

class XQOkCancelDialog : public XQMessageDialog {
public:
    // An empty or null template name is "Dialogs\okcanceldialog.txt".
    XQOkCancelDialog(const XString& caption, const XString& text, XView* owner = nullptr,
                     const char* templateName = nullptr, const XString& okLabel = "OK",
                     const XString& cancelLabel = "Cancel");

    // The message dialog's content, then the Cancel button.
    void InitContent() override;
    // Reject.
    bool HandleEscape() override;
    // 1501: result 2; the rest as a message dialog.
    void MessageReceived(XMessage* message) override;

protected:
    XString cancelLabel_;
};

class XQTextEntryDialog;

// Decides on an entry before the text-entry dialog accepts it; it may show its own message
// before answering false.
class XQTextEntryValidator {
public:
    virtual ~XQTextEntryValidator() = default;
    virtual bool Validate(const char* text, XQTextEntryDialog* dialog) = 0;
};

// What the text-entry dialog needs of its field, supplied by the widget set's text editor.
struct XTextFieldOps {
    XString (*text)(XView* field) = nullptr;
    void (*setText)(XView* field, const char* text) = nullptr;
    void (*selectAll)(XView* field) = nullptr;
};
void SetTextFieldOps(const XTextFieldOps& ops);

class XQTextEntryDialog : public XQOkCancelDialog {
public:
    // An empty or null template name is "Dialogs\GetTextDialog.txt"; the prompt is the
    // dialog's text.
    XQTextEntryDialog(const XString& caption, const XString& prompt, const XString& initialText,
                      XQTextEntryValidator* validator = nullptr, XView* owner = nullptr,
                      const char* templateName = nullptr, const XString& okLabel = "OK",
                      const XString& cancelLabel = "Cancel", bool allowEmpty = false);

    // The entered text.
    XString Text() const { return entered_; }
    XView* TextField() const { return field_; }

    // The OK/Cancel content, then the field "TextField" is kept.
    void InitContent() override;
    // Result 0; the field takes the initial text, all selected, and the focus.
    void Prepare() override;
    // OK: without a field nothing; else the field's text becomes the entered text. A blank
    // entry that is not allowed runs the error box "The entry is blank." and stays open;
    // otherwise the validator (when there is one) decides, and an accepted entry ends with 1
    // (XQDialog::Accept).
    bool Accept();
    bool HandleReturn() override;
    // 1500: Accept; 1501: result 2; the rest as a message dialog.
    void MessageReceived(XMessage* message) override;

protected:
    // For a dialog whose entry is made of other fields than "TextField".
    void SetEnteredText(const XString& text) { entered_ = text; }

private:
    XView* field_ = nullptr;
    XString initial_;
    XString entered_;
    XQTextEntryValidator* validator_;
    bool allowEmpty_;
};

class XQErrorDialog : public XQMessageDialog {
public:
    // Caption(), OK, the default template, no owner.
    explicit XQErrorDialog(const XString& text);
    // "Error" translated in the context "FileDialogs", worked out on first use and kept.
    static const XString& Caption();
};

// The text-entry start-up that the control registry runs (XControlRegistry::SetTextEntryInit):
// InitTextEntryState, with the X keyboard's Caps Lock as the service when there is an X
// display and no service has been set.
void TextEntryDialog_Init();

}  // namespace juce_edition
