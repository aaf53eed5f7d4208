// The framework's file object and file helpers: result codes, reading, writing, seeking,
// sizes, folders, deletion, copies and moves on the machine root.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "FileSizeLimit.h"
#include "FileSupport.h"
#include "TestRoot.h"
#include "core/XFile.h"
#include "core/XFileUtils.h"
#include "core/XFolderScan.h"
#include "core/XString.h"
#include "core/XTextFile.h"
#include "platform/Paths.h"

namespace fs = std::filesystem;

namespace {

// Each test works in a fresh machine root; "C:\..." lies in its drive folder.
class Files : public ::testing::Test {
protected:
    th::test::ScopedMachineRoot root;

    fs::path Host(const std::string& windowsPath) { return platform::ToHostPath(windowsPath); }

    void WriteHost(const fs::path& p, const std::string& text) { th::test::WriteFileTextMakingFolders(p, text); }
    std::string ReadHost(const fs::path& p) { return th::test::ReadFileText(p); }
    void Write(const std::string& windowsPath, const std::string& text) { WriteHost(Host(windowsPath), text); }
    std::string Read(const std::string& windowsPath) { return ReadHost(Host(windowsPath)); }
};

// The super-user passes permission checks, so a test that takes the permissions away would still
// see the file open; such steps are skipped when this is true.
bool RunningAsRoot() {
    return geteuid() == 0;
}

}  // namespace

TEST_F(Files, OpenAnswersTheResultCodes) {
    Write("C:\\data\\present.txt", "abc");
    fs::create_directories(Host("C:\\data\\folder"));
    // A loop of links cannot be read even by the super-user.
    fs::create_symlink("loop", Host("C:\\data\\loop"));
    struct Case {
        const char* path;
        // As the tests use them, 0x01 reads, 0x02 writes, 0x08 creates a missing file and 0x80
        // empties it; 0x0B is read, write and create together. Without 0x08 a missing file gives
        // kXErrNoFile; with it, the failure to create one gives kXErrFailed.
        uint32 flags;
        XResult expected;
    };
    const Case cases[] = {
        {"C:\\data\\missing.txt", 0x01, kXErrNoFile},
        {"C:\\data\\missing.txt", 0x02, kXErrNoFile},
        {"C:\\data\\missing.txt", 0x23, kXErrNoFile},
        {"C:\\nofolder\\missing.txt", 0x08, kXErrFailed},  // cannot be created
        {"C:\\data\\folder", 0x01, kXErrFailed},           // a folder is not a file
        {"C:\\data\\present.txt", 0x01, kXOk},
        {"c:/DATA/Present.TXT", 0x01, kXOk},  // names match without regard to case
        {"C:\\data\\present.txt", 0x0B, kXOk},
        {"C:\\data\\loop", 0x01, kXErrFailed},
        {"C:\\data\\loop", 0x8B, kXErrFailed},
    };
    for (const Case& c : cases) {
        XFile f(c.path);
        EXPECT_EQ(f.Open(c.flags), c.expected) << c.path << " flags " << c.flags;
        EXPECT_EQ(f.IsOpen(), c.expected == kXOk);
    }

    XFile f("C:\\data\\present.txt");
    ASSERT_EQ(f.Open(0x01), kXOk);
    // The refused second Open must leave the first one in force: the Close after it still
    // succeeds, and the next Close finds nothing open.
    EXPECT_EQ(f.Open(0x01), kXErrFailed);  // already open
    EXPECT_EQ(f.Close(), kXOk);
    EXPECT_EQ(f.Close(), kXErrFailed);

    if (!RunningAsRoot()) {
        Write("C:\\data\\locked.txt", "x");
        fs::permissions(Host("C:\\data\\locked.txt"), fs::perms::none);
        XFile locked("C:\\data\\locked.txt");
        EXPECT_EQ(locked.Open(0x01), kXErrFailed);
    }
}

// What the calls return when the file cannot serve them: counts, position and size of 0, and
// result codes that differ, kXErrBadSeek for Seek but kXErrFailed for SetSize.
TEST_F(Files, ClosedAndWrongModeFilesMoveNothing) {
    XFile f("C:\\new.bin");
    char byte = 0;
    EXPECT_EQ(f.Read(&byte, 1), 0u);
    EXPECT_EQ(f.Write("x", 1), 0u);
    EXPECT_EQ(f.Seek(0, 0), kXErrBadSeek);
    EXPECT_EQ(f.Position(), 0u);
    EXPECT_EQ(f.Size(), 0);
    EXPECT_EQ(f.SetSize(4), kXErrFailed);
    EXPECT_TRUE(f.IsValid());

    // Create alone opens for reading and writing, yet the flags allow neither.
    ASSERT_EQ(f.Open(0x08), kXOk);
    EXPECT_TRUE(fs::exists(Host("C:\\new.bin")));
    EXPECT_EQ(f.Write("x", 1), 0u);
    EXPECT_EQ(f.Read(&byte, 1), 0u);
    EXPECT_EQ(kXOk, f.Close());

    Write("C:\\ro.txt", "abc");
    f.SetPath("C:\\ro.txt");
    ASSERT_EQ(f.Open(0x01), kXOk);
    EXPECT_EQ(f.Write("zz", 2), 0u);
    EXPECT_EQ(f.SetSize(1), kXErrFailed);  // not opened for writing
    // The refused Write and SetSize have neither moved the position nor touched the data: the
    // first byte read is still 'a'.
    EXPECT_EQ(f.Read(&byte, 1), 1u);
    EXPECT_EQ(byte, 'a');
    f.SetPath("C:\\new.bin");  // closes the file
    EXPECT_FALSE(f.IsOpen());
    EXPECT_EQ(Read("C:\\ro.txt"), "abc");
}

