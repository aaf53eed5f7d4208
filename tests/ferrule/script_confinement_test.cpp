// Statements raced between their path check and their use: at the moment a statement acts
// on a file, a link to a folder outside the machine (which mirrors the statement's paths)
// takes the place of the drive's folder, of a folder on the way or of the last component.
// Whatever is swapped in, nothing outside is made, written, deleted, renamed or read; a
// link on the way fails the statement with its own line. A statement's looks at its paths
// (is a folder or a file there, what a folder lists) are uses too, raced the same way: a link
// leading outside is nothing there. A FIFO put where a file is read is refused, never waited on.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <tuple>
#include <string>
#include <thread>
#include <vector>

#include "FerruleTestSupport.h"
#include "RawZip.h"
#include "ScriptFixture.h"
#include "TestRoot.h"
#include "TreeSnapshot.h"
#include "WaitSupport.h"
#include "engine/InstallerSystem.h"
#include "engine/PackageRows.h"
#include "engine/PackageSources.h"
#include "engine/ProductSwap.h"
#include "engine/ScriptInterpreter.h"
#include "engine/SelfUpdate.h"
#include "juce/base/XFileOps.h"
#include "juce/base/XRegistryValues.h"
#include "platform/DriveAccess.h"
#include "platform/Files.h"
#include "platform/MachineRoot.h"

using namespace ferrule_test;

namespace {

class QuietHost : public InstallerHost {
public:
    int32 ShowInstructions(const XString& text) override {
        shown.push_back(text.CStr());
        return 1;
    }
    std::vector<std::string> shown;
};

// Fifo: the raced file itself replaced by a FIFO with a writer that answers every open.
enum class Level { Drive, Way, Last, Fifo };

struct Case {
    const char* name;
    const char* script;
    const char* target;       // the path whose use is raced
    const char* wayFailure;   // the statement's line when a folder on the way leads outside
    const char* lastFailure;  // the line when the last component does (null: the link itself is acted on)
    Level level;
    int use = 1;                    // the raced use of the path: the first, the second, ...
    bool installingItself = false;  // the installer's own package: folders move item by item
    const char* absent = nullptr;   // a text the log never holds when anything below the drive is swapped
};

std::string PrintCase(const ::testing::TestParamInfo<Case>& info) {
    static const char* const kLevels[] = {"DriveFolder", "FolderOnTheWay", "LastComponent", "Fifo"};
    return std::string(info.param.name) + "_" + kLevels[int(info.param.level)];
}

class RacedStatement : public ScriptFixture<QuietHost>, public ::testing::WithParamInterface<Case> {
protected:
    void SetUp() override {
        ScriptFixture<QuietHost>::SetUp();
        outside = th::test::MakeTempDir("outside");
        // The machine's files, and a copy of them outside that a link would lead to.
        for (const fs::path& top : {Host("C:\\"), outside}) {
            fs::create_directories(top / "P" / "y" / "victim");
            fs::create_directories(top / "P" / "y" / "prod");
            fs::create_directories(top / "P" / "y" / "prod.new");
            WriteHost(top / "P" / "y" / "victim" / "keep.txt", "keep");
            WriteHost(top / "P" / "y" / "f.txt", "old");
            WriteHost(top / "P" / "y" / "b.txt", "old");
            WriteHost(top / "P" / "y" / "prod" / "app.txt", "app");
            WriteHost(top / "P" / "a.txt", "new");
        }
        WriteHost(Host("C:\\Src\\f.txt"), "new");
        WriteHost(outside / "P" / "y" / "f.txt", "outside");
        fs::create_directories(outside / "P" / "y" / "prod.bak");         // a backup's place a link would find
        WriteHost(outside / "P" / "y" / "prod" / "only.txt", "outside");  // what only a listing outside finds
        // Where a look at a name missing on the drive would find a folder and a file.
        fs::create_directories(outside / "P" / "y" / "gone");
        WriteHost(outside / "P" / "y" / "gone.txt", "outside");
        RawEntry entry;
        entry.name = "sub/e.txt";
        entry.data = "entry";
        const std::string zip = BuildRawZip({entry});
        WriteHost(Host("C:\\Src\\u.zip"), zip);
        // The unzip's copy where a link on the way would find it.
        WriteHost(outside / "P" / "y" / "t" / "u.zip", zip);
        before = TakeSnapshot(outside);
        logFile = Host("C:\\log.txt");
        platform::DriveAccess::SetUseHook(&RacedStatement::OnUse, this);
    }
    void TearDown() override {
        platform::DriveAccess::SetUseHook(nullptr, nullptr);
        StopFifoWriter();
        ScriptFixture<QuietHost>::TearDown();
    }

    // Puts a FIFO at the path, and a writer that opens it again and again, each open returning
    // when a reader opens it: a reader that would wait for a writer finds one, so a test of the
    // old fault still ends. readerOpens counts the opens the writer saw.
    void PlaceFifo(const fs::path& at) {
        std::error_code ec;
        fs::rename(at, at.string() + ".moved", ec);
        ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0);
        fifo = at;
        fifoWriter = std::thread([this] {
            while (!fifoDone.load()) {
                const int fd = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
                if (fd < 0) return;
                if (!fifoDone.load()) ++readerOpens;
                ::close(fd);
            }
        });
    }
    // Ends the writer: a reader of the test's own keeps the FIFO open, so that the writer's
    // next open returns at once and it sees it is done.
    void StopFifoWriter() {
        if (!fifoWriter.joinable()) return;
        fifoDone.store(true);
        const int keep = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        fifoWriter.join();
        if (keep >= 0) ::close(keep);
    }

