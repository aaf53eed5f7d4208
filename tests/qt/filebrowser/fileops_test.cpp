// The file operations the browsers share, on real trees in the test's machine root: the
// copy target codes, copying and moving one or several items with their questions and
// refusals, failures that are reported, moves that keep their source when the copy fails,
// the folder that cannot go into itself, renaming and the new-folder dialog.
#include "qt/filebrowser/XFileOperations.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <QString>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "FileDialogsTestSupport.h"
#include "core/XFileUtils.h"

namespace fs = std::filesystem;

namespace {

using th::test::Answer;
using th::test::AnswerDialogs;
using th::test::SeenDialog;

class FileOps : public th::test::FileFixture {
protected:
    // AnswerDialogs adds to this list without emptying it: two rounds in
    // AClashAsksOverwriteAndOnlyOkReplaces leave two entries. A test that counts the dialogs of
    // one round must therefore clear it first.
    std::vector<SeenDialog> seen;

    // A file that no copy can take: a named pipe.
    static void Uncopyable(const std::string& path) {
        // mkfifo makes no missing folders, so the parent comes first. The ASSERT below leaves just
        // this helper when it fails, not the calling test, which would then go on without its
        // pipe.
        const fs::path host = Host(path);
        fs::create_directories(host.parent_path());
        ASSERT_EQ(mkfifo(host.c_str(), 0644), 0);
    }
    // Joins folder and name with one backslash whether or not the folder ends in one: "C:\src" and
    // "C:\src\" both give "C:\src\a.txt" for a.txt. The name is kept apart from the path because
    // the messages quote it.
    static XCopySource Item(const char* folder, const char* name) {
        XCopySource item;
        item.name = name;
        item.path = folder;
        if (!item.path.EndsWith('\\')) item.path += '\\';
        item.path += name;
        return item;
    }
};

// Codes as the rows fix them: 0 nothing in the way, 1 a file onto a folder, 2 a folder onto a
// file, 3 a folder onto a folder, 4 a file onto a file of the same name, 5 an empty path, a path
// ending in a backslash, or a folder going below itself. The other tests here see these codes as
// questions and messages.
TEST_F(FileOps, CopyTargetCodes) {
    Write("C:\\src\\a.txt", "a");
    Write("C:\\src\\g.txt", "g");
    Folder("C:\\src\\f\\sub");
    Folder("C:\\src\\f2");
    Folder("C:\\src\\h");
    Write("C:\\dst\\a.txt", "old");
    Write("C:\\dst\\other.txt", "o");
    Folder("C:\\dst\\g.txt");
    Folder("C:\\dst\\f");
    Write("C:\\dst\\h", "file named like the folder");
    // C:\link and C:\src are one folder under two names. The rows that go through the link expect
    // 5 just as the plain ones do, so comparing the path texts is not enough to find a folder
    // going below itself.
    fs::create_directory_symlink(Host("C:\\src"), Host("C:\\link"));
    // Links in the receiving folder that lead nowhere.
    Write("C:\\src\\g2.txt", "g2");
    // Neither gone.txt nor gone is ever created, so a check that follows the link finds nothing
    // there. The rows for g2.txt and f2 need the link itself to be noticed: code 4 for the file
    // and code 2 for the folder, as if a file stood in the way.
    fs::create_symlink(Host("C:\\gone.txt"), Host("C:\\dst\\g2.txt"));
    fs::create_symlink(Host("C:\\gone"), Host("C:\\dst\\f2"));
    // A few rows differ in one detail on purpose. C:\src\f onto itself is 3, not 5, because the
    // target is the folder and not a place below it; a file onto an existing file of another name
    // is 0, while the folder sub onto the existing folder f is still 3.
    struct Case {
        const char* source;
        const char* dest;
        int32 code;
    } cases[] = {
        {"", "C:\\dst\\a.txt", 5},
        {"C:\\src\\a.txt", "", 5},
        {"C:\\src\\", "C:\\dst\\x", 5},
        {"C:\\src\\a.txt", "C:\\dst\\", 5},
        {"C:\\src\\h", "C:\\dst\\h", 2},
        {"C:\\src\\a.txt", "C:\\dst\\a.txt", 4},
        {"C:\\src\\a.txt", "C:\\src\\a.txt", 0},      // the same path: nothing in the way
        {"C:\\src\\a.txt", "C:\\dst\\other.txt", 0},  // another name
        {"C:\\src\\g.txt", "C:\\dst\\g.txt", 1},
        {"C:\\src\\f", "C:\\dst\\f", 3},
        {"C:\\src\\f", "C:\\src\\f", 3},
        {"C:\\src\\f", "C:\\dst\\new", 0},
        {"C:\\src\\missing", "C:\\dst\\missing", 0},
        // A folder into itself or below itself.
        {"C:\\src\\f", "C:\\src\\f\\sub\\f", 5},
        {"C:\\src\\f", "C:\\src\\f\\f", 5},
        {"C:\\src\\f", "C:\\SRC\\F\\Sub\\f", 5},
        {"C:\\src\\f", "C:\\link\\f\\sub\\f", 5},
        {"C:\\link\\f", "C:\\src\\f\\sub\\f", 5},
        {"C:\\src\\f", "C:\\src\\f2\\f", 0},  // a neighbour whose name starts alike
        {"C:\\src\\f\\sub", "C:\\src\\f", 3},
        // A link that leads nowhere is in the way as a file is.
        {"C:\\src\\g2.txt", "C:\\dst\\g2.txt", 4},
        {"C:\\src\\g.txt", "C:\\dst\\g2.txt", 0},  // another name
        {"C:\\src\\f2", "C:\\dst\\f2", 2},
    };
    // The pair of paths is printed with a failure, since the row cannot be told from the code
    // alone, and EXPECT lets the remaining rows run.
    for (const Case& c : cases)
        EXPECT_EQ(XCheckCopyTarget(XString(c.source), XString(c.dest)), c.code) << c.source << " -> " << c.dest;
}

// The free-target cases: no question is due, so no dialog answers are set up. The destination
// folder is given once with and twice without its closing backslash, and both forms must lead to
// the same place.
TEST_F(FileOps, OneFileIsCopiedOrMoved) {
    Write("C:\\src\\a.txt", "new");
    Write("C:\\src\\b.txt", "b");
    Write("C:\\src\\tree\\in\\deep.txt", "deep");
    Folder("C:\\dst");
    struct Case {
        const char* name;
        const char* destFolder;
        bool move;
        const char* copied;  // a file of the copy, relative to the item
        const char* text;
    } cases[] = {
        {"a.txt", "C:\\dst\\", false, "", "new"},
        {"b.txt", "C:\\dst", true, "", "b"},
        {"tree", "C:\\dst", true, "\\in\\deep.txt", "deep"},
    };
    // Each row uses an item of its own, because a moved one is gone from C:\src for the rows after
    // it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string source = std::string("C:\\src\\") + c.name;
        XCopyOutcome outcome =
            XCopyOneItem(XString(c.name), XString("C:\\src"), XString(c.destFolder), c.move, nullptr);
        EXPECT_TRUE(outcome.changed);
        EXPECT_FALSE(outcome.failed);
        // For a.txt the last part is empty and the copy itself is read; for tree the path becomes
        // C:\dst\tree\in\deep.txt, which shows that the levels below the folder came along.
        EXPECT_EQ(Read(std::string("C:\\dst\\") + c.name + c.copied), c.text);
        if (c.move)
            EXPECT_FALSE(Exists(source));
        else
            EXPECT_TRUE(IsFile(source));
    }
}

