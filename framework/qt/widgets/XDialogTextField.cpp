// The text editor as the text-entry dialog's field.
#include "models/XEditorFieldOps.h"
#include "qt/views/XQDialog.h"
#include "qt/widgets/XTextEditView.h"
#include "qt/widgets/XWidgetControls.h"

void InstallDialogTextField() {
    using Field = XEditorFieldOps<XTextEditView, XView>;
    SetTextFieldOps({&Field::ReadText<QString>, &Field::SetText<const QString&>, &Field::SelectAll});
}