TEST_F(Files, RewriteReadBackSeekAndSize) {
    Write("C:\\f.bin", "old contents that are long");
    XFile f("C:\\f.bin");
    ASSERT_EQ(f.Open(kXFileRewrite), kXOk);
    EXPECT_EQ(f.Size(), 0);
    f.WriteInt32(0x11223344);
    // Takes six bytes for four letters, because two more stand in front of the text. With the four
    // bytes of the number, stored low byte first, that makes 10.
    f.WriteString("text");
    EXPECT_EQ(f.Position(), 10u);
    EXPECT_EQ(f.Size(), 10);
    EXPECT_EQ(f.Seek(0, 0), kXOk);  // a result code, not the position
    EXPECT_EQ(f.ReadInt32(), 0x11223344);
    XString s;
    f.ReadString(s);
    EXPECT_STREQ(s.CStr(), "text");
    EXPECT_EQ(f.ReadUInt8(), 0xFF);  // at the end
    // The second argument picks the base: 0 the start, 1 the current position, 2 the end, counted
    // backwards. In ten bytes Seek(4, 2) gives 10 - 4 = 6 and Seek(2, 1) then gives 8; Seek(20, 2)
    // would land at -10 and fails.
    EXPECT_EQ(f.Seek(4, 2), kXOk);
    EXPECT_EQ(f.Position(), 6u);
    EXPECT_EQ(f.Seek(2, 1), kXOk);
    EXPECT_EQ(f.Position(), 8u);
    EXPECT_EQ(f.Seek(20, 2), kXErrFailed);
    EXPECT_EQ(f.Seek(-1, 0), kXErrFailed);
    // Writing after reading lands at the current position.
    f.Seek(4, 0);
    EXPECT_EQ(f.Write("XY", 2), 2u);
    EXPECT_EQ(f.Read(&s, 0), 0u);
    EXPECT_EQ(kXOk, f.Close());
    // "XY" fell on bytes 4 and 5, the two in front of "text", so the file is still ten bytes long
    // and the text itself is whole.
    EXPECT_EQ(Read("C:\\f.bin"), std::string("\x44\x33\x22\x11XYtext", 10));

    // Read, write, create without truncation keeps the contents; so does write alone.
    ASSERT_EQ(f.Open(0x0B), kXOk);
    EXPECT_EQ(f.Size(), 10);
    EXPECT_EQ(kXOk, f.Close());
    ASSERT_EQ(f.Open(0x02), kXOk);
    EXPECT_EQ(f.Write("ab", 2), 2u);
    EXPECT_EQ(kXOk, f.Close());
    // Two bytes change and the other eight stay from before, since opening for write alone neither
    // empties nor shortens the file.
    EXPECT_EQ(Read("C:\\f.bin"), std::string("ab\x22\x11XYtext", 10));
    ASSERT_EQ(f.Open(0x82), kXOk);
    EXPECT_EQ(f.Size(), 0);
    EXPECT_EQ(kXOk, f.Close());
}

TEST_F(Files, SetSizeChangesTheSizeOrReportsFailure) {
    XFile f("C:\\sized.bin");
    ASSERT_EQ(f.Open(kXFileRewrite), kXOk);
    f.Write("abcdef", 6);
    EXPECT_EQ(f.SetSize(3), kXOk);
    EXPECT_EQ(f.Size(), 3);
    // The six bytes written had left the position at 6, past the new end; SetSize puts it back to
    // the start.
    EXPECT_EQ(f.Position(), 0u);
    EXPECT_EQ(f.SetSize(8), kXOk);
    EXPECT_EQ(f.Size(), 8);
    EXPECT_EQ(kXOk, f.Close());
    // Growing from 3 to 8 adds five zero bytes. The explicit length is needed because a plain C
    // string would end at the first of them.
    EXPECT_EQ(Read("C:\\sized.bin"), std::string("abc\0\0\0\0\0", 8));

    // A file that is gone from its path cannot be resized: that is reported.
    ASSERT_EQ(f.Open(0x03), kXOk);
    // On POSIX systems an open file outlives its name, so the open handle alone would not show
    // that the path is gone.
    fs::remove(Host("C:\\sized.bin"));
    EXPECT_EQ(f.SetSize(2), kXErrFailed);
}

TEST_F(Files, ExistenceHiddenAndFolders) {
    Write("C:\\e\\file.txt", "x");
    Write("C:\\e\\.hidden", "x");
    fs::create_directories(Host("C:\\e\\sub"));
    fs::create_symlink("loop", Host("C:\\e\\loop"));
    // Paths longer than 256 bytes: looked up whole, not cut short to a folder that exists.
    const std::string deep = "C:\\e\\" + std::string(200, 'd');
    fs::create_directories(Host((deep + "\\" + std::string(49, 'f')).c_str()));
    const std::string longFile = deep + "\\" + std::string(60, 'n') + ".txt";
    Write(longFile.c_str(), "x");
    const std::string missingPastFolder = deep + "\\" + std::string(49, 'f') + "\\missing";
    // These two guard the lengths: if a changed name made the paths shorter, the cases below would
    // pass without testing long paths.
    ASSERT_GT(longFile.size(), 256u);
    ASSERT_EQ((deep + "\\" + std::string(49, 'f')).size(), 255u);
    struct Case {
        const char* path;
        bool allowFolders;
        bool exists;
    };
    const Case cases[] = {
        {"C:\\e\\file.txt", false, true}, {"C:\\E\\FILE.TXT", false, true},
        {"C:\\e\\sub", false, false},     {"C:\\e\\sub", true, true},
        {"C:\\e\\none", true, false},     {"C:\\e\\file.txt\\x", true, false},
        {"C:\\nothere\\x", true, false},  {"", true, false},
        {"C:\\e\\loop", false, true},  // attributes unreadable: counted as present
        {longFile.c_str(), false, true},  {missingPastFolder.c_str(), true, false},
    };
    for (const Case& c : cases) EXPECT_EQ(XFileExists(XString(c.path), c.allowFolders), c.exists) << c.path;

    EXPECT_TRUE(XIsDirectory("C:\\e\\sub"));
    EXPECT_FALSE(XIsDirectory("C:\\e\\file.txt"));
    EXPECT_FALSE(XIsDirectory(nullptr));
    EXPECT_TRUE(XIsHidden("C:\\e\\.hidden"));
    EXPECT_FALSE(XIsHidden("C:\\e\\file.txt"));
    EXPECT_FALSE(XIsHidden("C:\\e\\.missing"));
    EXPECT_FALSE(XIsHidden(nullptr));
}