// Files cannot be created in a folder without write permission, unless the process runs as root.
// The copy therefore has to be filled before it takes over the read-only mode; setting the mode
// first would make in.txt fail.
TEST_F(FileOps, AReadOnlyFolderIsCopiedWithItsFilesAndKeepsItsPermissions) {
    Write("C:\\src\\locked\\in.txt", "in");
    Folder("C:\\dst");
    const fs::perms readOnly = fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                               fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec;
    fs::permissions(Host("C:\\src\\locked"), readOnly);
    XCopyOutcome outcome = XCopyOneItem(XString("locked"), XString("C:\\src"), XString("C:\\dst"), false, nullptr);
    // Write permission is given back as soon as the copy is done, because entries of a read-only
    // folder cannot be deleted when the tree is cleared away. The last line does the same for the
    // copy, after its mode has been compared.
    fs::permissions(Host("C:\\src\\locked"), fs::perms::owner_write, fs::perm_options::add);
    EXPECT_FALSE(outcome.failed);
    EXPECT_EQ(Read("C:\\dst\\locked\\in.txt"), "in");
    // The mask drops the file type and unknown bits, so the comparison is of the mode alone: read
    // and enter for owner, group and others, 0555, with no write bit added on the way.
    EXPECT_EQ(fs::status(Host("C:\\dst\\locked")).permissions() & fs::perms::all, readOnly);
    fs::permissions(Host("C:\\dst\\locked"), fs::perms::owner_write, fs::perm_options::add);
}

