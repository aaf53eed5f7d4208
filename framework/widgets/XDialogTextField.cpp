// The text editor as the text-entry dialog's field.
#include "core/XEditorFieldOps.h"
#include "qt/XQDialog.h"
#include "widgets/XTextEditView.h"
#include "widgets/XWidgetControls.h"

void InstallDialogTextField() {
    using Field = XEditorFieldOps<XTextEditView, XView>;
    SetTextFieldOps({&Field::ReadText<QString>, &Field::SetText<const QString&>, &Field::SelectAll});
}