TEST_F(Files, CreateDirectoryTree) {
    // The umask belongs to the whole process, so it is set to a known value for one call and put
    // back at once. 022 takes the write permission from group and others, whatever mask the test
    // was started with.
    const mode_t old = umask(022);
    EXPECT_EQ(XCreateDirectoryTree("C:\\a\\b\\c"), kXOk);
    umask(old);
    for (const char* p : {"C:\\a", "C:\\a\\b", "C:\\a\\b\\c"}) {
        ASSERT_TRUE(fs::is_directory(Host(p))) << p;
        // The process's normal permissions: never writable by every user.
        EXPECT_EQ(fs::status(Host(p)).permissions() & fs::perms::others_write, fs::perms::none) << p;
    }
    EXPECT_EQ(XCreateDirectoryTree("C:\\a\\b\\c\\"), kXOk);  // already there
    // The folders a and b are found under their upper-case names and just d is made; the next line
    // looks for it below the lower-case path.
    EXPECT_EQ(XCreateDirectoryTree("c:\\A\\B\\d"), kXOk);
    EXPECT_TRUE(fs::is_directory(Host("C:\\a\\b\\d")));

    Write("C:\\a\\file", "x");
    struct Case {
        const char* path;
        XResult expected;
    };
    const Case cases[] = {
        {"relative\\path", kXErrFailed},      {"\\no\\drive", kXErrFailed},
        {"C:\\a\\file\\below", kXErrFailed},  // a file in the way
        {"Q:\\no\\such\\drive", kXErrFailed}, {nullptr, kXErrFailed},
    };
    for (const Case& c : cases) EXPECT_EQ(XCreateDirectoryTree(c.path), c.expected) << (c.path ? c.path : "null");
    EXPECT_FALSE(fs::exists(Host("relative")));
}

TEST_F(Files, DeleteFile) {
    Write("C:\\d\\plain.txt", "x");
    Write("C:\\d\\readonly.txt", "x");
    // On POSIX systems removing a name needs write permission on the folder, not on the file, so a
    // read-only file can go like any other.
    fs::permissions(Host("C:\\d\\readonly.txt"), fs::perms::owner_read);
    fs::create_directories(Host("C:\\d\\folder"));
    struct Case {
        const char* path;
        XResult expected;
    };
    const Case cases[] = {
        {nullptr, kXErrMissing},        {"C:\\d\\missing.txt", kXErrFailed},
        {"C:\\d\\folder", kXErrFailed},  // a folder is left and the failure reported
        {"C:\\d\\plain.txt", kXOk},     {"C:\\d\\READONLY.TXT", kXOk},
    };
    for (const Case& c : cases) EXPECT_EQ(XDeleteFile(c.path), c.expected) << (c.path ? c.path : "null");
    EXPECT_TRUE(fs::is_directory(Host("C:\\d\\folder")));
    EXPECT_FALSE(fs::exists(Host("C:\\d\\plain.txt")));
    EXPECT_FALSE(fs::exists(Host("C:\\d\\readonly.txt")));
}

// The third argument copies when true and moves when false; the fourth, when true, refuses a
// target that exists. copy.txt and src.txt are handed on from call to call, so a new call in the
// middle changes what the later reads expect.
TEST_F(Files, CopyAndMoveFiles) {
    Write("C:\\m\\src.txt", "source");
    Write("C:\\m\\other.txt", "other");
    fs::create_directories(Host("C:\\m\\folder"));

    EXPECT_EQ(XCopyOrMoveFile(nullptr, "C:\\m\\x", true, false), kXErrMissing);
    EXPECT_EQ(XCopyOrMoveFile("C:\\m\\src.txt", nullptr, true, false), kXErrMissing);
    EXPECT_EQ(XCopyOrMoveFile("C:\\m\\missing", "C:\\m\\x", true, false), kXErrFailed);
    EXPECT_EQ(XCopyOrMoveFile("C:\\m\\folder", "C:\\m\\x", true, false), kXErrFailed);

    EXPECT_EQ(XCopyOrMoveFile("C:\\m\\src.txt", "C:\\m\\copy.txt", true, false), kXOk);
    EXPECT_EQ(Read("C:\\m\\copy.txt"), "source");
    EXPECT_EQ(XCopyOrMoveFile("C:\\m\\other.txt", "C:\\m\\copy.txt", true, true), kXErrFailed);
    EXPECT_EQ(Read("C:\\m\\copy.txt"), "source");
    // A read-only target is made writable and replaced.
    fs::permissions(Host("C:\\m\\copy.txt"), fs::perms::owner_read);
    EXPECT_EQ(XCopyOrMoveFile("C:\\m\\other.txt", "C:\\m\\copy.txt", true, false), kXOk);
    EXPECT_EQ(Read("C:\\m\\copy.txt"), "other");
    EXPECT_EQ(XCopyOrMoveFile("C:\\m\\src.txt", "C:\\m\\nofolder\\x.txt", true, false), kXErrFailed);

    // The refused move must leave both files in place: src.txt still reads "source", and the next
    // call finds copy.txt to move.
    EXPECT_EQ(XCopyOrMoveFile("C:\\m\\copy.txt", "C:\\m\\src.txt", false, true), kXErrFailed);
    EXPECT_EQ(Read("C:\\m\\src.txt"), "source");
    EXPECT_EQ(XCopyOrMoveFile("C:\\m\\copy.txt", "C:\\m\\src.txt", false, false), kXOk);
    EXPECT_EQ(Read("C:\\m\\src.txt"), "other");
    EXPECT_FALSE(fs::exists(Host("C:\\m\\copy.txt")));
    EXPECT_EQ(XCopyOrMoveFile("C:\\m\\src.txt", "C:\\m\\folder", false, false), kXErrFailed);
    EXPECT_TRUE(fs::exists(Host("C:\\m\\src.txt")));

    // XMoveFile: files through the same path, folders renamed.
    EXPECT_EQ(XMoveFile("C:\\m\\src.txt", "C:\\m\\moved.txt", false), kXOk);
    EXPECT_EQ(Read("C:\\m\\moved.txt"), "other");
    Write("C:\\m\\folder\\inner.txt", "in");
    EXPECT_EQ(XMoveFile("C:\\m\\folder", "C:\\m\\renamed", false), kXOk);
    EXPECT_EQ(Read("C:\\m\\renamed\\inner.txt"), "in");
    // Even an empty folder of that name blocks the move. POSIX rename would replace an empty
    // folder, so a bare rename would not give this result.
    fs::create_directories(Host("C:\\m\\taken"));
    EXPECT_EQ(XMoveFile("C:\\m\\renamed", "C:\\m\\taken", false), kXErrFailed);
    EXPECT_EQ(XMoveFile("C:\\m\\renamed", "C:\\m\\renamed\\below", true), kXErrFailed);
    EXPECT_EQ(XMoveFile("C:\\m\\nothing", "C:\\m\\x", true), kXErrFailed);
}

