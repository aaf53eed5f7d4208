// Installs killed part-way: an update of a product folder run by a real process
// (ferrule_install_runner, the engine as the installer runs it) is killed with SIGKILL at
// points of its script and at moments spread over its run; after the next start's repair
// the product folder holds its old version or its new one, whole, and the installation
// record never names a version that is not in it. Also the self-update's relaunch step
// killed at its renames, and the repair of each state a swap can be cut off in.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "FerruleTestSupport.h"
#include "core/XApplication.h"
#include "engine/InstallerSystem.h"
#include "engine/PackageList.h"
#include "engine/PackageRows.h"
#include "engine/ProductSwap.h"
#include "juce/base/XRegistryValues.h"
#include "platform/Files.h"
#include "platform/Registry.h"

extern char** environ;

namespace {

using namespace ferrule_test;
using Tree = std::map<std::string, std::string>;

constexpr const char* kProduct = "C:\\Apps\\Product";
constexpr const char* kRunnerLog = "C:\\Ferrule\\log.txt";
constexpr const char* kInstalled = "C:\\Program Files\\Ferrule";
constexpr const char* kScript =
    "SET INSTALL_ROOT = \"C:\\Apps\"\n"
    "SET PRODUCT_DIR = \"Product\"\n"
    "UNZIP_FILE = \"Update.zip\"\n"
    "SET_SOURCE_DIR = \"%TEMP_DIR%\\Stage\" SET_DEST_DIR = \"\"\n"
    "COPY_ALL\n"
    "DO_COPY\n"
    "SWAP_INSTALL_FOLDERS\n";

std::string Recorded() {
    return RecordedVersion("Demo");
}

// Version 1.0 installed with its record, and the package of version 2.0: twenty files of
// 256 KB and a version file, in folders, zipped.
class CrashedInstalls : public LoggedRootTest {
protected:
    void SetUp() override {
        LoggedRootTest::SetUp();
        for (int i = 0; i < 12; ++i) oldTree["f" + std::to_string(i) + ".dat"] = "old " + std::to_string(i);
        oldTree["version.txt"] = "1.0";
        std::vector<std::pair<std::string, std::string>> entries;
        std::string block(256 * 1024, '\0');
        for (int i = 0; i < 20; ++i) {
            for (size_t k = 0; k < block.size(); ++k) block[k] = char((k * 31 + size_t(i) * 7) ^ (k >> 9));
            const std::string name = (i % 2 ? "sub/f" : "f") + std::to_string(i) + ".dat";
            newTree[name] = block;
            entries.push_back({"Stage/" + name, block});
        }
        newTree["version.txt"] = "2.0";
        entries.push_back({"Stage/version.txt", "2.0"});
        fs::create_directories(Host("C:\\Pkg"));
        fs::create_directories(Host("C:\\Ferrule"));
        ASSERT_TRUE(WriteZip(Host("C:\\Pkg\\Update.zip"), entries));
        WriteHost(Host("C:\\Pkg\\Update.txt"), kScript);
        InstallOld();
    }

    void InstallOld() {
        std::error_code ec;
        fs::remove_all(Host("C:\\Apps"), ec);
        fs::remove_all(Host("C:\\THITemp"), ec);
        for (const auto& [name, data] : oldTree) WriteHost(Host(kProduct) / name, data);
        ASSERT_EQ(WritePackageRecordEntry("Demo", "1.0"), kXOk);
    }

    // Runs the runner to its end (or its death): its exit status, or -signal.
    int Run(const std::vector<std::string>& args, int killAfterMs = -1) {
        const char* bin = std::getenv("TH_BINARY_DIR");
        const std::string exe = (fs::path(bin ? bin : ".") / "tests" / "ferrule" / "ferrule_install_runner").string();
        std::vector<std::string> all{exe};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        const std::string out = (fs::current_path() / "runner.out").string();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        pid_t pid = 0;
        const int spawned = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0) return 1000;
        if (killAfterMs >= 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(killAfterMs));
            ::kill(pid, SIGKILL);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        output = ReadHost(out);
        return WIFSIGNALED(status) ? -WTERMSIG(status) : WEXITSTATUS(status);
    }
    int Install(const std::string& kill = "", int killAfterMs = -1) {
        std::vector<std::string> args{"install", "C:\\Pkg", "C:\\Pkg\\Update.txt", "Demo", "2.0"};
        if (!kill.empty()) args.push_back(kill);
        return Run(args, killAfterMs);
    }
    int Repair() { return Run({"repair"}); }

