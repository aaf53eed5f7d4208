// The file browser panes' path rules, filter names, delete questions, the manager's layout
// and the checked rename, on a small tree in the test's machine root.
#include "models/XBrowserRules.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "FileSupport.h"
#include "TestRoot.h"
#include "platform/Paths.h"

namespace fs = std::filesystem;

namespace {

// Checks the rules behind a file browser, from turning a typed path into its standard form to
// renaming a file on disk. Paths written with a drive letter are mapped by platform::ToHostPath
// into a scoped test root, which has to exist before any folder or file is made. The path test
// feeds the components it splits off into the function that joins them again. Filter names, delete
// questions and the layout need no files at all.
TEST(BrowserRules, PathsComponentsAndWhereUpGoes) {
    th::test::ScopedMachineRoot root;
    fs::create_directories(platform::ToHostPath("C:\\a\\b"));
    struct PathCase {
        const char* given;
        const char* path;
    } paths[] = {
        {nullptr, "Root"}, {"", "Root"},     {"root", "Root"},         {"ROOT\\", "Root"},
        {"C:", "C:\\"},    {"C:\\", "C:\\"}, {"c:/a/b", "c:\\a\\b\\"}, {"C:\\a\\b\\", "C:\\a\\b\\"},
    };
    // "c:/a/b" becomes "c:\a\b\": slashes are turned, a closing backslash is added and the drive
    // letter keeps its case. The message swaps null for a word because a null string must not be
    // streamed.
    for (const PathCase& c : paths) EXPECT_EQ(XBrowserPath(c.given), XString(c.path)) << (c.given ? c.given : "null");

    XStringList parts;
    XBrowserPathComponents("C:\\a\\b\\", parts);
    // Root counts as a component and the closing backslash adds no empty one, which makes four.
    // The assert stops the test before items that are not there are read.
    ASSERT_EQ(parts.CountItems(), 4);
    EXPECT_STREQ(parts.StringAt(0), "Root");
    EXPECT_STREQ(parts.StringAt(1), "C:");
    EXPECT_STREQ(parts.StringAt(3), "b");
    struct UpTo {
        int32 index;
        const char* path;
    } upTo[] = {{-1, "Root"}, {0, "Root"}, {1, "C:\\"}, {2, "C:\\a\\"}, {3, "C:\\a\\b\\"}, {9, "C:\\a\\b\\"}};
    // The index is held within the list: -1 gives Root and 9 the whole path, while 2 joins "C:"
    // and "a".
    for (const UpTo& c : upTo) EXPECT_EQ(XBrowserPathUpTo(parts, c.index), XString(c.path)) << c.index;
    // The list still holds four parts here, so a count of 1 shows that the call empties it first.
    XBrowserPathComponents("Root", parts);
    EXPECT_EQ(parts.CountItems(), 1);

    struct Up {
        const char* from;
        const char* to;
    } ups[] = {
        {"C:\\a\\b\\", "C:\\a\\"},      {"C:\\a\\", "C:\\"}, {"C:\\", "Root"}, {"Root", "Root"},
        {"C:\\gone\\deeper\\", "Root"},  // a parent that is gone leads to the drives
    };
    for (const Up& c : ups) EXPECT_EQ(XBrowserParentPath(c.from), XString(c.to)) << c.from;
}

TEST(BrowserRules, FilterNamesExtensionsAndDeleteQuestions) {
    struct Case {
        const char* entry;
        const char* name;
        const char* extension;
    } cases[] = {
        {"All Files (*.*)|*.*", "All Files (*.*)", "*"},
        {"Wave (*.wav)|*.wav", "Wave (*.wav)", "wav"},
        {"Audio|*.wav|*.aif", "Audio", "wav"},
        {"plain", "plain", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(XFilterDisplayName(c.entry), XString(c.name)) << c.entry;
        // The extension comes from the first pattern only, so "*.wav|*.aif" gives "wav". An entry
        // without a bar is all name and has no extension.
        EXPECT_EQ(XFilterExtension(c.entry), XString(c.extension)) << c.entry;
    }
    EXPECT_STREQ(XDeleteQuestion(1, false), "Are you sure you want to delete the selected file?");
    EXPECT_STREQ(XDeleteQuestion(1, true), "Are you sure you want to delete the selected folder?");
    EXPECT_STREQ(XDeleteQuestion(2, true), "Are you sure you want to delete all selected files and folders?");
}

TEST(BrowserRules, ManagerLayout) {
    // The middle column takes 100 of the 900, and each pane gets half of the remaining 800. Labels
    // and buttons are inset by 10 on both sides, hence 410 to 490.
    const XFileManagerLayout l = XLayOutFileManager(XRect(0, 0, 900, 500), 100, 28);
    EXPECT_EQ(l.sourcePane, XRect(0, 0, 400, 500));
    EXPECT_EQ(l.destPane, XRect(500, 0, 900, 500));
    // Seven button heights (196) leave 304; the column starts a third of that down.
    EXPECT_EQ(l.copyLabel, XRect(410, 101, 490, 129));
    // Tops step down in multiples of the button height 28: 101 + 56 = 157, 101 + 112 = 213 and 101
    // + 224 = 325.
    EXPECT_EQ(l.copyToSource, XRect(410, 157, 490, 185));
    EXPECT_EQ(l.moveLabel, XRect(410, 213, 490, 241));
    EXPECT_EQ(l.deleteButton, XRect(410, 325, 490, 353));
    // Too low for the column: it starts at the top.
    EXPECT_EQ(XLayOutFileManager(XRect(0, 0, 900, 100), 100, 28).copyLabel.top, 0);
}

TEST(BrowserRules, RenameChecksThenRenames) {
    th::test::ScopedMachineRoot root;
    th::test::WriteFileTextMakingFolders(platform::ToHostPath("C:\\r\\old.txt"), "kept");
    th::test::WriteFileTextMakingFolders(platform::ToHostPath("C:\\r\\taken.txt"), "other");
    const XRenameOutcome bad = XRenameItem("C:\\r\\", "old.txt", "C:\\r\\old.txt", "a|b");
    EXPECT_EQ(bad.fileErrorCode, 3);
    const XRenameOutcome taken = XRenameItem("C:\\r\\", "old.txt", "C:\\r\\old.txt", "taken.txt");
    // The refusal is a template with %1 still in it, so whoever shows it has to fill in the name.
    EXPECT_STREQ(taken.refusal, "A file named \"%1\" already exists. Please enter a different name.");
    const XRenameOutcome gone = XRenameItem("C:\\r\\", "gone.txt", "C:\\r\\gone.txt", "new.txt");
    EXPECT_STREQ(gone.refusal, kXRenameFailed);
    EXPECT_FALSE(bad.renamed || taken.renamed || gone.renamed);
    // The refused rename must not have overwritten the file that already held the name.
    EXPECT_EQ(th::test::ReadFileText(platform::ToHostPath("C:\\r\\taken.txt")), "other");

    // This runs after the three refusals, so it also shows that they left old.txt in place.
    const XRenameOutcome done = XRenameItem("C:\\r\\", "old.txt", "C:\\r\\old.txt", "new.txt");
    EXPECT_TRUE(done.renamed);
    EXPECT_EQ(th::test::ReadFileText(platform::ToHostPath("C:\\r\\new.txt")), "kept");
    EXPECT_FALSE(fs::exists(platform::ToHostPath("C:\\r\\old.txt")));
}

}  // namespace
