// The commands that back up, rename, delete and swap installations, write the registry,
// and reach other programs: scripts run headless, the system behind a recording host that
// can hand each call to the installer's real default.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "FerruleTestSupport.h"
#include "FileSizeLimit.h"
#include "ImmutablePath.h"
#include "RawZip.h"
#include "ScriptFixture.h"
#include "TestRoot.h"
#include "TreeSnapshot.h"
#include "WaitSupport.h"
#include "core/XLog.h"
#include "engine/InstallerSystem.h"
#include "engine/PackageList.h"
#include "engine/ScriptInterpreter.h"
#include "engine/UserProcesses.h"
#include "engine/ProductSwap.h"
#include "juce/base/XRegistryValues.h"
#include "platform/Files.h"
#include "platform/Process.h"
#include "platform/Registry.h"

using namespace ferrule_test;

namespace {

// Stands between the interpreter and the system. Calls that would reach other programs, shortcuts,
// fonts or displays are written down as "kind|argument|argument", so a test can compare exact
// lists. By default nothing real happens and `result` is the answer; with `real` set, quitting,
// external installers and shortcuts go on to InstallerHost.
class SystemHost : public InstallerHost {
public:
    void SetProgress(const char* text, int32) override {
        // The text may be null, which must not reach the string list.
        if (text) texts.push_back(text);
    }
    // Counts how often a waiting statement let the installer handle its events; tests compare the
    // count before and after a wait.
    void DispatchRound() override { ++rounds; }
    int32 ShowInstructions(const XString&) override { return 1; }
    XResult InstallDriver(const char*, const char*) override { return kXOk; }
    XResult LaunchApp(const char*, const platform::DriveAccess*) override { return kXOk; }
    XResult QuitApp(const char* module, const char* title) override {
        // Noted before the call is made, so the list shows the attempt even when the answer is a
        // failure. An absent window title arrives as an empty string and leaves the entry ending
        // in "|".
        calls.push_back(std::string("quit|") + module + "|" + title);
        return real ? InstallerHost::QuitApp(module, title) : result;
    }
    XResult RunExternalInstaller(const char* path, bool async, const platform::DriveAccess* access) override {
        calls.push_back(std::string("run|") + path + (async ? "|async" : "|wait"));
        // Takes precedence over `real` and `result`. The function runs to its end on the script's
        // thread, as a waited-for installer would, so its effects are in place before the next
        // statement.
        if (exchange) {
            exchange();
            return kXOk;
        }
        return real ? InstallerHost::RunExternalInstaller(path, async, access) : result;
    }
    XResult CreateShortcut(const char* target, const char* link, const char* description, const char* icon,
                           const platform::DriveAccess* access) override {
        // The icon is joined in as it comes, so it has to be a string and not null; a shortcut
        // without one is expected to end in "Desc|".
        calls.push_back(std::string("link|") + target + "|" + link + "|" + description + "|" + icon);
        return real ? InstallerHost::CreateShortcut(target, link, description, icon, access) : result;
    }
    bool AttachDisplayDevices() override {
        calls.push_back("display");
        // False says that nothing was attached. The script does not treat that as a failure, as
        // the program table below shows.
        return false;
    }
    int32 AddFontResource(const char* file) override {
        calls.push_back(std::string("font|") + file);
        // Stands for the number of fonts added, so 1 means success.
        return 1;
    }

    bool real = false;               // hand the calls to the installer's defaults
    std::function<void()> exchange;  // what an external installer does, when set
    XResult result = kXOk;
    std::vector<std::string> calls;
    std::vector<std::string> texts;
    int rounds = 0;
};

// Adds registry and file shortcuts to the script fixture. Run executes a script text against the
// shared state, so what one script sets in the state is there for the next Run in the same test
// unless the test resets it.
class Commands : public ScriptFixture<SystemHost> {
protected:
    // Set by the second thread of the folder exchange test, which joins that thread before reading
    // it.
    bool exchanged = false;
    XResult Run(const std::string& text) { return RunText(text); }
    std::string Read(const std::string& windowsPath) { return ReadHost(Host(windowsPath)); }

    // A value as (type, bytes); type 0 when missing.
    std::pair<uint32, std::vector<uint8>> Value(platform::RegKey root, const char* key, const char* name) {
        // Type 0 covers both a missing key and a missing value, so a test can check absence with
        // `.first`. The key is closed only when it was opened.
        platform::RegKey k = 0;
        uint32 type = 0;
        std::vector<uint8> data;
        if (platform::RegOpenKey(root, key, k) == kXOk) {
            if (platform::RegQueryValue(k, name, type, data) != kXOk) type = 0;
            EXPECT_EQ(kXOk, platform::RegCloseKey(k));
        }
        return {type, data};
    }
    // A registry string is stored with its closing zero byte, so the expected bytes need it too:
    // "1.5" is four bytes.
    static std::vector<uint8> Sz(const std::string& s) {
        std::vector<uint8> v(s.begin(), s.end());
        v.push_back(0);
        return v;
    }
};

}  // namespace

TEST_F(Commands, RegistryValuesAreWrittenDeletedAndCopiedUnderTheKeyBase) {
    using platform::HKEY_CURRENT_USER;
    // One long script, so that its last statement proves that the deletes and copies which find
    // nothing do not end it. The base NOT_A_ROOT\Key is accepted when it is set and shows only
    // when the delete uses it, as a logged line and not as a failure.
    ASSERT_EQ(Run("SET_REG_KEY_BASE = \"HKEY_CURRENT_USER\\Software\\Velmar\"\n"
                  "CREATE_REG_KEY_VAL = \"DWORD\" ; \"Count\" ; \"12\"\n"
                  "CREATE_REG_KEY_VAL = \"BINARY\" ; \"Bytes\" ; \"0A1B\"\n"
                  "CREATE_REG_KEY_VAL = \"STRING\" ; \"Name\" ; \"%TEMP_DIR%\"\n"
                  "CREATE_REG_KEY_VAL = \"FLOAT\" ; \"Gain\" ; \"1.5\"\n"
                  "CREATE_REG_KEY_VAL = \"EXPANDABLE_STRING\" ; \"Path\" ; \"%%PATH%%\"\n"
                  "CREATE_REG_KEY_VAL = \"STRING\" ; \"Gone\" ; \"x\"\n"
                  "DELETE_REG_KEY_VAL = \"Gone\"\n"
                  "DELETE_REG_KEY_VAL = \"NeverThere\"\n"
                  "COPY_REG_KEY_VAL = \"Name\" ; \"HKEY_CURRENT_USER\\Software\\Copy\" ; \"Named\" ; \"STRING\"\n"
                  "COPY_REG_KEY_VAL = \"Missing\" ; \"HKEY_CURRENT_USER\\Software\\Copy\" ; \"X\" ; \"STRING\"\n"
                  "COPY_REG_KEY_VAL = \"Name\" ; \"\" ; \"Skipped\" ; \"STRING\"\n"
                  "SET_REG_KEY_BASE = \"NOT_A_ROOT\\Key\"\n"
                  "DELETE_REG_KEY_VAL = \"Any\"\n"
                  "SET_PACKAGE_VER = \"done\""),
              kXOk);
    const char* key = "Software\\Velmar";
    // "12" is read as a decimal number and stored as four bytes, lowest first. Type 4 is a DWORD,
    // 3 binary, 1 a string and 2 an expandable string.
    EXPECT_EQ(Value(HKEY_CURRENT_USER, key, "Count"), (std::pair<uint32, std::vector<uint8>>{4, {12, 0, 0, 0}}));
    // The text is taken as pairs of hex digits: "0A1B" gives the two bytes 0x0A and 0x1B.
    EXPECT_EQ(Value(HKEY_CURRENT_USER, key, "Bytes"), (std::pair<uint32, std::vector<uint8>>{3, {0x0A, 0x1B}}));
    // The variable is replaced when the script runs, so the stored string is the folder and not
    // %TEMP_DIR%.
    EXPECT_EQ(Value(HKEY_CURRENT_USER, key, "Name"), std::make_pair(uint32(1), Sz("C:\\THITemp")));
    // FLOAT has no registry type of its own: the value is kept as a string.
    EXPECT_EQ(Value(HKEY_CURRENT_USER, key, "Gain"), std::make_pair(uint32(1), Sz("1.5")));
    EXPECT_EQ(Value(HKEY_CURRENT_USER, key, "Path").first, 2u);
    EXPECT_EQ(Value(HKEY_CURRENT_USER, key, "Gone").first, 0u);
    EXPECT_EQ(Value(HKEY_CURRENT_USER, "Software\\Copy", "Named"), std::make_pair(uint32(1), Sz("C:\\THITemp")));
    // A copy with an empty target key is skipped, and the script goes on.
    EXPECT_EQ(Value(HKEY_CURRENT_USER, "Software\\Copy", "Skipped").first, 0u);
    EXPECT_STREQ(state.packageVersion.CStr(), "done");
    EXPECT_EQ(Log().find("Couldn't delete reg val HKEY_CURRENT_USER"), std::string::npos)
        << "a value that is not there is no failure";
    // A copy whose source is missing is logged as failed, unlike the delete of a missing value,
    // but neither ends the script.
    EXPECT_TRUE(Logged("COPY_REG_KEY_VAL: Couldn't copy reg val Missing to HKEY_CURRENT_USER\\Software\\Copy"));
    EXPECT_TRUE(Logged("DELETE_REG_KEY_VAL: Couldn't delete reg val NOT_A_ROOT\\Key, Any"));
}