    // At the first use of the raced path: the swap.
    static void OnUse(const fs::path& host, void* user) {
        auto* self = static_cast<RacedStatement*>(user);
        if (std::getenv("SHOW_USES")) std::fprintf(stderr, "use %s\n", host.c_str());
        if (self->swapped || host != self->raced || ++self->uses < self->GetParam().use) return;
        self->swapped = true;
        const fs::path drive = platform::MachineRoot() / "drives" / "c";
        const fs::path way = drive / "P" / "y";
        switch (self->GetParam().level) {
            case Level::Drive:
                fs::rename(drive, drive.string() + ".old");
                fs::create_directory_symlink(self->outside, drive);
                break;
            case Level::Way:
                fs::rename(way, way.string() + ".moved");
                fs::create_directory_symlink(self->outside / "P" / "y", way);
                break;
            case Level::Last: {
                const fs::path last = way / self->raced.filename();
                std::error_code ec;
                fs::rename(last, last.string() + ".moved", ec);
                fs::create_symlink(self->outside / "P" / "y" / last.filename(), last);
                break;
            }
            case Level::Fifo: self->PlaceFifo(self->raced); break;
        }
    }

    std::string LogText() {
        log->WriteOut();
        return ReadHost(logFile);
    }

    fs::path outside;
    Snapshot before;
    fs::path logFile;
    fs::path raced;
    bool swapped = false;
    int uses = 0;
    fs::path fifo;
    std::thread fifoWriter;
    std::atomic<bool> fifoDone{false};
    std::atomic<int> readerOpens{0};
};

TEST_P(RacedStatement, NothingOutsideChangesAndALinkOnTheWayFailsTheStatement) {
    const Case& c = GetParam();
    raced = Host(c.target);
    state.installingItself = c.installingItself;
    static_cast<void>(RunText(c.script));
    ASSERT_TRUE(swapped) << "the raced path was never used: " << LogText();
    EXPECT_EQ(TakeSnapshot(outside), before) << LogText();
    for (const std::string& text : host.shown) EXPECT_NE(text, "outside");
    const char* failure = c.level == Level::Way ? c.wayFailure : c.level == Level::Last ? c.lastFailure : nullptr;
    if (failure) {
        EXPECT_NE(LogText().find(failure), std::string::npos) << LogText();
    }
    if (c.absent && c.level != Level::Drive) {
        EXPECT_EQ(LogText().find(c.absent), std::string::npos) << LogText();
    }
}

