// XSpinner: the plus/minus entry box.
//
// A compound control bound to a parameter: on its first attachment it builds a plus button
// ("spinner_upbtn"), a minus button ("spinner_downbtn") and an editor ("spinner_textedit"; a
// time edit in SMPTE format for a time parameter, else a text editor) from template messages
// of its own. The buttons send 1004001 and 1004002 to the spinner, which steps its parameter
// by one step; the editor follows the parameter through its own binding.
//
// Two looks: the plain one, with the buttons stacked at the right edge, and "fancyRender",
// with skin pictures for the buttons at both ends and a dark field between them (the plain
// look stands in when any of the four pictures is missing). The children are laid out once,
// at the first attachment, and do not follow later frame changes.
//
// GUI thread only.
#pragma once

#include "core/XColor.h"
#include "core/XRect.h"
#include "core/XTypes.h"
#include "models/XSpinnerModel.h"
#include "qt/views/XControl.h"

class XImageButton;
class XTextEditView;

class XSpinner : public XControl {
public:
    XSpinner();
    ~XSpinner() override;

    void Configure(const XMessage& attrs) override;
    void Attached() override;
    void Draw() override;

    void MessageReceived(XMessage* message) override;
    // Retargets the buttons and the spinner; kXErrMissing for a null handler or while the
    // buttons are not built.
    XResult SetTarget(XHandler* handler, XLooper* looper) override;
    using XControl::SetTarget;

    XImageButton* UpButton() const { return upButton_; }
    XImageButton* DownButton() const { return downButton_; }
    XTextEditView* Editor() const { return editor_; }
    int32 ButtonWidth() const { return model_.ButtonWidth(); }
    int32 SeparatorWidth() const { return model_.SeparatorWidth(); }
    bool IsFancy() const { return model_.IsFancy(); }
    bool IsReadOnly() const { return model_.IsReadOnly(); }
    bool IsNumeric() const { return model_.IsNumeric(); }
    XRect FieldRect() const { return fieldRect_; }
    // Colours 1 to 4 (index 0 to 3), then text, highlight fore and highlight back (4 to 6).
    XColor SpinnerColor(int index) const { return model_.Color(index); }

private:
    XSpinnerModel model_;
    XImageButton* upButton_ = nullptr;
    XImageButton* downButton_ = nullptr;
    XRect fieldRect_ = XRect(0, 0, 0, 0);
    XTextEditView* editor_ = nullptr;
};