TEST_F(Files, ShellCopyMoveAndDelete) {
    Write("C:\\s\\tree\\a.txt", "a");
    Write("C:\\s\\tree\\sub\\b.png", "b");
    Write("C:\\s\\tree\\c.png", "c");
    // dest is made beforehand while copy2 and moved are not. That decides where a folder goes:
    // below an existing target under its own name, or to the new name with its contents.
    fs::create_directories(Host("C:\\s\\dest"));

    EXPECT_EQ(XShellCopy(nullptr, "C:\\s\\dest", true, false), kXErrMissing);
    EXPECT_EQ(XShellDelete(nullptr), kXErrMissing);
    EXPECT_EQ(XShellCopy("C:\\s\\missing", "C:\\s\\dest", true, false), kXErrFailed);

    // A folder copied into an existing folder keeps its name; into a new name, takes it.
    EXPECT_EQ(XShellCopy("C:\\s\\tree", "C:\\s\\dest", true, false), kXOk);
    EXPECT_EQ(Read("C:\\s\\dest\\tree\\sub\\b.png"), "b");
    EXPECT_EQ(XShellCopy("C:\\s\\tree", "C:\\s\\copy2", true, false), kXOk);
    EXPECT_EQ(Read("C:\\s\\copy2\\a.txt"), "a");
    // Copying again replaces what is there.
    Write("C:\\s\\tree\\a.txt", "A");
    EXPECT_EQ(XShellCopy("C:\\s\\tree", "C:\\s\\dest", true, true), kXOk);
    EXPECT_EQ(Read("C:\\s\\dest\\tree\\a.txt"), "A");
    // A pattern names the matching entries of its folder.
    EXPECT_EQ(XShellCopy("C:\\s\\tree\\*.png", "C:\\s\\pngs", true, false), kXOk);
    EXPECT_EQ(Read("C:\\s\\pngs\\c.png"), "c");
    EXPECT_FALSE(fs::exists(Host("C:\\s\\pngs\\a.txt")));
    // Never into itself.
    EXPECT_EQ(XShellCopy("C:\\s\\tree", "C:\\s\\tree\\sub", true, false), kXErrFailed);
    // The refusal must come before the copying starts; a copy that had begun would have left
    // tree\sub\tree behind.
    EXPECT_FALSE(fs::exists(Host("C:\\s\\tree\\sub\\tree")));

    EXPECT_EQ(XShellCopy("C:\\s\\copy2", "C:\\s\\moved", false, false), kXOk);
    EXPECT_FALSE(fs::exists(Host("C:\\s\\copy2")));
    EXPECT_EQ(Read("C:\\s\\moved\\sub\\b.png"), "b");

    EXPECT_EQ(XShellDelete("C:\\s\\moved"), kXOk);
    EXPECT_FALSE(fs::exists(Host("C:\\s\\moved")));
    // Deleting what is already gone is an error here, unlike in the pane model's DeleteItems,
    // which counts such an item as deleted.
    EXPECT_EQ(XShellDelete("C:\\s\\moved"), kXErrFailed);
    EXPECT_EQ(XShellDelete("C:\\s\\dest\\tree\\*.txt"), kXOk);
    EXPECT_FALSE(fs::exists(Host("C:\\s\\dest\\tree\\a.txt")));
    EXPECT_TRUE(fs::exists(Host("C:\\s\\dest\\tree\\c.png")));
    // A drive's own folder is never deleted as a whole.
    EXPECT_EQ(XShellDelete("C:\\"), kXErrFailed);
    EXPECT_TRUE(fs::exists(Host("C:\\s\\tree\\a.txt")));
}

TEST_F(Files, EmptyPathsAreRefusedAndNeverNameTheCurrentFolder) {
    // The current folder holds what an empty path would otherwise reach.
    const fs::path here = fs::current_path();
    WriteHost(here / "keep.txt", "keep");
    Write("C:\\e\\file.txt", "x");
    fs::create_directories(Host("C:\\e\\folder"));
    // The calls run while the table is filled, so they are done before the loop compares their
    // results, and the checks after the loop see what they left on the disk.
    const struct {
        const char* what;
        XResult result;
    } cases[] = {
        {"delete file", XDeleteFile("")},
        {"shell delete", XShellDelete("")},
        {"shell copy from", XShellCopy("", "C:\\e\\copied", true, false)},
        {"shell copy onto", XShellCopy("C:\\e\\folder", "", true, false)},
        {"shell move onto", XShellCopy("C:\\e\\folder", "", false, false)},
        {"move folder onto", XMoveFile("C:\\e\\folder", "", true)},
        {"copy file onto", XCopyOrMoveFile("C:\\e\\file.txt", "", true, false)},
        {"move file onto", XCopyOrMoveFile("C:\\e\\file.txt", "", false, false)},
    };
    for (const auto& c : cases) EXPECT_EQ(c.result, kXErrMissing) << c.what;
    // The refusals must also leave no trace: the current folder is the same, keep.txt is whole,
    // and no "folder" was copied or moved into it.
    EXPECT_EQ(fs::current_path(), here);
    EXPECT_EQ(ReadHost(here / "keep.txt"), "keep");
    EXPECT_FALSE(fs::exists(here / "folder"));
    EXPECT_EQ(Read("C:\\e\\file.txt"), "x");
    EXPECT_TRUE(fs::is_directory(Host("C:\\e\\folder")));
    EXPECT_FALSE(fs::exists(Host("C:\\e\\copied")));
}

