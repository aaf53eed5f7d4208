// Key codes and modifiers of the framework from JUCE key presses.
//
// A key code passed to the views keeps JUCE's key code above its low byte and carries the
// framework's code (core/XKeyCodes.h) in the low byte: the named keys, F1 to F12, the
// letters as lower-case letters; other keys keep JUCE's code.
// JUCE marks its special keys with a high flag over a key symbol's low byte (Left's low
// byte is the letter Q), so a special key the framework has no code for arrives with the
// low byte 0 and never types a character.
//
// Modifiers: kXModShift (also while the parameter "keyboard\caps" is 1), kXModControl for
// Ctrl, kXModAlt.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "core/XKeyCodes.h"
#include "core/XTypes.h"

inline namespace juce_edition {

int32 FrameworkKeyCode(const juce::KeyPress& key);
int32 FrameworkModifiers(const juce::ModifierKeys& modifiers);

}  // namespace juce_edition
