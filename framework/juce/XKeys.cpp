#include "juce/XKeys.h"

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
        {K::backspaceKey, 8}, {K::returnKey, 10}, {K::escapeKey, 27}, {K::spaceKey, 32},   {K::pageUpKey, 11},
        {K::pageDownKey, 12}, {K::endKey, 4},     {K::homeKey, 1},    {K::leftKey, 28},    {K::upKey, 30},
        {K::rightKey, 29},    {K::downKey, 31},   {K::insertKey, 5},  {K::deleteKey, 127}, {K::F1Key, 15},
        {K::F2Key, 16},       {K::F3Key, 17},     {K::F4Key, 18},     {K::F5Key, 19},      {K::F6Key, 20},
        {K::F7Key, 21},       {K::F8Key, 22},     {K::F9Key, 23},     {K::F10Key, 24},     {K::F11Key, 25},
        {K::F12Key, 26},
    };
    const int code = key.getKeyCode();
    const int32 high = static_cast<int32>(code & ~0xFF);
    for (const Named& n : kNamed)
        if (code == n.juceCode) return high | n.code;
    if (code >= 'A' && code <= 'Z') return code - 'A' + 'a';
    // A special key without a framework code: its low byte is a key symbol's, not a character.
    if (code & kJuceSpecialKeyFlag) return high;
    return static_cast<int32>(code);
}

int32 FrameworkModifiers(const juce::ModifierKeys& modifiers) {
    int32 mods = 0;
    XParam* caps = FindParam("keyboard\\caps");
    if (modifiers.isShiftDown() || (caps && caps->Value() == 1)) mods |= kXModShift;
    if (modifiers.isCtrlDown()) mods |= kXModControl;
    if (modifiers.isAltDown()) mods |= kXModAlt;
    return mods;
}

}  // namespace juce_edition