TEST(FileNames, Validate) {
    struct Case {
        std::string name;
        // 0 accepts the name, 1 means empty or null, 2 longer than 255 bytes, and 3 a character
        // that Windows does not allow in a file name.
        int32 expected;
    };
    const Case cases[] = {
        {"good name.txt", 0},
        {"", 1},
        {std::string(255, 'a'), 0},
        {std::string(256, 'a'), 2},
        {"a|b", 3},
        {"a\"b", 3},
        {"a*b", 3},
        {"a/b", 3},
        {"a:b", 3},
        {"a<b", 3},
        {"a>b", 3},
        {"a?b", 3},
        {"a\\b", 3},
        {"#%&'.,;[]", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(XValidateFileName(c.name.c_str()), c.expected) << c.name;
    EXPECT_EQ(XValidateFileName(nullptr), 1);
}

TEST_F(Files, DrivesAndRootListing) {
    const fs::path usb = th::test::MakeTempDir("usb");
    const fs::path cd = th::test::MakeTempDir("cd");
    // One line gives a drive its letter, its kind and its host folder. C: needs no line here, yet
    // the checks below find it as a fixed drive.
    th::test::WriteFileText(root.Path() / "drives.conf",
                            "D = removable " + usb.string() + "\nE = cdrom " + cd.string() + "\n");
    EXPECT_TRUE(XDriveExists('c'));
    EXPECT_TRUE(XDriveExists('D'));
    EXPECT_TRUE(XDriveExists('e'));
    EXPECT_FALSE(XDriveExists('Q'));
    // Each of these differs from an upper or lower case c, d or e in a single bit: '#' is 0x23 and
    // 'c' 0x63, and 0xC3 is 'C' with the top bit set. Changing case by a bit mask, without first
    // checking for a letter, could take them for drives.
    for (const char other : {'#', '$', '%', '\xC3', '\xE3', '\xC4', '\xE4'})
        EXPECT_FALSE(XDriveExists(other)) << int(other);
    EXPECT_EQ(XDriveType('C'), kXDriveFixed);
    EXPECT_EQ(XDriveType('d'), kXDriveRemovable);
    EXPECT_EQ(XDriveType('E'), kXDriveCdRom);
    EXPECT_EQ(XDriveType('Q'), 0);
    EXPECT_EQ(XPathDriveType("D:\\x\\y"), kXDriveRemovable);
    // Without the backslash after the colon the path is not taken as lying on the drive, and it
    // gets 0 just as an unknown drive does.
    EXPECT_EQ(XPathDriveType("D:x"), 0);
    EXPECT_EQ(XPathDriveType("relative"), 0);

    XFolderScan scan("Root", true, "");
    ASSERT_EQ(scan.CountEntries(), 3);
    const char* paths[] = {"C:\\", "D:\\", "E:\\"};
    const int32 types[] = {kXDriveFixed, kXDriveRemovable, kXDriveCdRom};
    for (int32 i = 0; i < 3; ++i) {
        XFolderEntry e;
        ASSERT_EQ(scan.GetEntry(e, i), kXOk);
        EXPECT_STREQ(e.fPath.CStr(), paths[i]);
        EXPECT_EQ(e.fFolder, 1);
        EXPECT_EQ(e.fDriveType, types[i]);
    }
}

TEST_F(Files, FolderListingSortsFiltersAndSkipsHidden) {
    for (const char* name : {"b.png", "A.png", "c.PNG", "d.txt", ".hidden.png", "noext"})
        Write(std::string("C:\\list\\") + name, "x");
    fs::create_directories(Host("C:\\list\\Folder"));
    fs::create_directories(Host("C:\\list\\e.png"));

    auto names = [](XFolderScan& scan) {
        std::vector<std::string> out;
        for (int32 i = 0; i < scan.CountEntries(); ++i)
            out.push_back(scan.EntryAt(i)->FileName() + std::string(scan.EntryAt(i)->fFolder ? "/" : ""));
        return out;
    };

    XFolderScan all("C:\\list", false, "*");
    // With "*" the folders stay although keepFolders is false, because the pattern matches them
    // too. Folders and files are sorted together, and the dot name is left out.
    EXPECT_EQ(names(all), (std::vector<std::string>{"A.png", "b.png", "c.PNG", "d.txt", "e.png/", "Folder/", "noext"}));
    XFolderEntry first;
    ASSERT_EQ(all.GetEntry(first, 0), kXOk);
    EXPECT_STREQ(first.fPath.CStr(), "C:\\list\\A.png");
    EXPECT_STREQ(first.Extension(), "png");
    EXPECT_TRUE(first.Exists());
    EXPECT_EQ(first.fDriveType, 0);
    EXPECT_EQ(all.GetEntry(first, 7), kXErrFailed);
    EXPECT_EQ(all.GetEntry(first, -1), kXErrFailed);

    // Names sort by their A to Z lowered, the bytes beside the letters and past ASCII by their
    // value ('_' and '[' before the letters, '{' after them).
    for (const char* name : {"a", "B", "_x", "[y", "{z", "Ab", "\xC3\x89", "\xC3\xA9", "@", "`"})
        Write(std::string("C:\\order\\") + name, "x");
    XFolderScan order("C:\\order", false, "*");
    // '[' is 0x5B, '_' 0x5F and '`' 0x60: they come before 'a' at 0x61 but would follow 'Z' at
    // 0x5A, so the result tells lowering from raising. The last two names are the capital and
    // small form of one accented letter and are ordered by their second bytes, 0x89 and 0xA9.
    EXPECT_EQ(names(order),
              (std::vector<std::string>{"@", "[y", "_x", "`", "a", "Ab", "B", "{z", "\xC3\x89", "\xC3\xA9"}));

    // keepFolders keeps every folder; files need the exact extension ("PNG" is dropped).
    XFolderScan keep("C:\\list\\", true, "png");
    EXPECT_EQ(names(keep), (std::vector<std::string>{"A.png", "b.png", "e.png/", "Folder/"}));
    XFolderScan drop;
    EXPECT_EQ(drop.ScanPath("c:/LIST", false, "png"), kXOk);
    // Without keepFolders a folder is held to the extension like a file: Folder goes and e.png
    // stays.
    EXPECT_EQ(names(drop), (std::vector<std::string>{"A.png", "b.png", "e.png/"}));

    // A snapshot: changes show after a refresh.
    Write("C:\\list\\f.png", "x");
    EXPECT_EQ(drop.CountEntries(), 3);
    EXPECT_EQ(drop.Refresh(false, "png"), kXOk);
    EXPECT_EQ(drop.CountEntries(), 4);

    XFolderScan missing;
    EXPECT_EQ(missing.ScanPath("C:\\no\\such\\folder", true, ""), kXErrFailed);
    EXPECT_EQ(missing.CountEntries(), 0);
    EXPECT_EQ(missing.ScanPath("C:\\list\\d.txt", true, ""), kXErrFailed);
    if (!RunningAsRoot()) {
        fs::create_directories(Host("C:\\closed"));
        fs::permissions(Host("C:\\closed"), fs::perms::none);
        EXPECT_EQ(missing.ScanPath("C:\\closed", true, ""), kXErrFailed);
        fs::permissions(Host("C:\\closed"), fs::perms::owner_all);
    }
    XFolderEntry gone;
    gone.fPath = "C:\\list\\f.png";
    // One entry is asked twice, before and after the file is removed: Exists must look at the disk
    // again and not keep its earlier answer.
    EXPECT_TRUE(gone.Exists());
    fs::remove(Host("C:\\list\\f.png"));
    EXPECT_FALSE(gone.Exists());
}

TEST_F(Files, FolderListingGivesEachEntryItsDrivePath) {
    // D: lies inside C:'s folder tree; a third folder lies in no drive.
    const fs::path usb = Host("C:\\mnt\\usb");
    const fs::path outside = root.Path() / "outside";
    fs::create_directories(usb / "Takes");
    fs::create_directories(Host("C:\\mnt\\other"));
    th::test::WriteFileTextMakingFolders(outside / "loose.txt", "x");
    th::test::WriteFileText(root.Path() / "drives.conf", "D = removable " + usb.string() + "\n");
    Write("C:\\top.txt", "x");

    auto paths = [](const char* folder) {
        XFolderScan scan(folder, true, "*");
        std::vector<std::string> out;
        for (int32 i = 0; i < scan.CountEntries(); ++i) out.push_back(scan.EntryAt(i)->fPath.CStr());
        return out;
    };
    const std::vector<std::string> top = paths("C:\\");  // beside the machine's own folders
    for (const char* path : {"C:\\mnt", "C:\\top.txt"})
        EXPECT_NE(std::find(top.begin(), top.end(), path), top.end()) << path;
    // The folder usb appears as "D:\" but in the place its host name gives it, after "other";
    // sorted by the new path it would come first.
    EXPECT_EQ(paths("C:\\mnt"), (std::vector<std::string>{"C:\\mnt\\other", "D:\\"}));
    EXPECT_EQ(paths("D:\\"), (std::vector<std::string>{"D:\\Takes"}));
    // A folder outside the drives has no drive path to give, so the entry keeps its host path with
    // forward slashes.
    EXPECT_EQ(paths(outside.c_str()), (std::vector<std::string>{(outside / "loose.txt").generic_string()}));
}

namespace {

// Names in a host folder, sorted.
std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

using th::test::FileSizeLimit;

}  // namespace

TEST_F(Files, TextFilesAreReplacedWholeOrNotAtAll) {
    const fs::path folder = Host("C:\\Prefs");
    fs::create_directories(folder);
    const std::string path = "C:\\Prefs\\prefs.txt";
    const std::string old(300 * 1024, 'o');
    Write(path, old);
    fs::permissions(Host(path), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

    // A write that fails half-way (the disk fills up) leaves the old text whole and no
    // temporary file behind.
    {
        XTextFile text(std::string(446 * 1024, 'n').c_str());
        // The limit of 100 KiB is below the new text's 446 KiB, so the write starts and breaks off
        // part-way. The block ends the limit before the saves that must succeed.
        FileSizeLimit limit(100 * 1024);
        EXPECT_EQ(text.SaveToFile(path.c_str()), kXErrFailed);
    }
    // Compared with == inside EXPECT_TRUE, so that a failure prints the short message and not 300
    // KiB of text.
    EXPECT_TRUE(Read(path) == old) << "the old text was not kept whole";
    EXPECT_EQ(Names(folder), (std::vector<std::string>{"prefs.txt"}));

    // A successful save replaces the text and keeps the file's permissions.
    XTextFile text("new text");
    ASSERT_EQ(text.SaveToFile(path.c_str()), kXOk);
    EXPECT_EQ(Read(path), "new text");
    // A replacement is a new file and would get default permissions unless the old ones are
    // carried over. Group read without read for others differs from the common default of 0644, so
    // the loss would show.
    EXPECT_EQ(fs::status(Host(path)).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(Names(folder), (std::vector<std::string>{"prefs.txt"}));

    // An empty text leaves an empty file, not the old content.
    XTextFile empty;
    ASSERT_EQ(empty.SaveToFile(path.c_str()), kXOk);
    EXPECT_EQ(fs::file_size(Host(path)), 0u);

    // Through a link, the file the link names is replaced and the link stays.
    fs::create_symlink(Host(path), folder / "link.txt");
    XTextFile linked("through the link");
    ASSERT_EQ(linked.SaveToFile("C:\\Prefs\\link.txt"), kXOk);
    // Putting the new file in the place of link.txt itself would turn the link into a plain file;
    // the link has to be followed first.
    EXPECT_TRUE(fs::is_symlink(folder / "link.txt"));
    EXPECT_EQ(Read(path), "through the link");

    // A folder that does not exist, or a folder in the file's place, is an error.
    EXPECT_EQ(text.SaveToFile("C:\\Missing\\prefs.txt"), kXErrFailed);
    EXPECT_FALSE(fs::exists(Host("C:\\Missing")));
    EXPECT_EQ(text.SaveToFile("C:\\Prefs"), kXErrFailed);
    EXPECT_EQ(Names(folder), (std::vector<std::string>{"link.txt", "prefs.txt"}));
}

namespace {

// The shell operations' item forms take the name as it stands; the pattern forms, which the
// install scripts use, still match.
TEST_F(Files, ShellItemFormsTakeWildcardsLiterally) {
    const fs::path w = Host("C:\\w");
    // Each operation changes the tree, so it is laid out anew before the next one; otherwise a
    // delete could seem to work because an earlier step had already removed the folder.
    auto make = [&] {
        fs::remove_all(w);
        // '*' is an ordinary character in a Linux file name. As a pattern "data*" would take
        // database and dataset.txt too, so these two are the witnesses in the checks below.
        WriteHost(w / "data*" / "in.txt", "in");
        WriteHost(w / "database" / "db.txt", "db");
        WriteHost(w / "dataset.txt", "set");
        fs::create_directories(w / "to");
    };
    make();
    // "to" exists, so the folder lands in it as to\data*. In the next part to\moved does not
    // exist, and the folder takes that name.
    EXPECT_EQ(XShellCopyItem("C:\\w\\data*", "C:\\w\\to", true), kXOk);
    EXPECT_EQ(ReadHost(w / "to" / "data*" / "in.txt"), "in");
    EXPECT_FALSE(fs::exists(w / "to" / "database"));
    EXPECT_FALSE(fs::exists(w / "to" / "dataset.txt"));

    make();
    EXPECT_EQ(XShellCopyItem("C:\\w\\data*", "C:\\w\\to\\moved", false), kXOk);
    EXPECT_EQ(ReadHost(w / "to" / "moved" / "in.txt"), "in");
    EXPECT_FALSE(fs::exists(w / "data*"));
    EXPECT_TRUE(fs::exists(w / "database") && fs::exists(w / "dataset.txt"));

    make();
    EXPECT_EQ(XShellDeleteItem("C:\\w\\data*"), kXOk);
    EXPECT_FALSE(fs::exists(w / "data*"));
    EXPECT_EQ(ReadHost(w / "database" / "db.txt"), "db");
    EXPECT_EQ(ReadHost(w / "dataset.txt"), "set");
    EXPECT_NE(XShellDeleteItem("C:\\w\\data?"), kXOk);  // names nothing
    EXPECT_TRUE(fs::exists(w / "database"));

    make();
    // The pattern form on the same tree: the three names that begin with "data" go together.
    EXPECT_EQ(XShellDelete("C:\\w\\data*"), kXOk);
    EXPECT_FALSE(fs::exists(w / "database") || fs::exists(w / "dataset.txt") || fs::exists(w / "data*"));
}

TEST_F(Files, SamePathAndWholePathExistence) {
    Write("C:\\Same\\a.txt", "a");
    const std::string longName = std::string(251, 'n') + ".txt";
    WriteHost(Host("C:\\Same") / longName, "long");
    struct Case {
        const char* a;
        const char* b;
        // The answer comes from what is on the disk and not from the text alone: gone.txt compared
        // with itself is false because it does not exist, while sub\..\a.txt matches although sub
        // was not made.
        bool same;
    } cases[] = {
        {"C:\\Same\\a.txt", "C:\\Same\\a.txt", true},
        {"C:\\Same\\a.txt", "c:\\SAME\\A.TXT", true},
        {"C:\\Same\\a.txt", "C:\\Same\\sub\\..\\a.txt", true},
        {"C:\\Same", "C:\\same\\", true},
        {"C:\\Same\\a.txt", "C:\\Same\\b.txt", false},
        {"C:\\Same\\gone.txt", "C:\\Same\\gone.txt", false},
        {"", "", false},
    };
    for (const Case& c : cases) EXPECT_EQ(XIsSamePath(c.a, c.b), c.same) << c.a << " | " << c.b;
    EXPECT_FALSE(XIsSamePath(nullptr, "C:\\Same"));

    const std::string longPath = "C:\\Same\\" + longName;
    EXPECT_TRUE(XIsExistingFile(longPath.c_str()));
    EXPECT_FALSE(XIsExistingFile("C:\\Same"));
    EXPECT_FALSE(XIsExistingFile(nullptr));
    EXPECT_EQ(XCopyOrMoveFile(longPath.c_str(), "C:\\Same\\copy.txt", true, false), kXOk);
    EXPECT_EQ(Read("C:\\Same\\copy.txt"), "long");
}

}  // namespace

TEST_F(Files, CopyOverAFileReplacesItWholeOrNotAtAll) {
    const std::string old(4 * 1024, 'o');
    Write("C:\\q\\target.bin", old);
    Write("C:\\q\\big.bin", std::string(300 * 1024, 'n'));
    Write("C:\\q\\small.bin", "new");

    // A copy that fails half-way (the disk fills up) keeps the old target and leaves no
    // temporary file.
    {
        // The limit lies between the 4 KiB of the old target and the 300 KiB of the source, so the
        // copy gets past the old file's size before it fails; writing in place would have
        // destroyed the target.
        FileSizeLimit limit(100 * 1024);
        EXPECT_EQ(XCopyOrMoveFile("C:\\q\\big.bin", "C:\\q\\target.bin", true, false), kXErrFailed);
    }
    EXPECT_EQ(Read("C:\\q\\target.bin"), old);
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(Host("C:\\q"))) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"big.bin", "small.bin", "target.bin"}));

    // A link to the target is kept; the file it names is replaced.
    fs::create_symlink(Host("C:\\q\\target.bin"), Host("C:\\q\\link.bin"));
    EXPECT_EQ(XCopyOrMoveFile("C:\\q\\small.bin", "C:\\q\\link.bin", true, false), kXOk);
    EXPECT_TRUE(fs::is_symlink(Host("C:\\q\\link.bin")));
    EXPECT_EQ(Read("C:\\q\\target.bin"), "new");
}

