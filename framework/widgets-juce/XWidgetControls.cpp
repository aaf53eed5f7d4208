// The JUCE widget set's layout keywords.
#include "widgets-juce/XWidgetControls.h"

#include "juce/XControlRegistry.h"
#include "widgets-juce/XTextEditView.h"

inline namespace juce_edition {

void RegisterWidgetControls() {
    XControlRegistry::Register("edittext", &XMakeView<XTextEditView>);
}

}  // namespace juce_edition