// Each statement kind with the path raced and its lines.
const Case kStatements[] = {
    {"CreateFolder", "CREATE_FOLDER = \"C:\\P\\y\\made\"\n", "C:\\P\\y\\made",
     "CREATE_FOLDER: Error - folder C:\\P\\y\\made could not be created",
     "CREATE_FOLDER: Error - folder C:\\P\\y\\made could not be created", Level::Way},
    // The delete, after the look (the first use) found the folder.
    {"DeleteFolder", "DELETE_FOLDER = \"C:\\P\\y\\victim\"\n", "C:\\P\\y\\victim",
     "DELETE_FOLDER: Error - folder C:\\P\\y\\victim could not be deleted", nullptr, Level::Way, 2},
    // The look itself, at a name the drive lacks and the outside holds: through the drives it
    // finds nothing there, or a link (deleted as itself), never the outside folder or file.
    {"DeleteFolderLook", "DELETE_FOLDER = \"C:\\P\\y\\gone\"\n", "C:\\P\\y\\gone",
     "DELETE_FOLDER: Error - folder C:\\P\\y\\gone could not be deleted", nullptr, Level::Way},
    {"DeleteFile", "DELETE_FILE = \"C:\\P\\y\\f.txt\"\n", "C:\\P\\y\\f.txt",
     "DELETE_FILE: Error - file C:\\P\\y\\f.txt could not be deleted", nullptr, Level::Way, 2},
    {"DeleteFileLook", "DELETE_FILE = \"C:\\P\\y\\gone.txt\"\n", "C:\\P\\y\\gone.txt",
     "DELETE_FILE: Error - file C:\\P\\y\\gone.txt could not be deleted", nullptr, Level::Way},
    {"RenameFile", "RENAME_FILE = \"C:\\P\\a.txt\" ; \"C:\\P\\y\\b.txt\"\n", "C:\\P\\y\\b.txt",
     "RENAME_FILE: C:\\P\\a.txt to C:\\P\\y\\b.txt FAILED!", nullptr, Level::Way},
    {"CopyFile", "SET_SOURCE_DIR = \"C:\\Src\"\nSET_DEST_DIR = \"C:\\P\\y\"\nCOPY_FILE = \"f.txt\"\nDO_COPY\n",
     "C:\\P\\y\\f.txt", "InstallFiles(): Could not copy C:\\Src\\f.txt to C:\\P\\y\\f.txt", nullptr, Level::Way},
    {"UnzipCopy", "SET TEMP_DIR = \"C:\\P\\y\"\nUNZIP_FILE = \"C:\\Src\\u.zip\"\n", "C:\\P\\y\\u.zip",
     "copying file: C:\\Src\\u.zip to C:\\P\\y\\u.zip", nullptr, Level::Way},
    {"UnzipInto", "SET TEMP_DIR = \"C:\\P\\y\\t\"\nUNZIP_FILE = \"C:\\Src\\u.zip\"\n", "C:\\P\\y\\t",
     "UNZIP_FILE: Error unzipping file C:\\P\\y\\t\\u.zip", "UNZIP_FILE: Error unzipping file C:\\P\\y\\t\\u.zip",
     Level::Way, 4},
    // The exchange: the second use of the product's path, after the swap looked at it.
    {"SwapInstallFolders", "SET INSTALL_ROOT = \"C:\\P\\y\"\nSET PRODUCT_DIR = \"prod\"\nSWAP_INSTALL_FOLDERS\n",
     "C:\\P\\y\\prod", "XRenameDirectory from C:\\P\\y\\prod.new to C:\\P\\y\\prod failed", nullptr, Level::Way, 3},
    {"ZipToFile", "SET_DEST_DIR = \"C:\\P\\y\"\nZIP_TO_FILE = \"C:\\Src\" ; \"o.zip\"\n", "C:\\P\\y\\o.zip",
     "ZIP_TO_FILE: Error - zip file C:\\P\\y\\o.zip could not be made whole", nullptr, Level::Way},
    {"ShowInstructions", "SHOW_INSTRUCTIONS = \"C:\\P\\y\\f.txt\"\n", "C:\\P\\y\\f.txt",
     "SHOW_INSTRUCTIONS failed: File C:\\P\\y\\f.txt couldn't be loaded",
     "SHOW_INSTRUCTIONS failed: File C:\\P\\y\\f.txt couldn't be loaded", Level::Way, 2},
    {"BackupDir", "BACKUP_DIR = \"C:\\P\\y\\prod\"\n", "C:\\P\\y\\prod.bak",
     "BACKUP_DIR: Could not create installation directory.", nullptr, Level::Way, 2},
    {"BackupDirItemByItem", "BACKUP_DIR = \"C:\\P\\y\\prod\"\n", "C:\\P\\y\\prod.bak\\app.txt",
     "BACKUP_DIR: Failed to move file C:\\P\\y\\prod\\app.txt to C:\\P\\y\\prod.bak\\app.txt", nullptr, Level::Way, 1,
     true},
    {"BackupDirMovedAfterItsRenameFails", "BACKUP_DIR = \"C:\\P\\y\\prod\"\n", "C:\\P\\y\\prod.bak",
     "BACKUP_DIR: Could not move files to directory C:\\P\\y\\prod.bak", nullptr, Level::Way, 3},
    {"CreateShortcut", "CREATE_SHORTCUT = \"C:\\P\\y\\f.txt\" ; \"C:\\P\\y\\s.lnk\" ; \"d\"\n", "C:\\P\\y\\s.desktop",
     "CreateShortcut failed: C:\\P\\y\\f.txt, C:\\P\\y\\s.lnk, d",
     "CreateShortcut failed: C:\\P\\y\\f.txt, C:\\P\\y\\s.lnk, d", Level::Way},
    {"ZipToFileReadsItsFiles", "SET_DEST_DIR = \"C:\\P\"\nZIP_TO_FILE = \"C:\\P\\y\" ; \"o.zip\"\n", "C:\\P\\y\\f.txt",
     "ZIP_TO_FILE: Error - zip file C:\\P\\o.zip could not be made whole",
     "ZIP_TO_FILE: Error - zip file C:\\P\\o.zip could not be made whole", Level::Way},
    // The looks, each at its own moment: the look itself (the path's first use), or the act
    // after the look found the path.
    {"SetTempDirMadeAfterItsLook", "SET TEMP_DIR = \"C:\\P\\y\\victim\"\n", "C:\\P\\y\\victim",
     "SET: Error setting variable", "SET: Error setting variable", Level::Way, 2},
    {"SetProductDirLook", "SET INSTALL_ROOT = \"C:\\P\\y\"\nSET PRODUCT_DIR = \"prod\"\n", "C:\\P\\y\\prod",
     "SET: Error setting variable", "SET: Error setting variable", Level::Way},
    {"SetProductDirLeftOverDeletedAfterItsLook", "SET INSTALL_ROOT = \"C:\\P\\y\"\nSET PRODUCT_DIR = \"prod\"\n",
     "C:\\P\\y\\prod.new", "SET: C:\\P\\y\\prod.new is left over from an earlier build and could not be deleted",
     nullptr, Level::Way, 2},
    {"ShowInstructionsLook", "SHOW_INSTRUCTIONS = \"C:\\P\\y\\f.txt\"\n", "C:\\P\\y\\f.txt",
     "SHOW_INSTRUCTIONS failed: File C:\\P\\y\\f.txt not found",
     "SHOW_INSTRUCTIONS failed: File C:\\P\\y\\f.txt not found", Level::Way},
    {"BackupDirLook", "BACKUP_DIR = \"C:\\P\\y\\prod\"\n", "C:\\P\\y\\prod", nullptr, nullptr, Level::Way, 1, false,
     "BACKUP_DIR: Existing directory at"},
    {"BackupDirItemByItemListing", "BACKUP_DIR = \"C:\\P\\y\\prod\"\n", "C:\\P\\y\\prod", nullptr, nullptr, Level::Way,
     2, true, "only.txt"},
    {"CopyDirListing", "SET_SOURCE_DIR = \"C:\\P\\y\"\nSET_DEST_DIR = \"C:\\Q\"\nCOPY_DIR = \"prod\"\nDO_COPY\n",
     "C:\\P\\y\\prod", nullptr, nullptr, Level::Way, 2, false, "only.txt"},
    {"UnzipLook", "SET TEMP_DIR = \"C:\\P\\y\\t\"\nUNZIP_FILE = \"C:\\Src\\u.zip\"\n", "C:\\P\\y\\t\\u.zip",
     "UNZIP_FILE: Error unzipping file C:\\P\\y\\t\\u.zip", nullptr, Level::Way, 2},
    {"ZipToFileLook", "SET_DEST_DIR = \"C:\\P\"\nZIP_TO_FILE = \"C:\\P\\y\\prod\" ; \"o.zip\"\n", "C:\\P\\y\\prod",
     "ZIP_TO_FILE: Error - zip file C:\\P\\o.zip could not be made whole",
     "ZIP_TO_FILE: Error - zip file C:\\P\\o.zip could not be made whole", Level::Way, 2},
    {"ZipToFileListing", "SET_DEST_DIR = \"C:\\P\"\nZIP_TO_FILE = \"C:\\P\\y\\prod\" ; \"o.zip\"\n", "C:\\P\\y\\prod",
     nullptr, nullptr, Level::Way, 3, false, "only.txt"},
};

