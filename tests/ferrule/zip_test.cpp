#include <gtest/gtest.h>

#include <random>

#include "FerruleTestSupport.h"
#include "TestRoot.h"
#include "core/XLog.h"
#include "engine/PackageZip.h"

using namespace ferrule_test;

namespace {

class Zip : public LoggedRootTest {
protected:
    static std::string RandomBytes(size_t n, unsigned seed) {
        std::mt19937 gen(seed);
        std::string s(n, '\0');
        for (char& c : s) c = char(gen() & 0xFF);
        return s;
    }
};

TEST_F(Zip, UnzipMakesNestedFoldersFolderEntriesAndStripsLeadingSeparators) {
    const fs::path zip = Host("C:\\In\\pkg.zip");
    fs::create_directories(zip.parent_path());
    ASSERT_TRUE(WriteZip(zip, {{"top/sub/a.txt", "alpha"},
                               {"dir/", ""},
                               {"dir/b.txt", "beta"},
                               {"\\Stage\\c.txt", "gamma"},
                               {"/abs/d.txt", "delta"}}));
    EXPECT_EQ(UnzipArchive("C:\\In\\pkg.zip", "C:\\Out"), 1);
    const std::map<std::string, std::string> want = {
        {"top/sub/a.txt", "alpha"}, {"dir/b.txt", "beta"}, {"Stage/c.txt", "gamma"}, {"abs/d.txt", "delta"}};
    EXPECT_EQ(TreeOf(Host("C:\\Out")), want);

    // Without a target folder the entries go next to the archive.
    EXPECT_EQ(UnzipArchive("C:\\In\\pkg.zip", nullptr), 1);
    EXPECT_EQ(ReadHost(Host("C:\\In\\dir\\b.txt")), "beta");
}

TEST_F(Zip, EmptyArchiveSucceedsAndMissingArchiveFails) {
    const fs::path zip = Host("C:\\In\\empty.zip");
    fs::create_directories(zip.parent_path());
    ASSERT_TRUE(WriteZip(zip, {}));
    ASSERT_EQ(fs::file_size(zip), 22u);
    EXPECT_EQ(UnzipArchive("C:\\In\\empty.zip", "C:\\Out"), 1);
    EXPECT_FALSE(fs::exists(Host("C:\\Out")));

    EXPECT_EQ(UnzipArchive("C:\\In\\none.zip", "C:\\Out"), 0);
    EXPECT_EQ(UnzipUpdate("C:\\In\\none.zip", "C:\\Out"), kXErrFailed);
    EXPECT_EQ(UnzipUpdate("C:\\In\\empty.zip", "C:\\Out"), kXOk);
}

TEST_F(Zip, ChecksumMismatchStopsAndKeepsEarlierFiles) {
    const fs::path zip = Host("C:\\In\\bad.zip");
    fs::create_directories(zip.parent_path());
    // Stored (not deflated), so a data byte can be flipped without breaking the stream.
    ASSERT_TRUE(WriteZip(zip, {{"first.txt", "first file"}, {"second.txt", "SECOND-PAYLOAD"}}, 0));
    std::string bytes = ReadHost(zip);
    const size_t at = bytes.find("SECOND-PAYLOAD");
    ASSERT_NE(at, std::string::npos);
    bytes[at] = 'X';
    th::test::WriteFileText(zip, bytes);

    EXPECT_EQ(UnzipArchive("C:\\In\\bad.zip", "C:\\Out"), 0);
    EXPECT_EQ(ReadHost(Host("C:\\Out\\first.txt")), "first file");
}

// Entry names that would leave the target folder refuse the whole archive: nothing is
// written inside the folder or beside it.
TEST_F(Zip, HostileEntryNamesAreRefusedBeforeAnythingIsWritten) {
    const std::string longName = std::string(300, 'n') + ".txt";
    const std::vector<std::string> hostile = {
        "../evil.txt",  "a/../../evil.txt",    "..\\evil.txt", "a\\..\\..\\evil.txt",
        "C:\\evil.txt", "c:evil.txt",          "C:/evil.txt",  "..",
        "sub/..",       "x/../../../evil.txt", "ok/:stream",   longName,
    };
    int n = 0;
    for (const std::string& name : hostile) {
        SCOPED_TRACE(name.substr(0, 40));
        const std::string dir = "C:\\Case" + std::to_string(++n);
        const fs::path zip = Host(dir + "\\p.zip");
        fs::create_directories(zip.parent_path());
        ASSERT_TRUE(WriteZip(zip, {{"good.txt", "fine"}, {name, "evil"}}));
        EXPECT_EQ(UnzipArchive((dir + "\\p.zip").c_str(), (dir + "\\Target").c_str()), 0);
        EXPECT_EQ(UnzipUpdate((dir + "\\p.zip").c_str(), (dir + "\\Target").c_str()), kXErrFailed);
        EXPECT_FALSE(fs::exists(Host(dir + "\\Target")));
        EXPECT_FALSE(fs::exists(Host(dir + "\\evil.txt")));
        EXPECT_FALSE(fs::exists(Host("C:\\evil.txt")));
        EXPECT_FALSE(fs::exists(root.Path() / "evil.txt"));
    }
}

TEST_F(Zip, EntryNameCheckTable) {
    struct Case {
        const char* name;
        bool ok;
        const char* rel;
    };
    const Case cases[] = {
        {"a/b/c.txt", true, "a\\b\\c.txt"},
        {"\\Stage\\x.txt", true, "Stage\\x.txt"},
        {"//server/share/f", true, "server\\share\\f"},
        {"dir/", true, "dir\\"},
        {"/", true, ""},
        {"a/./b", true, "a\\.\\b"},
        {"...", true, "..."},
        {"a..b/..c", true, "a..b\\..c"},
        {"", false, ""},
        {"..", false, ""},
        {"../", false, ""},
        {"a/../b", false, ""},
        {"a\\..", false, ""},
        {"D:x", false, ""},
        {"a:b", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string rel;
        EXPECT_EQ(ZipEntryRelativePath(c.name, std::strlen(c.name), rel), c.ok);
        if (c.ok) {
            EXPECT_EQ(rel, c.rel);
        }
    }
    const std::string nul("a\0b", 3);
    std::string rel;
    EXPECT_FALSE(ZipEntryRelativePath(nul.data(), nul.size(), rel));
    const std::string longest(kZipMaxEntryName, 'x');
    EXPECT_TRUE(ZipEntryRelativePath(longest.data(), longest.size(), rel));
    const std::string tooLong(kZipMaxEntryName + 1, 'x');
    EXPECT_FALSE(ZipEntryRelativePath(tooLong.data(), tooLong.size(), rel));
}

TEST_F(Zip, ZipNamesEntriesWithBackslashesDeflatesAtLevelNineAndDropsEmptyFolders) {
    WriteHost(Host("C:\\Build\\Stage\\a.txt"), "alpha");
    WriteHost(Host("C:\\Build\\Stage\\sub\\b.txt"), "beta");
    fs::create_directories(Host("C:\\Build\\Stage\\empty"));
    WriteHost(Host("C:\\Out\\pkg.zip"), "old archive");

    EXPECT_EQ(ZipToFile("C:\\Build\\Stage", "C:\\Out\\pkg.zip", ""), kXOk);
    std::vector<ZipEntryInfo> entries = ListZip(Host("C:\\Out\\pkg.zip"));
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].name, "\\Build\\Stage\\a.txt");
    EXPECT_EQ(entries[1].name, "\\Build\\Stage\\sub\\b.txt");
    for (const ZipEntryInfo& e : entries) {
        EXPECT_EQ(e.method, 8u);
        EXPECT_EQ(e.flag & 6u, 2u) << "level 9 sets the maximum-compression bit";
    }

