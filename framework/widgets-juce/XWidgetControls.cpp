// The JUCE widget set's layout keywords.
#include "widgets-juce/XWidgetControls.h"

#include "juce/XControlRegistry.h"

inline namespace juce_edition {

void RegisterWidgetControls() {}

}  // namespace juce_edition
