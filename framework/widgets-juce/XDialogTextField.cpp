// The text editor as the text-entry dialog's field.
#include "core/XEditorFieldOps.h"
#include "widgets-juce/XQDialog.h"
#include "widgets-juce/XTextEditView.h"
#include "widgets-juce/XWidgetControls.h"

inline namespace juce_edition {

void InstallDialogTextField() {
    using Field = XEditorFieldOps<XTextEditView, XView>;
    SetTextFieldOps({&Field::Text, &Field::SetText<const char*>, &Field::SelectAll});
}

}  // namespace juce_edition
