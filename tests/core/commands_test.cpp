// Commands: registration by name and shortcut, lookups in any case, replacement, shortcut
// texts, the built-in quit command.
#include <gtest/gtest.h>

#include "core/XCommand.h"
#include "core/XMessage.h"

namespace {

class TestCommand : public XCommand {
public:
    explicit TestCommand(const char* label = "Test") : fLabel(label) {}
    void Execute(XMessage*) override { ++runs; }
    const char* Label() override { return fLabel; }
    bool CanExecute(XMessage*) override { return true; }
    int runs = 0;

private:
    // Keeps the pointer and not a copy, so the label text must outlive the command. String
    // literals do.
    const char* fLabel;
};

}  // namespace

TEST(Commands, RegisterAndFindInAnyCase) {
    TestCommand undo;
    ASSERT_TRUE(undo.Register("Undo", "Ctrl+Z", false));
    // The name and shortcut are stored in lower case, and lookups ignore case in the same way.
    // ShortcutText builds its capitals from the stored form, so "ctrl+shift+z" is shown as
    // "Ctrl+Shift+Z".
    EXPECT_STREQ(undo.Name(), "undo");
    EXPECT_STREQ(undo.Shortcut(), "ctrl+z");
    EXPECT_EQ(FindCommand("undo"), &undo);
    EXPECT_EQ(FindCommand("UNDO"), &undo);
    EXPECT_EQ(FindCommandByShortcut("ctrl+z"), &undo);
    EXPECT_EQ(FindCommandByShortcut("CTRL+Z"), &undo);
    EXPECT_STREQ(undo.ShortcutText(), "Ctrl+Z");
    // Empty and null names or shortcuts find nothing.
    EXPECT_EQ(FindCommand(""), nullptr);
    EXPECT_EQ(FindCommand(nullptr), nullptr);
    EXPECT_EQ(FindCommandByShortcut(""), nullptr);
    EXPECT_EQ(FindCommandByShortcut(nullptr), nullptr);

    TestCommand redo;
    ASSERT_TRUE(redo.Register("redo", "ctrl+shift+z", false));
    EXPECT_STREQ(redo.ShortcutText(), "Ctrl+Shift+Z");
    TestCommand spaced;
    // A capital goes at the start of each word, after a space as well as after a plus sign. The
    // digit stays as it is.
    ASSERT_TRUE(spaced.Register("spaced", "page down+2", false));
    EXPECT_STREQ(spaced.ShortcutText(), "Page Down+2");
}

// Names and shortcuts are kept lowered from A to Z only: the bytes beside the letters and
// past ASCII stay as written and match only themselves.
TEST(Commands, OnlyAToZAreLowered) {
    TestCommand square;
    TestCommand curly;
    // '[' is 0x5B and '{' is 0x7B, the same distance of 0x20 as between 'A' and 'a'. Lowering by
    // setting that bit on every byte would turn both names into one, and the second registration
    // would fail.
    ASSERT_TRUE(square.Register("Go[\xC3\x84]", "Ctrl+[", false));
    ASSERT_TRUE(curly.Register("go{\xC3\x84}", "ctrl+{", false));
    EXPECT_STREQ(square.Name(), "go[\xC3\x84]");
    EXPECT_STREQ(square.Shortcut(), "ctrl+[");
    EXPECT_EQ(FindCommand("GO[\xC3\x84]"), &square);
    EXPECT_EQ(FindCommand("GO{\xC3\x84}"), &curly);
    // The bytes 0x84 and 0xA4 are also 0x20 apart, yet they must not match each other.
    EXPECT_EQ(FindCommand("go[\xC3\xA4]"), nullptr);
    EXPECT_EQ(FindCommandByShortcut("CTRL+["), &square);
    EXPECT_EQ(FindCommandByShortcut("CTRL+{"), &curly);
    EXPECT_STREQ(curly.ShortcutText(), "Ctrl+{");
    TestCommand past;
    ASSERT_TRUE(past.Register("past", "\xE9t+\xC9", false));
    // Neither byte past ASCII is changed, and the 't' stays small because it does not start its
    // word.
    EXPECT_STREQ(past.ShortcutText(), "\xE9t+\xC9");
}