TEST_F(Files, TheTemporaryNameOfAReplacementAlwaysFits) {
    const std::string longest(251, 'n');  // with ".txt", 255 bytes
    // A two-byte character across the cut is kept whole or left out whole.
    const std::string wide = std::string(241, 'w') + "\xC3\xA9" + std::string(12, 'w');
    struct Case {
        std::string name;
        int attempt;
        std::string expected;
    } cases[] = {
        {"a.txt", 0, ".a.txt.copy0.tmp"},
        {"a.txt", 12, ".a.txt.copy12.tmp"},
        {longest + ".txt", 0, "." + std::string(244, 'n') + ".copy0.tmp"},
        {longest + ".txt", 99, "." + std::string(243, 'n') + ".copy99.tmp"},
        {wide, 0, "." + std::string(241, 'w') + "\xC3\xA9" + std::string(1, 'w') + ".copy0.tmp"},
        {wide, 100, "." + std::string(241, 'w') + ".copy100.tmp"},
    };
    // The name is "." + the start of the old name + ".copyN.tmp". For 0 the additions take 1 + 10
    // bytes, leaving 255 - 11 = 244; for 99 they leave 243. For 100 they leave 242, which in wide
    // falls between the two bytes of the character after the 241 letters, so the cut moves back to
    // 241.
    for (const Case& c : cases) {
        const std::string temp = XTempNameBeside(c.name, c.attempt);
        EXPECT_EQ(temp, c.expected) << c.name.size() << " " << c.attempt;
        EXPECT_LE(temp.size(), 255u);
    }
}

