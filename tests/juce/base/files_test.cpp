// Files and folders of the installer's edition: the file and folder helpers, copies with
// progress, folder listings and the folder scan's dates.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "FileSupport.h"
#include "JuceFilesFixture.h"

#include "platform/Paths.h"
#include "core/XFolderScan.h"
#include "juce/base/XFileOps.h"

namespace fs = std::filesystem;

namespace {

// Win gives the Windows form of a path for the functions under test, Host the form std::filesystem
// needs. Results can thus be checked without going through the code being tested.
TEST_F(JuceFiles, ExistenceAndDriveTests) {
    Put("f.txt", "x");
    ASSERT_EQ(XCreateDirectory(Win("d\\e\\f").c_str()), kXOk);  // parents made too
    EXPECT_TRUE(XFileExists(Win("f.txt").c_str()));
    // Each test answers for its own kind only: a folder is no existing file, and a file is no
    // existing folder.
    EXPECT_FALSE(XFileExists(Win("d").c_str()));
    EXPECT_TRUE(XFolderExists(Win("d\\e").c_str()));
    EXPECT_FALSE(XFolderExists(Win("f.txt").c_str()));
    EXPECT_FALSE(XFileExists(nullptr));
    EXPECT_FALSE(XFolderExists(nullptr));
    // An existing folder is a success as well, so callers need not test for it first. The next
    // call makes a folder that is not there yet.
    EXPECT_EQ(XEnsureDirectory(Win("d").c_str()), kXOk);
    EXPECT_EQ(XEnsureDirectory(Win("g").c_str()), kXOk);
    EXPECT_TRUE(XFolderExists(Win("g").c_str()));

    // A drive path is a letter and a colon with at most one backslash, in either case. The form
    // alone is not enough: \"Q:\" looks just like \"C:\" and is still false.
    const struct {
        const char* text;
        bool drive;
    } cases[] = {{"C:", true},    {"c:\\", true}, {"C:\\Files1", false}, {"C:/", false},    {"Q:", false},
                 {"Q:\\", false}, {"1:", false},  {"", false},           {"Windows", false}};
    for (const auto& c : cases) EXPECT_EQ(XIsDrivePath(c.text), c.drive) << c.text;
    EXPECT_FALSE(XIsDrivePath(nullptr));
}

TEST_F(JuceFiles, DeletingFilesAndFolders) {
    EXPECT_EQ(XDeleteFile(Win("never.txt").c_str()), kXOk);  // missing counts as deleted
    // kXErrMissing means that the argument is missing, not the file, which is why the call above
    // succeeds.
    EXPECT_EQ(XDeleteFile(nullptr), kXErrMissing);
    Put("gone.txt", "x");
    EXPECT_EQ(XDeleteFile(Win("gone.txt").c_str()), kXOk);
    EXPECT_FALSE(fs::exists(Host("gone.txt")));

    ASSERT_EQ(XCreateDirectory(Win("tree\\a\\b").c_str()), kXOk);
    Put("tree\\a\\b\\leaf.txt", "x");
    // A link inside the tree is removed, never followed.
    Put("outside.txt", "keep");
    fs::create_symlink(Host("outside.txt"), Host("tree\\link.txt"));
    // The tree holds nested folders, a file and a link, so the delete has to go down to the leaves
    // before the folders themselves can go.
    EXPECT_EQ(XDeleteDirectoryRecursive(Win("tree").c_str()), kXOk);
    EXPECT_FALSE(XFolderExists(Win("tree").c_str()));
    EXPECT_EQ(Get("outside.txt"), "keep");
    EXPECT_EQ(XDeleteDirectoryRecursive(nullptr), kXErrMissing);
}

TEST_F(JuceFiles, RenamingFolders) {
    Put("file.txt", "x");
    // A file is refused even though the third argument, true, would allow an existing target. Both
    // names are checked afterwards, as a refusal must not move anything.
    EXPECT_EQ(XRenameDirectory(Win("file.txt").c_str(), Win("moved.txt").c_str(), true, false), kXErrFailed);
    EXPECT_TRUE(fs::exists(Host("file.txt")));
    EXPECT_FALSE(fs::exists(Host("moved.txt")));

    ASSERT_EQ(XCreateDirectory(Win("old").c_str()), kXOk);
    Put("old\\in.txt", "inside");
    ASSERT_EQ(XCreateDirectory(Win("taken").c_str()), kXOk);
    // Fails because the target exists and the third argument is false. The same target is accepted
    // further down, where that argument is true.
    EXPECT_EQ(XRenameDirectory(Win("old").c_str(), Win("taken").c_str(), false, false), kXErrFailed);
    EXPECT_EQ(XRenameDirectory(Win("old").c_str(), Win("new").c_str(), false, true), kXOk);
    EXPECT_EQ(Get("new\\in.txt"), "inside");
    // The target is an empty folder and gives way to the renamed one, so the file is found under
    // the target's name.
    EXPECT_EQ(XRenameDirectory(Win("new").c_str(), Win("taken").c_str(), true, false), kXOk);
    EXPECT_EQ(Get("taken\\in.txt"), "inside");
    EXPECT_EQ(XRenameDirectory(Win("nothing").c_str(), Win("x").c_str(), true, false), kXErrFailed);
}

TEST_F(JuceFiles, AnEmptyPathIsRefusedAndNeverNamesTheCurrentFolder) {
    // The current folder holds files that every call below must leave alone.
    const fs::path here = fs::current_path();
    // These two are the witnesses: a call that took an empty path for the current folder would
    // delete, move or list them.
    th::test::WriteFileText(here / "keep.txt", "keep");
    fs::create_directories(here / "kept");
    Put("file.txt", "x");
    ASSERT_EQ(XCreateDirectory(Win("folder").c_str()), kXOk);
    const std::string file = Win("file.txt");
    const std::string folder = Win("folder");
    // Starts with text in it, so the check for emptiness below also shows that a listing clears
    // what was there.
    XString listed("stale");

    // The answers differ by kind: deletes and copies report a missing argument, creating and
    // renaming report a failure, and listings succeed with no entries.
    const struct {
        const char* what;
        std::function<XResult()> call;
        XResult expected;
    } results[] = {
        {"delete tree", [] { return XDeleteDirectoryRecursive(""); }, kXErrMissing},
        {"delete file", [] { return XDeleteFile(""); }, kXErrMissing},
        {"create", [] { return XCreateDirectory(""); }, kXErrFailed},
        {"ensure", [] { return XEnsureDirectory(""); }, kXErrFailed},
        {"rename from empty", [&] { return XRenameDirectory("", Win("moved").c_str(), true, true); }, kXErrFailed},
        {"rename onto empty", [&] { return XRenameDirectory(folder.c_str(), "", true, true); }, kXErrFailed},
        {"copy from empty", [&] { return XCopyFileWithProgress("", file.c_str(), true, false, nullptr, nullptr); },
         kXErrMissing},
        {"copy onto empty", [&] { return XCopyFileWithProgress(file.c_str(), "", true, false, nullptr, nullptr); },
         kXErrMissing},
        {"move onto empty", [&] { return XCopyFileWithProgress(file.c_str(), "", false, false, nullptr, nullptr); },
         kXErrMissing},
        {"list files", [&] { return XListFilesAsText("", listed, ""); }, kXOk},
        {"list folders", [&] { return XListFoldersAsText("", listed); }, kXOk},
    };
    // The rows share one file and one folder, so a call that wrongly changed either would also
    // disturb the rows after it.
    for (const auto& r : results) EXPECT_EQ(r.call(), r.expected) << r.what;
    EXPECT_TRUE(listed.IsEmpty());  // the current folder's entries were not listed
    EXPECT_FALSE(XFolderExists(""));
    EXPECT_FALSE(XFileExists(""));
    EXPECT_FALSE(XIsLink(""));

    // Beyond the result codes, nothing may have moved: the current folder, its two witnesses and
    // the test's own file and folder are all looked at again.
    EXPECT_EQ(fs::current_path(), here);
    EXPECT_EQ(th::test::ReadFileText(here / "keep.txt"), "keep");
    EXPECT_TRUE(fs::is_directory(here / "kept"));
    EXPECT_EQ(Get("file.txt"), "x");
    EXPECT_TRUE(XFolderExists(folder.c_str()));
    EXPECT_FALSE(fs::exists(Host("moved")));
}

// Where the installer's engine once had helpers of its own, these are the answers.
TEST_F(JuceFiles, MissingFoldersLinksBareExtensionsAndSelfCopies) {
    Put("outside\\kept.txt", "kept");
    ASSERT_EQ(XCreateDirectory(Win("tree\\real").c_str()), kXOk);
    // The link points to a folder outside the tree, so following it during the delete would reach
    // a file that has to survive.
    fs::create_directory_symlink(Host("outside"), Host("tree\\linked"));
    EXPECT_TRUE(XIsLink(Win("tree\\linked").c_str()));
    EXPECT_FALSE(XIsLink(Win("tree\\real").c_str()));
    // The name is nothing but an extension. The listing strips that and leaves an empty line,
    // where std::filesystem would call it a name without an extension.
    Put("pkgs\\.pkg", "");
    Put("pkgs\\a.pkg", "");
    Put("self.txt", "self");
    XString listed;

    // The rows run in order and share the tree. The recursive delete comes last because the folder
    // listing needs the tree to be there.
    const struct {
        const char* what;
        std::function<XResult()> call;
        XResult expected;
        const char* listing;  // when not null: what listed holds afterwards
    } cases[] = {
        {"deleting a missing folder counts as done", [&] { return XDeleteDirectoryRecursive(Win("none").c_str()); },
         kXOk, nullptr},
        {"a link to a folder lists as a folder", [&] { return XListFoldersAsText(Win("tree").c_str(), listed); }, kXOk,
         "linked\r\nreal\r\n"},
        {"a file named \".pkg\" lists as an empty name",
         [&] { return XListFilesAsText(Win("pkgs").c_str(), listed, "pkg"); }, kXOk, "\r\na\r\n"},
        {"a copy onto itself fails",
         [&] {
             // Only the case differs, yet both paths name the same file. The copy has to notice
             // this, or it could overwrite its own source.
             return XCopyFileWithProgress(Win("self.txt").c_str(), Win("SELF.TXT").c_str(), true, false, nullptr,
                                          nullptr);
         },
         kXErrFailed, nullptr},
        {"a move onto itself is done",
         [&] {
             return XCopyFileWithProgress(Win("self.txt").c_str(), Win("self.txt").c_str(), false, false, nullptr,
                                          nullptr);
         },
         kXOk, nullptr},
        {"a recursive delete removes a link, never what it points to",
         [&] { return XDeleteDirectoryRecursive(Win("tree").c_str()); }, kXOk, nullptr},
    };
    for (const auto& c : cases) {
        // Cleared for every row, so that text left by an earlier listing can't satisfy a later
        // one.
        listed = "";
        EXPECT_EQ(c.call(), c.expected) << c.what;
        // A null listing marks a row that lists nothing and skips the comparison.
        if (c.listing) {
            EXPECT_STREQ(listed.CStr(), c.listing) << c.what;
        }
    }
    EXPECT_EQ(Get("self.txt"), "self");
    // symlink_status looks at the path itself and does not follow a link, so a link left under
    // this name would be noticed too.
    EXPECT_FALSE(fs::exists(fs::symlink_status(Host("tree"))));
    EXPECT_EQ(Get("outside\\kept.txt"), "kept");
}

// The copy hands the user pointer back untouched. Here it is the vector that collects the
// percentages in the order they arrive.
void RecordPercent(float percent, void* user) {
    static_cast<std::vector<float>*>(user)->push_back(percent);
}

TEST_F(JuceFiles, CopiesReportPercentagesUpToAHundred) {
    const std::string big(300000, 'z');  // several chunks
    Put("big.bin", big);
    std::vector<float> seen;
    ASSERT_EQ(XCopyFileWithProgress(Win("big.bin").c_str(), Win("copy.bin").c_str(), true, true, &RecordPercent, &seen),
              kXOk);
    EXPECT_EQ(Get("copy.bin"), big);
    // Two reports are the least that show progress, and an empty vector would make the calls to
    // front and back undefined, so the test stops here if there are fewer.
    ASSERT_GE(seen.size(), 2u);
    // Equal neighbours are allowed. The percentage may stand still, but it must not go back.
    for (size_t i = 1; i < seen.size(); ++i) EXPECT_GE(seen[i], seen[i - 1]);
    EXPECT_FLOAT_EQ(seen.back(), 100.0f);
    // The first report already counts some copied bytes, so a caller can't rely on a 0 to mark the
    // start.
    EXPECT_GT(seen.front(), 0.0f);

    // An empty file reports 0.
    Put("empty.bin", "");
    // The callback only appends, so the reports of the first copy have to go before the next one
    // is compared.
    seen.clear();
    ASSERT_EQ(
        XCopyFileWithProgress(Win("empty.bin").c_str(), Win("empty2.bin").c_str(), true, false, &RecordPercent, &seen),
        kXOk);
    // Exactly one report: with a size of 0 there is nothing to divide by, and the copy reports 0
    // instead of 100.
    EXPECT_EQ(seen, std::vector<float>{0.0f});
    EXPECT_TRUE(fs::exists(Host("empty2.bin")));
    // No callback is fine.
    EXPECT_EQ(XCopyFileWithProgress(Win("big.bin").c_str(), Win("c3.bin").c_str(), true, false, nullptr, nullptr),
              kXOk);
}

TEST_F(JuceFiles, CopyAndMoveRules) {
    Put("src.txt", "new text");
    Put("dst.txt", "old text");
    // A null path on either side is kXErrMissing. A path that names nothing, or names a folder, is
    // kXErrFailed.
    EXPECT_EQ(XCopyFileWithProgress(nullptr, Win("x").c_str(), true, false, nullptr, nullptr), kXErrMissing);
    EXPECT_EQ(XCopyFileWithProgress(Win("src.txt").c_str(), nullptr, true, false, nullptr, nullptr), kXErrMissing);
    EXPECT_EQ(XCopyFileWithProgress(Win("nope.txt").c_str(), Win("x").c_str(), true, false, nullptr, nullptr),
              kXErrFailed);
    ASSERT_EQ(XCreateDirectory(Win("dir").c_str()), kXOk);
    EXPECT_EQ(XCopyFileWithProgress(Win("dir").c_str(), Win("x").c_str(), true, false, nullptr, nullptr), kXErrFailed);

    // No replace: the existing target stays; replace: it is overwritten, read-only or not.
    EXPECT_EQ(XCopyFileWithProgress(Win("src.txt").c_str(), Win("dst.txt").c_str(), true, true, nullptr, nullptr),
              kXErrFailed);
    EXPECT_EQ(Get("dst.txt"), "old text");
    // Read-only, so simply opening the target for writing would normally be refused. With the
    // fourth argument false the copy replaces it all the same.
    fs::permissions(Host("dst.txt"), fs::perms::owner_read);
    EXPECT_EQ(XCopyFileWithProgress(Win("src.txt").c_str(), Win("dst.txt").c_str(), true, false, nullptr, nullptr),
              kXOk);
    EXPECT_EQ(Get("dst.txt"), "new text");
    // With the third argument true the source stays. The move below passes false and the source
    // has to be gone.
    EXPECT_TRUE(fs::exists(Host("src.txt")));

    // A copy into a folder that does not exist fails and leaves nothing behind.
    EXPECT_EQ(
        XCopyFileWithProgress(Win("src.txt").c_str(), Win("no\\where.txt").c_str(), true, false, nullptr, nullptr),
        kXErrFailed);
    // The copy does not create the missing parent, unlike XCreateDirectory, which makes parents
    // too.
    EXPECT_FALSE(fs::exists(Host("no")));

    // A move takes the file away from its source and reports 100.
    std::vector<float> seen;
    EXPECT_EQ(
        XCopyFileWithProgress(Win("src.txt").c_str(), Win("moved.txt").c_str(), false, true, &RecordPercent, &seen),
        kXOk);
    EXPECT_FALSE(fs::exists(Host("src.txt")));
    EXPECT_EQ(Get("moved.txt"), "new text");
    // An assertion that ends the test, because back on an empty vector is undefined.
    ASSERT_FALSE(seen.empty());
    EXPECT_FLOAT_EQ(seen.back(), 100.0f);

    // No temporary files are left in the folder.
    for (const auto& entry : fs::directory_iterator(Host("")))
        EXPECT_EQ(entry.path().filename().string().find(".copy"), std::string::npos) << entry.path();
}

TEST_F(JuceFiles, ListsFilesAndFoldersAsText) {
    Put("a.pkg", "");
    Put("B.PKG", "");
    Put("c.txt", "");
    Put("dpkg", "");
    ASSERT_EQ(XCreateDirectory(Win("sub.pkg").c_str()), kXOk);
    ASSERT_EQ(XCreateDirectory(Win("Other").c_str()), kXOk);

    XString out("stale");
    // Four things show here: the case of the extension does not matter, the extension is cut off,
    // \"dpkg\" without a dot does not match, and the folder \"sub.pkg\" is left out. The order
    // ignores case, so \"a\" comes before \"B\".
    EXPECT_EQ(XListFilesAsText(dir_.c_str(), out, "pkg"), kXOk);
    EXPECT_STREQ(out.CStr(), "a\r\nB\r\n");
    // A leading dot in the extension makes no difference.
    EXPECT_EQ(XListFilesAsText(dir_.c_str(), out, ".pkg"), kXOk);
    EXPECT_STREQ(out.CStr(), "a\r\nB\r\n");
    // Without an extension, or with \"*\" as below, each file is listed under its full name.
    EXPECT_EQ(XListFilesAsText(dir_.c_str(), out, ""), kXOk);
    EXPECT_STREQ(out.CStr(), "a.pkg\r\nB.PKG\r\nc.txt\r\ndpkg\r\n");
    EXPECT_EQ(XListFilesAsText(dir_.c_str(), out, "*"), kXOk);
    EXPECT_STREQ(out.CStr(), "a.pkg\r\nB.PKG\r\nc.txt\r\ndpkg\r\n");
    // Folders keep their whole name, even when it looks like one with an extension.
    EXPECT_EQ(XListFoldersAsText(dir_.c_str(), out), kXOk);
    EXPECT_STREQ(out.CStr(), "Other\r\nsub.pkg\r\n");
    // A missing folder is no error. The result is an empty list, and the text of the call before
    // is cleared.
    EXPECT_EQ(XListFilesAsText(Win("missing").c_str(), out, "pkg"), kXOk);
    EXPECT_STREQ(out.CStr(), "");

    // An extension matches in any case of A to Z only: the bytes beside the letters and past
    // ASCII match only themselves.
    ASSERT_EQ(XCreateDirectory(Win("odd").c_str()), kXOk);
    // The names come in pairs whose odd bytes differ by 0x20, just as an upper and a lower case
    // letter do: [ is 0x5B and { is 0x7B. A comparison that flipped that bit without checking for
    // a letter would list both files of a pair.
    for (const char* name : {"e.p[G", "f.p{g", "g.\xC9x", "h.\xE9X", "i.@Z", "j.`z"})
        Put(std::string("odd\\") + name, "");
    const struct {
        const char* extension;
        const char* listed;
    } cases[] = {{"P[g", "e\r\n"},   {"P{G", "f\r\n"}, {"\xC9X", "g\r\n"},
                 {"\xE9x", "h\r\n"}, {"@z", "i\r\n"},  {"`Z", "j\r\n"}};
    for (const auto& c : cases) {
        EXPECT_EQ(XListFilesAsText(Win("odd").c_str(), out, c.extension), kXOk);
        EXPECT_STREQ(out.CStr(), c.listed) << c.extension;
    }
}

TEST_F(JuceFiles, ListingAFolderWithALongPathListsThatFolder) {
    // A path of more than 255 characters is used whole, not cut into another folder's.
    std::string deep = dir_;
    while (deep.size() < 300) deep += "\\folder_with_a_long_name";
    // Each round of the loop adds 24 characters, so the path ends up at 300 or a little more while
    // each single name stays short.
    ASSERT_EQ(XCreateDirectory(deep.c_str()), kXOk);
    th::test::WriteFileText(platform::ToHostPath(deep + "\\deep.pkg"), "");
    // Lies in the folder the long path starts from, so it would turn up if the listing fell back
    // to that folder.
    Put("shallow.pkg", "");
    XString out;
    EXPECT_EQ(XListFilesAsText(deep.c_str(), out, "pkg"), kXOk);
    EXPECT_STREQ(out.CStr(), "deep\r\n");
}

std::time_t LocalTime(int year, int month, int day, int hour, int minute) {
    std::tm t{};
    // tm counts years from 1900 and months from 0, so March 2026 becomes 126 and 2.
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    // -1 lets mktime find out whether daylight saving time applies on that date. A fixed value
    // could shift the hour in part of the year.
    t.tm_isdst = -1;
    return std::mktime(&t);
}

TEST(FolderDates, HoursReadAsOnTheClock) {
    // Noon and midnight are the edge cases: 12:05 stays 12:05 PM, while half past midnight reads
    // 00:30 AM and not 12:30. From 13 on, 12 is taken off, so 13:15 reads 01:15 PM.
    const struct {
        int month, day, hour, minute;
        const char* text;
    } cases[] = {
        {3, 5, 12, 5, "Mar 05, 2026 12:05 PM"},   {1, 31, 0, 30, "Jan 31, 2026 00:30 AM"},
        {12, 1, 13, 15, "Dec 01, 2026 01:15 PM"}, {7, 9, 11, 59, "Jul 09, 2026 11:59 AM"},
        {7, 9, 23, 0, "Jul 09, 2026 11:00 PM"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(XFolderDateText(LocalTime(2026, c.month, c.day, c.hour, c.minute)).CStr(), c.text);
}

TEST_F(JuceFiles, FolderScanGivesEntriesWithDates) {
    Put("b.pkg", "");
    Put("a.TXT", "");
    ASSERT_EQ(XCreateDirectory(Win("Zeta").c_str()), kXOk);
    const std::time_t when = LocalTime(2025, 6, 2, 13, 15);
    // Access and modification time are both set, before the scan reads them, so the expected date
    // text does not depend on when the test runs.
    struct utimbuf times = {when, when};
    ASSERT_EQ(utime(Host("b.pkg").c_str(), &times), 0);

    XFolderScan scan(dir_.c_str(), true, "*", true);
    ASSERT_EQ(scan.CountEntries(), 3);
    XFolderEntry entry;
    // Entries count from 0 and are sorted with files ahead of folders: a.TXT, b.pkg, Zeta. Index 1
    // is therefore b.pkg, although it was created first.
    ASSERT_EQ(scan.GetEntry(entry, 1), kXOk);
    EXPECT_STREQ(entry.fPath.CStr(), Win("b.pkg").c_str());
    EXPECT_EQ(entry.fFolder, 0);
    EXPECT_STREQ(entry.fText4.CStr(), "Jun 02, 2025 01:15 PM");
    EXPECT_FALSE(entry.fText3.IsEmpty());
    ASSERT_EQ(scan.GetEntry(entry, 2), kXOk);
    EXPECT_EQ(entry.fFolder, 1);
    // Three entries have the indexes 0 to 2, so 3 is the first one out of range.
    EXPECT_EQ(scan.GetEntry(entry, 3), kXErrFailed);

    // Files only, by pattern; folders too with an extension filter keeps every folder.
    EXPECT_EQ(scan.ScanPath(dir_.c_str(), false, "txt", false), kXOk);
    ASSERT_EQ(scan.CountEntries(), 1);
    ASSERT_EQ(scan.GetEntry(entry, 0), kXOk);
    EXPECT_STREQ(entry.fPath.CStr(), Win("a.TXT").c_str());
    EXPECT_TRUE(entry.fText4.IsEmpty());
    // Refresh keeps the path and takes new filters. The extension applies to files only, so Zeta
    // stays in the list beside b.pkg.
    EXPECT_EQ(scan.Refresh(true, "pkg", false), kXOk);
    ASSERT_EQ(scan.CountEntries(), 2);
    EXPECT_STREQ(scan.EntryAt(0)->fPath.CStr(), Win("b.pkg").c_str());
    EXPECT_STREQ(scan.EntryAt(1)->fPath.CStr(), Win("Zeta").c_str());

    // Up to the drive's top folder, then no further.
    EXPECT_TRUE(scan.GoUp());
    // The top of the drive is given without a backslash, whereas the drive's entry in the scan of
    // \"Root\" below has one.
    EXPECT_STREQ(scan.Path().CStr(), "C:");
    bool found = false;
    // The test's folder lies directly under the drive, so one step up has to list it among the
    // entries.
    for (int32 i = 0; i < scan.CountEntries(); ++i) found = found || scan.EntryAt(i)->fPath == dir_.c_str();
    EXPECT_TRUE(found);
    EXPECT_FALSE(scan.GoUp());
    scan.Clear();
    EXPECT_EQ(scan.CountEntries(), 0);

    // \"Root\" is not a folder's path here: it lists the drives, and C: comes first.
    XFolderScan root("Root", true, "", false);
    ASSERT_GE(root.CountEntries(), 1);
    EXPECT_STREQ(root.EntryAt(0)->fPath.CStr(), "C:\\");
    EXPECT_EQ(root.EntryAt(0)->fDriveType, kXDriveFixed);
}

}  // namespace
