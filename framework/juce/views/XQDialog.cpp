// Skinned modal dialogs on JUCE.
#include "juce/views/XQDialog.h"

#include "core/XApplication.h"
#include "core/XKeyCodes.h"
#include "models/XKeyboardState.h"
#include "core/XLog.h"
#include "core/XLooper.h"
#include "core/XMessage.h"
#include "core/XThreads.h"
#include "juce/views/XControl.h"
#include "juce/views/XControlRegistry.h"
#include "juce/views/XGuiApp.h"
#include "platform/Keyboard.h"

// Runs skinned windows modally and hands the caller an integer answer. Exec fills the window from
// its template, resets the answer, places the window and blocks in a modal loop until EndDialog
// stores a result. Keys and control messages both end in the virtual Accept or Reject, so a
// derived dialog that overrides one of these changes every route to it. Each InitContent calls its
// base first, because views can be found only once the template has been applied.
inline namespace juce_edition {

namespace {

// The text-entry dialog reaches its field only through this table. Its entries may be null and are
// tested before each call.
XTextFieldOps gFieldOps;

}  // namespace

// Copies the table for the whole process; a dialog that is already open uses the new entries from
// its next call on.
void SetTextFieldOps(const XTextFieldOps& ops) {
    gFieldOps = ops;
}

// ---- XQDialog ---------------------------------------------------------------------------------

XQDialog::XQDialog(XView* owner) : XQPopupWindow(owner, 0), owner_(owner) {}

// Leaves the looper so that it keeps no pointer to a destroyed handler; during quitting the looper
// is not touched.
XQDialog::~XQDialog() {
    if (XLooper* looper = Looper())
        if (!IsQuitting()) looper->RemoveHandler(this);
}

int32 XQDialog::Exec(XView* owner) {
    owner_ = owner;
    Open();
    Switches().movable = true;
    Init();
    Prepare();

    // Read after Init and Prepare, so a size they give the window counts in the placement.
    XRect frame = Frame();
    if (owner) {
        const juce::Rectangle<int> o = owner->getScreenBounds();
        const XRect ownerFrame(o.getX(), o.getY(), o.getRight(), o.getBottom());
        frame = XDialogRules::CentredOnOwner(frame, ownerFrame, ScreenOf(owner));
    } else {
        XRect::CenterIn(frame, ScreenOf(this));
    }
    MoveTo(frame.left, frame.top);

    // The application's key handler hears the keys typed into the dialog as it hears those
    // of the main window.
    XGuiApp* app = GetGuiApp();
    // Paired with the call after the loop, so the application listens to this window only while it
    // is modal.
    if (app) app->ListenForKeys(*this, true);
    // The loop's own return value is ignored because EndDialog passes 0 to it. The answer travels
    // in result_, which stays at Prepare's 0 if the loop ends without EndDialog.
    runModalLoop();
    if (app) app->ListenForKeys(*this, false);
    // The answer is given: the window goes until the dialog is run again or destroyed.
    Hide();
    Finished(result_);
    return result_;
}

// The result is stored before the modal state ends, since Exec reads it once the loop returns.
// Listeners hear it while Exec is still in its loop, so before Finished is called.
void XQDialog::EndDialog(int32 result) {
    result_ = result;
    exitModalState(0);
    resultBroadcaster.Emit(result);
}

// Exec returns 1 for this and 2 for Reject. The true means that the key or message was dealt with,
// not that the dialog closed: an override may refuse the answer and still return true.
bool XQDialog::Accept() {
    EndDialog(1);
    return true;
}

bool XQDialog::Reject() {
    EndDialog(2);
    return true;
}

void XQDialog::Init() {
    InitContent();
    // Comes after InitContent, which creates the view; what 0 keeps the message the control
    // already has.
    AimControl("closeBox", 0);
}

void XQDialog::SetTitle(const XString& title) {
    SetLabelTranslated(title.CStr(), 0);
}

void XQDialog::InitContent() {
    // Applying the template and aiming controls both need a looper, so the dialog joins the
    // application's first. If there is still none, templateApplied_ stays false and the next run
    // tries again.
    if (!Looper())
        if (XApplication* app = GetApplication()) app->AddHandler(this);
    if (!Looper() || templateApplied_) return;
    // The views of the template are built once; a dialog run again keeps them.
    templateApplied_ = true;
    ApplyTemplate(templateName_.CStr());
}

void XQDialog::Finished(int32) {}

void XQDialog::Prepare() {
    result_ = 0;
}

bool XQDialog::HandleDialogKey(int32 key) {
    // Only the low byte is compared, so flags in higher bits do not stop Escape or Return from
    // matching.
    switch (key & 0xFF) {
        case kXKeyEscape: return HandleEscape();
        case kXKeyReturn: return HandleReturn();
        default: return false;
    }
}

// With no cancel choice at this level, Escape gives 1 just as Return does; XQOkCancelDialog turns
// it into a rejection.
bool XQDialog::HandleEscape() {
    return Accept();
}

bool XQDialog::HandleReturn() {
    return Accept();
}

void XQDialog::MessageReceived(XMessage* message) {
    // Closing the window counts as Reject, so Exec can return 2 even from a dialog that offers
    // only OK.
    if (message && message->What() == kXMsgCloseRequested) {
        Reject();
        return;
    }
    XQPopupWindow::MessageReceived(message);
}

// A name that is missing or is not an XControl is passed over, so a template may leave controls
// out. A nonzero what replaces the control's message.
void XQDialog::AimControl(const char* name, int32 what) {
    auto* control = dynamic_cast<XControl*>(FindView(name, true));
    if (!control) return;
    if (what != 0) (void)control->SetMessage(new XMessage(what));  // taking a message cannot fail
    if (control->SetTarget(this, Looper()) != kXOk) LogPrintf("XQDialog: %s could not be aimed at the dialog", name);
}

// ---- message dialogs --------------------------------------------------------------------------

XQMessageDialog::XQMessageDialog(const XString& caption, const XString& text, XView* owner, const char* templateName,
                                 const XString& okLabel)
    : XQDialog(owner), caption_(caption), text_(text), okLabel_(okLabel) {
    SetTemplateName(XDialogRules::TemplateOr(templateName, kXOKDialogTemplate));
}

// Runs on every Exec, not just the first, so the labels are written again from the stored strings.
void XQMessageDialog::InitContent() {
    XQDialog::InitContent();
    SetCaption(caption_);
    if (XView* text = FindView("DialogText", true)) text->SetLabelTranslated(text_.CStr(), 0);
    if (XView* ok = FindView("OKButton", true)) ok->SetLabelTranslated(okLabel_.CStr(), 0);
    AimControl("OKButton", kXMsgDialogOK);
}

// A template may show the caption in either view, both or neither. The stored copy is what the
// next Exec applies.
void XQMessageDialog::SetCaption(const XString& caption) {
    caption_ = caption;
    if (XView* title = FindView("Title", true)) title->SetLabelTranslated(caption.CStr(), 0);
    if (XView* frame = FindView("WindowFrame", true)) frame->SetLabelTranslated(caption.CStr(), 0);
    SetTitle(caption);
}

void XQMessageDialog::MessageReceived(XMessage* message) {
    if (message && message->What() == kXMsgDialogOK) {
        // A virtual call: in a text-entry dialog the OK button therefore goes through the entry
        // checks.
        Accept();
        return;
    }
    XQDialog::MessageReceived(message);
}

XQOkCancelDialog::XQOkCancelDialog(const XString& caption, const XString& text, XView* owner, const char* templateName,
                                   const XString& okLabel, const XString& cancelLabel)
    : XQMessageDialog(caption, text, owner, XDialogRules::TemplateOr(templateName, kXOkCancelDialogTemplate), okLabel),
      cancelLabel_(cancelLabel) {}

void XQOkCancelDialog::InitContent() {
    XQMessageDialog::InitContent();
    if (XView* cancel = FindView("CancelButton", true)) cancel->SetLabelTranslated(cancelLabel_.CStr(), 0);
    AimControl("CancelButton", kXMsgDialogCancel);
}

bool XQOkCancelDialog::HandleEscape() {
    return Reject();
}

void XQOkCancelDialog::MessageReceived(XMessage* message) {
    if (message && message->What() == kXMsgDialogCancel) {
        Reject();
        return;
    }
    XQMessageDialog::MessageReceived(message);
}

// ---- text entry -------------------------------------------------------------------------------

XQTextEntryDialog::XQTextEntryDialog(const XString& caption, const XString& prompt, const XString& initialText,
                                     XQTextEntryValidator* validator, XView* owner, const char* templateName,
                                     const XString& okLabel, const XString& cancelLabel, bool allowEmpty)
    : XQOkCancelDialog(caption, prompt, owner, XDialogRules::TemplateOr(templateName, kXTextEntryDialogTemplate),
                       okLabel, cancelLabel),
      initial_(initialText),
      validator_(validator),
      allowEmpty_(allowEmpty) {}

void XQTextEntryDialog::InitContent() {
    XQOkCancelDialog::InitContent();
    // Stays null when the template has no such view; Prepare and Accept test for that.
    field_ = FindView("TextField", true);
}

// Each run starts from the initial text, not from what was entered last time. Selecting comes
// after setting, so the selection covers the new text and typing replaces it.
void XQTextEntryDialog::Prepare() {
    XQOkCancelDialog::Prepare();
    if (!field_) return;
    if (gFieldOps.setText) gFieldOps.setText(field_, initial_.CStr());
    if (gFieldOps.selectAll) gFieldOps.selectAll(field_);
    field_->SetFocus(true);
}

// Closes the dialog only when the entry passes both checks. A refused entry returns true with the
// modal loop still running, so the user can correct it; entered_ already holds the refused text by
// then.
bool XQTextEntryDialog::Accept() {
    if (!field_) return true;
    entered_ = gFieldOps.text ? gFieldOps.text(field_) : XString();
    if (XDialogRules::IsBlankEntry(entered_.CStr(), allowEmpty_)) {
        XQMessageDialog blank(kXBlankEntryCaption, kXBlankEntryText, nullptr, nullptr, kXBlankEntryButton);
        // A nested modal loop: the entry dialog stays open beneath and continues once the notice
        // is dismissed.
        blank.Exec(nullptr);
        return true;
    }
    // The validator is asked only after the blank check and gets the dialog as well as the text;
    // without one, any entry that passed the blank check is accepted.
    if (validator_ && !validator_->Validate(entered_.CStr(), this)) return true;
    return XQDialog::Accept();
}

bool XQTextEntryDialog::HandleReturn() {
    return Accept();
}

void XQTextEntryDialog::MessageReceived(XMessage* message) {
    if (message && message->What() == kXMsgDialogOK) {
        Accept();
        return;
    }
    XQOkCancelDialog::MessageReceived(message);
}

// ---- error dialog -----------------------------------------------------------------------------

XQErrorDialog::XQErrorDialog(const XString& text) : XQMessageDialog(Caption(), text, nullptr, nullptr, "OK") {}

// A function-local static is built on first call, so the constructor can hand it to its base
// whenever the first error dialog is made.
const XString& XQErrorDialog::Caption() {
    // The application translates nothing: the word as it stands, kept for the process.
    static const XString caption("Error");
    return caption;
}

// ---- text-entry start-up ----------------------------------------------------------------------

void TextEntryDialog_Init() {
    // On an X display the keyboard's own Caps Lock, unless a service was set already.
    if (!HasCapsLockOps() && platform::CapsLockAvailable()) {
        XCapsLockOps ops;
        ops.isOn = &platform::CapsLockOn;
        ops.toggle = &platform::ToggleCapsLock;
        SetCapsLockOps(ops);
    }
    // Runs whether or not a service was set here, and after that choice, so any Caps Lock service
    // is already in place.
    InitTextEntryState();
}

}  // namespace juce_edition
