// The text editor as the text-entry dialog's field.
#include "models/XEditorFieldOps.h"
#include "juce/views/XQDialog.h"
#include "juce/widgets/XTextEditView.h"
#include "juce/widgets/XWidgetControls.h"

inline namespace juce_edition {

void InstallDialogTextField() {
    using Field = XEditorFieldOps<XTextEditView, XView>;
    SetTextFieldOps({&Field::Text, &Field::SetText<const char*>, &Field::SelectAll});
}

}  // namespace juce_edition