// The cases without a key base stand first, before any script here has set one. Writing below an
// unknown root fails the script, whereas the delete in the test above only logged it.
TEST_F(Commands, RegistryFailuresTable) {
    struct Case {
        const char* script;
        XResult result;
        const char* line;  // logged
    } cases[] = {
        {"CREATE_REG_KEY_VAL = \"DWORD\" ; \"n\" ; \"1\"", kXErrFailed,
         "CREATE_REG_KEY_VAL: Error - Reg Key Base String must be specified"},
        {"CREATE_REG_KEY_FONT = \"STRING\" ; \"n\" ; \"f\"", kXErrFailed,
         "CREATE_REG_KEY_VAL: Error - Reg Key Base String must be specified"},
        {"DELETE_REG_KEY_VAL = \"n\"", kXErrFailed,
         "DELETE_REG_KEY_VAL: Error - Reg Key Base String must be specified"},
        {"COPY_REG_KEY_VAL = \"a\" ; \"HKEY_CURRENT_USER\\B\" ; \"c\" ; \"STRING\"", kXErrFailed, nullptr},
        {"SET_REG_KEY_BASE = \"\"", kXErrFailed, "SET_REG_KEY_BASE: Error - empty string"},
        // The type words are matched exactly: "string" is no type and the write fails.
        {"SET_REG_KEY_BASE = \"HKEY_CURRENT_USER\\K\" CREATE_REG_KEY_VAL = \"string\" ; \"n\" ; \"v\"", kXErrFailed,
         "CREATE_REG_KEY_VAL: Could not create registry value HKEY_CURRENT_USER\\K, n"},
        {"SET_REG_KEY_BASE = \"BOGUS\\K\" CREATE_REG_KEY_VAL = \"DWORD\" ; \"n\" ; \"1\"", kXErrFailed,
         "CREATE_REG_KEY_VAL: Could not create registry value BOGUS\\K, n"},
        // An empty type word or a missing separator skips the statement.
        {"SET_REG_KEY_BASE = \"HKEY_CURRENT_USER\\K\" CREATE_REG_KEY_VAL = \"\" ; \"n\" ; \"v\"", kXOk, nullptr},
        {"SET_REG_KEY_BASE = \"HKEY_CURRENT_USER\\K\" CREATE_REG_KEY_VAL = \"DWORD\" \"n\" ; \"v\"", kXOk, nullptr},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Run(c.script), c.result) << c.script;
        // Null means that the case has no line to check, only a result.
        if (c.line) {
            EXPECT_TRUE(Logged(c.line)) << c.line;
        }
    }
}

TEST_F(Commands, AFontIsLoadedFromTheFontsFolderAndRegistered) {
    ASSERT_EQ(Run("SET_REG_KEY_BASE = \"HKEY_LOCAL_MACHINE\\SOFTWARE\\Fonts\"\n"
                  "CREATE_REG_KEY_FONT = \"STRING\" ; \"Face (TrueType)\" ; \"Face.ttf\""),
              kXOk);
    // The font is loaded by its full path in the Windows fonts folder, while the registry value
    // keeps the bare file name the script gave.
    EXPECT_EQ(host.calls, std::vector<std::string>{"font|C:\\Windows\\Fonts\\Face.ttf"});
    EXPECT_EQ(Value(platform::HKEY_LOCAL_MACHINE, "SOFTWARE\\Fonts", "Face (TrueType)"),
              std::make_pair(uint32(1), Sz("Face.ttf")));
}

// Covers both ways of moving a folder aside, renaming it whole and emptying it item by item, and
// then the inputs that move nothing.
TEST_F(Commands, BackupMovesTheOldInstallationAside) {
    state.installRoot = "C:\\Root";
    WriteHost(Host("C:\\Root\\App\\a.txt"), "old");
    fs::create_directories(Host("C:\\Root\\App.bak"));
    ASSERT_EQ(Run("BACKUP_DIR = \"App\""), kXOk);
    // ".bak" is taken: the backup goes to ".bak2".
    EXPECT_STREQ(state.variables[kVarBackedUpDir].CStr(), "C:\\Root\\App");
    // The suffixes are tried in turn: "App.bak" exists, even though it is empty, so the backup
    // takes "App.bak2".
    EXPECT_STREQ(state.variables[kVarBackupToDir].CStr(), "C:\\Root\\App.bak2");
    EXPECT_FALSE(Exists("C:\\Root\\App"));
    // The backup holds what the folder held, flat, as in the installing-itself way below.
    EXPECT_EQ(TreeOf(Host("C:\\Root\\App.bak2")), (std::map<std::string, std::string>{{"a.txt", "old"}}));
    EXPECT_TRUE(Logged("BACKUP_DIR: Existing directory at App found"));
    EXPECT_TRUE(Logged("BACKUP_DIR: Existing directory renamed."));

    // Installing itself: the contents move one by one and the open log stays.
    state.installingItself = true;
    // The three items show the rule for the installer's own folder: a program file and a whole
    // sub-folder move, while the log stays although its name is in capitals. The folder itself
    // therefore remains, holding only the log.
    WriteHost(Host("C:\\Root\\Self\\Ferrule.exe"), "exe");
    WriteHost(Host("C:\\Root\\Self\\LOG.TXT"), "log");
    WriteHost(Host("C:\\Root\\Self\\Dialogs\\d.txt"), "dialog");
    // A full path is used as it is; the install root is put only in front of a relative one.
    ASSERT_EQ(Run("BACKUP_DIR = \"C:\\Root\\Self\""), kXOk);
    EXPECT_EQ(TreeOf(Host("C:\\Root\\Self")), (std::map<std::string, std::string>{{"LOG.TXT", "log"}}));
    EXPECT_EQ(TreeOf(Host("C:\\Root\\Self.bak")),
              (std::map<std::string, std::string>{{"Dialogs/d.txt", "dialog"}, {"Ferrule.exe", "exe"}}));

    // A folder that is not there: only the variable is set.
    ASSERT_EQ(Run("BACKUP_DIR = \"Nothing\""), kXOk);
    // A missing folder is a first installation, not an error. The variable still gets the full
    // path, for statements that use it later.
    EXPECT_STREQ(state.variables[kVarBackedUpDir].CStr(), "C:\\Root\\Nothing");
    EXPECT_FALSE(Exists("C:\\Root\\Nothing.bak"));

    EXPECT_EQ(Run("BACKUP_DIR = \"\""), kXErrFailed);
    EXPECT_TRUE(Logged("BACKUP_DIR: Error - empty string"));
    // Without an install root a relative name has nothing to stand on. The script fails, whereas
    // "Nothing" above, missing below a known root, was accepted.
    state.installRoot = "";
    EXPECT_EQ(Run("BACKUP_DIR = \"App\""), kXErrFailed);
    EXPECT_TRUE(Logged("BACKUP_DIR: Error - install root not set"));
}

