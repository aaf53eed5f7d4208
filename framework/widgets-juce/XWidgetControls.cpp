// The JUCE widget set's layout keywords.
#include "widgets-juce/XWidgetControls.h"

#include "juce/XControlRegistry.h"
#include "widgets-juce/XListView.h"
#include "widgets-juce/XScrollBar.h"

inline namespace juce_edition {

void RegisterWidgetControls() {
    XControlRegistry::Register("scrollbar", &XScrollBar::Create);
    XControlRegistry::Register("list", &XListView::Create);
}

}  // namespace juce_edition