// Cancel and the close box must count as the same refusal: the old text stays and the outcome
// reports no change. Only then is the question answered with OK, on a target that has been made
// read-only.
TEST_F(FileOps, AClashAsksOverwriteAndOnlyOkReplaces) {
    Write("C:\\src\\a.txt", "new");
    Write("C:\\dst\\a.txt", "old");
    for (const char* refusal : {"CancelButton", "closeBox"}) {
        AnswerDialogs({{refusal}}, &seen);
        XCopyOutcome outcome = XCopyOneItem(XString("a.txt"), XString("C:\\src"), XString("C:\\dst"), false, nullptr);
        EXPECT_FALSE(outcome.changed);
        EXPECT_EQ(Read("C:\\dst\\a.txt"), "old");
    }
    // One question from each refusal, gathered over both rounds because the list is not cleared
    // between them. ASSERT is needed here, as the next lines index into it.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].caption, "Overwrite?");
    EXPECT_EQ(seen[0].text, "A file named \"a.txt\" already exists in the location C:\\dst\\a.txt Overwrite the file?");

    // A read-only target is replaced too.
    fs::permissions(Host("C:\\dst\\a.txt"), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    AnswerDialogs({{"OKButton"}}, &seen);
    XCopyOutcome outcome = XCopyOneItem(XString("a.txt"), XString("C:\\src"), XString("C:\\dst"), false, nullptr);
    EXPECT_TRUE(outcome.changed);
    EXPECT_FALSE(outcome.failed);
    EXPECT_EQ(Read("C:\\dst\\a.txt"), "new");
}

// The destination has a closing backslash and the source folder has none, so the two must be
// matched as paths. The result is neither a change nor a failure, and the overwrite question is
// not asked.
TEST_F(FileOps, CopyingAFileOntoItselfDoesNothing) {
    Write("C:\\same\\a.txt", "a");
    XCopyOutcome outcome = XCopyOneItem(XString("a.txt"), XString("C:\\same"), XString("C:\\same\\"), false, nullptr);
    EXPECT_FALSE(outcome.changed);
    EXPECT_FALSE(outcome.failed);
    EXPECT_EQ(Read("C:\\same\\a.txt"), "a");
    EXPECT_TRUE(seen.empty());
}

// The rows follow codes 1, 2, 3 and 5 of XCheckCopyTarget in that order. In the last one f is sent
// to C:\src\f, which makes the target C:\src\f\f, a place below the source. Moving must give the
// same text as copying, including the word "copy".
TEST_F(FileOps, OneItemRefusalsShowTheirMessage) {
    Write("C:\\src\\g.txt", "g");
    Folder("C:\\dst\\g.txt");
    Folder("C:\\src\\h");
    Write("C:\\dst\\h", "h");
    Folder("C:\\src\\f");
    Folder("C:\\dst\\f");
    struct Case {
        const char* name;
        const char* destFolder;
        const char* text;
    } cases[] = {
        {"g.txt", "C:\\dst",
         "A folder named \"g.txt\" already exists in the location C:\\dst\\g.txt. You cannot replace a folder with a "
         "file."},
        {"h", "C:\\dst",
         "A file named \"h\" already exists in the location C:\\dst\\h. You cannot replace a file with a folder."},
        {"f", "C:\\dst",
         "A folder named \"f\" already exists in the location C:\\dst\\f. You cannot replace an existing folder."},
        {"f", "C:\\src\\f", "An unknown error occured while trying to copy \"f\" to the location C:\\src\\f\\f"},
    };
    for (const Case& c : cases) {
        for (bool move : {false, true}) {
            // Emptied for each run so that the size check below proves one message per refusal.
            seen.clear();
            AnswerDialogs({{"OKButton"}}, &seen);
            XCopyOutcome outcome =
                XCopyOneItem(XString(c.name), XString("C:\\src"), XString(c.destFolder), move, nullptr);
            // A refusal that was shown to the user reports changed although nothing on disk
            // differs, and it does not count as failed. So changed is no proof that something was
            // written. XCopyItems reports its name clashes the other way, with changed false.
            EXPECT_TRUE(outcome.changed);
            EXPECT_FALSE(outcome.failed);
            ASSERT_EQ(seen.size(), 1u) << c.name;
            EXPECT_EQ(seen[0].caption, "Error");
            EXPECT_EQ(seen[0].text, c.text);
        }
    }
    // Nothing moved or was made.
    EXPECT_TRUE(IsFile("C:\\src\\g.txt"));
    // The sources must survive the move rounds as well, where a refusal that came too late could
    // already have removed them.
    EXPECT_TRUE(IsFolder("C:\\src\\h"));
    EXPECT_TRUE(IsFolder("C:\\src\\f"));
    EXPECT_FALSE(Exists("C:\\src\\f\\f"));
}

// The same refusal through both entry points, since they word it differently: XCopyOneItem names
// the item and the full target, XCopyItems speaks of the items together.
TEST_F(FileOps, AFolderNeverGoesIntoItsOwnSubfolder) {
    Write("C:\\src\\f\\file.txt", "x");
    Folder("C:\\src\\f\\sub");
    for (bool move : {false, true}) {
        seen.clear();
        AnswerDialogs({{"OKButton"}}, &seen);
        XCopyOutcome one = XCopyOneItem(XString("f"), XString("C:\\src"), XString("C:\\src\\f\\sub"), move, nullptr);
        EXPECT_TRUE(one.changed);
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].text,
                  "An unknown error occured while trying to copy \"f\" to the location C:\\src\\f\\sub\\f");

        seen.clear();
        Write("C:\\src\\loose.txt", "l");
        AnswerDialogs({{"OKButton"}}, &seen);
        // loose.txt could be copied without trouble and stands before f. If the items were checked
        // one at a time as they are copied, loose.txt would already be in sub when f is refused.
        XCopyOutcome several =
            XCopyItems({Item("C:\\src", "loose.txt"), Item("C:\\src", "f")}, XString("C:\\src\\f\\sub"), move, nullptr);
        EXPECT_TRUE(several.changed);
        EXPECT_FALSE(several.failed);
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].text, "Cannot copy these items because an unknown error occured.");
        // The first pass refused before anything was copied.
        EXPECT_FALSE(Exists("C:\\src\\f\\sub\\loose.txt"));
        // A move must leave the source folder as it was too, hence the reading of file.txt after
        // each round.
        EXPECT_FALSE(Exists("C:\\src\\f\\sub\\f"));
        EXPECT_EQ(Read("C:\\src\\f\\file.txt"), "x");
    }
}

