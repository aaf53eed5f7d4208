// XSpinner on JUCE (layout keyword "spinner"): the plus/minus entry box.
//
// A compound control bound to a parameter: on its first attachment it builds a plus button
// ("spinner_upbtn"), a minus button ("spinner_downbtn") and a field ("spinner_textedit"; a
// time edit in SMPTE format for a time parameter, else a text editor). The buttons send
// 1004001 and 1004002 to the spinner, which steps its parameter by one step; the field
// follows the parameter through its own binding.
//
// Two looks: the plain one, with the buttons stacked at the right edge, and "fancyRender",
// with the skin's pictures for the buttons at both ends and a dark field between them,
// painted by the spinner (the plain look stands in when any of the four pictures is
// missing). The children are laid out once, at the first attachment.
//
// GUI thread only.
#pragma once

#include "core/XColor.h"
#include "core/XRect.h"
#include "core/XTypes.h"
#include "models/XSpinnerModel.h"
#include "juce/views/XControl.h"

inline namespace juce_edition {

class XButton;
class XTextEditView;

class XSpinner : public XControl {
public:
    XSpinner() = default;
    // The buttons and the field are the spinner's own: they go with it.
    ~XSpinner() override;

    void Configure(const XMessage& attrs) override;
    void Attached() override;
    void Draw(XGraphicsPort* port) override;

    void MessageReceived(XMessage* message) override;
    // Retargets both buttons and the spinner; kXErrMissing for a null handler or while the
    // buttons are not built.
    XResult SetTarget(XHandler* handler, XLooper* looper) override;
    using XControl::SetTarget;

    XButton* UpButton() const { return upButton_; }
    XButton* DownButton() const { return downButton_; }
    XTextEditView* Editor() const { return editor_; }
    const XSpinnerModel& Model() const { return model_; }
    bool IsFancy() const { return model_.IsFancy(); }
    XRect FieldRect() const { return fieldRect_; }

private:
    // This edition reads "color3" twice: colour 4 is its copy, handed to the buttons as a
    // second "color3", so their lit text keeps the buttons' own colour.
    XSpinnerModel model_{XSpinnerModel::Color4Rule::kSecondColor3};
    XButton* upButton_ = nullptr;
    XButton* downButton_ = nullptr;
    XTextEditView* editor_ = nullptr;
    XRect fieldRect_{0, 0, 0, 0};
};

}  // namespace juce_edition
