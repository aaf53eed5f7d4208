// Skinned dialogs and the text-entry start-up.
#include "qt/views/XQDialog.h"

#include <QBitmap>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPalette>
#include <QPixmap>
#include <QResizeEvent>
#include <QScreen>

#include "core/XApplication.h"
#include "core/XLog.h"
#include "core/XLooper.h"
#include "core/XMessage.h"
#include "core/XRect.h"
#include "core/XThreads.h"
#include "qt/views/XControl.h"
#include "qt/views/XGraphicsPort.h"
#include "qt/views/XGuiApp.h"
#include "qt/views/XKeyboardX11.h"
#include "qt/views/XQView.h"
#include "qt/views/XResourceManager.h"
#include "qt/views/XView.h"
#include "editions/XQtEdition.h"

namespace {

// Callbacks the text-entry dialog uses to fill, select and read its field. Each is tested before
// its call, so with no getText set the entered text stays empty.
XTextFieldOps gFieldOps;

}  // namespace

// Replaces the whole table: a callback left null in ops is dropped even if an earlier call had set
// it.
void SetTextFieldOps(const XTextFieldOps& ops) {
    gFieldOps = ops;
}
// Ops already set win and also answer true, so true means that some ops are in place, not that
// these were installed. On false nothing has changed and a later call can try again.
bool InstallX11CapsLockOps() {
    if (HasCapsLockOps()) return true;
    if (!X11CapsLockAvailable()) return false;
    XCapsLockOps ops;
    ops.isOn = &X11CapsLockOn;
    ops.toggle = &X11ToggleCapsLock;
    SetCapsLockOps(ops);
    return true;
}

// ---- XQDialog ---------------------------------------------------------------------------------

XQDialog::XQDialog(QWidget* owner, bool modal) : QDialog(owner), XHandler("dlg"), owner_(owner) {
    // A frameless top-level window that stays on top.
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setWindowModality(modal ? Qt::ApplicationModal : Qt::NonModal);
}

XQDialog::~XQDialog() {
    if (XLooper* looper = Looper()) {
        // While the application is quitting its handler list is left alone. Otherwise the looper
        // must drop the dialog before the object goes.
        if (!IsQuitting()) looper->RemoveHandler(this);
    }
}

XView* XQDialog::FindView(const char* name) {
    // Null until the content is built, so callers test the result.
    return content_ ? content_->FindView(name, true) : nullptr;
}

void XQDialog::SetCaption(QString text) {
    if (content_) content_->SetLabelTranslated(text.toUtf8().constData(), 0);
}

// Overrides call this first, since FindView has nothing to search before it. The dialog joins the
// application's handlers once, and the closing CreateContent gives a dialog without a template an
// empty content view.
void XQDialog::BuildContent() {
    if (!joined_) {
        if (XApplication* app = GetApplication()) app->AddHandler(this);
        joined_ = true;
    }
    if (!templateName_.IsEmpty()) ApplyTemplate(templateName_.CStr());
    CreateContent();
}

void XQDialog::ApplyTemplate(const char* name) {
    XQView* content = CreateContent();
    content->ApplyTemplate(name);
    XRect f = content->Frame();
    // The content must start at the dialog's own origin: a template frame with its corner at (40,
    // 30) is shifted by (-40, -30), its size unchanged.
    f.OffsetBy(-f.left, -f.top);
    content->SetFrame(f);
    resize(XWindowSize(Name(), f.Width(), f.Height()));
}

XQView* XQDialog::CreateContent() {
    // ApplyTemplate and BuildContent both come here, so one view is made and then handed back.
    if (content_) return content_;
    content_ = new XQView(this);
    content_->SetFrame(XRect(0, 0, width(), height()));
    content_->Open();
    content_->SetShownFlag(true);
    content_->setVisible(true);
    return content_;
}

void XQDialog::SetShapePicture(const char* pictureName, float opacity) {
    QPixmap* picture = XResourceManager::Global().ImageByName(pictureName);
    if (!picture) return;
    // A picture without a mask gets one worked out from its edge colours, set on the manager's
    // pixmap itself and not on a copy.
    if (picture->mask().isNull()) picture->setMask(picture->createHeuristicMask(true));
    QPalette pal = palette();
    pal.setBrush(QPalette::Window, QBrush(*picture));
    setPalette(pal);
    setAutoFillBackground(true);
    if (!picture->mask().isNull()) setMask(picture->mask());
    // An opacity outside 0 to 1 counts as unset: 1.5 gives 0.8, while 0 and 1 are kept.
    setWindowOpacity(opacity < 0.0f || opacity > 1.0f ? 0.8 : double(opacity));
}

void XQDialog::Finished(int) {}

