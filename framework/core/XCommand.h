// Commands: named actions that menus, keyboard shortcuts and messages run. Each registered
// command is entered in two process-wide tables, by lower-cased name and by lower-cased
// shortcut text ("ctrl+q"). The tables do not own the commands; a command unregisters
// itself when destroyed, and only ever removes entries that name itself.
#pragma once

#include "core/XKeyCodes.h"
#include "core/XString.h"
#include "core/XTypes.h"

class XMessage;

class XCommand {
public:
    XCommand();
    // Unregisters the command (its own entries only).
    virtual ~XCommand();
    XCommand(const XCommand&) = delete;
    XCommand& operator=(const XCommand&) = delete;

    virtual void Execute(XMessage* message) = 0;
    // The text shown in menus.
    virtual const char* Label() = 0;
    // The label as menus show it, its texts translated with translate (the toolkit's
    // translation in the context "MainMenu"): the whole label by default.
    virtual void TranslatedLabel(XString& out, XString (*translate)(const char* text));
    // When true, menus ask for the label again each time they open.
    virtual bool HasDynamicLabel() { return false; }
    // Whether the command may run now; menus show it disabled when false.
    virtual bool CanExecute(XMessage* message) = 0;
    virtual bool IsChecked() { return false; }
    // The shortcut for display: each word's first character upper-cased ("Ctrl+Shift+Z"),
    // in a text of the calling thread's own, valid until its next call.
    virtual const char* ShortcutText();
    virtual const char* Description() { return ""; }

    // Registers under name and shortcut (both stored lower-cased). False, changing nothing,
    // when another command has the name and replace is false.
    bool Register(const char* name, const char* shortcut, bool replace);
    void Unregister();

    // The stored (lower-cased) name and shortcut; empty when not registered.
    const char* Name() const { return fName.CStr(); }
    const char* Shortcut() const { return fShortcut.CStr(); }

private:
    XString fName;
    XString fShortcut;
};

// The command registered under the name (any case); null for a null or empty name.
XCommand* FindCommand(const char* name);
// The command registered under the shortcut text (any case); null for null or "".
XCommand* FindCommandByShortcut(const char* text);
// "Ctrl+", "Alt+", "Shift+" by the modifiers, then the key's name; "" for key 0.
XString ShortcutToText(uint8 key, uint8 modifiers);

// The built-in quit command: posts 10000005 to the application looper.
class QuitCommand : public XCommand {
public:
    QuitCommand() = default;
    void Execute(XMessage* message) override;
    const char* Label() override { return "Quit"; }
    bool CanExecute(XMessage*) override { return true; }
};

// The process-wide quit command object.
QuitCommand& TheQuitCommand();

// Registers the built-in quit command as "quit" with "Ctrl+Q" unless a command named "quit"
// exists, then (withUndo) the undo commands.
void RegisterQuitCommand(bool withUndo = true);
