/*
 * Translates JUCE key presses and modifier flags into the framework's codes. A key goes through
 * the table of named keys first, then the letter range, then the special-key flag, and what is
 * left passes unchanged. The modifiers are built up bit by bit, with a framework parameter able to
 * stand in for Shift.
 */
#include "juce/views/XKeys.h"

#include "core/XKeyCodes.h"
#include "core/XParam.h"

namespace {

// JUCE's flag over the key symbol's low byte of a special key on Linux.
constexpr int kJuceSpecialKeyFlag = 0x10000000;

}  // namespace

inline namespace juce_edition {

int32 FrameworkKeyCode(const juce::KeyPress& key) {
    using K = juce::KeyPress;
    struct Named {
        int juceCode;
        int32 code;
    };
    static const Named kNamed[] = {
        {K::backspaceKey, kXKeyBackspace},
        {K::returnKey, kXKeyReturn},
        {K::escapeKey, kXKeyEscape},
        {K::spaceKey, kXKeySpace},
        {K::pageUpKey, kXKeyPageUp},
        {K::pageDownKey, kXKeyPageDown},
        {K::endKey, kXKeyEnd},
        {K::homeKey, kXKeyHome},
        {K::leftKey, kXKeyLeft},
        {K::upKey, kXKeyUp},
        {K::rightKey, kXKeyRight},
        {K::downKey, kXKeyDown},
        {K::insertKey, kXKeyInsert},
        {K::deleteKey, kXKeyDelete},
        {K::F1Key, kXKeyF1},
        {K::F2Key, kXKeyF1 + 1},
        {K::F3Key, kXKeyF1 + 2},
        {K::F4Key, kXKeyF1 + 3},
        {K::F5Key, kXKeyF1 + 4},
        {K::F6Key, kXKeyF1 + 5},
        {K::F7Key, kXKeyF1 + 6},
        {K::F8Key, kXKeyF1 + 7},
        {K::F9Key, kXKeyF1 + 8},
        {K::F10Key, kXKeyF1 + 9},
        {K::F11Key, kXKeyF1 + 10},
        {K::F12Key, kXKeyF12},
    };
    const int code = key.getKeyCode();
    const int32 high = static_cast<int32>(code & ~0xFF);
    // The table comes before the letter test and compares whole codes: Left, 0x10000051 on Linux,
    // leaves as 0x10000000 with kXKeyLeft in its low byte.
    for (const Named& n : kNamed)
        if (code == n.juceCode) return high | n.code;
    // JUCE reports letters in upper case: 'A' (65) becomes 'a' (97).
    if (code >= 'A' && code <= 'Z') return code - 'A' + 'a';
    // A special key without a framework code: its low byte is a key symbol's, not a character.
    if (code & kJuceSpecialKeyFlag) return high;
    return static_cast<int32>(code);
}

int32 FrameworkModifiers(const juce::ModifierKeys& modifiers) {
    int32 mods = 0;
    // Looked up on each call, and a missing parameter counts as off.
    XParam* caps = FindParam("keyboard\\caps");
    if (modifiers.isShiftDown() || (caps && caps->Value() == 1)) mods |= kXModShift;
    if (modifiers.isCtrlDown()) mods |= kXModControl;
    if (modifiers.isAltDown()) mods |= kXModAlt;
    return mods;
}

}  // namespace juce_edition
