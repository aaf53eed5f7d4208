// Commands, the two command tables and shortcut texts.
#include "core/XCommand.h"

#include <map>
#include <string>

#include "core/XGlobalObjects.h"
#include "core/XUndo.h"
#include "platform/CaseMatch.h"

namespace {

using Table = std::map<std::string, XCommand*>;

// Both tables are made before main, ahead of every command object, so at exit they go
// after the commands.
Table& ByName() {
    static Table* table = NewGlobalObject<Table>("commands by name");
    return *table;
}

Table& ByShortcut() {
    static Table* table = NewGlobalObject<Table>("commands by shortcut");
    return *table;
}

std::string Lower(const char* text) {
    return platform::LoweredCase(text ? text : "");
}

}  // namespace

XCommand::XCommand() = default;

XCommand::~XCommand() {
    Unregister();
}

bool XCommand::Register(const char* name, const char* shortcut, bool replace) {
    // The key is copied before Unregister clears fName, so name may be this command's own Name().
    const std::string key = Lower(name);
    Table& byName = ByName();
    auto taken = byName.find(key);
    // A taken name (this command's own included) is kept unless replacing is asked.
    if (taken != byName.end() && !replace) return false;
    // Reached only once the name is known to be available, so a refused call leaves the old
    // entries intact. The old entries go first because the fields are about to hold the new keys,
    // and Unregister finds its entries by those fields.
    Unregister();
    const std::string cut = Lower(shortcut);
    fShortcut = cut.c_str();
    fName = key.c_str();
    // Replacing leaves the displaced command's own fName as it was; the identity test in
    // Unregister then keeps that command from erasing this entry.
    byName[key] = this;
    // The replace flag does not govern shortcuts: the last command registered with a shortcut
    // takes it.
    if (!cut.empty()) ByShortcut()[cut] = this;
    return true;
}

void XCommand::Unregister() {
    {
        // A command registered under the empty name has an entry too.
        Table& byName = ByName();
        auto it = byName.find(fName.CStr());
        if (it != byName.end() && it->second == this) byName.erase(it);
        fName = "";
    }
    if (!fShortcut.IsEmpty()) {
        Table& byShortcut = ByShortcut();
        auto it = byShortcut.find(fShortcut.CStr());
        if (it != byShortcut.end() && it->second == this) byShortcut.erase(it);
        fShortcut = "";
    }
}

const char* XCommand::ShortcutText() {
    // One text per thread serves all commands that use this version, so a caller that needs two
    // shortcuts at once must copy the first.
    static thread_local XString text;
    text = fShortcut;
    bool wordStart = true;
    for (uint32 i = 0; i < text.Length(); ++i) {
        const char c = text.CharAt(i);
        if (wordStart) text.SetCharAt(i, platform::FoldCase(c));
        wordStart = (c == ' ' || c == '+');
    }
    return text.CStr();
}

XCommand* FindCommand(const char* name) {
    // An empty name is refused here although the table may hold an entry under it.
    if (!name || !*name) return nullptr;
    Table& byName = ByName();
    auto it = byName.find(Lower(name));
    return it == byName.end() ? nullptr : it->second;
}

XCommand* FindCommandByShortcut(const char* text) {
    if (!text || !*text) return nullptr;
    Table& byShortcut = ByShortcut();
    auto it = byShortcut.find(Lower(text));
    return it == byShortcut.end() ? nullptr : it->second;
}

XString ShortcutToText(uint8 key, uint8 modifiers) {
    XString text;
    if (key == 0) return text;
    // The modifier order is fixed, and lookup compares whole texts: Ctrl, Shift and key 'Z' give
    // "Ctrl+Shift+Z", which finds "ctrl+shift+z" but not a command registered as "shift+ctrl+z".
    if (modifiers & kXModControl) text += "Ctrl+";
    if (modifiers & kXModAlt) text += "Alt+";
    if (modifiers & kXModShift) text += "Shift+";
    switch (key) {
        case kXKeyDelete: text += "DEL"; break;
        case kXKeyInsert: text += "INS"; break;
        case kXKeyLeft: text += "Left"; break;
        case kXKeyRight: text += "Right"; break;
        case kXKeyUp: text += "Up"; break;
        case kXKeyDown: text += "Down"; break;
        default: text += char(key); break;
    }
    return text;
}

void RegisterQuitCommand(bool withUndo) {
    if (!FindCommand("quit")) TheQuitCommand().Register("quit", "Ctrl+Q", false);
    if (withUndo) RegisterUndoCommands();
}

void XCommand::TranslatedLabel(XString& out, XString (*translate)(const char* text)) {
    out = translate ? translate(Label()) : XString(Label());
}
