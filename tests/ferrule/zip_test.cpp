// The installer's zip and unzip: nested folders, checksums, hostile entry names, links,
// deflate level and round trips with Info-ZIP.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <random>
#include <thread>

#include "FerruleTestSupport.h"
#include "FileSizeLimit.h"
#include "TestRoot.h"
#include "core/XLog.h"
#include "engine/PackageZip.h"
#include "platform/DriveAccess.h"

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

// An archive that is a FIFO is refused at once, never waited on. A writer of the test's own
// answers every open that would wait (so that the test ends either way) and counts them: by
// its name the FIFO is never even opened; through held folders it is opened without waiting
// and refused as what it is.
TEST_F(Zip, AnArchiveThatIsAFifoIsRefusedWithoutWaiting) {
    const fs::path fifo = Host("C:\\In\\pipe.zip");
    fs::create_directories(fifo.parent_path());
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::atomic<bool> done{false};
    std::atomic<int> opens{0};
    std::thread writer([&] {
        while (!done.load()) {
            const int fd = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
            if (fd < 0) return;
            if (!done.load()) ++opens;
            ::close(fd);
        }
    });
    EXPECT_EQ(UnzipArchive("C:\\In\\pipe.zip", "C:\\Out"), 0);
    EXPECT_EQ(opens.load(), 0);
    const platform::DriveAccess drives(platform::ResolveMachineFolders());
    EXPECT_EQ(UnzipArchive("C:\\In\\pipe.zip", "C:\\Out", &drives), 0);
    EXPECT_NE(Log().find("UnzipArchive: C:\\In\\pipe.zip could not be opened (Invalid argument)"), std::string::npos)
        << Log();
    EXPECT_EQ(UnzipUpdate("C:\\In\\pipe.zip", "C:\\Out", &drives), kXErrFailed);
    EXPECT_FALSE(fs::exists(Host("C:\\Out")));
    // The writer's next open returns at once while a reader of the test's own holds the FIFO.
    done.store(true);
    const int keep = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    writer.join();
    if (keep >= 0) ::close(keep);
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

// The archive made inside the folder it zips was listed with the folder's files and read
// while it was written: with more data before it in the folder's order than the reader keeps
// ahead (40 MB; at most 34 pieces of 1 MB are in flight), it grew until the disk was full.
// It is never one of its own entries, whichever name leads to it (a link to it too), through
// the held folders or not.
TEST_F(Zip, AnArchiveInsideTheFolderItZipsIsNeverOneOfItsEntries) {
    std::string incompressible;
    const std::string block = RandomBytes(1 << 20, 3);
    for (int i = 0; i < 40; ++i) incompressible += block;
    const std::map<std::string, std::string> tree = {
        {"a.bin", incompressible}, {"sub/c.txt", "gamma"}, {"z.txt", "zeta"}};
    for (const bool held : {false, true}) {
        SCOPED_TRACE(held ? "through the held folders" : "by name");
        const std::string name = held ? "Held" : "Named";
        const std::string stage = "C:\\Build\\" + name;
        for (const auto& [rel, data] : tree) WriteHost(Host(stage + "\\" + rel), data);
        WriteHost(Host(stage + "\\pkg.zip"), "old archive");
        fs::create_symlink("pkg.zip", Host(stage + "\\m-link.zip"));

        const auto start = std::chrono::steady_clock::now();
        XResult r;
        {
            // A disk of 64 MB: the zip that read its own output stopped there.
            const th::test::FileSizeLimit disk(64 << 20);
            const platform::DriveAccess drives(platform::ResolveMachineFolders());
            r = ZipToFile(stage.c_str(), (stage + "\\pkg.zip").c_str(), "C:\\Build", held ? &drives : nullptr);
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const uintmax_t size = fs::file_size(Host(stage + "\\pkg.zip"));
        RecordProperty(name + ": archive bytes", std::to_string(size));
        RecordProperty(name + ": seconds", std::to_string(seconds));
        EXPECT_EQ(r, kXOk);
        EXPECT_LT(size, incompressible.size() + 65536) << "the other files and a little room for deflate's blocks";
        std::vector<std::string> names;
        for (const ZipEntryInfo& e : ListZip(Host(stage + "\\pkg.zip"))) names.push_back(e.name);
        const std::string top = "\\" + name + "\\";
        EXPECT_EQ(names, (std::vector<std::string>{top + "a.bin", top + "z.txt", top + "sub\\c.txt"}));
        const std::string back = "C:\\Back" + name;
        ASSERT_EQ(UnzipArchive((stage + "\\pkg.zip").c_str(), back.c_str()), 1);
        const std::map<std::string, std::string> got = TreeOf(Host(back + "\\" + name));
        EXPECT_EQ(got.size(), tree.size());
        EXPECT_TRUE(got == tree) << "the files come back as they were";
        const std::string log = Log();
        EXPECT_NE(log.find("ZipFolder: pkg.zip is the archive being written; it is left out"), std::string::npos);
        EXPECT_NE(log.find("ZipFolder: m-link.zip is the archive being written; it is left out"), std::string::npos);
    }
}

// Appends to a file from a thread of its own, 64 KB at a time, from its start until told to
// stop: once the file has been read from (inotify's IN_ACCESS), it notes the size the file
// had then (at least its size when it was opened) and appends 16 MB more.
class Grower {
public:
    explicit Grower(const fs::path& file) : file_(file) {
        watch_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        EXPECT_GE(watch_, 0);
        EXPECT_GE(inotify_add_watch(watch_, file.c_str(), IN_ACCESS), 0);
        thread_ = std::thread([this] { Run(); });
    }
    ~Grower() {
        Stop();
        close(watch_);
    }
    Grower(const Grower&) = delete;
    Grower& operator=(const Grower&) = delete;

    void Stop() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }
    // The file's size when the grower saw it read; 0 when it never saw that.
    uint64_t SizeWhenRead() const { return sizeWhenRead_; }
    // The bytes the file holds from one offset to another: what was appended is known, and
    // deflate finds little to shorten in it.
    static std::string Bytes(uint64_t start, uint64_t end) {
        std::string out(end - start, '\0');
        for (uint64_t at = start; at < end; ++at) out[at - start] = char((at * 2654435761u) >> 13);
        return out;
    }

private:
    void Run() {
        const int fd = open(file_.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        EXPECT_GE(fd, 0);
        uint64_t size = fs::file_size(file_);
        const uint64_t cap = 256 << 20;
        while (!stop_ && size < cap) {
            // Until the file is read, a chunk at most every 10 ms; then 16 MB at once.
            if (sizeWhenRead_ == 0) {
                pollfd ready{watch_, POLLIN, 0};
                char events[4096];
                if (poll(&ready, 1, 10) > 0 && read(watch_, events, sizeof events) > 0) sizeWhenRead_ = size;
            }
            if (sizeWhenRead_ != 0 && size >= sizeWhenRead_ + (16 << 20)) break;
            const std::string chunk = Bytes(size, size + (64 << 10));
            if (write(fd, chunk.data(), chunk.size()) != ssize_t(chunk.size())) break;
            size += chunk.size();
        }
        close(fd);
    }

    fs::path file_;
    int watch_ = -1;
    std::atomic<bool> stop_{false};
    std::atomic<uint64_t> sizeWhenRead_{0};
    std::thread thread_;
};

// A file that grows while it is zipped goes in as it was when the zip opened it: read to
// its end, the file being written to all the time had kept the zip reading (and the archive
// growing) as long as it grew. It starts longer than the pieces the zip reads ahead (40 MB),
// so that the growth comes before the zip could reach the end it had at the open.
TEST_F(Zip, AFileThatGrowsWhileItIsZippedIsCutAtItsSizeAtOpen) {
    const fs::path grow = Host("C:\\Build\\Grow\\grow.bin");
    WriteHost(grow, Grower::Bytes(0, 40 << 20));
    fs::create_directories(Host("C:\\Out"));
    const platform::DriveAccess drives(platform::ResolveMachineFolders());
    Grower grower(grow);
    const uint64_t before = fs::file_size(grow);
    EXPECT_EQ(ZipToFile("C:\\Build\\Grow", "C:\\Out\\grow.zip", "C:\\Build", &drives), kXOk);
    grower.Stop();
    ASSERT_NE(grower.SizeWhenRead(), 0u) << "the grower never saw the file read";
    const std::vector<ZipEntryInfo> entries = ListZip(Host("C:\\Out\\grow.zip"));
    ASSERT_EQ(entries.size(), 1u);
    RecordProperty("bytes when zipped", std::to_string(entries[0].size));
    RecordProperty("bytes when read", std::to_string(grower.SizeWhenRead()));
    RecordProperty("bytes in the end", std::to_string(fs::file_size(grow)));
    EXPECT_GE(entries[0].size, before);
    EXPECT_LE(entries[0].size, grower.SizeWhenRead());
    ASSERT_EQ(UnzipArchive("C:\\Out\\grow.zip", "C:\\Back"), 1);
    const std::string got = ReadHost(Host("C:\\Back\\Grow\\grow.bin"));
    EXPECT_EQ(got.size(), entries[0].size);
    EXPECT_TRUE(got == Grower::Bytes(0, got.size())) << "the entry is the file's start";
}

}  // namespace