// Runs at every showing, so a dialog used again does not answer with its previous code. 0 remains
// when it is closed without a button setting a code.
void XQDialog::Init() {
    resultCode_ = 0;
    setResult(0);
}

void XQDialog::MessageReceived(XMessage* message) {
    if (message && message->What() == kXMsgCloseRequested) {
        // Hiding also ends a running exec(), and Exec then answers the code as it stands.
        hide();
        return;
    }
    XHandler::MessageReceived(message);
}

// Views that the template lacks, or that are not controls, are skipped. With what 0 the control
// keeps the message it already has.
void XQDialog::AimView(const char* name, int32 what) {
    auto* control = dynamic_cast<XControl*>(FindView(name));
    if (!control) return;
    if (what != 0) (void)control->SetMessage(new XMessage(what));  // taking a message cannot fail
    if (control->SetTarget(this, GetApplication()) != kXOk)
        LogPrintf("XQDialog: %s could not be aimed at the dialog", name);
}

QRect XQDialog::CentredOn(QWidget* owner) const {
    QWidget* top = owner->window();
    const XRect r = XRect::FromQRect(geometry());
    const XRect ownerFrame = XRect::FromQRect(top->geometry());
    QScreen* screen = top->screen();
    if (!screen) screen = QGuiApplication::primaryScreen();
    // With no screen at all the dialog is centred on the owner without regard to screen bounds.
    if (!screen) {
        XRect centred = r;
        XRect::CenterIn(centred, ownerFrame);
        return centred.ToQRect();
    }
    return XDialogRules::CentredOnOwner(r, ownerFrame, XRect::FromQRect(screen->geometry())).ToQRect();
}

// The content comes first because a template resizes the dialog, and centring needs the final
// size.
void XQDialog::Polish() {
    BuildContent();
    QWidget* owner = owner_;
    if (!owner) {
        if (XGuiApp* app = GetGuiApp()) owner = app->MainWidget();
    }
    if (owner) {
        setGeometry(CentredOn(owner));
        if (content_) content_->SetFrame(XRect(0, 0, width(), height()));
    }
    AimView("closeBox", 0);
}

bool XQDialog::event(QEvent* e) {
    const bool handled = QDialog::event(e);
    if (e->type() == QEvent::Polish && !polished_) {
        // Set before the call, so a second polish event, even one arriving during the build, does
        // not build again.
        polished_ = true;
        Polish();
    }
    return handled;
}

void XQDialog::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Qt polishes a widget before its first show event, so the content already exists when Init
    // runs.
    Init();
}

void XQDialog::resizeEvent(QResizeEvent* e) {
    QDialog::resizeEvent(e);
    if (content_) content_->SetFrame(XRect(0, 0, width(), height()));
}

void XQDialog::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) {
        QDialog::mousePressEvent(e);
        return;
    }
    dragPosition_ = e->globalPosition().toPoint();
    e->accept();
    // The grab keeps move events coming when the pointer leaves the dialog during a drag.
    grabMouse();
}

void XQDialog::mouseMoveEvent(QMouseEvent* e) {
    const QPoint now = e->globalPosition().toPoint();
    // Global positions are used because local ones shift with the window. From (500, 300) to (510,
    // 295) the dialog moves by (10, -5), and the new point becomes the reference.
    move(pos() + (now - dragPosition_));
    dragPosition_ = now;
    e->accept();
}

void XQDialog::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) {
        e->ignore();
        return;
    }
    e->accept();
    releaseMouse();
}

int XQDialog::Exec(QWidget* owner) {
    owner_ = owner;
    // On the first run Polish centres again with the built size. On later runs Polish does not
    // come back, so this is what places the dialog over its owner.
    if (owner) move(CentredOn(owner).topLeft());
    exec();
    Finished(resultCode_);
    // The dialog's own code, not the value of exec(): accept() ends the loop for OK and Cancel
    // alike.
    return resultCode_;
}

// ---- message dialogs --------------------------------------------------------------------------

XQMessageDialog::XQMessageDialog(const QString& caption, const QString& text, QWidget* owner, const char* templateName,
                                 int, const QString& okLabel)
    : XQDialog(owner, true), caption_(caption), text_(text), okLabel_(okLabel) {
    SetTemplateName(XDialogRules::TemplateOr(templateName, kXOKDialogTemplate));
}

// Each view is optional. The title and frame take the caption as given, while the content's
// caption and the dialog text go through translation.
void XQMessageDialog::BuildContent() {
    XQDialog::BuildContent();
    const QByteArray caption = caption_.toUtf8();
    if (XView* title = FindView("Title")) title->SetLabel(caption_);
    if (XView* frame = FindView("WindowFrame")) frame->SetLabel(caption_);
    if (XQView* content = Content()) content->SetLabelTranslated(caption.constData(), 0);
    if (XView* text = FindView("DialogText")) text->SetLabelTranslated(text_.toUtf8().constData());
    if (XView* ok = FindView("OKButton")) ok->SetLabel(okLabel_);
    AimView("OKButton", kXMsgDialogOK);
}