TEST_F(Files, ReplacingAFileReplacesTheEntryItselfWhole) {
    const fs::path outside = th::test::MakeTempDir("outside");
    WriteHost(outside / "precious.txt", "precious");
    const std::string longName = std::string(251, 'n') + ".txt";
    struct Case {
        const char* what;
        std::string target;             // the name in C:\r
        // Run by the loop after C:\r has been emptied, not while the table is filled, since the
        // cases need different things at the target and several use the same name.
        std::function<void()> prepare;  // what is at the target before
        bool copy;
    };
    const std::vector<Case> cases = {
        {"a new file", "new.txt", [] {}, true},
        {"a file of 255 bytes' name", longName, [&] { Write("C:\\r\\" + longName, "old"); }, true},
        {"a file of 255 bytes' name, moved", longName, [&] { Write("C:\\r\\" + longName, "old"); }, false},
        {"a read-only file", "ro.txt",
         [&] {
             Write("C:\\r\\ro.txt", "old");
             fs::permissions(Host("C:\\r\\ro.txt"), fs::perms::owner_read);
         },
         true},
        {"a link out of the drives", "link.txt",
         [&] { fs::create_symlink(outside / "precious.txt", Host("C:\\r\\link.txt")); }, true},
        {"a link out of the drives, moved onto", "link.txt",
         [&] { fs::create_symlink(outside / "precious.txt", Host("C:\\r\\link.txt")); }, false},
        {"a dangling link", "dangling.txt",
         [&] { fs::create_symlink(outside / "missing.txt", Host("C:\\r\\dangling.txt")); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(Host("C:\\r"));
        Write("C:\\r\\source.txt", "new");
        c.prepare();
        const std::string target = "C:\\r\\" + c.target;
        EXPECT_EQ(XReplaceFile("C:\\r\\source.txt", target.c_str(), c.copy), kXOk);
        // Here the link itself gives way to a plain file, whereas XCopyOrMoveFile and SaveToFile
        // replace the file the link names. What lies outside the drives must therefore stay as it
        // was.
        EXPECT_FALSE(fs::is_symlink(Host(target)));
        EXPECT_EQ(Read(target), "new");
        EXPECT_EQ(fs::exists(Host("C:\\r\\source.txt")), c.copy);
        EXPECT_EQ(ReadHost(outside / "precious.txt"), "precious");
        EXPECT_FALSE(fs::exists(outside / "missing.txt"));
        // Nothing else is left in the folder: no temporary file.
        size_t entries = 0;
        // Counts the entries other than the target: after a copy just source.txt is left, after a
        // move none.
        for (const auto& e : fs::directory_iterator(Host("C:\\r"))) entries += e.path() != Host(target);
        EXPECT_EQ(entries, c.copy ? 1u : 0u);
    }

    // A folder is never replaced, and a missing source replaces nothing.
    fs::remove_all(Host("C:\\r"));
    Write("C:\\r\\source.txt", "new");
    Write("C:\\r\\dir\\in.txt", "in");
    EXPECT_EQ(XReplaceFile("C:\\r\\source.txt", "C:\\r\\dir", true), kXErrFailed);
    EXPECT_EQ(XReplaceFile("C:\\r\\gone.txt", "C:\\r\\x.txt", true), kXErrFailed);
    // An empty source path is kXErrMissing, told apart from a path with no file behind it, which
    // is kXErrFailed.
    EXPECT_EQ(XReplaceFile("", "C:\\r\\x.txt", true), kXErrMissing);
    EXPECT_EQ(Read("C:\\r\\dir\\in.txt"), "in");
    EXPECT_FALSE(fs::exists(Host("C:\\r\\x.txt")));
}

TEST_F(Files, AnOverwriteOfAFileWithALongNameSucceeds) {
    // "." + name + ".copyN.tmp" would pass the file system's limit of 255 bytes.
    const std::string name = "C:\\q\\" + std::string(251, 'n') + ".txt";
    Write(name, "old");
    Write("C:\\q\\source.txt", "new");
    // With the whole name the temporary one would take 1 + 255 + 10 = 266 bytes, so a copy that
    // goes through such a file needs a shortened name.
    EXPECT_EQ(XCopyOrMoveFile("C:\\q\\source.txt", name.c_str(), true, false), kXOk);
    EXPECT_EQ(Read(name), "new");
}