    // A prefix length as long as the parent's path keeps the folder's own name.
    EXPECT_EQ(ZipToFile("C:\\Build\\Stage", "C:\\Out\\pkg.zip", "C:\\Build"), kXOk);
    entries = ListZip(Host("C:\\Out\\pkg.zip"));
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].name, "\\Stage\\a.txt");
    EXPECT_EQ(entries[1].name, "\\Stage\\sub\\b.txt");

    // A missing folder still replaces the old archive, with an empty one.
    EXPECT_EQ(ZipToFile("C:\\Build\\Missing", "C:\\Out\\pkg.zip", ""), kXErrFailed);
    EXPECT_TRUE(fs::exists(Host("C:\\Out\\pkg.zip")));
    EXPECT_TRUE(ListZip(Host("C:\\Out\\pkg.zip")).empty());
    EXPECT_EQ(ZipFolder("C:\\Build\\Stage", "C:\\Out\\x.zip", nullptr, ""), kXErrFailed);
}

TEST_F(Zip, ZippingAFolderNeverFollowsALinkToAFolder) {
    WriteHost(Host("C:\\Build\\Stage\\a.txt"), "alpha");
    WriteHost(Host("C:\\Elsewhere\\secret.txt"), "secret");
    fs::create_directory_symlink(Host("C:\\Elsewhere"), Host("C:\\Build\\Stage\\Linked"));
    fs::create_directory_symlink(Host("C:\\Build\\Stage"), Host("C:\\Build\\Stage\\Loop"));
    fs::create_directories(Host("C:\\Out"));
    EXPECT_EQ(ZipToFile("C:\\Build\\Stage", "C:\\Out\\pkg.zip", ""), kXOk);
    const std::vector<ZipEntryInfo> entries = ListZip(Host("C:\\Out\\pkg.zip"));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, "\\Build\\Stage\\a.txt");
}