// XShellCopy sits below the dialogs and gives a result code instead of a message. Its third
// argument chooses between copy (true) and move (false), and both must fail before the first file
// or folder is made.
TEST_F(FileOps, ShellCopyRefusesAFolderIntoItselfWithoutTouchingAnything) {
    Write("C:\\src\\a.txt", "a");
    Write("C:\\src\\f\\b.txt", "b");
    struct Case {
        const char* from;
        const char* to;
    } cases[] = {
        {"C:\\src\\f", "C:\\src\\f\\inner"}, {"C:\\src\\f", "C:\\src\\f"}, {"C:\\src\\f", "C:\\SRC\\f\\new\\deeper"},
        {"C:\\src\\*", "C:\\src\\f\\new"},  // the pattern names f too
        {"C:\\src", "C:\\src\\f"},          // into an existing folder below it
    };
    for (const Case& c : cases) {
        for (bool copy : {true, false}) {
            // The checks that follow cover the places where a copy begun too early would show:
            // inner and new are folders the targets name, f\src is where C:\src would land in the
            // existing f, and f\f is where f would land in itself. For the pattern row a.txt is
            // harmless, yet the whole call is refused.
            EXPECT_EQ(XShellCopy(c.from, c.to, copy, false), kXErrFailed) << c.from << " -> " << c.to;
            EXPECT_FALSE(Exists("C:\\src\\f\\inner"));
            EXPECT_FALSE(Exists("C:\\src\\f\\new"));
            EXPECT_FALSE(Exists("C:\\src\\f\\src"));
            EXPECT_FALSE(Exists("C:\\src\\f\\f"));
            EXPECT_EQ(Read("C:\\src\\a.txt"), "a");
            EXPECT_EQ(Read("C:\\src\\f\\b.txt"), "b");
        }
    }
    // A neighbour is fine.
    EXPECT_EQ(XShellCopy("C:\\src\\f", "C:\\src\\f2", true, false), kXOk);
    EXPECT_EQ(Read("C:\\src\\f2\\b.txt"), "b");
}

// Two of the four items clash, a.txt and b.txt, and one question covers both. It has to come
// before any writing, because Cancel must also hold back c.txt and tree, which have nothing in
// their way.
TEST_F(FileOps, SeveralItemsAskOverwriteAllOnceAndCancelCopiesNothing) {
    Write("C:\\src\\a.txt", "new a");
    Write("C:\\src\\b.txt", "new b");
    Write("C:\\src\\c.txt", "new c");
    Write("C:\\src\\tree\\t.txt", "t");
    Write("C:\\dst\\a.txt", "old a");
    Write("C:\\dst\\b.txt", "old b");
    const std::vector<XCopySource> items = {Item("C:\\src", "a.txt"), Item("C:\\src", "b.txt"),
                                            Item("C:\\src", "c.txt"), Item("C:\\src", "tree")};
    AnswerDialogs({{"CancelButton"}}, &seen);
    XCopyOutcome cancelled = XCopyItems(items, XString("C:\\dst"), false, nullptr);
    EXPECT_FALSE(cancelled.changed);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].caption, "Overwrite All?");
    EXPECT_EQ(seen[0].text,
              "At least one of the files being copied has the same name as an existing file. Overwrite all files "
              "necessary?");
    EXPECT_EQ(Read("C:\\dst\\a.txt"), "old a");
    EXPECT_FALSE(Exists("C:\\dst\\c.txt"));
    EXPECT_FALSE(Exists("C:\\dst\\tree"));

    seen.clear();
    AnswerDialogs({{"OKButton"}}, &seen);
    // The same items again, now as a move: the cancelled run left the sources in place. OK must
    // replace both old files, bring the two free items across and then leave nothing of the
    // checked ones in C:\src.
    XCopyOutcome moved = XCopyItems(items, XString("C:\\dst"), true, nullptr);
    EXPECT_TRUE(moved.changed);
    EXPECT_FALSE(moved.failed);
    EXPECT_EQ(seen.size(), 1u);
    EXPECT_EQ(Read("C:\\dst\\a.txt"), "new a");
    EXPECT_EQ(Read("C:\\dst\\b.txt"), "new b");
    EXPECT_EQ(Read("C:\\dst\\c.txt"), "new c");
    EXPECT_EQ(Read("C:\\dst\\tree\\t.txt"), "t");
    EXPECT_FALSE(Exists("C:\\src\\a.txt"));
    EXPECT_FALSE(Exists("C:\\src\\tree"));
}

// a.txt already lies in the receiving folder, so it is passed over without the overwrite question,
// and the pass goes on to b.txt instead of ending there.
TEST_F(FileOps, SeveralItemsSkipAFileCopiedOntoItself) {
    Write("C:\\same\\a.txt", "a");
    Write("C:\\other\\b.txt", "b");
    XCopyOutcome outcome =
        XCopyItems({Item("C:\\same", "a.txt"), Item("C:\\other", "b.txt")}, XString("C:\\same"), false, nullptr);
    EXPECT_TRUE(outcome.changed);
    EXPECT_FALSE(outcome.failed);
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(Read("C:\\same\\a.txt"), "a");
    EXPECT_EQ(Read("C:\\same\\b.txt"), "b");
}