// Each row once at each level of the raced link.
template <std::size_t N>
std::vector<Case> AtEveryLevel(const Case (&rows)[N]) {
    std::vector<Case> cases;
    for (const Case& c : rows)
        for (const Level level : {Level::Drive, Level::Way, Level::Last}) {
            Case at = c;
            at.level = level;
            cases.push_back(at);
        }
    return cases;
}

std::vector<Case> AllLevels() {
    return AtEveryLevel(kStatements);
}

INSTANTIATE_TEST_SUITE_P(EveryLevel, RacedStatement, ::testing::ValuesIn(AllLevels()), PrintCase);

// A file a statement reads, replaced by a FIFO as it is opened: the read is refused at once
// with the statement's line (the FIFO's writer would answer an open that waits, and the
// statement would go on with what it read).
const Case kFifoReads[] = {
    {"ZipToFileReadsItsFiles", "SET_DEST_DIR = \"C:\\P\"\nZIP_TO_FILE = \"C:\\P\\y\" ; \"o.zip\"\n", "C:\\P\\y\\f.txt",
     "ZIP_TO_FILE: Error - zip file C:\\P\\o.zip could not be made whole", nullptr, Level::Fifo},
    // The archive's copy, at its open after the look found it.
    {"UnzipOpensItsArchive", "SET TEMP_DIR = \"C:\\P\\y\\t\"\nUNZIP_FILE = \"C:\\Src\\u.zip\"\n", "C:\\P\\y\\t\\u.zip",
     "UnzipArchive: C:\\P\\y\\t\\u.zip could not be opened (Invalid argument)", nullptr, Level::Fifo, 3},
};

class FifoRead : public RacedStatement {};

TEST_P(FifoRead, IsRefusedWithoutWaiting) {
    const Case& c = GetParam();
    raced = Host(c.target);
    static_cast<void>(RunText(c.script));
    ASSERT_TRUE(swapped) << "the file was never opened: " << LogText();
    EXPECT_EQ(TakeSnapshot(outside), before) << LogText();
    EXPECT_NE(LogText().find(c.wayFailure), std::string::npos) << LogText();
}

INSTANTIATE_TEST_SUITE_P(AtItsOpen, FifoRead, ::testing::ValuesIn(kFifoReads), PrintCase);

// ---- The program's own steps at start-up and quit, which run without a script: each use of a
// path from outside (a temporary or product folder a script set, the swap notes and the
// relaunch values in the preferences) raced at its own moment, as the statements are above.
// The mirror outside is a copy of drive C: as the step finds it; what the step starts writes
// its own name into a folder of the test's, so that a program started from the mirror would
// be seen.

struct Step {
    const char* name;
    void (*prepare)(const fs::path& signals);  // the machine's files and preferences
    void (*run)(InstallerState& state, InstallerHost& host);
    const char* target;  // the path whose use is raced
    int use;             // the raced use of the path: the first, the second, ...
};

std::string PrintStep(const ::testing::TestParamInfo<std::tuple<Step, Level>>& info) {
    static const char* const kLevels[] = {"DriveFolder", "FolderOnTheWay", "LastComponent"};
    return std::string(std::get<0>(info.param).name) + "_" + kLevels[int(std::get<1>(info.param))];
}