TEST_F(Commands, RenameAndDeleteFilesFollowThePlatformFilter) {
    WriteHost(Host("C:\\F\\a.txt"), "a");
    WriteHost(Host("C:\\F\\b.txt"), "b");
    WriteHost(Host("C:\\F\\c.txt"), "c");
    // A platform this build does not run on, whichever one that is, so that the first half of the
    // script is filtered out.
    const std::string other = PlatformName() == "OSX" ? "X86" : "OSX";
    // The same kinds of statement run twice, first under the other platform and then under this
    // one. SET_DEST_DIR is not held back by the filter: the later DELETE_FILE of "c.txt" finds its
    // file in C:\F because of the folder set in the filtered part.
    ASSERT_EQ(Run("SET_PLATFORM = \"" + other +
                  "\"\n"
                  "RENAME_FILE = \"C:\\F\\a.txt\" ; \"C:\\F\\skipped.txt\"\n"
                  "SET_DEST_DIR = \"C:\\F\" DELETE_FILE = \"b.txt\"\n"
                  "DELETE_FOLDER = \"C:\\F\\Sub\"\n"
                  "SET_PLATFORM = \"" +
                  std::string(PlatformName().CStr()) +
                  "\"\n"
                  "RENAME_FILE = \"C:\\F\\a.txt\" ; \"C:\\F\\moved.txt\"\n"
                  "RENAME_FILE = \"C:\\F\\none.txt\" ; \"C:\\F\\x.txt\"\n"
                  "CLEAR_PLATFORM\n"
                  "DELETE_FILE = \"c.txt\"\n"
                  "DELETE_FILE = \"C:\\F\\missing.txt\""),
              kXOk);
    // "b.txt" is left because its delete was filtered out; "a.txt" was moved only by the second
    // rename, and "c.txt" was deleted after the filter was cleared.
    EXPECT_EQ(TreeOf(Host("C:\\F")), (std::map<std::string, std::string>{{"b.txt", "b"}, {"moved.txt", "a"}}));
    EXPECT_TRUE(Logged("RENAME_FILE: C:\\F\\a.txt to C:\\F\\moved.txt"));
    // A rename that fails is logged and the script goes on to the next statement.
    EXPECT_TRUE(Logged("RENAME_FILE: C:\\F\\none.txt to C:\\F\\x.txt FAILED!"));
    EXPECT_TRUE(Logged("DELETE_FILE: File c.txt deleted"));
    // For a missing file the log gets the intention but not the result, and the script does not
    // fail.
    EXPECT_TRUE(Logged("DELETE_FILE: File C:\\F\\missing.txt to be deleted"));
    EXPECT_EQ(Log().find("File C:\\F\\missing.txt deleted"), std::string::npos);
    // The filter is kept from script to script.
    EXPECT_EQ(state.platformFilter, XString());
    EXPECT_EQ(PlatformMatches(XString("x86_SSE2")), false) << "the filter's case counts";
#if defined(__x86_64__)
    EXPECT_EQ(PlatformName(), XString("X86_SSE2"));
#endif
}

TEST_F(Commands, DeletesThatFailEndTheScript) {
    // A drive on a file system where nothing can be deleted, not even by root.
    WriteHost(fs::path(getenv("TARNHOLT_ROOT")) / "drives.conf", "P = fixed /proc/self\n");
    // The SET_PACKAGE_VER behind the failing statement is a marker: it would set "after" if the
    // script went on. The version is still empty at the end, so neither script did.
    EXPECT_EQ(Run("DELETE_FILE = \"P:\\comm\" SET_PACKAGE_VER = \"after\""), kXErrFailed);
    EXPECT_TRUE(Logged("DELETE_FILE: Error - file P:\\comm could not be deleted"));
    // The success line must be missing as well, as a failed delete would otherwise be logged both
    // ways.
    EXPECT_EQ(Log().find("DELETE_FILE: File P:\\comm deleted"), std::string::npos);
    EXPECT_EQ(Run("DELETE_FOLDER = \"P:\\fdinfo\" SET_PACKAGE_VER = \"after\""), kXErrFailed);
    // The line says what the system answered.
    EXPECT_TRUE(Logged("DELETE_FOLDER: Error - folder P:\\fdinfo could not be deleted (Operation not permitted)"))
        << Log();
    EXPECT_EQ(state.packageVersion, XString());
}

// A folder that cannot be made or deleted says why, after the line's usual start.
TEST_F(Commands, FoldersThatCannotBeMadeOrDeletedSayWhy) {
    WriteHost(Host("C:\\Locked\\old\\f.txt"), "f");
    WriteHost(Host("C:\\Pkg\\x.zip"), "z");
    // Both folders are locked: the inner one so that its file cannot be removed, the outer one so
    // that no new name can be made in it.
    th::test::Immutable old(Host("C:\\Locked\\old"));
    th::test::Immutable locked(Host("C:\\Locked"));
    // Setting the attribute takes rights and a file system that supports it. Without both locks
    // the statements would succeed and the cases would say nothing.
    if (!locked.On() || !old.On()) GTEST_SKIP() << "the immutable attribute is not available here";
    const struct {
        const char* script;
        const char* line;
    } cases[] = {
        {"SET_DEST_DIR = \"C:\\Locked\\New\"",
         "SET_DEST_DIR: Could not create folder C:\\Locked\\New (Operation not permitted)"},
        {"DELETE_FOLDER = \"C:\\Locked\\old\"",
         "DELETE_FOLDER: Error - folder C:\\Locked\\old could not be deleted (Operation not permitted)"},
        {"CREATE_FOLDER = \"C:\\Locked\\New\"",
         "CREATE_FOLDER: Error - folder C:\\Locked\\New could not be created (Operation not permitted)"},
    };
    // Three statements with three different wordings, and each has to end in the system's own
    // reason in brackets.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        EXPECT_EQ(Run(c.script), kXErrFailed);
        EXPECT_TRUE(Logged(c.line)) << Log();
    }
    // The failed delete has not emptied the folder on its way to the error.
    EXPECT_TRUE(Exists("C:\\Locked\\old\\f.txt"));
}