// ok.txt stands first in each row and could be copied, so its absence from C:\dst afterwards
// proves that all items are checked before the first is written.
TEST_F(FileOps, SeveralItemsRefusals) {
    Write("C:\\src\\ok.txt", "ok");
    Write("C:\\src\\g.txt", "g");
    Folder("C:\\dst\\g.txt");
    Folder("C:\\src\\h");
    Write("C:\\dst\\h", "h");
    Folder("C:\\src\\f");
    Folder("C:\\dst\\f");
    struct Case {
        std::vector<XCopySource> items;
        const char* text;
        // False for the three name clashes and true for the unknown error, even though that row
        // copies nothing either. The empty XCopySource has an empty path, which is code 5 in
        // CopyTargetCodes.
        bool changed;
    } cases[] = {
        {{Item("C:\\src", "ok.txt"), Item("C:\\src", "g.txt")},
         "Cannot copy these items because a file \"g.txt\" being copied has the same name as an existing folder.",
         false},
        {{Item("C:\\src", "ok.txt"), Item("C:\\src", "h")},
         "Cannot copy these items because a folder \"h\" being copied has the same name as an existing file.",
         false},
        {{Item("C:\\src", "ok.txt"), Item("C:\\src", "f")},
         "Cannot copy these items because a folder \"f\" being copied has the same name as an existing folder.",
         false},
        {{Item("C:\\src", "ok.txt"), XCopySource()}, "Cannot copy these items because an unknown error occured.", true},
    };
    for (const Case& c : cases) {
        seen.clear();
        AnswerDialogs({{"OKButton"}}, &seen);
        XCopyOutcome outcome = XCopyItems(c.items, XString("C:\\dst"), false, nullptr);
        EXPECT_EQ(outcome.changed, c.changed);
        EXPECT_FALSE(outcome.failed);
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].text, c.text);
        EXPECT_FALSE(Exists("C:\\dst\\ok.txt"));
    }
    // A source that vanished between the passes cannot be told from one that never was:
    // the unknown error, after the items before it were copied.
    seen.clear();
    AnswerDialogs({{"OKButton"}}, &seen);
    // A missing source gives code 0, as the C:\src\missing row of CopyTargetCodes shows, so the
    // check lets gone.txt through. Its absence is noticed only when its turn to be copied comes,
    // and by then ok.txt is in C:\dst.
    XCopyOutcome vanished =
        XCopyItems({Item("C:\\src", "ok.txt"), Item("C:\\src", "gone.txt")}, XString("C:\\dst"), false, nullptr);
    EXPECT_TRUE(vanished.changed);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].text, "Cannot copy these items because an unknown error occured.");
    EXPECT_EQ(Read("C:\\dst\\ok.txt"), "ok");
}

// The pipe lies one level down, so the failure comes from inside the tree and not from the item
// itself. What was already made of C:\dst\tree has to be taken away again.
TEST_F(FileOps, AFailedCopyIsReportedAndLeavesNoPartialCopy) {
    Write("C:\\src\\tree\\a.txt", "a");
    Uncopyable("C:\\src\\tree\\m\\pipe");
    Write("C:\\src\\tree\\z.txt", "z");
    Folder("C:\\dst");
    // (Within one file system a move is a rename and cannot fail this way; see
    // CrossDeviceMove.)
    XCopyOutcome one = XCopyOneItem(XString("tree"), XString("C:\\src"), XString("C:\\dst"), false, nullptr);
    // Both flags are set: changed does not mean success, and a caller has to look at failed as
    // well.
    EXPECT_TRUE(one.changed);
    EXPECT_TRUE(one.failed);
    EXPECT_FALSE(Exists("C:\\dst\\tree"));
    EXPECT_EQ(Read("C:\\src\\tree\\a.txt"), "a");
    // Several: the pass ends at the failure; what came before stays, what follows is not
    // copied.
    Write("C:\\src\\first.txt", "1");
    Write("C:\\src\\last.txt", "2");
    XCopyOutcome several =
        XCopyItems({Item("C:\\src", "first.txt"), Item("C:\\src", "tree"), Item("C:\\src", "last.txt")},
                   XString("C:\\dst"), false, nullptr);
    EXPECT_TRUE(several.changed);
    EXPECT_TRUE(several.failed);
    // This kind of failure is told through the outcome alone; no dialog of the operation appears,
    // unlike the refusals above.
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(Read("C:\\dst\\first.txt"), "1");
    EXPECT_FALSE(Exists("C:\\dst\\tree"));
    EXPECT_FALSE(Exists("C:\\dst\\last.txt"));
    EXPECT_EQ(Read("C:\\src\\tree\\z.txt"), "z");

    // Copying a file onto a path that cannot be written fails too.
    Write("C:\\src\\solo.txt", "s");
    // None of the folders no, such and folder exists below C:\dst. The copy fails rather than
    // making them.
    XCopyOutcome solo =
        XCopyOneItem(XString("solo.txt"), XString("C:\\src"), XString("C:\\dst\\no\\such\\folder"), false, nullptr);
    EXPECT_TRUE(solo.failed);
}

// A second file system for moves that cannot rename: a drive in /dev/shm when it is one.
class CrossDeviceMove : public FileOps {
protected:
    // Stays empty until mkdtemp has succeeded, and TearDown relies on that to know whether there
    // is a folder to remove.
    fs::path shm;

    // GTEST_SKIP returns from here and the test body is not run, but TearDown still is. A folder
    // made before the last skip is therefore removed as well.
    void SetUp() override {
        std::error_code ec;
        if (!fs::is_directory("/dev/shm", ec)) GTEST_SKIP() << "no /dev/shm";
        std::string pattern = "/dev/shm/th-fileops-XXXXXX";
        // mkdtemp writes the chosen name over the six X characters in the string's own buffer, so
        // pattern holds the real path afterwards.
        if (!mkdtemp(pattern.data())) GTEST_SKIP() << "cannot make a folder in /dev/shm";
        shm = pattern;
        struct stat a {
        }, b{};
        // Equal st_dev values mean one file system, where a move can be a plain rename and the
        // copy-then-delete path would not be reached. A failing stat skips too, as the numbers
        // would then mean nothing.
        if (stat(shm.c_str(), &a) != 0 || stat(root.Path().c_str(), &b) != 0 || a.st_dev == b.st_dev)
            GTEST_SKIP() << "/dev/shm is on the test root's file system";
        // Makes the folder drive D: of the test machine. The stream is a temporary, so the file is
        // closed and complete at the end of this statement, before a test body uses a D: path.
        std::ofstream(root.Path() / "drives.conf") << "D = fixed " << shm.string() << "\n";
    }
    void TearDown() override {
        // With an error code remove_all does not throw, so a cleanup that fails cannot turn into
        // an exception in TearDown.
        std::error_code ec;
        if (!shm.empty()) fs::remove_all(shm, ec);
    }
};

