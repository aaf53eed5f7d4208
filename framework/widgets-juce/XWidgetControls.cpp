// The JUCE widget set's layout keywords.
#include "widgets-juce/XWidgetControls.h"

#include "juce/XControlRegistry.h"
#include "widgets-juce/XQPopupWindow.h"

inline namespace juce_edition {

void RegisterWidgetControls() {
    XControlRegistry::Register("popupwindow", &XMakeView<XQPopupWindow>);
}

}  // namespace juce_edition