    // The installed installer's swap recorded for the relaunch step, as its quit records it.
    static void RecordInstallerSwap() {
        WriteRegistryDword(kInstallerPrefsKey, "installUpdateRelaunch", 1);
        for (const auto& [name, path] : {std::pair{"installUpdateDefaultPath", ""},
                                         {"installUpdateBackupPath", ".bak"},
                                         {"installUpdateBuildPath", ".new"}})
            ASSERT_EQ(CreateRegKeyVal(kInstallerPrefsKey, kXRegSz, name, (std::string(kInstalled) + path).c_str()),
                      kXOk);
    }

    // The product folder is one version, whole, and the record names that version.
    void ExpectWholeAndTruthful(const std::string& what) {
        const Tree product = TreeOf(Host(kProduct));
        const bool isOld = product == oldTree;
        EXPECT_TRUE(isOld || product == newTree) << what << ": the product folder is neither version whole";
        EXPECT_EQ(Recorded(), isOld ? "1.0" : "2.0") << what;
    }

    Tree oldTree, newTree;
    std::string output;
};

// The file system refuses to exchange two folders while it lives, as one that cannot does:
// the swap falls back to two renames.
class NoExchange {
public:
    NoExchange() { ::setenv("FERRULE_RUNNER_NO_EXCHANGE", "1", 1); }
    ~NoExchange() { ::unsetenv("FERRULE_RUNNER_NO_EXCHANGE"); }
    NoExchange(const NoExchange&) = delete;
    NoExchange& operator=(const NoExchange&) = delete;
};