// Across file systems a move is a copy followed by a delete. The pipe makes the copy fail, so the
// delete must not begin: the source stays whole, pipe included, and the partial D:\dst\tree goes.
TEST_F(CrossDeviceMove, AMoveThatFailsKeepsItsSource) {
    Write("C:\\src\\tree\\a.txt", "a");
    Uncopyable("C:\\src\\tree\\m\\pipe");
    Write("C:\\src\\tree\\z\\z.txt", "z");
    Folder("D:\\dst");
    XCopyOutcome one = XCopyOneItem(XString("tree"), XString("C:\\src"), XString("D:\\dst"), true, nullptr);
    EXPECT_TRUE(one.failed);
    EXPECT_EQ(Read("C:\\src\\tree\\a.txt"), "a");
    EXPECT_EQ(Read("C:\\src\\tree\\z\\z.txt"), "z");
    EXPECT_TRUE(Exists("C:\\src\\tree\\m\\pipe"));
    EXPECT_FALSE(Exists("D:\\dst\\tree"));

    // Without the pipe the same move copies everything and only then removes the source.
    fs::remove(Host("C:\\src\\tree\\m\\pipe"));
    // A second item in the same call shows that a loose file is moved across the drives as well as
    // a tree.
    Write("C:\\src\\loose.txt", "l");
    XCopyOutcome several =
        XCopyItems({Item("C:\\src", "tree"), Item("C:\\src", "loose.txt")}, XString("D:\\dst"), true, nullptr);
    EXPECT_FALSE(several.failed);
    EXPECT_EQ(Read("D:\\dst\\tree\\z\\z.txt"), "z");
    EXPECT_EQ(Read("D:\\dst\\loose.txt"), "l");
    EXPECT_FALSE(Exists("C:\\src\\tree"));
    EXPECT_FALSE(Exists("C:\\src\\loose.txt"));
}

// D:\dst exists, so tree goes into it and meets the D:\dst\tree that is already there. Clearing up
// after the failure must not remove that folder as a whole, because keep.txt was in it before the
// move.
TEST_F(CrossDeviceMove, AMergingMoveThatFailsKeepsItsSourceAndTheTarget) {
    Write("C:\\src\\tree\\a.txt", "new a");
    Uncopyable("C:\\src\\tree\\m\\pipe");
    Write("D:\\dst\\tree\\keep.txt", "keep");
    EXPECT_EQ(XShellCopy("C:\\src\\tree", "D:\\dst", false, false), kXErrFailed);
    EXPECT_EQ(Read("C:\\src\\tree\\a.txt"), "new a");
    EXPECT_TRUE(Exists("C:\\src\\tree\\m\\pipe"));
    EXPECT_EQ(Read("D:\\dst\\tree\\keep.txt"), "keep");
}

TEST_F(FileOps, RenameChecks) {
    Write("C:\\dir\\a.txt", "a");
    Write("C:\\dir\\b.txt", "b");
    Folder("C:\\dir\\sub");
    // One character over the limit of 255; the string of 255 further down is the longest that
    // passes. It is a named variable because the table keeps only the pointer from c_str().
    const std::string tooLong(256, 'n');
    struct Case {
        const char* name;
        const char* text;
    } cases[] = {
        {"", "The filename cannot be blank. Please enter a valid filename."},
        {tooLong.c_str(), "A filename cannot be longer than 255 characters."},
        {"a:b.txt", "A filename cannot contain any of the following characters: \\ / : * ? \" < > |"},
        {"A.TXT", "A file named \"A.TXT\" already exists. Please enter a different name."},
        {"b.txt", "A file named \"b.txt\" already exists. Please enter a different name."},
        {"SUB", "A folder named \"SUB\" already exists. Please enter a different name."},
    };
    for (const Case& c : cases) {
        seen.clear();
        AnswerDialogs({{"OKButton"}}, &seen);
        // The arguments are the folder, the present name, the full path and the new name. Names
        // are compared without regard to case, so "A.TXT" is refused for a.txt itself and "SUB"
        // for the folder sub, and the message quotes the name as typed.
        EXPECT_FALSE(
            XRenameItemChecked(XString("C:\\dir"), XString("a.txt"), XString("C:\\dir\\a.txt"), c.name, nullptr));
        ASSERT_EQ(seen.size(), 1u) << c.name;
        EXPECT_EQ(seen[0].caption, "Error");
        EXPECT_EQ(seen[0].text, c.text);
        EXPECT_EQ(Read("C:\\dir\\a.txt"), "a");
    }
    // 255 characters pass the length rule.
    const std::string longest(255, 'n');
    // The folder is given with its closing backslash here and without it elsewhere; both must
    // work.
    EXPECT_TRUE(XRenameItemChecked(XString("C:\\dir\\"), XString("a.txt"), XString("C:\\dir\\a.txt"), longest.c_str(),
                                   nullptr));
    EXPECT_EQ(Read("C:\\dir\\" + longest), "a");
    EXPECT_TRUE(XRenameItemChecked(XString("C:\\dir"), XString("sub"), XString("C:\\dir\\sub"), "folder", nullptr));
    EXPECT_TRUE(IsFolder("C:\\dir\\folder"));

    seen.clear();
    AnswerDialogs({{"OKButton"}}, &seen);
    // c.txt passes all the name rules, so the missing source shows only when the rename itself is
    // tried. That is why this text differs from those in the table.
    EXPECT_FALSE(
        XRenameItemChecked(XString("C:\\dir"), XString("gone.txt"), XString("C:\\dir\\gone.txt"), "c.txt", nullptr));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].text, "Could not rename this item.");
}