// A relative link on C: that climbs onto D: leads outside its drive: the line says so, not
// "Invalid cross-device link", and nothing is made where it points.
TEST_F(Commands, ALinkLeadingOutsideItsDriveIsSaidSo) {
    // A folder outside the machine's root that drives.conf turns into drive D:, so a link can
    // cross from one drive to the other.
    const fs::path usb = th::test::MakeTempDir("usb");
    WriteHost(root.Path() / "drives.conf", "D = removable " + usb.string() + "\n");
    fs::create_directories(usb / "Target");
    // The target is worked out relative to the folder of C:, where the link itself lies, so it
    // climbs out with ".." and reaches the other drive without naming an absolute path.
    fs::create_symlink(fs::relative(usb / "Target", Host("C:\\")), Host("C:\\Up"));
    const struct {
        const char* script;
        const char* line;
    } cases[] = {
        {"CREATE_FOLDER = \"C:\\Up\\New\"",
         "CREATE_FOLDER: Error - folder C:\\Up\\New could not be created (the path leads outside its drive)"},
        {"SET_DEST_DIR = \"C:\\Up\\New\"",
         "SET_DEST_DIR: Could not create folder C:\\Up\\New (the path leads outside its drive)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        EXPECT_EQ(Run(c.script), kXErrFailed);
        EXPECT_TRUE(Logged(c.line)) << Log();
    }
    // Checked through the real folder, not through a drive path, so the result does not rest on
    // the lookup that is being tested.
    EXPECT_FALSE(fs::exists(usb / "Target" / "New"));
}

// An unzip that fails leaves its reason for the caller to tell the user: the entries that
// do not fit the disk, an archive that cannot be read.
TEST_F(Commands, AnUnzipThatFailsLeavesItsReason) {
    // Each entry holds 4 bytes but declares 0xFFFFFFF0, which is 4,294,967,280. Over 5000 entries
    // that is about 21.5 TB, more than the disk is expected to have free, so the unzip fails on
    // the declared sizes and the archive itself stays small.
    std::vector<RawEntry> huge;
    for (int i = 0; i < 5000; ++i) {
        RawEntry entry;
        entry.name = "big" + std::to_string(i);
        entry.data = "tiny";
        entry.method = 0;
        entry.size = 0xFFFFFFF0u;
        huge.push_back(entry);
    }
    WriteHost(Host("C:\\Pkg\\Huge.zip"), BuildRawZip(huge));
    WriteHost(Host("C:\\Pkg\\Not.zip"), "not a zip");
    EXPECT_EQ(Run("UNZIP_FILE = \"Huge.zip\""), kXErrFailed);
    // rfind with position 0 tests only the start of the text, because the sizes that follow depend
    // on the disk the test runs on.
    EXPECT_EQ(
        std::string(state.failureReason.CStr()).rfind("Could not unzip C:\\THITemp\\Huge.zip: The entries need ", 0),
        0u)
        << state.failureReason.CStr();
    EXPECT_TRUE(Logged("UNZIP_FILE: Error unzipping file C:\\THITemp\\Huge.zip"));
    EXPECT_EQ(Run("UNZIP_FILE = \"Not.zip\""), kXErrFailed);
    // The reason here does not depend on the machine, so the whole text is compared.
    EXPECT_STREQ(state.failureReason.CStr(),
                 "Could not unzip C:\\THITemp\\Not.zip: C:\\THITemp\\Not.zip is not a readable zip archive");
}

// No statement deletes or moves a drive: the folder of drive C:, of a drive of drives.conf,
// or a folder that holds a drive's folder. Each is refused with a line that names it, and
// every drive keeps what it held.
TEST_F(Commands, NoStatementDeletesOrMovesADrive) {
    // The drives overlap on purpose. D: lies outside C:, E: lies inside C:\Outer, and F: is the
    // very folder C:\Prod.new that a product named C:\Prod would use for its new version.
    const fs::path usb = th::test::MakeTempDir("usb");
    WriteHost(usb / "keep.txt", "usb");
    WriteHost(Host("C:\\keep.txt"), "c");
    WriteHost(Host("C:\\Outer\\e\\keep.txt"), "e");
    WriteHost(Host("C:\\Prod.new\\keep.txt"), "f");
    fs::create_directories(Host("C:\\Prod"));
    fs::create_directories(Host("C:\\Root"));
    WriteHost(root.Path() / "drives.conf", "D = removable " + usb.string() + "\nE = fixed " +
                                               Host("C:\\Outer\\e").string() + "\nF = fixed " +
                                               Host("C:\\Prod.new").string() + "\n");
    // The roots are reached in several spellings: "C:\", "c:\." and ".." from C:\Root. C:\Outer is
    // no root itself but holds E:, and is refused under its own name and as C:\Root\..\Outer. With
    // C:\Prod as the product, clearing its ".new" would empty drive F:, so SET itself is refused.
    const struct {
        const char* script;
        const char* line;
    } cases[] = {
        {"DELETE_FOLDER = \"C:\\\"", "DELETE_FOLDER: Error - C:\\ is the root of drive C: and cannot be deleted"},
        {"DELETE_FOLDER = \"c:\\.\"", "DELETE_FOLDER: Error - c:\\. is the root of drive C: and cannot be deleted"},
        {"SET_DEST_DIR = \"C:\\Root\" DELETE_FOLDER = \"..\"",
         "DELETE_FOLDER: Error - C:\\Root\\.. is the root of drive C: and cannot be deleted"},
        {"DELETE_FOLDER = \"D:\\\"", "DELETE_FOLDER: Error - D:\\ is the root of drive D: and cannot be deleted"},
        {"DELETE_FOLDER = \"E:\\\"", "DELETE_FOLDER: Error - E:\\ is the root of drive E: and cannot be deleted"},
        {"DELETE_FOLDER = \"C:\\Outer\"",
         "DELETE_FOLDER: Error - C:\\Outer holds the root of drive E: and cannot be deleted"},
        {"BACKUP_DIR = \"C:\\\"", "BACKUP_DIR: Error - C:\\ is the root of drive C: and cannot be moved"},
        {"BACKUP_DIR = \"D:\\\"", "BACKUP_DIR: Error - D:\\ is the root of drive D: and cannot be moved"},
        {"SET INSTALL_ROOT = \"C:\\Root\" BACKUP_DIR = \"..\\Outer\"",
         "BACKUP_DIR: Error - C:\\Root\\..\\Outer holds the root of drive E: and cannot be moved"},
        {"SET INSTALL_ROOT = \"C:\\Root\" SET PRODUCT_DIR = \"C:\\Prod\"",
         "SET: Error - C:\\Prod.new is the root of drive F: and cannot be deleted"},
        {"SET INSTALL_ROOT = \"C:\\Root\" SET PRODUCT_DIR = \"C:\\\" SWAP_INSTALL_FOLDERS",
         "SWAP_INSTALL_FOLDERS: Error - C:\\ is the root of drive C: and cannot be moved"},
    };
    // Left out of the comparison because each run changes them: the log grows, and the package
    // folder is where the scripts are written.
    const std::set<fs::path> log = {Host("C:\\log.txt"), Host("C:\\Pkg")};
    const auto drivesBefore = ferrule_test::TakeSnapshot(root.Path() / "drives", log);
    const auto usbBefore = ferrule_test::TakeSnapshot(usb);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        // Keeps a swap prepared by one case from taking effect in the next.
        state.swapPending = false;
        // The marker statement shows that each refusal also ends the script; the version is
        // checked once after the loop, as no case may have set it.
        EXPECT_EQ(Run(std::string(c.script) + " SET_PACKAGE_VER = \"after\""), kXErrFailed);
        EXPECT_TRUE(Logged(c.line)) << Log();
        EXPECT_EQ(ferrule_test::TakeSnapshot(usb), usbBefore);
        // Only the product folder's ".new" that SET PRODUCT_DIR makes may be new.
        std::error_code ec;
        // The error code form does not throw. Most cases do not make this folder, and its absence
        // is fine.
        fs::remove(Host("C:\\.new"), ec);
        EXPECT_EQ(ferrule_test::TakeSnapshot(root.Path() / "drives", log), drivesBefore);
    }
    EXPECT_EQ(state.packageVersion, XString());
}

// Deleting a file removes its name only: a hard link's other name, outside the machine,
// keeps its read-only mode; a read-only file on a drive is deleted all the same.
TEST_F(Commands, DeletingAFileLeavesTheModeOfItsOtherNamesAlone) {
    const fs::path outside = th::test::MakeTempDir("outside");
    WriteHost(outside / "shared.txt", "shared");
    // Read-only for everybody. Both names of a hard link share one mode, so a delete that first
    // made C:\F\hard.txt writable would change it for the outside file as well.
    const fs::perms readOnly = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
    fs::permissions(outside / "shared.txt", readOnly);
    fs::create_directories(Host("C:\\F"));
    fs::create_hard_link(outside / "shared.txt", Host("C:\\F\\hard.txt"));
    WriteHost(Host("C:\\F\\ro.txt"), "ro");
    // Unlinking a file needs write permission on its folder, not on the file, so this one can go
    // without its mode being changed first.
    fs::permissions(Host("C:\\F\\ro.txt"), fs::perms::owner_read);
    ASSERT_EQ(Run("SET_DEST_DIR = \"C:\\F\" DELETE_FILE = \"hard.txt\" DELETE_FILE = \"ro.txt\""), kXOk);
    EXPECT_FALSE(Exists("C:\\F\\hard.txt"));
    EXPECT_FALSE(Exists("C:\\F\\ro.txt"));
    // The delete took away one name only: the outside file still has its mode and, below, its
    // text.
    EXPECT_EQ(fs::status(outside / "shared.txt").permissions() & fs::perms::all, readOnly);
    EXPECT_EQ(ReadHost(outside / "shared.txt"), "shared");
}

