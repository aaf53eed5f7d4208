// Skinned dialogs: frameless Qt dialogs whose whole face is a view tree built from a
// layout template.
//
// XQDialog holds a host widget (XQView) that fills it and a message handler named "dlg"
// in the application looper, to which the template's buttons send their messages: the
// view "OKButton" sends 1500, "CancelButton" 1501 and "closeBox" whatever it sends (10000006
// hides the dialog). XQDialog::Exec runs the dialog modally and answers its result code:
// 1 OK, 2 Cancel, 0 when it was closed by hiding it. The dialog can be dragged by any spot
// that no view takes.
//
//   XQMessageDialog    "Dialogs\OKDialog.txt": "Title", "WindowFrame" and the host's label
//                      take the caption, "DialogText" the text, "OKButton" the OK label
//   XQOkCancelDialog   "Dialogs\okcanceldialog.txt": also "CancelButton"
//   XQTextEntryDialog  "Dialogs\GetTextDialog.txt": also "TextField", whose text OK checks
//                      (not blank unless allowed, then the validator when there is one)
//
// A missing template leaves the dialog without views. GUI thread only.
#pragma once

#include <QDialog>
#include <QPoint>
#include <QString>

#include "models/XDialogRules.h"
#include "core/XHandler.h"
#include "models/XKeyboardState.h"
#include "core/XString.h"
#include "core/XTypes.h"

class QEvent;
class QMouseEvent;
class QResizeEvent;
class QShowEvent;
class XMessage;
class XParam;
class XQView;
class XView;

class XQDialog : public QDialog, public XHandler {
    Q_OBJECT

public:
    XQDialog(QWidget* owner, bool modal);
    ~XQDialog() override;

    // Centres the dialog on the owner (or on the owner's screen when it would not fit on
    // it), runs the modal loop, then Finished; answers the result code.
    int Exec(QWidget* owner);
    // The deep search in the content; null without content.
    XView* FindView(const char* name);

    // ---- virtual operations ----
    // The content host takes the text as its label (translated).
    virtual void SetCaption(QString text);
    // Joins the application looper and builds the content from the template.
    virtual void BuildContent();
    // The picture's mask becomes the window's shape; opacity outside 0..1 becomes 0.8.
    virtual void SetShapePicture(const char* pictureName, float opacity);
    // Run by Exec after the modal loop; nothing here.
    virtual void Finished(int result);
    // Run when the dialog shows: the result codes go back to 0.
    virtual void Init();

    // Builds the content's views from the template and sizes the dialog to them.
    void ApplyTemplate(const char* name);
    XQView* CreateContent();
    XQView* Content() const { return content_; }
    int ResultCode() const { return resultCode_; }
    void SetResultCode(int code) { resultCode_ = code; }
    const XString& TemplateName() const { return templateName_; }
    void SetTemplateName(const char* name) { templateName_ = name ? name : ""; }
    QWidget* Owner() const { return owner_; }

    // 10000006 hides the dialog; others go to the handler default.
    void MessageReceived(XMessage* message) override;

protected:
    bool event(QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    // Aims the view at the dialog's handler (with message what unless 0).
    void AimView(const char* name, int32 what);

private:
    void Polish();
    // r centred in the owner's top-level widget, or in its screen when it would not fit.
    QRect CentredOn(QWidget* owner) const;

    int resultCode_ = 0;
    XString templateName_;
    XQView* content_ = nullptr;
    QPoint dragPosition_;
    QWidget* owner_ = nullptr;
    bool polished_ = false;
    bool joined_ = false;
};

class XQMessageDialog : public XQDialog {
    Q_OBJECT

public:
    XQMessageDialog(const QString& caption, const QString& text, QWidget* owner = nullptr,
                    const char* templateName = nullptr, int unused = 0, const QString& okLabel = "OK");

    void BuildContent() override;
    void MessageReceived(XMessage* message) override;

    const QString& Caption() const { return caption_; }
    const QString& Text() const { return text_; }

protected:
    QString caption_;
    QString text_;
    QString okLabel_;
};

class XQOkCancelDialog : public XQMessageDialog {
    Q_OBJECT

public:
    XQOkCancelDialog(const QString& caption, const QString& text, QWidget* owner = nullptr,
                     const char* templateName = nullptr, int unused = 0, const QString& okLabel = "OK",
                     const QString& cancelLabel = "Cancel");

    void BuildContent() override;
    void MessageReceived(XMessage* message) override;

protected:
    QString cancelLabel_;
};

// Checks an entry before the text-entry dialog ends with OK.
class XTextValidator {
public:
    virtual ~XTextValidator() = default;
    virtual bool Validate(const char* text, XQDialog* dialog) = 0;
};

// What the dialog needs of its text field, supplied by the widget set (its text editor).
struct XTextFieldOps {
    void (*getText)(XView* field, QString& out) = nullptr;
    void (*setText)(XView* field, const QString& text) = nullptr;
    void (*selectAll)(XView* field) = nullptr;
};
void SetTextFieldOps(const XTextFieldOps& ops);

class XQTextEntryDialog : public XQOkCancelDialog {
    Q_OBJECT

public:
    XQTextEntryDialog(const QString& caption, const QString& text, const QString& initialText,
                      XTextValidator* validator = nullptr, QWidget* owner = nullptr, const char* templateName = nullptr,
                      int unused = 0, const QString& okLabel = "OK", const QString& cancelLabel = "Cancel",
                      bool allowEmpty = false);

    // The entered text.
    QString Text() const { return entered_; }
    XView* TextField() const { return field_; }

    void BuildContent() override;
    // The field takes the initial text, all selected, and the focus.
    void Init() override;
    void MessageReceived(XMessage* message) override;

private:
    // OK: ends with 1 for a valid entry, opens the blank-entry error box on the widget of
    // the message's "pWidget" for a blank one.
    void Accept(XMessage* message);

    XView* field_ = nullptr;
    QString initial_;
    QString entered_;
    XTextValidator* validator_;
    bool allowEmpty_;
};

// The file dialogs' error box: caption "Error" of the context "FileDialogs", no owner.
class XQFileErrorDialog : public XQMessageDialog {
    Q_OBJECT

public:
    explicit XQFileErrorDialog(const QString& text);
};

// The text-entry start-up (InitTextEntryState) with the X keyboard's Caps Lock as the service
// when the application runs on an X display and none has been set.
void TextEntryDialog_Init();
// Sets the X keyboard's Caps Lock as the service when the application runs on an X display
// and no service has been set; answers whether a service is set now.
bool InstallX11CapsLockOps();
