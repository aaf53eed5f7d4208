// The registry store under bad conditions: a store that cannot be written still answers
// reads, a read never waits for another process's writer, a damaged store says so (never
// "missing") and takes no writes, the store file alone holds every value once the process
// has exited, and a store that is no regular file (a FIFO, a folder, a link) is never opened.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <fcntl.h>
#include <linux/fs.h>
#include <stdio.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "FileSupport.h"
#include "ImmutablePath.h"
#include "StoreTestSupport.h"
#include "TestRoot.h"
#include "WaitSupport.h"
#include "platform/Log.h"
#include "platform/Registry.h"
#include "platform/RegistryVfs.h"

namespace fs = std::filesystem;
using namespace platform;

namespace {

using th::test::SqlFirst;

constexpr const char* kTestKey = "SOFTWARE\\Tarnholt\\Test";

using th::test::Immutable;

// Collects the platform layer's log lines while it lives.
class LogLines {
public:
    LogLines() { SetLogSink(&Add); }
    ~LogLines() { SetLogSink(nullptr); }
    static std::string All() {
        std::lock_guard<std::mutex> hold(Lock());
        std::string all;
        for (const std::string& l : Lines()) all += l + "\n";
        return all;
    }

private:
    static std::mutex& Lock() {
        static std::mutex m;
        return m;
    }
    static std::vector<std::string>& Lines() {
        static std::vector<std::string> lines;
        return lines;
    }
    static void Add(const char* line) {
        std::lock_guard<std::mutex> hold(Lock());
        Lines().push_back(line);
    }
};

// A store with the value "kept" = "yes" under the test key, closed (its log folded into
// the file).
void MakeStore() {
    RegKey k = 0;
    ASSERT_EQ(RegCreateKey(HKEY_LOCAL_MACHINE, kTestKey, k), kXOk);
    ASSERT_EQ(RegSetString(k, "kept", "yes"), kXOk);
    EXPECT_EQ(kXOk, RegCloseKey(k));
    RegShutdown();
}

std::string QueryKept() {
    RegKey k = 0;
    if (RegOpenKey(HKEY_LOCAL_MACHINE, kTestKey, k) != kXOk) return "<no key>";
    std::string value;
    const XResult r = RegQueryString(k, "kept", value);
    EXPECT_EQ(kXOk, RegCloseKey(k));
    return r == kXOk ? value : "<failed>";
}

}  // namespace

TEST(RegistryStore, ReadsGoOnWhenTheStoreCannotBeWritten) {
    enum class Way { ForcedReadOnly, ImmutableFile, ImmutableFolder };
    struct Case {
        const char* what;
        Way way;
    } cases[] = {
        // The test hook opens the store as a read-only file opens for an ordinary user.
        {"read-only open", Way::ForcedReadOnly},
        // Real: nobody, root included, may write the file or add the log files beside it.
        {"immutable file", Way::ImmutableFile},
        {"immutable folder", Way::ImmutableFolder},
    };
    for (const Case& c : cases) {
        th::test::ScopedMachineRoot root;
        MakeStore();
        const fs::path file = root.Path() / "registry.sqlite3";
        ASSERT_FALSE(fs::exists(file.string() + "-wal")) << c.what;
        std::unique_ptr<Immutable> immutable;
        if (c.way == Way::ForcedReadOnly) {
            RegForceReadOnlyOpen(true);
        } else {
            immutable = std::make_unique<Immutable>(c.way == Way::ImmutableFile ? file : root.Path());
            if (!immutable->On()) {
                std::printf("immutable attribute not available here: %s not tried\n", c.what);
                continue;
            }
        }
        // Reads, many times over (not only the first).
        for (int i = 0; i < 3; ++i) EXPECT_EQ(QueryKept(), "yes") << c.what;
        RegKey k = 0;
        ASSERT_EQ(RegOpenKey(HKEY_LOCAL_MACHINE, kTestKey, k), kXOk) << c.what;
        std::string value;
        EXPECT_EQ(RegQueryString(k, "missing", value), kXErrFailed) << c.what;
        uint32 subKeys = 9, values = 9;
        EXPECT_EQ(RegQueryInfoKey(k, subKeys, values), kXOk) << c.what;
        EXPECT_EQ(values, 1u) << c.what;
        // Writes answer an error and change nothing.
        EXPECT_NE(RegSetString(k, "kept", "no"), kXOk) << c.what;
        EXPECT_NE(RegDeleteValue(k, "kept"), kXOk) << c.what;
        RegKey created = 0;
        EXPECT_NE(RegCreateKey(k, "New", created), kXOk) << c.what;
        EXPECT_EQ(QueryKept(), "yes") << c.what;
        EXPECT_EQ(kXOk, RegCloseKey(k));
        RegForceReadOnlyOpen(false);
        immutable.reset();
        RegShutdown();
        EXPECT_EQ(QueryKept(), "yes") << c.what;
        // Writable again, it takes writes again.
        RegKey again = 0;
        ASSERT_EQ(RegOpenKey(HKEY_LOCAL_MACHINE, kTestKey, again), kXOk) << c.what;
        EXPECT_EQ(RegSetString(again, "after", "1"), kXOk) << c.what;
        EXPECT_EQ(kXOk, RegCloseKey(again));
        RegShutdown();
    }
}