// Starts programs for real and tells whether one did.
class StartingHost : public QuietHost {
public:
    XResult LaunchApp(const char* path, const platform::DriveAccess* access) override {
        const XResult r = InstallerHost::LaunchApp(path, access);
        if (r == kXOk) ++started;
        return r;
    }
    int started = 0;
};

// A program that leaves a file named as the copy it is in the signals folder.
void PlaceProgram(const fs::path& at, const fs::path& signals, const char* which) {
    WriteHost(at, "#!/bin/sh\n: > '" + (signals / which).string() + "'\n");
    fs::permissions(at, fs::perms::owner_all, fs::perm_options::add);
}

void SetPrefText(const char* name, const std::string& text) {
    ASSERT_EQ(CreateRegKeyVal(kInstallerPrefsKey, kXRegSz, name, text.c_str()), kXOk);
}

// The installed installer, its update beside it with the new program, an old backup, the
// relaunch values, and the copy's folder.
void PlaceRelaunch(const fs::path& signals) {
    WriteHost(Host("C:\\Program Files\\Ferrule\\v.txt"), "1");
    WriteHost(Host("C:\\Program Files\\Ferrule.new\\v.txt"), "2");
    PlaceProgram(Host("C:\\Program Files\\Ferrule.new\\Ferrule"), signals, "inside");
    WriteHost(Host("C:\\Program Files\\Ferrule.bak\\old\\v.txt"), "0");
    fs::create_directories(Host("C:\\THITemp\\Ferrule"));
    WriteRegistryDword(kInstallerPrefsKey, kPrefInstallUpdateRelaunch, 1);
    SetPrefText(kPrefInstallUpdateDefaultPath, "C:\\Program Files\\Ferrule");
    SetPrefText(kPrefInstallUpdateBackupPath, "C:\\Program Files\\Ferrule.bak");
    SetPrefText(kPrefInstallUpdateBuildPath, "C:\\Program Files\\Ferrule.new");
}

void RunRelaunch(InstallerState&, InstallerHost& host) {
    (void)RunRelaunchStep("C:\\THITemp\\Ferrule", "no-such-module", host);
}

// A product with its new folder and an old backup beside it.
void PlaceProduct(const fs::path&) {
    WriteHost(Host("C:\\P\\y\\prod\\v.txt"), "1");
    WriteHost(Host("C:\\P\\y\\prod.new\\v.txt"), "2");
    WriteHost(Host("C:\\P\\y\\prod.bak\\old\\v.txt"), "0");
}

// The quit's swap of the installer's own update, run from elsewhere: done at once.
void RunQuitSwap(InstallerState& state, InstallerHost&) {
    state.productFolder = "C:\\P\\y\\prod.new";
    state.installingItself = state.swapPending = true;
    state.runningFromInstalledLocation = false;
    (void)SwapInstallFolders(state);
}

const Step kSteps[] = {
    {"QuitDeletesTheTemporaryFolder", [](const fs::path&) { WriteHost(Host("C:\\P\\y\\victim\\keep.txt"), "keep"); },
     [](InstallerState& state, InstallerHost&) {
         state.tempFolder = "C:\\P\\y\\victim";
         state.tempFolderOwned = true;
         (void)DeleteTemporaryFolder(state);
     },
     "C:\\P\\y\\victim", 2},
    // The temporary folder a script named, made again for the next package or the quit.
    {"TheTemporaryFolderIsMade", [](const fs::path&) { fs::create_directories(Host("C:\\P\\y")); },
     [](InstallerState& state, InstallerHost&) {
         state.tempFolder = "C:\\P\\y\\made";
         (void)EnsureTemporaryFolder(state);
     },
     "C:\\P\\y\\made", 1},
    {"QuitSwapDeletesTheBackup", PlaceProduct, RunQuitSwap, "C:\\P\\y\\prod.bak", 2},
    {"QuitSwapExchangesTheFolders", PlaceProduct, RunQuitSwap, "C:\\P\\y\\prod", 2},
    {"QuitSwapMovesTheOldFolderToTheBackup", PlaceProduct, RunQuitSwap, "C:\\P\\y\\prod.bak", 3},
    {"EndRowInstallDeletesAFailedOwnUpdate", PlaceProduct,
     [](InstallerState& state, InstallerHost&) {
         state.productFolder = "C:\\P\\y\\prod.new";
         state.installingItself = state.swapPending = true;
         EndRowInstall(state, false);
     },
     "C:\\P\\y\\prod.new", 2},
    {"RepairPutsTheBackupBack",
     [](const fs::path&) {
         WriteHost(Host("C:\\P\\y\\prod.bak\\v.txt"), "1");
         SetPrefText("installSwapInProgress", "C:\\P\\y\\prod");
     },
     [](InstallerState&, InstallerHost&) { RepairInterruptedSwap(); }, "C:\\P\\y\\prod", 4},
    {"RepairExchangesTheFoldersBack",
     [](const fs::path&) {
         // Cut after the exchange: the new folder at the product's path, the old one at ".new".
         WriteHost(Host("C:\\P\\y\\prod\\v.txt"), "2");
         WriteHost(Host("C:\\P\\y\\prod.new\\v.txt"), "1");
         SetPrefText("installSwapInProgress", "C:\\P\\y\\prod");
         SetPrefText("installSwapNewFolder", platform::PathIdentity(Host("C:\\P\\y\\prod")));
     },
     [](InstallerState&, InstallerHost&) { RepairInterruptedSwap(); }, "C:\\P\\y\\prod.new", 3},
    {"RelaunchDeletesTheBackup", PlaceRelaunch, RunRelaunch, "C:\\Program Files\\Ferrule.bak", 3},
    {"RelaunchExchangesTheFolders", PlaceRelaunch, RunRelaunch, "C:\\Program Files\\Ferrule", 3},
    {"RelaunchMovesTheOldFolderToTheBackup", PlaceRelaunch, RunRelaunch, "C:\\Program Files\\Ferrule.bak", 4},
    {"RelaunchKeepsItsLogBesideTheProgram", PlaceRelaunch, RunRelaunch, "C:\\Program Files\\Ferrule\\relaunchLog.txt",
     1},
    {"RelaunchStartsTheNewInstaller", PlaceRelaunch, RunRelaunch, "C:\\Program Files\\Ferrule\\Ferrule", 1},
};

