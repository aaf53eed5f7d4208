// The text editor as the text-entry dialog's field.
#include "qt/XQDialog.h"
#include "widgets/XTextEditView.h"
#include "widgets/XWidgetControls.h"

namespace {

XTextEditView* Field(XView* view) {
    return dynamic_cast<XTextEditView*>(view);
}

void FieldText(XView* view, QString& out) {
    if (XTextEditView* field = Field(view)) out = field->Text();
}

void SetFieldText(XView* view, const QString& text) {
    if (XTextEditView* field = Field(view)) field->SetText(text, true);
}

void SelectFieldText(XView* view) {
    if (XTextEditView* field = Field(view)) field->SelectAll();
}

}  // namespace

void InstallDialogTextField() {
    XTextFieldOps ops;
    ops.getText = &FieldText;
    ops.setText = &SetFieldText;
    ops.selectAll = &SelectFieldText;
    SetTextFieldOps(ops);
}