TEST_F(CrashedInstalls, KilledAtEachStepTheNextStartLeavesOneWholeVersion) {
    struct Case {
        const char* what;
        const char* kill;
        bool exchange;  // the file system can exchange two folders
        // The state at the kill, before the repair: the version at the product's path
        // ("old", "new", or "" for nothing there).
        const char* productAt;
        const char* recordAfter;
        const char* productAfter;  // "old" or "new" after the repair
        const char* repairLine;    // the repair's log line, or null for none
    } cases[] = {
        {"during the unzip", "f5.dat#1", true, "old", "1.0", "old", nullptr},
        {"during the copy queue", "f5.dat#2", true, "old", "1.0", "old", nullptr},
        {"before the exchange", "/Product#1", true, "old", "1.0", "old", nullptr},
        {"between the exchange and the old folder's rename", "Product.bak#1", true, "new", "1.0", "old",
         "Interrupted swap of C:\\Apps\\Product: the old folder is back from C:\\Apps\\Product.new"},
        {"between the two renames, without the exchange", "/Product#1", false, "", "1.0", "old",
         "Interrupted swap of C:\\Apps\\Product: the old folder is back from C:\\Apps\\Product.bak"},
        {"before the record write", "record-before", true, "new", "2.0", "new", nullptr},
        {"after the record write", "record-after", true, "new", "2.0", "new", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        InstallOld();
        {
            std::optional<NoExchange> refused;
            if (!c.exchange) refused.emplace();
            ASSERT_EQ(Install(c.kill), -SIGKILL) << output;
        }
        ASSERT_NE(output.find("killed"), std::string::npos) << output;
        // A whole version stands at the product's path whenever the file system can exchange.
        const std::string at = c.productAt;
        EXPECT_EQ(fs::exists(Host(kProduct)), !at.empty());
        if (!at.empty()) {
            EXPECT_EQ(TreeOf(Host(kProduct)), at == "old" ? oldTree : newTree);
        }
        if (std::string(c.kill) == "f5.dat#1") {
            // Killed inside the unzip: the package is partly unpacked, nothing copied yet.
            EXPECT_EQ(output.find("progress Copying files..."), std::string::npos) << output;
            EXPECT_LT(TreeOf(Host("C:\\THITemp\\Stage")).size(), newTree.size());
        }
        if (std::string(c.kill) == "f5.dat#2") {
            // Inside the copy queue: some files are in the new folder, none half written.
            const Tree partial = TreeOf(Host("C:\\Apps\\Product.new"));
            EXPECT_LT(partial.size(), newTree.size());
            for (const auto& [name, data] : partial) {
                if (newTree.count(name)) {
                    EXPECT_EQ(data, newTree[name]) << name;
                }
            }
        }
        if (at.empty()) {
            EXPECT_EQ(TreeOf(Host("C:\\Apps\\Product.bak")), oldTree);
            EXPECT_EQ(TreeOf(Host("C:\\Apps\\Product.new")), newTree);
        }

        ASSERT_EQ(Repair(), 0);
        EXPECT_EQ(TreeOf(Host(kProduct)), std::string(c.productAfter) == "old" ? oldTree : newTree);
        EXPECT_EQ(Recorded(), c.recordAfter);
        ExpectWholeAndTruthful(c.what);
        EXPECT_EQ(RegText("SOFTWARE\\Tarnholt\\Ferrule\\Prefs", "installSwapInProgress"), "");
        EXPECT_EQ(RegText("SOFTWARE\\Tarnholt\\Ferrule\\Prefs", "installSwapNewFolder"), "");
        if (c.repairLine) {
            EXPECT_NE(ReadHost(Host(kRunnerLog)).find(std::string(c.repairLine) + "\r\n"), std::string::npos)
                << ReadHost(Host(kRunnerLog));
        }

        // Installing again after the crash completes the update.
        ASSERT_EQ(Install(), 0) << output;
        EXPECT_EQ(TreeOf(Host(kProduct)), newTree);
        EXPECT_EQ(Recorded(), "2.0");
        EXPECT_FALSE(fs::exists(Host("C:\\Apps\\Product.new")));
        EXPECT_EQ(RegText("SOFTWARE\\Tarnholt\\Ferrule\\Prefs", "installSwapRecordPackage"), "")
            << "an install that wrote its record leaves nothing noted";
    }
}

TEST_F(CrashedInstalls, KilledAtAnyMomentTheNextStartLeavesOneWholeVersion) {
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(Install(), 0) << output;
    const int full =
        int(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
    // Spread a little past a whole run's length: runs vary, and the last ones may finish.
    constexpr int kMoments = 10;
    for (int k = 0; k < kMoments; ++k) {
        InstallOld();
        const int at = full * 3 * k / (2 * kMoments);
        const int rc = Install("", at);
        SCOPED_TRACE("killed after " + std::to_string(at) + " of " + std::to_string(full) + " ms, status " +
                     std::to_string(rc));
        ASSERT_EQ(Repair(), 0);
        ExpectWholeAndTruthful("a kill at a moment");
    }
}

// The self-update's relaunch step (the installer's copy in the temporary folder swapping
// the installed installer's folder) killed before its exchange and between its two steps,
// and, where the file system cannot exchange, between its two renames: a whole installer
// stands at the installed path whenever the exchange is there; the next start, whichever
// copy it is, finds the installed folder whole at the old version, and the relaunch value,
// still set, lets the step run again and finish the update.
TEST_F(CrashedInstalls, ARelaunchStepKilledAtItsStepsIsRepairedAndRunsAgain) {
    constexpr const char* kPrefs = "SOFTWARE\\Tarnholt\\Ferrule\\Prefs";
    struct Case {
        const char* what;
        const char* kill;
        bool exchange;
        const char* installedAt;  // the version at the installed path at the kill; "" none
        const char* line;         // the repair's log line, or null for none
    } cases[] = {
        {"before the exchange", "Program Files/Ferrule#1", true, "old", nullptr},
        {"between the exchange and the old folder's rename", "Ferrule.bak#1", true, "new",
         "Interrupted swap of C:\\Program Files\\Ferrule: the old folder is back from C:\\Program "
         "Files\\Ferrule.new"},
        {"before the first rename, without the exchange", "Ferrule.bak#1", false, "old", nullptr},
        {"between the two renames, without the exchange", "Program Files/Ferrule#1", false, "",
         "Interrupted swap of C:\\Program Files\\Ferrule: the old folder is back from C:\\Program "
         "Files\\Ferrule.bak"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::optional<NoExchange> refused;
        if (!c.exchange) refused.emplace();
        std::error_code ec;
        fs::remove_all(Host("C:\\Program Files"), ec);
        for (const auto& [name, data] : oldTree) WriteHost(Host(kInstalled) / name, data);
        for (const auto& [name, data] : newTree) WriteHost(Host("C:\\Program Files\\Ferrule.new") / name, data);
        fs::create_directories(Host("C:\\THITemp\\Ferrule"));
        ASSERT_EQ(WritePackageRecordEntry("Ferrule", "1.0"), kXOk);
        RecordInstallerSwap();
        if (HasFatalFailure()) return;

        ASSERT_EQ(Run({"relaunch", "C:\\THITemp\\Ferrule", c.kill}), -SIGKILL) << output;
        const std::string at = c.installedAt;
        EXPECT_EQ(fs::exists(Host(kInstalled)), !at.empty());
        if (!at.empty()) {
            EXPECT_EQ(TreeOf(Host(kInstalled)), at == "old" ? oldTree : newTree);
        }
        EXPECT_EQ(RegText(kPrefs, "installSwapInProgress"), kInstalled) << "the swap is noted until it is done";

        const size_t logged = ReadHost(Host(kRunnerLog)).size();
        ASSERT_EQ(Repair(), 0);
        EXPECT_EQ(TreeOf(Host(kInstalled)), oldTree);
        EXPECT_EQ(TreeOf(Host("C:\\Program Files\\Ferrule.new")), newTree);
        EXPECT_EQ(RecordedVersion("Ferrule"), "1.0") << "the record names the version in place";
        const std::string lines = ReadHost(Host(kRunnerLog)).substr(logged);
        if (c.line) {
            EXPECT_NE(lines.find(std::string(c.line) + "\r\n"), std::string::npos) << lines;
        }
        for (const char* name :
             {"installSwapInProgress", "installSwapNewFolder", "installSwapRecordPackage", "installSwapRecordVersion"})
            EXPECT_EQ(RegText(kPrefs, name), "") << name;
        EXPECT_EQ(ReadRegistryDword(kInstallerPrefsKey, "installUpdateRelaunch", 0), 1);

        // The next relaunch step swaps the whole folders and starts the new installer.
        ASSERT_EQ(Run({"relaunch", "C:\\THITemp\\Ferrule"}), 0) << output;
        EXPECT_NE(output.find("launch C:\\Program Files\\Ferrule\\Ferrule.exe\n"), std::string::npos) << output;
        // The new version, with the relaunch step's log kept beside it.
        auto installed = TreeOf(Host(kInstalled));
        EXPECT_EQ(installed.erase("relaunchLog.txt"), 1u);
        EXPECT_EQ(installed, newTree);
        EXPECT_EQ(TreeOf(Host("C:\\Program Files\\Ferrule.bak")), oldTree);
        EXPECT_FALSE(fs::exists(Host("C:\\Program Files\\Ferrule.new")));
        EXPECT_EQ(RegText(kPrefs, "installSwapInProgress"), "");
        EXPECT_EQ(ReadRegistryDword(kInstallerPrefsKey, "installUpdateRelaunch", 0), 0);
    }
}

// The relaunch step on a disk that fails part-way: the folders are exchanged, and then the
// old installer can neither go on to the backup path (a file stands there) nor be exchanged
// back. The new installer is in place and is started; the old one stays whole at the new
// folder's path, told in the relaunch log, and is not deleted with that folder.
TEST_F(CrashedInstalls, ARelaunchStepThatCannotMoveTheOldInstallerOnKeepsItWhole) {
    for (const auto& [name, data] : oldTree) WriteHost(Host(kInstalled) / name, data);
    for (const auto& [name, data] : newTree) WriteHost(Host("C:\\Program Files\\Ferrule.new") / name, data);
    WriteHost(Host("C:\\Program Files\\Ferrule.bak"), "a file");
    fs::create_directories(Host("C:\\THITemp\\Ferrule"));
    RecordInstallerSwap();
    if (HasFatalFailure()) return;
    ::setenv("FERRULE_RUNNER_ONE_EXCHANGE", "1", 1);
    const int status = Run({"relaunch", "C:\\THITemp\\Ferrule"});
    ::unsetenv("FERRULE_RUNNER_ONE_EXCHANGE");
    ASSERT_EQ(status, 0) << output;

    EXPECT_NE(output.find("launch C:\\Program Files\\Ferrule\\Ferrule.exe\n"), std::string::npos) << output;
    Tree installed = TreeOf(Host(kInstalled));
    installed.erase("relaunchLog.txt");
    EXPECT_EQ(installed, newTree);
    EXPECT_EQ(TreeOf(Host("C:\\Program Files\\Ferrule.new")), oldTree) << "the old installer is kept";
    EXPECT_EQ(ReadHost(Host("C:\\Program Files\\Ferrule.bak")), "a file");
    const std::string log = ReadHost(Host("C:\\THITemp\\Ferrule\\relaunchLog.txt"));
    EXPECT_NE(log.find("The old installer stays at C:\\Program Files\\Ferrule.new: it could not be moved to "
                       "C:\\Program Files\\Ferrule.bak\r\n"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("Deleting temp install update folder"), std::string::npos) << log;
    EXPECT_EQ(ReadRegistryDword(kInstallerPrefsKey, "installUpdateRelaunch", 0), 0);
    EXPECT_EQ(RegText("SOFTWARE\\Tarnholt\\Ferrule\\Prefs", "installSwapInProgress"), "");
}

// Each state a swap can be cut off in, and what the next start makes of it: of the folders,
// and of the record entry that the install noted with its swap, which is written when the
// new version ended up in place and dropped otherwise.
TEST_F(CrashedInstalls, TheRepairFinishesOrUndoesOnlyACutSwap) {
    struct Case {
        const char* what;
        bool product, backup, build;
        const char* after;  // the version at the product path afterwards; "" for none
        const char* line;   // the log line, or null for none
    } cases[] = {
        {"cut before the first rename", true, false, true, "1.0", nullptr},
        {"both renames done", true, true, false, "2.0", nullptr},
        {"cut between the renames", false, true, true, "1.0",
         "Interrupted swap of C:\\Apps\\Product: the old folder is back from C:\\Apps\\Product.bak"},
        {"the backup gone", false, false, true, "2.0",
         "Interrupted swap of C:\\Apps\\Product: the new folder is moved in from C:\\Apps\\Product.new"},
        {"nothing left", false, false, false, "",
         "Interrupted swap of C:\\Apps\\Product: neither C:\\Apps\\Product.bak nor C:\\Apps\\Product.new is there"},
    };
    const char* const kWritten = "Interrupted install of Demo: the installation record now names version 2.0\r\n";
    const char* const kDropped =
        "Interrupted install of Demo: version 2.0 is not in place; the installation record stays as it was\r\n";
    for (const bool recordNoted : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (recordNoted ? ", with the record noted" : ""));
            std::error_code ec;
            fs::remove_all(Host("C:\\Apps"), ec);
            fs::create_directories(Host("C:\\Apps"));
            if (c.product) WriteHost(Host(kProduct) / "version.txt", c.backup ? "2.0" : "1.0");
            if (c.backup) WriteHost(Host("C:\\Apps\\Product.bak\\version.txt"), "1.0");
            if (c.build) WriteHost(Host("C:\\Apps\\Product.new\\version.txt"), "2.0");
            ASSERT_EQ(WritePackageRecordEntry("Demo", "1.0"), kXOk);
            ASSERT_EQ(CreateRegKeyVal(kInstallerPrefsKey, kXRegSz, "installSwapInProgress", kProduct), kXOk);
            if (recordNoted) {
                ASSERT_EQ(CreateRegKeyVal(kInstallerPrefsKey, kXRegSz, "installSwapRecordVersion", "2.0"), kXOk);
                ASSERT_EQ(CreateRegKeyVal(kInstallerPrefsKey, kXRegSz, "installSwapRecordPackage", "Demo"), kXOk);
            }
            const size_t logged = Log().size();
            RepairInterruptedSwap();
            const std::string version = ReadHost(Host(kProduct) / "version.txt");
            EXPECT_EQ(version, c.after);
            const std::string lines = Log().substr(logged);
            if (c.line) {
                EXPECT_NE(lines.find(std::string(c.line) + "\r\n"), std::string::npos) << lines;
            }
            const bool newInPlace = std::string(c.after) == "2.0";
            EXPECT_EQ(Recorded(), recordNoted && newInPlace ? "2.0" : "1.0");
            if (recordNoted) {
                EXPECT_NE(lines.find(newInPlace ? kWritten : kDropped), std::string::npos) << lines;
            } else if (!c.line) {
                EXPECT_EQ(lines, "");
            }
            for (const char* name : {"installSwapInProgress", "installSwapRecordPackage", "installSwapRecordVersion"})
                EXPECT_EQ(RegText("SOFTWARE\\Tarnholt\\Ferrule\\Prefs", name), "") << name;
        }
    }

    // The swap noted with its new folder's identity, as the exchange notes it: cut before the
    // exchange, the new folder is still the one beside the product; cut after it, the new
    // folder is at the product's path and goes back in one step, the record as it was.
    for (const bool exchanged : {false, true}) {
        SCOPED_TRACE(exchanged ? "cut after the exchange" : "cut before the exchange");
        std::error_code ec;
        fs::remove_all(Host("C:\\Apps"), ec);
        WriteHost(Host(kProduct) / "version.txt", exchanged ? "2.0" : "1.0");
        WriteHost(Host("C:\\Apps\\Product.new\\version.txt"), exchanged ? "1.0" : "2.0");
        const fs::path newFolder = exchanged ? Host(kProduct) : Host("C:\\Apps\\Product.new");
        ASSERT_EQ(WritePackageRecordEntry("Demo", "1.0"), kXOk);
        ASSERT_EQ(CreateRegKeyVal(kInstallerPrefsKey, kXRegSz, "installSwapNewFolder",
                                  platform::PathIdentity(newFolder).c_str()),
                  kXOk);
        ASSERT_EQ(CreateRegKeyVal(kInstallerPrefsKey, kXRegSz, "installSwapInProgress", kProduct), kXOk);
        ASSERT_EQ(CreateRegKeyVal(kInstallerPrefsKey, kXRegSz, "installSwapRecordVersion", "2.0"), kXOk);
        ASSERT_EQ(CreateRegKeyVal(kInstallerPrefsKey, kXRegSz, "installSwapRecordPackage", "Demo"), kXOk);
        const size_t logged = Log().size();
        RepairInterruptedSwap();
        EXPECT_EQ(ReadHost(Host(kProduct) / "version.txt"), "1.0");
        EXPECT_EQ(ReadHost(Host("C:\\Apps\\Product.new\\version.txt")), "2.0");
        EXPECT_FALSE(fs::exists(Host("C:\\Apps\\Product.bak")));
        EXPECT_EQ(Recorded(), "1.0");
        const std::string lines = Log().substr(logged);
        EXPECT_EQ(lines.find("Interrupted swap of C:\\Apps\\Product: the old folder is back from "
                             "C:\\Apps\\Product.new\r\n") != std::string::npos,
                  exchanged)
            << lines;
        EXPECT_NE(lines.find(kDropped), std::string::npos) << lines;
        for (const char* name :
             {"installSwapInProgress", "installSwapNewFolder", "installSwapRecordPackage", "installSwapRecordVersion"})
            EXPECT_EQ(RegText("SOFTWARE\\Tarnholt\\Ferrule\\Prefs", name), "") << name;
    }

    // A record noted without a swap in progress is one whose swap was done: it is written.
    ASSERT_EQ(WritePackageRecordEntry("Demo", "1.0"), kXOk);
    ASSERT_EQ(CreateRegKeyVal(kInstallerPrefsKey, kXRegSz, "installSwapRecordVersion", "2.0"), kXOk);
    ASSERT_EQ(CreateRegKeyVal(kInstallerPrefsKey, kXRegSz, "installSwapRecordPackage", "Demo"), kXOk);
    RepairInterruptedSwap();
    EXPECT_EQ(Recorded(), "2.0");
    EXPECT_NE(Log().find(kWritten), std::string::npos);
    EXPECT_EQ(RegText("SOFTWARE\\Tarnholt\\Ferrule\\Prefs", "installSwapRecordPackage"), "");

    // A note naming a place outside the machine is dropped, and nothing is moved.
    ASSERT_EQ(CreateRegKeyVal(kInstallerPrefsKey, kXRegSz, "installSwapInProgress", "/tmp/elsewhere"), kXOk);
    RepairInterruptedSwap();
    EXPECT_NE(Log().find("Interrupted swap: /tmp/elsewhere is outside the machine\r\n"), std::string::npos);
    EXPECT_EQ(RegText("SOFTWARE\\Tarnholt\\Ferrule\\Prefs", "installSwapInProgress"), "");

    // A folder beside the product that is a link leading off the machine drops the note too:
    // neither the link nor the folder it names is moved.
    std::error_code ec;
    const fs::path elsewhere = Host("C:\\Apps").parent_path().parent_path().parent_path() / "elsewhere";
    for (const char* beside : {"C:\\Apps\\Product.bak", "C:\\Apps\\Product.new"}) {
        SCOPED_TRACE(beside);
        fs::remove_all(Host("C:\\Apps"), ec);
        fs::remove_all(elsewhere, ec);
        WriteHost(elsewhere / "version.txt", "outside");
        fs::create_directories(Host("C:\\Apps"));
        fs::create_directory_symlink(elsewhere, Host(beside));
        ASSERT_EQ(CreateRegKeyVal(kInstallerPrefsKey, kXRegSz, "installSwapInProgress", kProduct), kXOk);
        const size_t logged = Log().size();
        RepairInterruptedSwap();
        EXPECT_NE(Log().substr(logged).find(std::string("Interrupted swap: ") + beside + " is outside the machine\r\n"),
                  std::string::npos)
            << Log().substr(logged);
        EXPECT_FALSE(fs::exists(fs::symlink_status(Host(kProduct))));
        EXPECT_TRUE(fs::is_symlink(fs::symlink_status(Host(beside))));
        EXPECT_EQ(ReadHost(elsewhere / "version.txt"), "outside");
        EXPECT_EQ(RegText("SOFTWARE\\Tarnholt\\Ferrule\\Prefs", "installSwapInProgress"), "");
    }
    fs::remove_all(elsewhere, ec);

    // Something that is no folder in the way (a FIFO where the product's folder lies) is told
    // as what it is, not as a place outside the machine; the note is dropped, nothing waits.
    fs::remove_all(Host("C:\\Apps"), ec);
    ASSERT_EQ(::mkfifo(Host("C:\\Apps").c_str(), 0600), 0);
    ASSERT_EQ(CreateRegKeyVal(kInstallerPrefsKey, kXRegSz, "installSwapInProgress", kProduct), kXOk);
    const size_t beforeFifo = Log().size();
    RepairInterruptedSwap();
    EXPECT_NE(Log()
                  .substr(beforeFifo)
                  .find(std::string("Interrupted swap: ") + kProduct + " cannot be reached: Not a directory\r\n"),
              std::string::npos)
        << Log().substr(beforeFifo);
    EXPECT_EQ(RegText("SOFTWARE\\Tarnholt\\Ferrule\\Prefs", "installSwapInProgress"), "");
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(Host("C:\\Apps"))));
    fs::remove(Host("C:\\Apps"), ec);

    // Without a note nothing is touched, even where a cut swap's folders lie about.
    fs::remove_all(Host("C:\\Apps"), ec);
    WriteHost(Host("C:\\Apps\\Product.bak\\version.txt"), "1.0");
    RepairInterruptedSwap();
    EXPECT_FALSE(fs::exists(Host(kProduct)));
    EXPECT_TRUE(fs::exists(Host("C:\\Apps\\Product.bak")));
}

}  // namespace
