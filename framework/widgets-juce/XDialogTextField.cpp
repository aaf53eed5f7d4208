// The text editor as the text-entry dialog's field.
#include "widgets-juce/XQDialog.h"
#include "widgets-juce/XTextEditView.h"
#include "widgets-juce/XWidgetControls.h"

inline namespace juce_edition {

namespace {

XTextEditView* Field(XView* view) {
    return dynamic_cast<XTextEditView*>(view);
}

XString FieldText(XView* view) {
    XTextEditView* field = Field(view);
    return field ? field->Text() : XString();
}

void SetFieldText(XView* view, const char* text) {
    if (XTextEditView* field = Field(view)) field->SetText(text, true);
}

void SelectFieldText(XView* view) {
    if (XTextEditView* field = Field(view)) field->SelectAll();
}

}  // namespace

void InstallDialogTextField() {
    XTextFieldOps ops;
    ops.text = &FieldText;
    ops.setText = &SetFieldText;
    ops.selectAll = &SelectFieldText;
    SetTextFieldOps(ops);
}

}  // namespace juce_edition