// The first path is where the folder is made, the second is the folder the dialog's validator
// checks names against. On success made receives the full path of the new folder.
TEST_F(FileOps, NewFolderDialog) {
    Folder("C:\\cur\\exists");
    XString made;
    // An answer is the button to press and, where there is a field, the text to type into it
    // first.
    AnswerDialogs({{"OKButton", "Takes"}}, &seen);
    EXPECT_TRUE(XRunNewFolderDialog(XString("C:\\cur"), XString("C:\\cur"), nullptr, &made));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].caption, "Create New Folder");
    EXPECT_EQ(seen[0].text, "New Folder Name:");
    EXPECT_STREQ(made.CStr(), "C:\\cur\\Takes");
    EXPECT_TRUE(IsFolder("C:\\cur\\Takes"));

    // The validator keeps the dialog open on an existing folder; the second name is made.
    seen.clear();
    // Three answers for three dialogs: the name dialog, the message about EXISTS, then the name
    // dialog again with Mixes. The match ignores case, as the folder on disk is exists.
    AnswerDialogs({{"OKButton", "EXISTS"}, {"OKButton"}, {"OKButton", "Mixes"}}, &seen);
    EXPECT_TRUE(XRunNewFolderDialog(XString("C:\\cur"), XString("C:\\cur"), nullptr, &made));
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[1].text, "A folder named \"EXISTS\" already exists. Please enter a different name.");
    EXPECT_STREQ(made.CStr(), "C:\\cur\\Mixes");

    // Checked against another folder, a name that exists here is caught after the dialog,
    // which then runs again.
    seen.clear();
    Folder("C:\\elsewhere");
    AnswerDialogs({{"OKButton", "exists"}, {"OKButton"}, {"OKButton", "Fresh"}}, &seen);
    // C:\elsewhere holds no exists, so the validator accepts the name and the check against C:\cur
    // refuses it. The wording tells the two apart: "A folder with the name" here, "A folder named"
    // from the validator. The new folder still goes into C:\cur.
    EXPECT_TRUE(XRunNewFolderDialog(XString("C:\\cur\\"), XString("C:\\elsewhere"), nullptr, &made));
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[1].text, "A folder with the name \"exists\" already exists. Please enter a different name.");
    EXPECT_STREQ(made.CStr(), "C:\\cur\\Fresh");

    // A file of that name: the folder cannot be made.
    seen.clear();
    Write("C:\\cur\\blocked", "file");
    AnswerDialogs({{"OKButton", "blocked"}, {"OKButton"}}, &seen);
    // The validator looks for folders, so the name of a file passes and the making fails. After
    // the message the call returns false and does not open the name dialog again, so two answers
    // are enough.
    EXPECT_FALSE(XRunNewFolderDialog(XString("C:\\cur"), XString("C:\\cur"), nullptr, &made));
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].text, "Cannot create directory. Please try again.");
    EXPECT_TRUE(IsFile("C:\\cur\\blocked"));

    // Cancel or closing makes nothing.
    for (const char* refusal : {"CancelButton", "closeBox"}) {
        seen.clear();
        // A name is supplied along with the refusal, so that a dialog which took the text in spite
        // of Cancel would leave a folder behind.
        AnswerDialogs({{refusal, "never"}}, &seen);
        EXPECT_FALSE(XRunNewFolderDialog(XString("C:\\cur"), XString("C:\\cur"), nullptr, &made));
        EXPECT_FALSE(Exists("C:\\cur\\never"));
    }
}

TEST_F(FileOps, AFileCopiedOntoItselfUnderAnotherSpellingIsTheSameFile) {
    Write("C:\\same\\a.txt", "contents");
    // Code 0 and not 4: on drive C: both spellings reach one file, so it is not in its own way.
    EXPECT_EQ(XCheckCopyTarget(XString("C:\\same\\a.txt"), XString("C:\\SAME\\a.txt")), 0);
    // The move matters most here: replacing the target and then removing the source would lose the
    // only copy, as they are the same file.
    for (bool move : {false, true}) {
        // Nothing asks about overwriting the file with itself, and nothing changes.
        XCopyOutcome one = XCopyOneItem(XString("a.txt"), XString("C:\\same"), XString("C:\\SAME"), move, nullptr);
        EXPECT_FALSE(one.changed);
        XCopyOutcome several = XCopyItems({Item("C:\\SAME", "a.txt")}, XString("C:\\same"), move, nullptr);
        EXPECT_FALSE(several.failed);
        EXPECT_TRUE(seen.empty());
        EXPECT_EQ(Read("C:\\same\\a.txt"), "contents");
    }
}