TEST(Commands, TakenNamesAndReplacement) {
    TestCommand first, second;
    ASSERT_TRUE(first.Register("snap", "Ctrl+S", false));
    // The name is taken in another case, so the call fails as a whole: the new shortcut is not
    // entered and the command keeps an empty name.
    EXPECT_FALSE(second.Register("SNAP", "Ctrl+T", false));
    EXPECT_EQ(FindCommand("snap"), &first);
    EXPECT_EQ(FindCommandByShortcut("ctrl+t"), nullptr);
    EXPECT_STREQ(second.Name(), "");

    {
        TestCommand successor;
        // With replace set, the newcomer takes over both the name and the shortcut while the first
        // command still exists.
        ASSERT_TRUE(successor.Register("snap", "Ctrl+S", true));
        EXPECT_EQ(FindCommand("snap"), &successor);
        EXPECT_EQ(FindCommandByShortcut("ctrl+s"), &successor);
        // The replaced command goes away later: it must not take its successor's entries.
        first.Unregister();
        EXPECT_EQ(FindCommand("snap"), &successor);
        EXPECT_EQ(FindCommandByShortcut("ctrl+s"), &successor);
    }
    // The successor was destroyed at the end of the block and took its entries along. The first
    // command does not come back in its place.
    EXPECT_EQ(FindCommand("snap"), nullptr);
    EXPECT_EQ(FindCommandByShortcut("ctrl+s"), nullptr);

    // Re-registering moves a command to its new name and shortcut.
    TestCommand mover;
    ASSERT_TRUE(mover.Register("old", "Ctrl+O", false));
    // Moving to a new name drops the old name and the old shortcut. An empty shortcut adds no
    // entry.
    ASSERT_TRUE(mover.Register("new", "", false));
    EXPECT_EQ(FindCommand("old"), nullptr);
    EXPECT_EQ(FindCommandByShortcut("ctrl+o"), nullptr);
    EXPECT_EQ(FindCommand("new"), &mover);
    // Its own name is taken too: without replace nothing changes.
    EXPECT_FALSE(mover.Register("NEW", "Ctrl+N", false));
    EXPECT_EQ(FindCommandByShortcut("ctrl+n"), nullptr);
    EXPECT_STREQ(mover.Name(), "new");
    // With replace set, a command may register again under its own name, here to gain a shortcut.
    EXPECT_TRUE(mover.Register("new", "Ctrl+N", true));
    EXPECT_EQ(FindCommandByShortcut("ctrl+n"), &mover);
}

TEST(Commands, DestroyingRemovesBothEntries) {
    // Created with new so that the test decides when the destructor runs and can look the command
    // up afterwards.
    auto* doomed = new TestCommand();
    ASSERT_TRUE(doomed->Register("doomed", "Alt+D", false));
    {
        auto* replaced = new TestCommand();
        ASSERT_TRUE(replaced->Register("replaced", "Alt+R", false));
        TestCommand winner;
        ASSERT_TRUE(winner.Register("replaced", "Alt+R", true));
        delete replaced;  // the winner keeps both entries
        EXPECT_EQ(FindCommand("replaced"), &winner);
        EXPECT_EQ(FindCommandByShortcut("alt+r"), &winner);
    }
    delete doomed;
    EXPECT_EQ(FindCommand("doomed"), nullptr);
    EXPECT_EQ(FindCommandByShortcut("alt+d"), nullptr);
}

TEST(Commands, ShortcutToText) {
    // The prefixes come out as Ctrl, Alt, Shift, whatever the order of the flags. A letter keeps
    // its case, so 'q' gives "Ctrl+q", and key 0 gives an empty text even with a modifier.
    struct Case {
        uint8 key;
        uint8 modifiers;
        const char* text;
    };
    const Case cases[] = {
        {30, kXModControl | kXModShift, "Ctrl+Shift+Up"},
        {127, kXModAlt, "Alt+DEL"},
        {5, 0, "INS"},
        {28, 0x04, "Ctrl+Left"},
        {29, 0x01, "Shift+Right"},
        {31, 0x10, "Alt+Down"},
        {'q', kXModControl, "Ctrl+q"},
        {'Q', kXModControl | kXModAlt | kXModShift, "Ctrl+Alt+Shift+Q"},
        {0, kXModControl, ""},
    };
    // The cast prints the key as a number in a failure message instead of as a character.
    for (const Case& c : cases) EXPECT_STREQ(ShortcutToText(c.key, c.modifiers).CStr(), c.text) << int(c.key);
}

TEST(Commands, BuiltinQuit) {
    // Called on its own (twice), it registers "quit" once and the undo commands with it.
    RegisterQuitCommand();
    RegisterQuitCommand();
    for (const char* name : {"undo", "redo", "clearhistory", "topundo"}) EXPECT_NE(FindCommand(name), nullptr) << name;
    EXPECT_EQ(FindCommandByShortcut("Ctrl+Z"), FindCommand("undo"));
    EXPECT_EQ(FindCommandByShortcut("ctrl+shift+z"), FindCommand("redo"));
    EXPECT_EQ(FindCommandByShortcut(""), nullptr);  // clearhistory and topundo have none
    XCommand* quit = FindCommand("quit");
    // The registered object is the one TheQuitCommand returns, also after the second call.
    ASSERT_EQ(quit, &TheQuitCommand());
    // ShortcutToText gives "Ctrl+q" while the command shows "Ctrl+Q"; the lookup matches because
    // it ignores case.
    EXPECT_EQ(FindCommandByShortcut(ShortcutToText('q', kXModControl).CStr()), quit);
    EXPECT_STREQ(quit->Label(), "Quit");
    EXPECT_STREQ(quit->ShortcutText(), "Ctrl+Q");
    EXPECT_TRUE(quit->CanExecute(nullptr));
    EXPECT_FALSE(quit->IsChecked());
    EXPECT_FALSE(quit->HasDynamicLabel());
    EXPECT_STREQ(quit->Description(), "");
    quit->Execute(nullptr);  // no application: nothing to post to

    // A program's own "quit" is kept.
    quit->Unregister();
    TestCommand own("Own quit");
    ASSERT_TRUE(own.Register("quit", "Ctrl+Q", false));
    // Must not replace an existing "quit", whoever registered it.
    RegisterQuitCommand();
    EXPECT_EQ(FindCommand("quit"), &own);
}