void XQMessageDialog::MessageReceived(XMessage* message) {
    if (message && message->What() == kXMsgDialogOK) {
        SetResultCode(1);
        accept();
        return;
    }
    XQDialog::MessageReceived(message);
}

XQOkCancelDialog::XQOkCancelDialog(const QString& caption, const QString& text, QWidget* owner,
                                   const char* templateName, int unused, const QString& okLabel,
                                   const QString& cancelLabel)
    : XQMessageDialog(caption, text, owner, XDialogRules::TemplateOr(templateName, kXOkCancelDialogTemplate), unused,
                      okLabel),
      cancelLabel_(cancelLabel) {}

void XQOkCancelDialog::BuildContent() {
    XQMessageDialog::BuildContent();
    if (XView* cancel = FindView("CancelButton")) cancel->SetLabel(cancelLabel_);
    AimView("CancelButton", kXMsgDialogCancel);
}

void XQOkCancelDialog::MessageReceived(XMessage* message) {
    if (message && message->What() == kXMsgDialogCancel) {
        // Cancel is told from OK by code 2 against 1.
        SetResultCode(2);
        accept();
        return;
    }
    XQMessageDialog::MessageReceived(message);
}

// ---- text entry -------------------------------------------------------------------------------

XQTextEntryDialog::XQTextEntryDialog(const QString& caption, const QString& text, const QString& initialText,
                                     XTextValidator* validator, QWidget* owner, const char* templateName, int unused,
                                     const QString& okLabel, const QString& cancelLabel, bool allowEmpty)
    : XQOkCancelDialog(caption, text, owner, XDialogRules::TemplateOr(templateName, kXTextEntryDialogTemplate), unused,
                       okLabel, cancelLabel),
      initial_(initialText),
      validator_(validator),
      allowEmpty_(allowEmpty) {}

void XQTextEntryDialog::BuildContent() {
    XQOkCancelDialog::BuildContent();
    // Null when the template has no such view; Init and Accept then leave the field alone, and OK
    // does not close the dialog.
    field_ = FindView("TextField");
}

void XQTextEntryDialog::Init() {
    XQDialog::Init();
    if (!field_) return;
    // An empty initial text leaves the field's present text in place.
    if (!initial_.isEmpty()) {
        if (gFieldOps.setText) gFieldOps.setText(field_, initial_);
        if (gFieldOps.selectAll) gFieldOps.selectAll(field_);
    }
    if (auto* control = dynamic_cast<XControl*>(field_)) control->SetFocus(true);
}

// Closes the dialog with code 1 only for an entry that passes both the blank check and the
// validator, if there is one. A refusal by the validator returns with the dialog still open.
void XQTextEntryDialog::Accept(XMessage* message) {
    if (!field_) return;
    entered_.clear();
    if (gFieldOps.getText) gFieldOps.getText(field_, entered_);
    const QByteArray entered = entered_.toUtf8();
    if (!XDialogRules::IsBlankEntry(entered.constData(), allowEmpty_)) {
        if (validator_ && !validator_->Validate(entered.constData(), this)) return;
        SetResultCode(1);
        accept();
        return;
    }
    XQMessageDialog error(kXBlankEntryCaption, kXBlankEntryText, nullptr, nullptr, 0, kXBlankEntryButton);
    // Runs its own loop over the window named in the message, or over the main window when there
    // is none. The entry dialog stays open behind it.
    error.Exec(static_cast<QWidget*>(message ? message->GetPointer(kQtWindowField) : nullptr));
}

void XQTextEntryDialog::MessageReceived(XMessage* message) {
    // Taken here before XQMessageDialog sees it, since that class would accept without checking
    // the entry.
    if (message && message->What() == kXMsgDialogOK) {
        Accept(message);
        return;
    }
    XQOkCancelDialog::MessageReceived(message);
}

XQFileErrorDialog::XQFileErrorDialog(const QString& text)
    : XQMessageDialog(QCoreApplication::translate("FileDialogs", "Error"), text, nullptr, nullptr, 0, "OK") {}

// ---- keyboard state ---------------------------------------------------------------------------

void TextEntryDialog_Init() {
    // On an X display the keyboard's own Caps Lock, unless a service was set already.
    InstallX11CapsLockOps();
    // Runs whether or not the Caps Lock ops could be installed.
    InitTextEntryState();
}
