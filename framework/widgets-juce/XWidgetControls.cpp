// The JUCE widget set's layout keywords.
#include "widgets-juce/XWidgetControls.h"

#include "juce/XControlRegistry.h"
#include "widgets-juce/XScrollBar.h"

inline namespace juce_edition {

void RegisterWidgetControls() {
    XControlRegistry::Register("scrollbar", &XScrollBar::Create);
}

}  // namespace juce_edition
