// The JUCE widget set's layout keywords.
#include "widgets-juce/XWidgetControls.h"

#include "juce/XControlRegistry.h"
#include "widgets-juce/XTextEditView.h"
#include "widgets-juce/XTimeEdit.h"
#include "widgets-juce/XQPopupWindow.h"

inline namespace juce_edition {

void RegisterWidgetControls() {
    XControlRegistry::Register("edittext", &XMakeView<XTextEditView>);
    XControlRegistry::Register("timeedit", &XMakeView<XTimeEdit>);
    XControlRegistry::Register("mastertimeedit", &XMakeView<XMasterTimeEdit>);
    XControlRegistry::Register("popupwindow", &XMakeView<XQPopupWindow>);
}

}  // namespace juce_edition