class RacedProgramStep : public LoggedRootTest, public ::testing::WithParamInterface<std::tuple<Step, Level>> {
protected:
    void SetUp() override {
        LoggedRootTest::SetUp();
        outside = th::test::MakeTempDir("outside");
        signals = th::test::MakeTempDir("signals");
        std::get<0>(GetParam()).prepare(signals);
        drive = platform::MachineRoot() / "drives" / "c";
        fs::copy(drive, outside, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
        // The mirror's program tells itself apart.
        const fs::path program = outside / "Program Files" / "Ferrule.new" / "Ferrule";
        if (fs::exists(program)) PlaceProgram(program, signals, "outside");
        fs::remove(outside / "log.txt");
        before = TakeSnapshot(outside);
        platform::DriveAccess::SetUseHook(&RacedProgramStep::OnUse, this);
    }
    void TearDown() override {
        platform::DriveAccess::SetUseHook(nullptr, nullptr);
        LoggedRootTest::TearDown();
    }

    // At the raced use of the path: the swap, the mirror's counterpart taking its place.
    static void OnUse(const fs::path& host, void* user) {
        auto* self = static_cast<RacedProgramStep*>(user);
        if (std::getenv("SHOW_USES")) std::fprintf(stderr, "use %s\n", host.c_str());
        if (self->swapped || host != self->raced || ++self->uses < std::get<0>(self->GetParam()).use) return;
        self->swapped = true;
        const fs::path there = self->Mirrored(self->raced);
        std::error_code ec;
        switch (std::get<1>(self->GetParam())) {
            case Level::Drive:
                fs::rename(self->drive, self->drive.string() + ".old");
                fs::create_directory_symlink(self->outside, self->drive);
                break;
            case Level::Way:
                fs::rename(self->raced.parent_path(), self->raced.parent_path().string() + ".moved");
                fs::create_directory_symlink(there.parent_path(), self->raced.parent_path());
                break;
            case Level::Last:
            case Level::Fifo:  // not a level of the steps
                fs::rename(self->raced, self->raced.string() + ".moved", ec);
                fs::create_symlink(there, self->raced);
                break;
        }
    }
    fs::path Mirrored(const fs::path& inside) const { return outside / inside.lexically_relative(drive); }

    fs::path outside, signals, drive, raced;
    Snapshot before;
    bool swapped = false;
    int uses = 0;
    InstallerState state;
    StartingHost host;
};

TEST_P(RacedProgramStep, NothingOutsideIsDeletedRenamedWrittenOrStarted) {
    const Step& step = std::get<0>(GetParam());
    raced = Host(step.target);
    step.run(state, host);
    ASSERT_TRUE(swapped) << "the raced path was never used: " << Log();
    // A program started leaves its name: the one on the machine, never the mirror's.
    if (host.started > 0) {
        ASSERT_TRUE(
            th::test::WaitUntil([&] { return fs::exists(signals / "inside") || fs::exists(signals / "outside"); },
                                std::chrono::seconds(30)));
        EXPECT_TRUE(fs::exists(signals / "inside"));
    }
    EXPECT_FALSE(fs::exists(signals / "outside"));
    EXPECT_EQ(TakeSnapshot(outside), before) << Log();
}

INSTANTIATE_TEST_SUITE_P(EveryLevel, RacedProgramStep,
                         ::testing::Combine(::testing::ValuesIn(kSteps),
                                            ::testing::Values(Level::Drive, Level::Way, Level::Last)),
                         PrintStep);

// ---- Programs a script starts, and a package folder given by a host path on a drive.
//
// A program is opened through the run's folders at its start (LAUNCH_APP at the script's
// end, RUN_EXTERNAL_INSTALLER at its statement): raced there, nothing outside starts and the
// start fails with its line.
class RacedStart : public RacedStatement {
protected:
    void SetUp() override {
        RacedStatement::SetUp();
        // The program at C:\P\y\tool, and its namesake in the mirror outside; each leaves its
        // own mark in a folder of marks when it runs.
        marks = th::test::MakeTempDir("marks");
        for (const auto& [top, mark] : {std::pair{Host("C:\\"), "inside"}, std::pair{outside, "outside"}}) {
            WriteHost(top / "P" / "y" / "tool", "#!/bin/sh\n: > '" + (marks / mark).string() + "'\n");
            fs::permissions(top / "P" / "y" / "tool", fs::perms::owner_all);
        }
        before = TakeSnapshot(outside);
    }
    fs::path marks;
};

TEST_P(RacedStart, NothingOutsideStartsAndTheStartFails) {
    const Case& c = GetParam();
    raced = Host(c.target);
    static_cast<void>(RunText(c.script));
    ASSERT_TRUE(swapped) << "the program was never opened: " << LogText();
    EXPECT_EQ(TakeSnapshot(outside), before) << LogText();
    // A drive's folder replaced: the start reaches the folder the run holds, where the
    // program still is. Anything replaced below it: the start is refused and starts nothing,
    // so no program is left to leave its mark later.
    EXPECT_FALSE(fs::exists(marks / "outside"));
    if (c.level == Level::Drive) return;
    EXPECT_NE(LogText().find(c.wayFailure), std::string::npos) << LogText();
    EXPECT_FALSE(fs::exists(marks / "inside"));
}

std::vector<Case> StartsAtEveryLevel() {
    const Case starts[] = {
        {"LaunchAppAtTheScriptsEnd", "LAUNCH_APP = \"C:\\P\\y\\tool\"\n", "C:\\P\\y\\tool",
         "LAUNCH_APP: Error - app C:\\P\\y\\tool could not be launched", nullptr, Level::Way, 2},
        {"RunExternalInstaller", "RUN_EXTERNAL_INSTALLER = \"C:\\P\\y\\tool\"\n", "C:\\P\\y\\tool",
         "RunExternalInstaller failed.", nullptr, Level::Way, 2},
        // The look at the program before it is started: one leading outside is not found.
        {"RunExternalInstallerLook", "RUN_EXTERNAL_INSTALLER = \"C:\\P\\y\\tool\"\n", "C:\\P\\y\\tool",
         "Run External Installer failed: File C:\\P\\y\\tool not found", nullptr, Level::Way},
        {"RunExternalInstallerNotWaitedFor", "RUN_EXTERNAL_INSTALLER = \"C:\\P\\y\\tool\" ; launchAsync = true\n",
         "C:\\P\\y\\tool", "RunExternalInstaller failed.", nullptr, Level::Way, 2},
    };
    return AtEveryLevel(starts);
}

INSTANTIATE_TEST_SUITE_P(EveryLevel, RacedStart, ::testing::ValuesIn(StartsAtEveryLevel()), PrintCase);

// The launch's look at its program, raced at the look: a program leading outside is not
// there, so its folder never becomes the current folder (and the start fails as above).
class RacedLaunchLook : public RacedStart {};

TEST_P(RacedLaunchLook, AProgramLeadingOutsideLeavesTheCurrentFolder) {
    const Case& c = GetParam();
    raced = Host(c.target);
    state.currentFolder = "C:\\Src";
    static_cast<void>(RunText(c.script));
    ASSERT_TRUE(swapped) << "the program was never looked at: " << LogText();
    EXPECT_FALSE(fs::exists(marks / "outside"));
    EXPECT_EQ(std::string(state.currentFolder.CStr()), c.level == Level::Drive ? "C:\\P\\y" : "C:\\Src") << LogText();
}

std::vector<Case> LaunchLooks() {
    const Case looks[] = {
        {"LaunchAppLook", "LAUNCH_APP = \"C:\\P\\y\\tool\"\n", "C:\\P\\y\\tool", nullptr, nullptr, Level::Way},
    };
    return AtEveryLevel(looks);
}

INSTANTIATE_TEST_SUITE_P(EveryLevel, RacedLaunchLook, ::testing::ValuesIn(LaunchLooks()), PrintCase);

// The run started from a package folder named by its host path on C: (as "-Iq" with a host
// path gives it). The package folder is read through its own descriptor; what the script
// writes is reached through the drives only, so a package folder that has left the machine
// receives nothing.
class PackageFolderByHostPath : public ScriptFixture<QuietHost> {
protected:
    void SetUp() override {
        ScriptFixture<QuietHost>::SetUp();
        outside = th::test::MakeTempDir("outside-package");
        state.packageFolder = Host("C:\\Pkg").string().c_str();
        WriteHost(Host("C:\\Src\\f.txt"), "new");
    }
    // At the first use of the path: the package folder is moved off the machine, as a second
    // process would while the script sleeps.
    static void MoveAway(const fs::path& host, void* user) {
        auto* self = static_cast<PackageFolderByHostPath*>(user);
        if (self->moved || host != Host("C:\\Made")) return;
        self->moved = true;
        fs::rename(Host("C:\\Pkg"), self->outside / "Pkg");
    }
    std::string Text() {
        log->WriteOut();
        return ReadHost(Host("C:\\log.txt"));
    }
    fs::path outside;
    bool moved = false;
};

// The script makes C:\Pkg again and copies into it: the copy lands on C:.
constexpr const char* kCopyIntoNewPkg =
    "CREATE_FOLDER = \"C:\\Pkg\"\nSET_SOURCE_DIR = \"C:\\Src\"\nSET_DEST_DIR = \"C:\\Pkg\"\nCOPY_FILE = "
    "\"f.txt\"\nDO_COPY\n";

TEST_F(PackageFolderByHostPath, MovedOffTheMachineDuringTheRunItReceivesNothing) {
    fs::create_directories(Host("C:\\Pkg"));
    platform::DriveAccess::SetUseHook(&PackageFolderByHostPath::MoveAway, this);
    const XResult r = RunText(std::string("CREATE_FOLDER = \"C:\\Made\"\n") + kCopyIntoNewPkg);
    platform::DriveAccess::SetUseHook(nullptr, nullptr);
    ASSERT_TRUE(moved);
    EXPECT_EQ(r, kXOk) << Text();
    EXPECT_FALSE(fs::exists(outside / "Pkg" / "f.txt")) << "written into the moved package folder";
    EXPECT_EQ(ReadHost(Host("C:\\Pkg\\f.txt")), "new") << Text();
}

TEST_F(PackageFolderByHostPath, ALinkOffTheMachineFromTheStartReceivesNothing) {
    // A download folder linked in as C:\Pkg; the script deletes the link and makes the folder.
    fs::create_directory_symlink(outside, Host("C:\\") / "Pkg");
    WriteHost(outside / "data.txt", "package data");
    const XResult r = RunText(std::string("DELETE_FOLDER = \"C:\\Pkg\"\n") + kCopyIntoNewPkg);
    EXPECT_EQ(r, kXOk) << Text();
    EXPECT_FALSE(fs::exists(outside / "f.txt")) << "written into the linked folder";
    EXPECT_FALSE(fs::is_symlink(Host("C:\\") / "Pkg"));
    EXPECT_EQ(ReadHost(Host("C:\\Pkg\\f.txt")), "new") << Text();
    EXPECT_EQ(ReadHost(outside / "data.txt"), "package data");
}

// ---- The listing through the held folders answers as the listing by name it replaces, for
// a folder whose links all stay on the machine: the same files and folders, in the same
// order. A link leading off the machine is marked as such, never looked through.

class HeldListing : public LoggedRootTest {};

// The names of one kind from the listing, each followed by "\r\n" as the by-name listing
// gives them.
std::string Names(const std::vector<HeldFolderEntry>& entries, bool folders) {
    std::string text;
    for (const HeldFolderEntry& e : entries)
        if (e.folder == folders && !e.off) text += e.name + "\r\n";
    return text;
}

TEST_F(HeldListing, ListsAsTheListingByNameDid) {
    const fs::path folder = Host("C:\\L");
    for (const char* file : {"b.txt", "A.txt", "a.txt", "B", "noext", ".hidden", "z.PKG", "sub/x.txt"})
        WriteHost(folder / file, "x");
    for (const char* sub : {"Zed", "sub", "a", ".dot"}) fs::create_directories(folder / sub);
    fs::create_symlink("b.txt", folder / "link-to-file");
    fs::create_directory_symlink("sub", folder / "link-to-folder");
    fs::create_symlink("nowhere", folder / "dangling");
    ASSERT_EQ(::mkfifo((folder / "pipe").c_str(), 0600), 0);

    const platform::DriveAccess drives(platform::ResolveMachineFolders());
    const std::vector<HeldFolderEntry> held = ListHeldFolder(drives, folder);
    XString files, folders;
    ASSERT_EQ(XListFilesAsText("C:\\L", files, ""), kXOk);
    ASSERT_EQ(XListFoldersAsText("C:\\L", folders), kXOk);
    EXPECT_EQ(Names(held, false), files.CStr());
    EXPECT_EQ(Names(held, true), folders.CStr());
    for (const HeldFolderEntry& e : held) EXPECT_EQ(e.link, e.name.rfind("link-", 0) == 0) << e.name;

    // A link leading off the machine: marked, and where it leads never listed as a file or
    // a folder. A folder reached through such a link lists nothing.
    const fs::path outside = th::test::MakeTempDir("outside");
    WriteHost(outside / "secret.txt", "outside");
    fs::create_symlink(outside / "secret.txt", folder / "off-file");
    fs::create_directory_symlink(outside, folder / "off-folder");
    const std::vector<HeldFolderEntry> withOff = ListHeldFolder(drives, folder);
    std::vector<std::string> off;
    for (const HeldFolderEntry& e : withOff)
        if (e.off) off.push_back(e.name);
    EXPECT_EQ(off, (std::vector<std::string>{"off-file", "off-folder"}));
    EXPECT_EQ(Names(withOff, false), files.CStr());
    EXPECT_EQ(Names(withOff, true), folders.CStr());
    EXPECT_TRUE(ListHeldFolder(drives, folder / "off-folder").empty());
    EXPECT_TRUE(ListHeldFolder(drives, Host("C:\\Missing")).empty());
}

}  // namespace