TEST_F(Zip, RoundTripsWithItselfAndWithInfoZip) {
    const std::map<std::string, std::string> tree = {
        {"Stage/readme.txt", std::string(50000, 'r')},
        {"Stage/bin/tool.bin", RandomBytes(200000, 1)},
        {"Stage/bin/deep/er/x.dat", RandomBytes(70000, 2) + std::string(70000, 'z')},
        {"Stage/empty.txt", ""},
    };
    for (const auto& [rel, data] : tree) WriteHost(Host("C:\\Src\\" + rel), data);
    // The archive's folder must exist: the zip does not make it.
    EXPECT_EQ(ZipToFile("C:\\Src\\Stage", "C:\\Out\\own.zip", "C:\\Src"), kXErrFailed);
    fs::create_directories(Host("C:\\Out"));

    ASSERT_EQ(ZipToFile("C:\\Src\\Stage", "C:\\Out\\own.zip", "C:\\Src"), kXOk);
    ASSERT_EQ(UnzipArchive("C:\\Out\\own.zip", "C:\\Back"), 1);
    EXPECT_EQ(TreeOf(Host("C:\\Back")), tree);

    if (!HaveTool("zip") || !HaveTool("unzip")) GTEST_SKIP() << "Info-ZIP zip and unzip are not installed";

    // Info-ZIP reads our archive (it turns the "\" of FAT-made archives into folders and
    // drops the leading separator with a warning, exit code 1).
    const fs::path infoOut = Host("C:\\InfoOut");
    fs::create_directories(infoOut);
    const int rc =
        RunShell("unzip -qq -o " + Quote(Host("C:\\Out\\own.zip")) + " -d " + Quote(infoOut) + " 2>/dev/null");
    EXPECT_TRUE(rc == 0 || rc == 1) << rc;
    EXPECT_EQ(TreeOf(infoOut), tree);

    // Our unzip reads an Info-ZIP archive.
    const fs::path infoZip = Host("C:\\Out\\info.zip");
    ASSERT_EQ(RunShell("cd " + Quote(Host("C:\\Src")) + " && zip -q -r -9 " + Quote(infoZip) + " Stage"), 0);
    ASSERT_EQ(UnzipArchive("C:\\Out\\info.zip", "C:\\FromInfo"), 1);
    EXPECT_EQ(TreeOf(Host("C:\\FromInfo")), tree);
}

}  // namespace