// A program truncates and writes its logs at its next start: a file with other names (a
// hard link to a file outside the machine) is never renamed onto one, in any spelling,
// and the refusal ends the script. A file of one name still becomes a log, and a hard link
// any other name.
TEST_F(Commands, AFileWithOtherNamesNeverTakesALogsName) {
    const fs::path outside = th::test::MakeTempDir("outside") / "victim.txt";
    // Refusal needs both conditions, a file with more than one name and a log's name as the
    // target. The fourth case lacks the second condition and the last case lacks the first, so
    // both renames go through.
    const struct {
        const char* what;
        bool hardLink;
        const char* to;
        bool refused;
    } cases[] = {
        {"a hard link onto the installer's log", true, "C:\\Program Files\\Ferrule\\log.txt", true},
        {"a hard link onto the relaunch log", true, "C:\\Program Files\\Ferrule\\relaunchLog.txt", true},
        {"a hard link onto a log in another spelling", true, "C:\\Program Files\\Inkrail\\LOG.TXT", true},
        {"a hard link onto another name", true, "C:\\Program Files\\Ferrule\\notes.txt", false},
        {"a file of one name onto the log", false, "C:\\Program Files\\Ferrule\\log.txt", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteHost(outside, "outside");
        fs::create_directories(Host("C:\\Pk"));
        fs::create_directories(Host("C:\\Program Files\\Ferrule"));
        fs::create_directories(Host("C:\\Program Files\\Inkrail"));
        // A refused case leaves this name behind. It has to go before the next round, because
        // making a hard link onto an existing name fails and the expected line counts exactly 2
        // names.
        fs::remove(Host("C:\\Pk\\hl.txt"));
        if (c.hardLink)
            fs::create_hard_link(outside, Host("C:\\Pk\\hl.txt"));
        else
            WriteHost(Host("C:\\Pk\\hl.txt"), "own");
        // The target exists beforehand, so a refused rename can be seen to have left its text
        // alone and an accepted one to have replaced it.
        WriteHost(Host(c.to), "the last run's log");
        state.packageVersion = "";
        const XResult r =
            Run(std::string("RENAME_FILE = \"C:\\Pk\\hl.txt\" ; \"") + c.to + "\"\nSET_PACKAGE_VER = \"after\"");
        // Holds in each case, refused or not: a rename moves a name and does not write to the
        // file.
        EXPECT_EQ(ReadHost(outside), "outside");
        if (c.refused) {
            EXPECT_EQ(r, kXErrFailed);
            EXPECT_TRUE(Logged(std::string("RENAME_FILE: Error - C:\\Pk\\hl.txt is one of 2 names of a file (a hard "
                                           "link) and never becomes the log ") +
                               c.to))
                << Log();
            EXPECT_EQ(Read(c.to), "the last run's log");
            EXPECT_TRUE(Exists("C:\\Pk\\hl.txt"));
            EXPECT_EQ(state.packageVersion, XString());
        } else {
            EXPECT_EQ(r, kXOk) << Log();
            // The text shows which file now has the name: the linked one reads "outside" and the
            // file of one name reads "own".
            EXPECT_EQ(Read(c.to), c.hardLink ? "outside" : "own");
            EXPECT_FALSE(Exists("C:\\Pk\\hl.txt"));
            EXPECT_EQ(state.packageVersion, XString("after"));
            // Takes the second name of the outside file away again, so the next case starts from a
            // file with a single name.
            fs::remove(Host(c.to));
        }
    }
}

// A folder's link count holds its sub-folders' ".." entries: it is never taken for a file
// of other names. Renamed onto a log's name or any other, a folder is no file to rename:
// the statement fails with its own line and the script goes on.
TEST_F(Commands, AFolderIsNoHardLinkAndIsNotRenamedAsAFile) {
    // One log name and one ordinary name, to show that both get the same answer, the plain failed
    // rename.
    for (const char* to : {"C:\\Stage\\log.txt", "C:\\Stage\\other.txt"}) {
        SCOPED_TRACE(to);
        // The sub-folder raises the link count of "dir" above 1 on file systems that count "..",
        // which is the value that must not be mistaken for a hard link.
        fs::create_directories(Host("C:\\Pk\\dir\\sub"));
        fs::create_directories(Host("C:\\Stage"));
        state.packageVersion = "";
        const XResult r =
            Run(std::string("RENAME_FILE = \"C:\\Pk\\dir\" ; \"") + to + "\"\nSET_PACKAGE_VER = \"after\"");
        // A failed rename does not end the script, unlike the refusal of a hard link in the test
        // above.
        EXPECT_EQ(r, kXOk) << Log();
        EXPECT_EQ(Log().find("hard link"), std::string::npos) << Log();
        EXPECT_TRUE(Logged(std::string("RENAME_FILE: C:\\Pk\\dir to ") + to + " FAILED!")) << Log();
        EXPECT_EQ(state.packageVersion, XString("after"));
        EXPECT_TRUE(fs::is_directory(Host("C:\\Pk\\dir\\sub")));
        EXPECT_FALSE(Exists(to));
    }
}

// Two installs of the same product. The first one completes, and the second is broken between its
// two renames: old folder to ".bak", then ".new" to the product's name.
TEST_F(Commands, SwapPutsTheNewProductInPlaceAndUndoesAHalfSwap) {
    state.installRoot = "C:\\Root";
    WriteHost(Host("C:\\Root\\App\\v.txt"), "1");
    // The two stored paths belong to the update. Once the swap succeeds, the second becomes the
    // main application's registered path and the first is cleared.
    ASSERT_EQ(CreateRegKeyVal(kInstallerPrefsKey, 1, "oldMainAppPath", "C:\\Old\\Main.exe"), kXOk);
    ASSERT_EQ(CreateRegKeyVal(kInstallerPrefsKey, 1, "installUpdateOldMainAppPath", "C:\\Root\\App\\Main.exe"), kXOk);
    WriteHost(Host("C:\\Pkg\\v.txt"), "2");
    fs::create_directories(Host("C:\\THITemp"));
    // SET PRODUCT_DIR sends the copy to App.new, so the installed folder is not touched until the
    // swap. With an empty SET_DEST_DIR the file lands directly in that new folder.
    ASSERT_EQ(Run("SET PRODUCT_DIR = \"App\"\n"
                  "SET_SOURCE_DIR = \"C:\\Pkg\" SET_DEST_DIR = \"\"\n"
                  "COPY_FILE = \"v.txt\" DO_COPY\n"
                  "SWAP_INSTALL_FOLDERS"),
              kXOk);
    EXPECT_EQ(Read("C:\\Root\\App\\v.txt"), "2");
    // The replaced version is kept next to the new one.
    EXPECT_EQ(Read("C:\\Root\\App.bak\\v.txt"), "1");
    EXPECT_FALSE(Exists("C:\\Root\\App.new"));
    // A completed swap cleans up: no ".new" folder, nothing pending and no temp folder.
    EXPECT_FALSE(state.swapPending);
    EXPECT_FALSE(Exists("C:\\THITemp"));
    EXPECT_EQ(Value(platform::HKEY_LOCAL_MACHINE, "SOFTWARE\\Tarnholt", "mainApp"),
              std::make_pair(uint32(1), Sz("C:\\Root\\App\\Main.exe")));
    EXPECT_EQ(Value(platform::HKEY_LOCAL_MACHINE, "SOFTWARE\\Tarnholt\\Ferrule\\Prefs", "oldMainAppPath").first, 0u);

    // A swap whose second rename fails puts the first one back and fails the script.
    ASSERT_EQ(Run("SET PRODUCT_DIR = \"App\"\n"
                  "DELETE_FOLDER = \"C:\\Root\\App.new\"\n"
                  "SWAP_INSTALL_FOLDERS"),
              kXErrFailed);
    // The installed version is the "2" from the first script. It was moved aside, then moved back
    // when App.new turned out to be missing.
    EXPECT_EQ(Read("C:\\Root\\App\\v.txt"), "2");
    // Neither version is left here. The backup with "1" had to make way for the second swap, and
    // the copy with "2" went back to its place.
    EXPECT_FALSE(Exists("C:\\Root\\App.bak"));
    EXPECT_TRUE(Logged("XRenameDirectory from C:\\Root\\App.new to C:\\Root\\App failed"));

    // Nothing pending, or the installer installing itself: nothing is swapped.
    state.swapPending = false;
    EXPECT_EQ(Run("SWAP_INSTALL_FOLDERS"), kXOk);
    // A swap statement without a prepared swap succeeds and leaves the product as it is.
    EXPECT_TRUE(Exists("C:\\Root\\App\\v.txt"));
}

TEST_F(Commands, ASwapThatCannotBeNotedLeavesTheOldProductWithItsRecord) {
    state.installRoot = "C:\\Root";
    WriteHost(Host("C:\\Root\\App\\v.txt"), "1");
    WriteHost(Host("C:\\Pkg\\v.txt"), "2");
    // The record says 1.0 and the state below says that 2.0 is being installed, so a record
    // written too early would show as "2.0".
    ASSERT_EQ(WritePackageRecordEntry("App", "1.0"), kXOk);
    state.recordName = "App";
    state.recordVersion = "2.0";
    // The store is opened again as one that cannot be written (as when it is damaged,
    // read-only or held by another writer).
    platform::RegShutdown();
    // The store has to be shut down before this, because the setting takes effect when it is
    // opened. Turning it off takes a second shutdown, so that the checks below work on a store
    // opened normally.
    platform::RegForceReadOnlyOpen(true);
    const XResult result =
        Run("SET PRODUCT_DIR = \"App\"\n"
            "SET_SOURCE_DIR = \"C:\\Pkg\" SET_DEST_DIR = \"\"\n"
            "COPY_FILE = \"v.txt\" DO_COPY\n"
            "SWAP_INSTALL_FOLDERS");
    platform::RegForceReadOnlyOpen(false);
    platform::RegShutdown();
    // The refusal comes before the first rename: the old folder still holds "1" and no ".bak" was
    // made.
    EXPECT_EQ(result, kXErrFailed);
    EXPECT_EQ(Read("C:\\Root\\App\\v.txt"), "1");
    EXPECT_FALSE(Exists("C:\\Root\\App.bak"));
    EXPECT_EQ(RecordedVersion("App"), "1.0");
    EXPECT_TRUE(
        Logged("SWAP_INSTALL_FOLDERS: Error - The registry cannot be written: C:\\Root\\App stays the "
               "installed version and C:\\Root\\App.new is not swapped in."));
    // The same reason is also left for the caller to show; only its start is compared.
    EXPECT_EQ(std::string(state.failureReason.CStr()).rfind("The registry cannot be written", 0), 0u);
    // Nothing is left noted for the next start to act on.
    RepairInterruptedSwap();
    // The repair at the next start acts on a noted swap. Had a note been left, the folder or the
    // record could change here.
    EXPECT_EQ(Read("C:\\Root\\App\\v.txt"), "1");
    EXPECT_EQ(RecordedVersion("App"), "1.0");
}

// After SWAP_INSTALL_FOLDERS (an exchange of the product's folder with its ".new"), the
// product's folder is found again ignoring case by the same script: a copy lands in it and
// a delete removes it, as without the swap; no second folder of another case is made.
TEST_F(Commands, TheProductFolderSwappedInIsFoundIgnoringCaseByTheSameScript) {
    // The round without a swap gives the expected behaviour, and the round with a swap must match
    // it except for the product's text.
    for (const bool swap : {false, true}) {
        SCOPED_TRACE(swap ? "after a swap" : "without a swap");
        // Removes what the last round left, so that both rounds begin with a folder spelled "Prod"
        // and no other.
        fs::remove_all(Host("C:\\apps"));
        state.installRoot = "C:\\apps";
        state.swapPending = false;
        WriteHost(Host("C:\\apps\\Prod\\v.txt"), "1");
        WriteHost(Host("C:\\Pkg\\v.txt"), "2");
        WriteHost(Host("C:\\Pkg\\w.txt"), "w");
        fs::create_directories(Host("C:\\THITemp"));
        // Only the swap round installs a new version first. Both parts then run as one script,
        // because the lookup after the swap has to work within that same script.
        const std::string install = swap ? "SET PRODUCT_DIR = \"Prod\"\n"
                                           "SET_SOURCE_DIR = \"C:\\Pkg\" SET_DEST_DIR = \"\"\n"
                                           "COPY_FILE = \"v.txt\" DO_COPY\n"
                                           "SWAP_INSTALL_FOLDERS\n"
                                         : "";
        // The folder on the disk is "Prod" and the script says "prod". The copy has to find the
        // existing folder instead of making a second one.
        ASSERT_EQ(Run(install + "SET_SOURCE_DIR = \"C:\\Pkg\" SET_DEST_DIR = \"C:\\apps\\prod\"\n"
                                "COPY_FILE = \"w.txt\" DO_COPY\n"),
                  kXOk);
        EXPECT_EQ(Read("C:\\apps\\Prod\\w.txt"), "w");
        EXPECT_EQ(Read("C:\\apps\\Prod\\v.txt"), swap ? "2" : "1");
        // The last part of the path is added by hand, since a lookup that ignores case would find
        // "Prod" under this name too.
        EXPECT_FALSE(fs::exists(fs::symlink_status(Host("C:\\apps") / "prod"))) << "a second folder made";
        ASSERT_EQ(Run("DELETE_FOLDER = \"C:\\apps\\prod\"\n"), kXOk);
        EXPECT_FALSE(fs::exists(Host("C:\\apps") / "Prod")) << "the product's folder left in place";
    }
}

// A second thread (started by the script's external installer, which the script waits for)
// makes a link to a folder outside the machine and exchanges it with a folder the script
// made: the script's next statements below that name are refused, and nothing outside is
// made or deleted.
TEST_F(Commands, AFolderExchangedWithALinkWhileTheScriptWaitsIsNotWrittenThrough) {
    // Outside the machine's root. "victim" gives the script's delete something real to hit if it
    // were followed through the link.
    const fs::path outside = th::test::MakeTempDir("outside");
    th::test::WriteFileTextMakingFolders(outside / "victim" / "keep.txt", "keep");
    // Taken before the script runs and compared after both attempts, so that anything added,
    // removed or changed shows.
    const auto outsideBefore = ferrule_test::TakeSnapshot(outside);
    fs::create_directories(Host("C:\\P"));
    WriteHost(Host("C:\\Pkg\\Swap.exe"), "x");
    // Runs in place of Swap.exe. "x" is made as a link to the outside folder, and then the two
    // names trade places: "y", which the script made as a folder, becomes the link.
    host.exchange = [&] {
        const fs::path p = Host("C:\\P");
        // Joined at once, so the exchange is finished and `exchanged` is set before the script's
        // next statement starts.
        std::thread([&] {
            fs::create_directory_symlink(outside, p / "x");
            exchanged = platform::ExchangePaths(p / "x", p / "y") == 0;
        }).join();
    };
    // The first statement makes "y" as a real folder, and the third uses the same path after the
    // exchange, when it leads outside. What was found out about the path earlier must not be
    // relied on.
    const XResult r =
        Run("CREATE_FOLDER = \"C:\\P\\y\"\n"
            "RUN_EXTERNAL_INSTALLER = \"C:\\Pkg\\Swap.exe\"\n"
            "CREATE_FOLDER = \"C:\\P\\y\\made\"\n"
            "DELETE_FOLDER = \"C:\\P\\y\\victim\"\n");
    // Known only after the script has run. Without the exchange "y" is still an ordinary folder
    // and the checks below would not apply.
    if (!exchanged) GTEST_SKIP() << "this file system cannot exchange two names";
    EXPECT_EQ(r, kXErrFailed);
    EXPECT_TRUE(Logged("CREATE_FOLDER: Error - C:\\P\\y\\made is outside the machine")) << Log();
    EXPECT_EQ(ferrule_test::TakeSnapshot(outside), outsideBefore);
    // The path y\made would have ended up here through the link.
    EXPECT_FALSE(fs::exists(outside / "made"));
    EXPECT_EQ(ReadHost(outside / "victim" / "keep.txt"), "keep");
    // Without the first refusal, the delete is refused too.
    EXPECT_EQ(Run("DELETE_FOLDER = \"C:\\P\\y\\victim\"\n"), kXErrFailed);
    EXPECT_TRUE(Logged("DELETE_FOLDER: Error - C:\\P\\y\\victim is outside the machine")) << Log();
    EXPECT_EQ(ferrule_test::TakeSnapshot(outside), outsideBefore);
}

TEST_F(Commands, ProgramCommandsReadTheirFormsAndReportFailures) {
    WriteHost(Host("C:\\Pkg\\Setup.exe"), "x");
    // hostResult is what the host answers and result is what the script returns. They differ on
    // purpose: a failed shortcut does not fail the script, while a failed quit or external
    // installer does. An empty call list means that the statement was stopped or skipped before it
    // reached the host.
    struct Case {
        const char* script;
        XResult hostResult;
        XResult result;
        std::vector<std::string> calls;
        const char* line;
    } cases[] = {
        {"QUIT_APP = \"Velmar.exe\" ; \"Velmar\"",
         kXOk,
         kXOk,
         {"quit|Velmar.exe|Velmar"},
         "QUIT_APP: App Velmar.exe has quit"},
        {"QUIT_APP = \"Velmar.exe\" ; \"\" SET_PACKAGE_VER = \"1\"",
         kXOk,
         kXOk,
         {"quit|Velmar.exe|"},
         "QUIT_APP: Process Name: Velmar.exe, Window Name: "},
        {"QUIT_APP = \"Velmar.exe\" ; 5", kXOk, kXOk, {"quit|Velmar.exe|"}, nullptr},
        {"QUIT_APP = \"Velmar.exe\"",
         kXErrFailed,
         kXErrFailed,
         {"quit|Velmar.exe|"},
         "QUIT_APP: Error - could not quit app"},
        {"QUIT_APP = \"\"", kXOk, kXErrFailed, {}, "QUIT_APP: Error - app to quit is empty"},
        {"RUN_EXTERNAL_INSTALLER = \"Setup.exe\"",
         kXOk,
         kXOk,
         {"run|C:\\Pkg\\Setup.exe|wait"},
         "Run External Installer: C:\\Pkg\\Setup.exe"},
        {"RUN_EXTERNAL_INSTALLER = \"Setup.exe\" ; launchAsync = true",
         kXOk,
         kXOk,
         {"run|C:\\Pkg\\Setup.exe|async"},
         nullptr},
        {"RUN_EXTERNAL_INSTALLER = \"Setup.exe\" ; LAUNCHASYNC = true",
         kXOk,
         kXOk,
         {"run|C:\\Pkg\\Setup.exe|async"},
         nullptr},
        {"RUN_EXTERNAL_INSTALLER = \"Setup.exe\" ; launchAsync = \"true\"",
         kXOk,
         kXOk,
         {"run|C:\\Pkg\\Setup.exe|wait"},
         nullptr},
        {"RUN_EXTERNAL_INSTALLER = \"Setup.exe\" ; SET_PACKAGE_VER = \"2\"",
         kXOk,
         kXOk,
         {"run|C:\\Pkg\\Setup.exe|wait"},
         "SET_PACKAGE_VER: Set package version to 2"},
        {"RUN_EXTERNAL_INSTALLER = \"Setup.exe\"", kXErrFailed, kXErrFailed, {"run|C:\\Pkg\\Setup.exe|wait"}, nullptr},
        {"RUN_EXTERNAL_INSTALLER = \"Missing.exe\"",
         kXOk,
         kXErrFailed,
         {},
         "Run External Installer failed: File Missing.exe not found"},
        {"RUN_EXTERNAL_INSTALLER = \"\"", kXOk, kXErrFailed, {}, nullptr},
        {"CREATE_SHORTCUT = \"C:\\A\\a.exe\" , \"C:\\L\\a.lnk\" , \"Desc\" \"C:\\A\\a.ico\"",
         kXOk,
         kXOk,
         {"link|C:\\A\\a.exe|C:\\L\\a.lnk|Desc|C:\\A\\a.ico"},
         "CreateShortcut: C:\\A\\a.exe, C:\\L\\a.lnk, Desc"},
        // An icon after a separator is not taken; the stray string is skipped.
        {"CREATE_SHORTCUT = \"C:\\A\\a.exe\" ; \"C:\\L\\a.lnk\" ; \"Desc\" ; \"C:\\A\\a.ico\"",
         kXOk,
         kXOk,
         {"link|C:\\A\\a.exe|C:\\L\\a.lnk|Desc|"},
         nullptr},
        {"CREATE_SHORTCUT = \"C:\\A\\a.exe\" ; \"C:\\L\\a.lnk\" ; \"Desc\" \"\" SET_PACKAGE_VER = \"3\"",
         kXErrFailed,
         kXOk,
         {"link|C:\\A\\a.exe|C:\\L\\a.lnk|Desc|"},
         "CreateShortcut failed: C:\\A\\a.exe, C:\\L\\a.lnk, Desc"},
        {"CREATE_SHORTCUT = \"C:\\A\\a.exe\" ; \"C:\\L\\a.lnk\" ; \"\"", kXOk, kXErrFailed, {}, nullptr},
        // Without an icon, the next statement still runs.
        {"CREATE_SHORTCUT = \"C:\\A\\a.exe\" ; \"C:\\L\\a.lnk\" ; \"D\" ADD_UNATTACHED_DISP_DEVICE_TO_DESKTOP",
         kXOk,
         kXOk,
         {"link|C:\\A\\a.exe|C:\\L\\a.lnk|D|", "display"},
         nullptr},
        {"CREATE_SHORTCUT = \"C:\\A\\a.exe\" \"C:\\L\\a.lnk\" ; \"D\"", kXOk, kXOk, {}, nullptr},
        {"ADD_UNATTACHED_DISP_DEVICE_TO_DESKTOP SET_PACKAGE_VER = \"4\"", kXOk, kXOk, {"display"}, nullptr},
    };
    // launchAsync is matched ignoring case, but its value has to be the bare word: "true" in
    // quotes leaves the installer waited for. A statement that follows the ";" is run as a
    // statement and is not lost as an option.
    for (const Case& c : cases) {
        host.calls.clear();
        // Set for each case, as the host is shared and would otherwise keep the last case's
        // answer.
        host.result = c.hostResult;
        EXPECT_EQ(Run(c.script), c.result) << c.script;
        EXPECT_EQ(host.calls, c.calls) << c.script;
        if (c.line) {
            EXPECT_TRUE(Logged(c.line)) << c.line;
        }
    }
    // An installer row runs external installers without waiting unless told otherwise.
    state.installerRowRun = true;
    host.calls.clear();
    EXPECT_EQ(
        Run("RUN_EXTERNAL_INSTALLER = \"Setup.exe\" RUN_EXTERNAL_INSTALLER = \"Setup.exe\" ; launchasync = false"),
        kXOk);
    // The first call shows the installer row's default, not waiting; the second shows that
    // launchasync = false still overrides it.
    EXPECT_EQ(host.calls, (std::vector<std::string>{"run|C:\\Pkg\\Setup.exe|async", "run|C:\\Pkg\\Setup.exe|wait"}));
    EXPECT_TRUE(Logged("Running External Installer..."));
}

// Runs against real processes and files. The programs have names made for this test run, because
// quitting by module name reaches each process of that name on the machine.
TEST_F(Commands, RealProgramsAreRunWaitedForAndQuitByModuleName) {
    host.real = true;
    // An external installer that takes a while: the wait keeps dispatching.
    th::test::WriteFileTextMakingFolders(
        Host("C:\\Pkg\\setup"), "#!/bin/sh\nsleep 0.3\necho ran > '" + Host("C:\\Pkg\\setup.done").string() + "'\n");
    fs::permissions(Host("C:\\Pkg\\setup"), fs::perms::owner_all);
    // The installer above sleeps for 0.3 seconds. At least 5 rounds in that time means that the
    // wait dispatches about every 60 ms or more often, so the window would not freeze.
    const int before = host.rounds;
    ASSERT_EQ(Run("RUN_EXTERNAL_INSTALLER = \"setup\""), kXOk);
    EXPECT_EQ(Read("C:\\Pkg\\setup.done"), "ran\n") << "the script went on only after the installer ended";
    EXPECT_GE(host.rounds - before, 5);
    // A file that cannot be started fails the statement and says so.
    WriteHost(Host("C:\\Pkg\\notaprogram"), "data");
    // No execute bit, so the system refuses to start it even for root.
    fs::permissions(Host("C:\\Pkg\\notaprogram"), fs::perms::owner_read);
    EXPECT_EQ(Run("RUN_EXTERNAL_INSTALLER = \"notaprogram\""), kXErrFailed);
    EXPECT_TRUE(Logged("RunExternalInstaller failed."));

    // An application quit by its module name (a name unique to this test run, so that
    // another run's programs are never reached).
    const std::string velmar = th::test::RunUniqueName("th_velmar");
    // The same name in capitals, to show that module names are compared ignoring case.
    std::string velmarUpper = velmar;
    for (char& c : velmarUpper) c = char(std::toupper(static_cast<unsigned char>(c)));
    const fs::path program = th::test::MakeTempDir("quit") / velmar;
    // A process is known by the name of its program file, so a copy of sleep under the unique name
    // serves as the application. Its 30 seconds outlast the checks, and it ends by itself if the
    // quit fails.
    fs::copy_file("/bin/sleep", program);
    uint32 pid = 0;
    ASSERT_EQ(platform::LaunchProgram(program.string(), {"30"}, "", &pid), kXOk);
    // The process may not show under its name right after the launch, and the lookup below would
    // then miss it.
    ASSERT_TRUE(th::test::WaitUntil([&] { return !platform::ProcessesWithModule(velmar).empty(); }));
    uint32 found = 0;
    // The ".exe" is ignored in the comparison: the process is called only by the bare name, and it
    // is still the one found.
    EXPECT_TRUE(SaveCurrentDocInApp((velmar + ".exe").c_str(), found));
    EXPECT_EQ(found, pid);
    EXPECT_TRUE(ProcessMatch(pid, velmarUpper.c_str()));
    // The whole name has to match; a process is not taken for one whose name merely begins the
    // same way.
    EXPECT_FALSE(ProcessMatch(pid, (velmar + "2").c_str()));
    // Given its own process and its own name, the call succeeds and the test is still running
    // afterwards: the caller is left alone.
    EXPECT_EQ(
        KillAllProcessesWithName(platform::CurrentProcessId(), fs::read_symlink("/proc/self/exe").filename().c_str()),
        kXOk);
    EXPECT_EQ(Run("QUIT_APP = \"" + velmarUpper + ".EXE\""), kXOk);
    // Has to come before the checks on a process that is gone, further down.
    EXPECT_TRUE(platform::WaitForProcessExit(pid, 10000));
    EXPECT_TRUE(Logged("QUIT_APP: App " + velmarUpper + ".EXE has quit"));
    // Each step of the process operations is logged as it is taken.
    for (const std::string& line :
         {std::string("SaveCurrentDocInApp: Found "), std::string("ProcessMatch: OpenProcess returns process handle"),
          "ProcessMatch: GetModuleBaseName returns process name " + velmar,
          std::string("ProcessMatch: Closing handle..."),
          "KillAllProcesses: Process name " + velmar + " matches " + velmar + ".exe",
          "ProcessMatch: Process name " + velmar + " doesn't match " + velmar + "2", std::string("ShutdownApp: Found "),
          std::string("KillAllProcessesWithName: OpenProcess returns process handle"),
          "KillAllProcessesWithName: GetModuleBaseName returns process name " + velmar,
          "KillAllProcessesWithName: Trying to match process name with " + velmarUpper + ".EXE...",
          std::string("KillAllProcessesWithName: Closing handle..."),
          "KillAllProcessesWithName: Process name " + velmar + " matches " + velmarUpper + ".EXE"})
        EXPECT_NE(Log().find(line), std::string::npos) << line;
    // A process that is gone does not open.
    EXPECT_FALSE(ProcessMatch(pid, velmar.c_str()));
    // Once the process has ended, a match is simply false, while the kill below reports a failure
    // for the same process number.
    EXPECT_TRUE(Logged("ProcessMatch: OpenProcess returns NULL process handle"));
    EXPECT_EQ(KillAllProcessesWithName(pid, velmar.c_str()), kXErrFailed);
    EXPECT_TRUE(Logged("KillAllProcessesWithName failed: OpenProcess returns NULL process handle"));
    // Without a display the window cannot be asked: the application's processes are.
    ASSERT_EQ(platform::LaunchProgram(program.string(), {"30"}, "", &pid), kXOk);
    ASSERT_TRUE(th::test::WaitUntil([&] { return !platform::ProcessesWithModule(velmar).empty(); }));
    {
        // Copied into a string, because the pointer from getenv may not survive unsetenv.
        const std::string display = getenv("DISPLAY") ? getenv("DISPLAY") : "";
        unsetenv("DISPLAY");
        // An expectation and not an assertion, so that the line that restores DISPLAY is reached
        // even when this fails.
        EXPECT_EQ(Run("QUIT_APP = \"" + velmar + "\" ; \"" + th::test::RunUniqueName("Velmar Window") + "\""), kXOk);
        if (!display.empty()) setenv("DISPLAY", display.c_str(), 1);
    }
    EXPECT_TRUE(platform::WaitForProcessExit(pid, 10000));

    // A package naming the installer's own module: its namesakes go, the installer stays.
    // The installer (the engine's headless runner) and a namesake run under a name unique
    // to this test run.
    {
        const std::string installer = th::test::RunUniqueName("th_installer");
        const fs::path runner = th::test::MakeTempDir("installer") / installer;
        fs::copy_file(th::test::BinaryDir() / "tests" / "ferrule" / "ferrule_install_runner", runner);
        const fs::path namesake = th::test::MakeTempDir("namesake") / installer;
        // The namesake runs sleep under the installer's file name, so by module name the two
        // cannot be told apart; only the process number does that.
        fs::copy_file("/bin/sleep", namesake);
        uint32 other = 0;
        ASSERT_EQ(platform::LaunchProgram(namesake.string(), {"30"}, "", &other), kXOk);
        // The namesake has to be visible before the installer starts, or the script could find
        // nothing to quit and the test would prove nothing.
        ASSERT_TRUE(th::test::WaitUntil([&] { return platform::ProcessesWithModule(installer).size() == 1; }));
        WriteHost(Host("C:\\Pkg\\Self.txt"), "QUIT_APP = \"" + installer + ".exe\"\n");
        fs::create_directories(Host("C:\\Ferrule"));  // the runner's log goes there
        uint32 self = 0;
        ASSERT_EQ(platform::LaunchProgram(runner.string(), {"install", "C:\\Pkg", "C:\\Pkg\\Self.txt", "Self", "1"}, "",
                                          &self),
                  kXOk);
        int status = -1;
        // waitpid is used because the exit status is needed. It tells a normal end with code 0
        // from an installer ended by its own QUIT_APP.
        ASSERT_EQ(waitpid(pid_t(self), &status, 0), pid_t(self));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the installer ran its script to the end";
        EXPECT_TRUE(platform::WaitForProcessExit(other, 10000)) << "its namesake was ended";
        // The runner is a separate process with a log of its own, so the line is looked for there
        // and not in the fixture's log.
        const std::string log = Read("C:\\Ferrule\\log.txt");
        EXPECT_NE(log.find("QUIT_APP: App " + installer + ".exe has quit"), std::string::npos) << log;
    }

    // A shortcut becomes a desktop entry; one that cannot be saved is logged as failed.
    fs::create_directories(Host("C:\\Links"));
    // The second shortcut points into a folder that does not exist. It is logged as failed, and
    // the script still succeeds.
    ASSERT_EQ(Run("CREATE_SHORTCUT = \"C:\\App\\Run.exe\" ; \"C:\\Links\\Run.lnk\" ; \"Runs\\it 100%\"\n"
                  "CREATE_SHORTCUT = \"C:\\App\\Run.exe\" ; \"C:\\NoFolder\\Run.lnk\" ; \"d\""),
              kXOk);
    // The script asks for "Run.lnk" and the file on the disk is "Run.desktop".
    const std::string entry = ReadHost(Host("C:\\Links") / "Run.desktop");
    // A backslash is an escape character in a desktop entry, so the one in the description is
    // doubled; the percent sign in a comment stays single.
    EXPECT_NE(entry.find("\nComment=Runs\\\\it 100%\n"), std::string::npos) << entry;
    // The working folder is that of the target program, written as a real path on the host.
    EXPECT_NE(entry.find("\nPath=" + Host("C:\\App").string() + "\n"), std::string::npos) << entry;
    EXPECT_TRUE(Logged("CreateShortcut failed: C:\\App\\Run.exe, C:\\NoFolder\\Run.lnk, d"));

    // Written again, an entry keeps its own mode with the owner's execute bit, and one that is
    // a link on the drive is written where it leads; nothing is left beside them.
    fs::permissions(Host("C:\\Links") / "Run.desktop", fs::perms::owner_read | fs::perms::owner_write);
    fs::create_directories(Host("C:\\Real"));
    WriteHost(Host("C:\\Real") / "Led.desktop", "old");
    // An entry that is itself a link: the write has to change the file it leads to and leave the
    // link in place.
    fs::create_symlink(Host("C:\\Real") / "Led.desktop", Host("C:\\Links") / "Led.desktop");
    ASSERT_EQ(Run("CREATE_SHORTCUT = \"C:\\App\\Two.exe\" ; \"C:\\Links\\Run.lnk\" ; \"d\"\n"
                  "CREATE_SHORTCUT = \"C:\\App\\Led.exe\" ; \"C:\\Links\\Led.lnk\" ; \"d\""),
              kXOk);
    EXPECT_NE(ReadHost(Host("C:\\Links") / "Run.desktop").find("Two.exe"), std::string::npos);
    // The mode was set to read and write for the owner just before. Only the owner's execute bit
    // is added; the group and others still get nothing.
    EXPECT_EQ(fs::status(Host("C:\\Links") / "Run.desktop").permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::owner_exec);
    EXPECT_TRUE(fs::is_symlink(Host("C:\\Links") / "Led.desktop"));
    EXPECT_NE(ReadHost(Host("C:\\Real") / "Led.desktop").find("Led.exe"), std::string::npos);
    // Exactly Run.desktop and Led.desktop, so no temporary file from the writing was left in the
    // folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(Host("C:\\Links")), fs::directory_iterator()), 2);

    // A disk that fills during the write leaves the entry as it was, whole.
    const std::string entryBefore = ReadHost(Host("C:\\Links") / "Run.desktop");
    {
        // Files cannot grow beyond 100 bytes while this object lives, which stands for a full
        // disk. Its block ends right after the script so that later writes are not limited.
        th::test::FileSizeLimit limit(100);
        // The result is ignored here: what counts is that the old entry survives the failed write
        // whole.
        static_cast<void>(Run("CREATE_SHORTCUT = \"C:\\App\\Three.exe\" ; \"C:\\Links\\Run.lnk\" ; \"d\""));
    }
    EXPECT_EQ(ReadHost(Host("C:\\Links") / "Run.desktop"), entryBefore);
    EXPECT_EQ(std::distance(fs::directory_iterator(Host("C:\\Links")), fs::directory_iterator()), 2);
}

TEST_F(Commands, AZipThatCannotBeMadeWholeFailsTheStatement) {
    // A fixed seed gives the same bytes on each run. Random bytes hardly compress, so the 300 KiB
    // file stays far above the 100 KiB limit in the archive too.
    std::mt19937 random(7);
    std::string noise(300 * 1024, '\0');
    for (char& c : noise) c = char(random());
    WriteHost(Host("C:\\Build\\big.bin"), noise);
    {
        th::test::FileSizeLimit limit(100 * 1024);
        EXPECT_EQ(Run("SET_DEST_DIR = \"C:\\Out\" ZIP_TO_FILE = \"C:\\Build\" ; \"b.zip\" SET_PACKAGE_VER = \"x\""),
                  kXErrFailed);
    }
    // Success must not be reported in either place, neither in the log nor, below, in the progress
    // text.
    EXPECT_EQ(Log().find("ZIP_TO_FILE: Zip File Created"), std::string::npos);
    EXPECT_EQ(std::count(host.texts.begin(), host.texts.end(), "Zip File Created."), 0);
    EXPECT_TRUE(Logged("ZIP_TO_FILE: Error - zip file C:\\Out\\b.zip could not be made whole"));
    // An archive that cannot be created at all.
    EXPECT_EQ(Run("SET_DEST_DIR = \"C:\\Out\" ZIP_TO_FILE = \"C:\\Build\" ; \"Missing\\b.zip\""), kXErrFailed);
    // Both failing scripts left the version empty: the first ended before its marker statement.
    EXPECT_EQ(state.packageVersion, XString());
    // Once there is room, the same statement succeeds.
    EXPECT_EQ(Run("SET_DEST_DIR = \"C:\\Out\" ZIP_TO_FILE = \"C:\\Build\" ; \"b.zip\""), kXOk);
    // The archive can be read and lists the one file, so the failed attempt under the same name
    // did not get in the way.
    EXPECT_EQ(ListZip(Host("C:\\Out\\b.zip")).size(), 1u);
}
