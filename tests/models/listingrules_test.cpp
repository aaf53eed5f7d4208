// Which folder entries the file browsers list: the filter test, the hidden-path list and
// the whole per-entry rule on real folders of the test's machine root.
#include "models/XListingRules.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "FileSupport.h"
#include "TestRoot.h"
#include "core/XFolderScan.h"
#include "platform/Paths.h"

namespace fs = std::filesystem;

namespace {

TEST(ListingRules, FilterTable) {
    const char* audio = "Audio (*.wav;*.aif)|*.wav;*.aif";
    struct Case {
        const char* filter;
        const char* name;
        bool folder;
        bool passes;
    } cases[] = {
        {kXAllFilesFilter, "readme.txt", false, true},
        {kXAllFilesFilter, "README", false, true},  // no extension: only the all-files filter lists it
        {"ALL FILES (*.*)|*.*", "README", false, true},
        {audio, "TAKE1.WAV", false, true},
        {audio, "loop.aif", false, true},
        {audio, "readme.txt", false, false},
        {audio, "README", false, false},
        {audio, "take.", false, false},
        {audio, "Samples", true, true},  // folders always pass
        {audio, "Samples.txt", true, true},
        {audio, "take.wa", false, true},  // "*.wa" lies inside "*.wav": a substring match
        {audio, "take.wavx", false, false},
        {audio, "take.txt.wav", false, true},  // the last extension counts
        {"Wave|*.wav", "x.WaV", false, true},
        {"Text (*.txt)|*.txt", "notes.TXT", false, true},
        {"Text (*.txt)|*.txt", "notes.wav", false, false},
        {"", "notes.wav", false, false},
        // Only A to Z match their other case: not the bytes beside them, nor bytes past ASCII.
        {"Odd|*.[x", "a.{X", false, false},
        {"Odd|*.@x", "a.`X", false, false},
        {"Odd|*.[X", "a.[x", false, true},
        {"Odd|*.\xC9t", "a.\xE9T", false, false},
        {"Odd|*.\xC9t", "a.\xC9T", false, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(XFilterPasses(c.filter, c.name, c.folder), c.passes) << c.filter << " / " << c.name;
}

TEST(ListingRules, HiddenPathTable) {
    EXPECT_STREQ(XHiddenPathList().CStr(), "C:\\Windows;D:\\Windows;*.sys");
    struct Case {
        const char* path;
        bool visible;
    } cases[] = {
        {"C:\\Windows", false},
        {"c:\\WINDOWS", false},
        {"D:\\Windows", false},
        {"d:\\windows", false},
        {"E:\\Windows", true},
        {"C:\\Windows\\System32", true},  // inside the folder stays visible
        {"C:\\Windows2", true},
        {"C:\\Data\\Windows", true},
        {"C:\\BOOT.SYS", false},
        {"E:\\Drivers\\drivers.Sys", false},
        {"C:\\drivers.sys", false},
        {"C:\\notes.sys.txt", true},
        {"C:\\sys", true},
        {"C:\\", true},
        {"", true},
        {"Root", true},
    };
    for (const Case& c : cases) EXPECT_EQ(IsPathVisible(c.path), c.visible) << c.path;
}

TEST(ListingRules, JoinPath) {
    EXPECT_STREQ(XJoinPath("C:\\", "a").CStr(), "C:\\a");
    EXPECT_STREQ(XJoinPath("C:\\Data", "a.txt").CStr(), "C:\\Data\\a.txt");
}

// Real folders: drive C: and two more drives in the machine root.
class ListingOnDisk : public ::testing::Test {
protected:
    th::test::ScopedMachineRoot root;

    void SetUp() override {
        const fs::path d = root.Path() / "drive-d";
        const fs::path e = root.Path() / "drive-e";
        fs::create_directories(d);
        fs::create_directories(e);
        std::ofstream(root.Path() / "drives.conf")
            << "D = fixed " << d.string() << "\nE = removable " << e.string() << "\n";
    }
    static void File(const char* path) { th::test::WriteFileTextMakingFolders(platform::ToHostPath(path), "x"); }
    static void Folder(const char* path) { fs::create_directories(platform::ToHostPath(path)); }

    // The names that become rows of the folder's listing.
    static std::set<std::string> Rows(const char* folder, const char* filter) {
        XFolderScan scan(folder, true, "");
        std::set<std::string> rows;
        for (int32 i = 0; i < scan.CountEntries(); ++i) {
            XFolderEntry* entry = scan.EntryAt(i);
            if (XEntryIsListed(folder, *entry, filter)) rows.insert(entry->FileName());
        }
        return rows;
    }
};

TEST_F(ListingOnDisk, WindowsFoldersSystemFilesAndHiddenEntriesStayOutOfSight) {
    Folder("C:\\Windows\\System32");
    Folder("C:\\Program Files");
    Folder("C:\\drivers.sys");
    Folder("C:\\.config");
    File("C:\\BOOT.SYS");
    File("C:\\README");
    File("C:\\take1.wav");
    File("C:\\.hidden.wav");
    Folder("D:\\windows");
    Folder("D:\\Audio");
    Folder("E:\\Windows");

    // The machine root brings folders of its own on C:; only these names are looked at.
    const std::vector<std::string> names = {"Windows", "Program Files", "drivers.sys", ".config", "BOOT.SYS",
                                            "README",  "take1.wav",     ".hidden.wav", "windows", "Audio"};
    auto listed = [&](const char* folder, const char* filter) {
        std::set<std::string> rows = Rows(folder, filter), out;
        for (const std::string& n : names)
            if (rows.count(n)) out.insert(n);
        return out;
    };
    using Names = std::set<std::string>;
    EXPECT_EQ(listed("C:\\", kXAllFilesFilter), (Names{"Program Files", "README", "take1.wav"}));
    EXPECT_EQ(listed("C:", kXAllFilesFilter), (Names{"Program Files", "README", "take1.wav"}));
    EXPECT_EQ(listed("C:\\", "Wave (*.wav)|*.wav"), (Names{"Program Files", "take1.wav"}));
    EXPECT_EQ(listed("D:\\", kXAllFilesFilter), (Names{"Audio"}));
    EXPECT_EQ(listed("E:\\", kXAllFilesFilter), (Names{"Windows"}));
    EXPECT_EQ(Rows("C:\\Windows", kXAllFilesFilter).count("System32"), 1u);
}

TEST_F(ListingOnDisk, HiddenEntriesAreDroppedEvenWhenTheListingKeepsThem) {
    // An entry built by hand (as a listing of another edition might give it) is still
    // checked for the hidden attribute.
    File("C:\\Data\\.secret.wav");
    XFolderEntry entry;
    entry.fPath = "C:\\Data\\.secret.wav";
    entry.fFolder = 0;
    EXPECT_FALSE(XEntryIsListed("C:\\Data", entry, kXAllFilesFilter));
    entry.fPath = "C:\\Data\\open.wav";
    File("C:\\Data\\open.wav");
    EXPECT_TRUE(XEntryIsListed("C:\\Data", entry, kXAllFilesFilter));
    EXPECT_FALSE(XEntryIsListed("C:\\Data", entry, "Text|*.txt"));
}

}  // namespace