TEST(RegistryStore, AReadDoesNotWaitForAnotherProcessesWriter) {
    th::test::ScopedMachineRoot root;
    MakeStore();
    // Another connection holds the write lock (as another process writing would).
    sqlite3* writer = nullptr;
    ASSERT_EQ(sqlite3_open((root.Path() / "registry.sqlite3").c_str(), &writer), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(writer, "BEGIN IMMEDIATE; UPDATE vals SET data = data", nullptr, nullptr, nullptr),
              SQLITE_OK);
    EXPECT_EQ(QueryKept(), "yes");  // the first read of a new connection
    sqlite3_exec(writer, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(writer);
    RegShutdown();
}

TEST(RegistryStore, DamageIsReportedAndNeverReadAsMissing) {
    enum class Damage { NotADatabase, DamagedPage };
    struct Case {
        const char* what;
        Damage damage;
    } cases[] = {{"not a database", Damage::NotADatabase}, {"a damaged page", Damage::DamagedPage}};
    for (const Case& c : cases) {
        th::test::ScopedMachineRoot root;
        const fs::path file = root.Path() / "registry.sqlite3";
        {
            RegKey bulk = 0;
            ASSERT_EQ(RegCreateKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\Tarnholt\\Bulk", bulk), kXOk);
            for (int i = 0; i < 400; ++i)
                ASSERT_EQ(RegSetString(bulk, "value " + std::to_string(i), std::string(40, 'v')), kXOk);
            EXPECT_EQ(kXOk, RegCloseKey(bulk));
        }
        MakeStore();
        {
            std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
            if (c.damage == Damage::NotADatabase) {
                const std::string junk(8192, 'x');
                f.write(junk.data(), std::streamsize(junk.size()));
            } else {
                // The header of the last page (a b-tree page far from the keys read below).
                const auto size = fs::file_size(file);
                ASSERT_GE(size, 4u * 4096u) << c.what;
                f.seekp(std::streamoff(size - 4096));
                const std::string junk(12, '\xFF');
                f.write(junk.data(), std::streamsize(junk.size()));
            }
        }
        LogLines log;
        RegKey k = 0;
        const XResult open = RegOpenKey(HKEY_LOCAL_MACHINE, kTestKey, k);
        EXPECT_TRUE(open == kXOk || open == kXErrCorrupt) << c.what;
        std::string value;
        EXPECT_EQ(RegQueryString(open == kXOk ? k : HKEY_LOCAL_MACHINE, "missing", value), kXErrCorrupt) << c.what;
        EXPECT_EQ(RegSetDword(open == kXOk ? k : HKEY_LOCAL_MACHINE, "written", 1), kXErrCorrupt) << c.what;
        RegKey created = 0;
        EXPECT_EQ(RegCreateKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\Tarnholt\\Defaults", created), kXErrCorrupt) << c.what;
        EXPECT_NE(LogLines::All().find(file.string()), std::string::npos) << c.what << ": " << LogLines::All();
        if (open == kXOk) {
            EXPECT_EQ(kXOk, RegCloseKey(k));
        }
        RegShutdown();
        if (c.damage == Damage::DamagedPage) {
            EXPECT_EQ(SqlFirst(file, "SELECT count(*) FROM vals WHERE lname = 'written'"), "0") << c.what;
        }
    }
}

TEST(RegistryStore, TheStoreFileAloneHoldsEveryValueOnceTheProcessHasExited) {
    const fs::path folder = th::test::MakeTempDir("exit-root");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        setenv("TARNHOLT_ROOT", folder.c_str(), 1);
        RegKey k = 0;
        if (RegCreateKey(HKEY_LOCAL_MACHINE, kTestKey, k) != kXOk) _exit(2);
        if (RegSetString(k, "last", "written") != kXOk) _exit(3);
        std::exit(0);  // an ordinary exit: the connection is closed on the way out
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    const fs::path file = folder / "registry.sqlite3";
    const fs::path wal = file.string() + "-wal";
    EXPECT_TRUE(!fs::exists(wal) || fs::file_size(wal) == 0);
    // The file alone, copied where no log lies beside it.
    const fs::path copy = th::test::MakeTempDir("exit-copy") / "registry.sqlite3";
    fs::copy_file(file, copy);
    EXPECT_EQ(SqlFirst(copy, "SELECT CAST(data AS TEXT) FROM vals WHERE lname = 'last'"), "written");
}

namespace {

// What a child process's registry calls answered: the result of creating a key and the
// failure text after it ("<code>\n<text>").
struct ChildAnswer {
    bool ended = false;  // false: the child hung and was killed at the deadline
    std::string text;
};

// Runs the registry calls in a child process with a deadline, so that a call that blocks
// (an open() of a FIFO) fails the test instead of hanging it.
ChildAnswer CreateKeyInChild(const fs::path& root) {
    const fs::path answer = th::test::MakeTempDir("answer") / "answer.txt";
    const pid_t child = fork();
    if (child == 0) {
        setenv("TARNHOLT_ROOT", root.c_str(), 1);
        RegKey k = 0;
        const XResult r = RegCreateKey(HKEY_LOCAL_MACHINE, kTestKey, k);
        std::ofstream(answer) << r.Code() << "\n" << RegFailureText();
        _exit(0);
    }
    ChildAnswer out;
    if (child < 0) return out;
    const int status = th::test::WaitForChild(child, std::chrono::seconds(20));
    out.ended = WIFEXITED(status);
    std::ifstream in(answer);
    out.text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return out;
}

}  // namespace

// A store file (or a companion beside it) that is no regular file is never opened: a FIFO
// would block the open, a link would lead the writes elsewhere. The reason names the file
// and what it is, before anything opens it and after a call failed.
TEST(RegistryStore, AStoreThatIsNoRegularFileIsNeverOpened) {
    const fs::path elsewhere = th::test::MakeTempDir("elsewhere");
    {
        // A real store outside the machine root, which a link in the root leads to.
        th::test::ScopedMachineRoot other;
        setenv("TARNHOLT_ROOT", elsewhere.c_str(), 1);
        MakeStore();
    }
    const fs::path target = elsewhere / "registry.sqlite3";
    const std::string before = th::test::ReadFileText(target);
    struct Case {
        const char* what;
        const char* name;  // the file made in place of the store or beside it
        std::function<int(const fs::path&)> make;
        const char* expected;  // after the file's path
    } cases[] = {
        {"FIFO", "registry.sqlite3", [](const fs::path& p) { return mkfifo(p.c_str(), 0644); },
         " is a FIFO, not a regular file"},
        {"folder", "registry.sqlite3", [](const fs::path& p) { return mkdir(p.c_str(), 0755); },
         " is a folder, not a regular file (Is a directory)"},
        {"link loop", "registry.sqlite3", [](const fs::path& p) { return symlink(p.c_str(), p.c_str()); },
         " is a symbolic link, which the registry never follows (Too many levels of symbolic links)"},
        {"link to a store", "registry.sqlite3", [&](const fs::path& p) { return symlink(target.c_str(), p.c_str()); },
         " is a symbolic link, which the registry never follows"},
        {"FIFO as the write-ahead log", "registry.sqlite3-wal",
         [](const fs::path& p) { return mkfifo(p.c_str(), 0644); }, " is a FIFO, not a regular file"},
        {"link as the shared memory", "registry.sqlite3-shm",
         [&](const fs::path& p) { return symlink((elsewhere / "shm").c_str(), p.c_str()); },
         " is a symbolic link, which the registry never follows (No such file or directory)"},
        {"link as the journal", "registry.sqlite3-journal",
         [&](const fs::path& p) { return symlink((elsewhere / "journal").c_str(), p.c_str()); },
         " is a symbolic link, which the registry never follows (No such file or directory)"},
        {"hard link to a store", "registry.sqlite3", [&](const fs::path& p) { return link(target.c_str(), p.c_str()); },
         " has 2 names (a hard link), which the registry never writes through"},
        {"hard link as the write-ahead log", "registry.sqlite3-wal",
         [&](const fs::path& p) {
             th::test::WriteFileText(elsewhere / "wal", "");
             return link((elsewhere / "wal").c_str(), p.c_str());
         },
         " has 2 names (a hard link), which the registry never writes through"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        th::test::ScopedMachineRoot root;
        const fs::path real = fs::canonical(root.Path());
        if (std::string(c.name) != "registry.sqlite3") MakeStore();
        const fs::path file = real / c.name;
        ASSERT_EQ(c.make(file), 0) << std::strerror(errno);
        const std::string expected = file.string() + c.expected;
        EXPECT_EQ(RegStoreProblem(), expected);
        const ChildAnswer answer = CreateKeyInChild(root.Path());
        ASSERT_TRUE(answer.ended) << "the registry call blocked";
        EXPECT_EQ(answer.text, std::to_string(kXErrFailed.Code()) + "\n" + expected);
        // In this process too, every call fails the same way, and the next one again.
        RegKey k = 0;
        EXPECT_EQ(RegOpenKey(HKEY_LOCAL_MACHINE, "", k), kXErrFailed);
        EXPECT_EQ(RegFailureText(), expected);
        EXPECT_EQ(RegCreateKey(HKEY_LOCAL_MACHINE, kTestKey, k), kXErrFailed);
        RegShutdown();
    }
    // The store behind the link and the folder it lies in are as they were.
    EXPECT_EQ(th::test::ReadFileText(target), before);
    EXPECT_FALSE(fs::exists(elsewhere / "shm"));
    EXPECT_FALSE(fs::exists(elsewhere / "journal"));
    EXPECT_FALSE(fs::exists(target.string() + "-wal"));
    EXPECT_EQ(th::test::ReadFileText(elsewhere / "wal"), "");
}

// A store file (or a companion) that becomes a FIFO or a link after its name was looked at
// and before SQLite opens it: the file is judged as it is opened, so the start's open and
// every call refuse it at once, naming it as the check of the names would, and nothing
// waits on the FIFO. The hook swaps the file in at exactly that moment, in a child process
// with a deadline, so that an open that blocks fails the test instead of hanging it.
TEST(RegistryStore, AStoreSwappedForAFifoAfterItsCheckIsRefusedAsOpened) {
    const fs::path elsewhere = th::test::MakeTempDir("swap-elsewhere");
    enum class Kind { Fifo, Link, HardLink };  // the link and the hard link lead to a file elsewhere
    constexpr const char* kHardLink = " has 2 names (a hard link), which the registry never writes through";
    struct Case {
        const char* what;
        const char* name;  // the file swapped in or made after the check
        Kind kind;
        const char* expected;
    } cases[] = {
        {"the store", "registry.sqlite3", Kind::Fifo, " is a FIFO, not a regular file"},
        {"the store as a link", "registry.sqlite3", Kind::Link,
         " is a symbolic link, which the registry never follows"},
        {"the store as a hard link", "registry.sqlite3", Kind::HardLink, kHardLink},
        {"the write-ahead log", "registry.sqlite3-wal", Kind::Fifo, " is a FIFO, not a regular file"},
        {"the write-ahead log as a hard link", "registry.sqlite3-wal", Kind::HardLink, kHardLink},
        {"the shared memory", "registry.sqlite3-shm", Kind::Fifo, " is a FIFO, not a regular file"},
        {"the shared memory as a hard link", "registry.sqlite3-shm", Kind::HardLink, kHardLink},
        {"the journal", "registry.sqlite3-journal", Kind::Fifo, " is a FIFO, not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        th::test::ScopedMachineRoot root;
        MakeStore();
        const fs::path real = fs::canonical(root.Path());
        const fs::path file = real / c.name;
        const fs::path swap = real / "swapped in";
        // A file of the case's own elsewhere, for the link to lead to.
        const fs::path outside = elsewhere / c.what;
        if (c.kind == Kind::Fifo) {
            ASSERT_EQ(mkfifo(swap.c_str(), 0644), 0) << std::strerror(errno);
        } else {
            th::test::WriteFileText(outside, "elsewhere");
            if (c.kind == Kind::Link)
                fs::create_symlink(outside, swap);
            else
                fs::create_hard_link(outside, swap);
        }
        ASSERT_EQ(RegStoreProblem(), "");
        const std::string expected = file.string() + c.expected;
        const fs::path answer = th::test::MakeTempDir("swap-answer") / "answer.txt";
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            setenv("TARNHOLT_ROOT", root.Path().c_str(), 1);
            // Once: the store's own file goes aside (to the swapped-in name), a companion
            // is made where none was.
            RegSetStoreOpenHook([&] {
                if (fs::exists(fs::symlink_status(file)))
                    renameat2(AT_FDCWD, swap.c_str(), AT_FDCWD, file.c_str(), RENAME_EXCHANGE);
                else
                    rename(swap.c_str(), file.c_str());
            });
            const std::string atStart = RegOpenStore();
            const std::string startFailure = RegFailureText();
            RegKey k = 0;
            const XResult r = RegCreateKey(HKEY_LOCAL_MACHINE, kTestKey, k);
            std::ofstream(answer) << atStart << "\n" << startFailure << "\n" << r.Code() << "\n" << RegFailureText();
            _exit(0);
        }
        const int status = th::test::WaitForChild(child, std::chrono::seconds(20));
        ASSERT_TRUE(WIFEXITED(status)) << "the registry's open blocked";
        EXPECT_EQ(th::test::ReadFileText(answer),
                  expected + "\n" + expected + "\n" + std::to_string(kXErrFailed.Code()) + "\n" + expected);
        // Nothing was read from or written to the file swapped in, nor made beside it.
        const fs::file_type made[] = {fs::file_type::fifo, fs::file_type::symlink, fs::file_type::regular};
        EXPECT_EQ(fs::symlink_status(file).type(), made[int(c.kind)]);
        if (c.kind != Kind::Fifo) {
            EXPECT_EQ(th::test::ReadFileText(outside), "elsewhere");
        }
        // Put back as it was, the store answers again.
        if (std::string(c.name) == "registry.sqlite3") {
            ASSERT_EQ(renameat2(AT_FDCWD, swap.c_str(), AT_FDCWD, file.c_str(), RENAME_EXCHANGE), 0);
        } else {
            fs::remove(file);
        }
        EXPECT_EQ(RegOpenStore(), "");
        EXPECT_EQ(QueryKept(), "yes");
        RegShutdown();
    }
}

// The store's VFS keeps a checked copy of the io methods of each kind of file it opens, so
// that the shared memory is opened through the checked open too. Past the kinds it keeps,
// the store is refused rather than opened with its shared memory unchecked. Run in a fresh
// process of this program (a VFS that has opened no file yet), its places all taken first.
TEST(RegistryStore, AStoreWhoseFilesCannotAllBeCheckedIsNotOpened) {
    constexpr const char* kChild = "TH_REGISTRY_FULL_TABLES_ANSWER";
    constexpr const char* kChildRoot = "TH_REGISTRY_FULL_TABLES_ROOT";
    if (const char* answerFile = std::getenv(kChild)) {
        setenv("TARNHOLT_ROOT", std::getenv(kChildRoot), 1);
        size_t filled = 0;
        while (filled <= registry_detail::kMaxCheckedMethodTables && registry_detail::FillCheckedMethodTable())
            ++filled;
        const std::string atStart = RegOpenStore();
        RegKey k = 0;
        const XResult r = RegCreateKey(HKEY_LOCAL_MACHINE, kTestKey, k);
        std::ofstream(answerFile) << filled << "\n" << atStart << "\n" << r.Code() << "\n" << RegFailureText();
        return;
    }
    th::test::ScopedMachineRoot root;
    const fs::path store = fs::canonical(root.Path()) / "registry.sqlite3";
    const fs::path answer = th::test::MakeTempDir("tables-answer") / "answer.txt";
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        setenv(kChild, answer.c_str(), 1);
        setenv(kChildRoot, root.Path().c_str(), 1);
        // The one test runs whole in the child, and reports nowhere but in its answer.
        for (const char* name : {"GTEST_TOTAL_SHARDS", "GTEST_SHARD_INDEX", "GTEST_OUTPUT"}) unsetenv(name);
        const std::string filter = "--gtest_filter=RegistryStore.AStoreWhoseFilesCannotAllBeCheckedIsNotOpened";
        execl("/proc/self/exe", "registry_store_test", filter.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    const int status = th::test::WaitForChild(child, std::chrono::seconds(60));
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    const std::string refusal = store.string() + " cannot be opened: the registry checks the files of at most " +
                                std::to_string(registry_detail::kMaxCheckedMethodTables) + " kinds";
    EXPECT_EQ(th::test::ReadFileText(answer), std::to_string(registry_detail::kMaxCheckedMethodTables) + "\n" +
                                                  refusal + "\n" + std::to_string(kXErrFailed.Code()) + "\n" + refusal);
    // Nothing was written: no shared memory or log beside the store, which answers here as
    // any new store does.
    EXPECT_FALSE(fs::exists(store.string() + "-shm"));
    EXPECT_FALSE(fs::exists(store.string() + "-wal"));
    EXPECT_EQ(RegOpenStore(), "");
    MakeStore();
    EXPECT_EQ(QueryKept(), "yes");
    RegShutdown();
}

// The machine root folder itself may be reached through a link (it is the user's choice):
// the store in the folder it leads to is used.
TEST(RegistryStore, AMachineRootReachedThroughALinkIsUsed) {
    const fs::path real = th::test::MakeTempDir("real-root");
    const fs::path link = th::test::MakeTempDir("root-link") / "machine";
    fs::create_directory_symlink(real, link);
    th::test::ScopedMachineRoot scope;
    setenv("TARNHOLT_ROOT", link.c_str(), 1);
    EXPECT_EQ(RegStoreProblem(), "");
    MakeStore();
    EXPECT_EQ(QueryKept(), "yes");
    EXPECT_EQ(RegFailureText(), "");
    RegShutdown();
    EXPECT_EQ(SqlFirst(real / "registry.sqlite3", "SELECT CAST(data AS TEXT) FROM vals WHERE lname = 'kept'"), "yes");
}