// The item is one the user picked, so * and ? in its name are plain characters. Passed on as a
// pattern, "data*" would also take database, "a?c.txt" would take abc.txt, and "*" would take
// both.
TEST_F(FileOps, OneItemIsTakenByItsNameAsItStands) {
    // Names that read as patterns, each beside the names the pattern would match.
    for (const char* name : {"data*", "a?c.txt", "*"}) {
        for (bool move : {false, true}) {
            SCOPED_TRACE(std::string(name) + (move ? " moved" : " copied"));
            const fs::path src = Host("C:\\src");
            const fs::path dst = Host("C:\\dst");
            // Both folders are built anew for each round, since a move takes the item out of
            // C:\src and either run leaves its result in C:\dst.
            fs::remove_all(src);
            fs::remove_all(dst);
            fs::create_directories(dst);
            // One name is made as a file and the other two as folders with a file inside, so both
            // kinds of item are covered. This also makes src, which the plain write of abc.txt
            // below needs.
            if (std::string(name) == "a?c.txt")
                th::test::WriteFileTextMakingFolders(src / name, "item");
            else
                th::test::WriteFileTextMakingFolders(src / name / "in.txt", "item");
            th::test::WriteFileText(src / "abc.txt", "sibling");
            th::test::WriteFileTextMakingFolders(src / "database" / "db.txt", "sibling");
            XCopyOutcome outcome = XCopyOneItem(XString(name), XString("C:\\src"), XString("C:\\dst"), move, nullptr);
            EXPECT_FALSE(outcome.failed);
            EXPECT_TRUE(seen.empty());
            EXPECT_TRUE(fs::exists(dst / name));
            // Gone after a move and still there after a copy; the siblings read below must stay in
            // the source in both.
            EXPECT_EQ(fs::exists(src / name), !move);
            EXPECT_FALSE(fs::exists(dst / "abc.txt") || fs::exists(dst / "database"));
            EXPECT_EQ(th::test::ReadFileText(src / "abc.txt"), "sibling");
            EXPECT_EQ(th::test::ReadFileText(src / "database" / "db.txt"), "sibling");
        }
    }
}

TEST_F(FileOps, AnItemNeverReplacesWhatAnEarlierItemWrote) {
    // A link in the receiving folder leads the second name to the first one's copy.
    Write("C:\\src\\a.txt", "a");
    Write("C:\\src\\b.txt", "b");
    Folder("C:\\dst");
    // The link's target is relative and resolves beside it, to C:\dst\a.txt. It leads nowhere at
    // first; once a.txt is copied, writing b.txt through the link would replace that fresh copy
    // with "b".
    fs::create_symlink("a.txt", Host("C:\\dst") / "b.txt");
    // The link is in the way of b.txt (leading nowhere yet): the question comes first.
    AnswerDialogs({{"OKButton"}}, &seen);
    XCopyOutcome outcome =
        XCopyItems({Item("C:\\src", "a.txt"), Item("C:\\src", "b.txt")}, XString("C:\\dst"), false, nullptr);
    // The OK covers what was in the way before the start, not what this call has written itself,
    // so the second item fails. a.txt keeps its own text and the source b.txt is untouched.
    EXPECT_TRUE(outcome.failed);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].caption, "Overwrite All?");
    EXPECT_EQ(Read("C:\\dst\\a.txt"), "a");
    EXPECT_EQ(Read("C:\\src\\b.txt"), "b");
}

// In C:\dst both twins would have the same target, although nothing stands there when the check
// runs. So the items must be compared with each other, not just with the disk.
TEST_F(FileOps, NamesThatDifferOnlyInCaseAreRefusedBeforeAnythingIsCopied) {
    // Host names: on drive C: paths match without regard to case, so the twins are made
    // on the host.
    const fs::path src = Host("C:\\src");
    th::test::WriteFileTextMakingFolders(src / "Photo.jpg", "upper");
    th::test::WriteFileText(src / "photo.jpg", "lower");
    fs::create_directories(src / "Docs");
    fs::create_directories(src / "DOCS");
    fs::create_directories(src / "Mix");
    th::test::WriteFileText(src / "mix", "file");
    th::test::WriteFileText(src / "first.txt", "first");
    Folder("C:\\dst");
    // The later name of a pair is the one refused and quoted, and the earlier one plays the part
    // of what exists. Mix and mix therefore appear in both orders: folder first gives the text
    // about a file, file first the text about a folder.
    struct Case {
        std::vector<const char*> names;
        const char* text;
    } cases[] = {
        {{"first.txt", "Photo.jpg", "photo.jpg"},
         "Cannot copy these items because a file \"photo.jpg\" being copied has the same name as another file being "
         "copied."},
        {{"Docs", "DOCS"},
         "Cannot copy these items because a folder \"DOCS\" being copied has the same name as an existing folder."},
        {{"Mix", "mix"},
         "Cannot copy these items because a file \"mix\" being copied has the same name as an existing folder."},
        {{"mix", "Mix"},
         "Cannot copy these items because a folder \"Mix\" being copied has the same name as an existing file."},
    };
    for (const Case& c : cases) {
        for (bool move : {false, true}) {
            std::vector<XCopySource> items;
            for (const char* name : c.names) items.push_back(Item("C:\\src", name));
            seen.clear();
            AnswerDialogs({{"OKButton"}}, &seen);
            XCopyOutcome outcome = XCopyItems(items, XString("C:\\dst"), move, nullptr);
            EXPECT_FALSE(outcome.changed);
            ASSERT_EQ(seen.size(), 1u);
            EXPECT_EQ(seen[0].text, QString(c.text));
            // first.txt leads the first row and has no twin, so an empty C:\dst shows that the
            // refusal came before any copying.
            EXPECT_TRUE(fs::is_empty(Host("C:\\dst")));
            // Read through host paths, because a C: path could reach either twin.
            EXPECT_EQ(th::test::ReadFileText(src / "Photo.jpg"), "upper");
            EXPECT_EQ(th::test::ReadFileText(src / "photo.jpg"), "lower");
            EXPECT_TRUE(fs::is_directory(src / "Docs") && fs::is_directory(src / "DOCS"));
        }
    }
}

}  // namespace
