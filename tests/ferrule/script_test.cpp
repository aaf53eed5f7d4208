// The install-script interpreter: tokens, statement forms, variables and the command
// table's handlers, each run on a temporary machine root.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "FerruleTestSupport.h"
#include "ScriptFixture.h"
#include "TestRoot.h"
#include "core/XLog.h"
#include "engine/ScriptInterpreter.h"
#include "engine/ScriptTables.h"

using namespace ferrule_test;

namespace {

long PeakResidentKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The installer's window and the system, recorded.
class FakeHost : public InstallerHost {
public:
    void SetProgress(const char* text, int32 percent) override {
        if (text) texts.push_back(text);
        if (percent >= 0) lastPercent = percent;
        if (text && onProgress) onProgress(text);
    }
    void DispatchRound() override { ++rounds; }
    void Sleep(uint32 ms) override { slept.push_back(ms); }
    bool IsXPEmbedded() override { return embedded; }
    int32 ShowInstructions(const XString& text) override {
        shown.push_back(text.CStr());
        return instructionsAnswer;
    }
    XResult InstallDriver(const char* id, const char* inf) override {
        drivers.push_back(std::string(id) + "|" + inf);
        return driverResult;
    }
    bool AttachDisplayDevices() override {
        ++displaysAttached;  // never the test machine's own screens
        return true;
    }
    XResult LaunchApp(const char* path, const platform::DriveAccess* access) override {
        launched.push_back(path);
        return realLaunch ? InstallerHost::LaunchApp(path, access) : kXOk;
    }

    std::vector<std::string> texts;
    int32 lastPercent = -1;
    int rounds = 0;
    std::vector<uint32> slept;
    bool embedded = false;
    int32 instructionsAnswer = 1;
    std::vector<std::string> shown;
    XResult driverResult = kXOk;
    std::vector<std::string> drivers;
    std::vector<std::string> launched;
    int displaysAttached = 0;
    bool realLaunch = false;  // start the program as the installer does
    std::function<void(const std::string&)> onProgress;
};

// Replaces every "{key}" of the text by its value.
std::string Fill(std::string text, const std::vector<std::pair<std::string, std::string>>& values) {
    for (const auto& [key, value] : values) {
        for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + value.size()))
            text.replace(at, key.size(), value);
    }
    return text;
}

class Scripts : public ScriptFixture<FakeHost> {
protected:
    void SetUp() override {
        ScriptFixture::SetUp();
        state.windowsFolder = "C:\\Windows";
        state.systemFolder = "C:\\Windows\\System32";
        state.programFilesFolder = "C:\\Program Files";
        state.platformFolder = "C:\\Tarnholt";
    }
};

TEST_F(Scripts, StrayTokensAreSkippedAndKeywordsMatchInAnyCase) {
    EXPECT_EQ(RunText("\"stray\" 42 ; , = INSTALL_ROOT whatever 1.5 /* c */ // line\n"
                      "set_package_ver = \"1.2\" Quit_Installer"),
              kXOk);
    EXPECT_STREQ(state.packageVersion.CStr(), "1.2");
    EXPECT_TRUE(state.quitRequested);
    EXPECT_GE(host.rounds, 9) << "a dispatch round for every statement-level token";
}

// NUL bytes are part of a script's text as the file holds them: the statements around them
// read as they would without them, and one inside a quoted value ends what the value says.
TEST_F(Scripts, NulBytesStayInTheScriptsText) {
    using namespace std::string_literals;
    struct Case {
        std::string script;
        const char* version;
    };
    const Case cases[] = {
        {"SET_PACKAGE_VER = \"1\"\0SET_PACKAGE_VER = \"2\""s, "2"},
        {"\0\0SET_PACKAGE_VER = \"3\"\0"s, "3"},
        {"SET_PACKAGE_VER = \"a\0b\""s, "a"},
        {"SET_PACKAGE_VER = \"4\" // note\0 SET_PACKAGE_VER = \"5\"\n"s, "4"},
    };
    for (const Case& k : cases) {
        state.packageVersion = "";
        EXPECT_EQ(RunText(k.script), kXOk) << testing::PrintToString(k.script);
        EXPECT_STREQ(state.packageVersion.CStr(), k.version) << testing::PrintToString(k.script);
    }
}

// Each script runs on a fresh state; want is the result and the package version text after.
TEST_F(Scripts, StatementFormTable) {
    struct Case {
        const char* what;
        const char* script;
        XResult result;
        const char* version;
    };
    const Case cases[] = {
        {"missing = skips the statement", "SET_PACKAGE_VER \"1\"", kXOk, ""},
        {"the token after a missing = is swallowed", "SET_PACKAGE_VER SET_SCRIPT_TYPE = \"\" SET_PACKAGE_VER = \"2\"",
         kXOk, "2"},
        {"a value that is not a string reads empty", "SET_PACKAGE_VER = 1.0", kXErrFailed, ""},
        {"an unterminated string is no value", "SET_PACKAGE_VER = \"3", kXErrFailed, ""},
        {"values keep their case", "SET_PACKAGE_VER = \"Beta\"", kXOk, "Beta"},
        {"a failing statement ends the script", "SET_SCRIPT_TYPE = \"\" SET_PACKAGE_VER = \"4\"", kXErrFailed, ""},
        {"LAUNCH_APP's tail is read again by the loop", "LAUNCH_APP = \"C:\\App\\a.exe\" SET_PACKAGE_VER = \"5\"", kXOk,
         "5"},
        {"ZIP_TO_FILE's tail is read again by the loop",
         "ZIP_TO_FILE = \"C:\\Nothing\", \"x.zip\" SET_PACKAGE_VER = \"6\"", kXOk, "6"},
        {"ZIP_TO_FILE without a separator is skipped", "ZIP_TO_FILE = \"C:\\Nothing\" \"x.zip\"", kXOk, ""},
        {"SLEEP with a quoted number does not pause", "SLEEP = \"100\" SET_PACKAGE_VER = \"7\"", kXOk, "7"},
        {"a registry value without a key base ends the script", "CREATE_REG_KEY_VAL = \"DWORD\"", kXErrFailed, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        state.packageVersion = "";
        EXPECT_EQ(RunText(c.script), c.result);
        EXPECT_STREQ(state.packageVersion.CStr(), c.version);
    }
    EXPECT_TRUE(Logged("SET_PACKAGE_VER: Error - version is empty"));
    EXPECT_TRUE(Logged("CREATE_REG_KEY_VAL: Error - Reg Key Base String must be specified"));
    EXPECT_TRUE(host.slept.empty());
    // A pause runs in slices with a dispatch round before each, so the window is painted.
    const int roundsBefore = host.rounds;
    EXPECT_EQ(RunText("SLEEP = 65 SLEEP = -5"), kXOk);
    EXPECT_EQ(host.slept, (std::vector<uint32>{20, 20, 20, 5}));
    EXPECT_EQ(host.rounds - roundsBefore, 2 + 4) << "one round per statement and one per slice";
}

// Every command of the script table is carried out: a command entered in the table without a
// handler would end every script that names it with "command not available".
TEST_F(Scripts, EveryCommandOfTheTableHasAHandler) {
    int commands = 0;
    for (const XKeyword* k = kScriptCommandTable; std::strcmp(k->name, "END_TABLE") != 0; ++k, ++commands) {
        SCOPED_TRACE(k->name);
        EXPECT_NE(ScriptInterpreter::HandlerFor(k->id), nullptr);
        // Through the interpreter's dispatch: the keyword alone, as a statement of its own.
        (void)RunText(std::string(k->name) + "\n");
        EXPECT_FALSE(Logged(std::string(k->name) + ": Error - command not available"));
    }
    EXPECT_GT(commands, 0);
}

TEST_F(Scripts, VariablesAreRefilledAndExpandedOnceScanningForward) {
    ASSERT_EQ(RunText("SET_SCRIPT_TYPE = \"BUILD\""), kXOk);
    EXPECT_STREQ(state.variables[kVarTempDir].CStr(), "C:\\THITemp");
    EXPECT_STREQ(state.variables[kVarSystem32Dir].CStr(), "C:\\Windows\\System32");
    EXPECT_STREQ(state.variables[kVarTarnholtDir].CStr(), "C:\\Tarnholt");
    EXPECT_STREQ(state.variables[kVarInstallRoot].CStr(), "");

    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"%TEMP_DIR%\\x", "C:\\THITemp\\x"},
        {"%temp_dir%", "C:\\THITemp"},
        {"%NOPE%%TEMP_DIR%", "%NOPE%C:\\THITemp"},
        {"%NOPE%TEMP_DIR%", "%NOPE%TEMP_DIR%"},
        {"100% sure", "100% sure"},
        {"%%", "%%"},
        {"a%%TEMP_DIR%", "a%%TEMP_DIR%"},
        {"%INSTALL_ROOT%|%WINDOWS_DIR%", "|C:\\Windows"},
        {"%TEMP_DIR%%TEMP_DIR%", "C:\\THITempC:\\THITemp"},
    };
    for (const Case& c : cases) {
        XString s(c.in);
        interpreter.ExpandScriptVariables(s);
        EXPECT_STREQ(s.CStr(), c.out) << c.in;
    }

    // A value that names itself is expanded once, not for ever.
    state.variables[kVarTempDir] = "C:\\T\\%TEMP_DIR%";
    XString self("%TEMP_DIR%\\y");
    interpreter.ExpandScriptVariables(self);
    EXPECT_STREQ(self.CStr(), "C:\\T\\%TEMP_DIR%\\y");
}

TEST_F(Scripts, SetMakesFoldersAndKeepsItsValuesForLaterScripts) {
    ASSERT_EQ(RunText("SET TEMP_DIR = \"%TEMP_DIR%\\Sub\"\n"
                      "SET INSTALL_ROOT = \"C:\\Root\"\n"
                      "SET TARNHOLT_DIR = \"C:\\Platform\"\n"
                      "SET PRODUCT_DIR = \"App\""),
              kXOk);
    EXPECT_TRUE(Exists("C:\\THITemp\\Sub"));
    EXPECT_STREQ(state.tempFolder.CStr(), "C:\\THITemp\\Sub");
    EXPECT_STREQ(state.installRoot.CStr(), "C:\\Root");
    EXPECT_STREQ(state.productFolder.CStr(), "C:\\Root\\App");
    EXPECT_TRUE(Exists("C:\\Root\\App"));
    EXPECT_TRUE(Exists("C:\\Platform"));
    EXPECT_FALSE(state.swapPending);
    EXPECT_TRUE(Logged("Set Install Root: C:\\Root"));
    EXPECT_TRUE(Logged("Set Product Directory: C:\\Root\\App"));
    EXPECT_TRUE(Logged("Set Tarnholt Dir: C:\\Platform"));

    // The next script: the temporary folder carries over, the install root's variable does not.
    WriteHost(Host("C:\\Root\\App.new\\stale.txt"), "old");
    ASSERT_EQ(RunText("SET PRODUCT_DIR = \"App\"\nCREATE_FOLDER = \"%TEMP_DIR%\\Next%INSTALL_ROOT%\""), kXOk);
    EXPECT_TRUE(Exists("C:\\THITemp\\Sub\\Next"));
    EXPECT_STREQ(state.productFolder.CStr(), "C:\\Root\\App.new");
    EXPECT_TRUE(state.swapPending);
    EXPECT_FALSE(Exists("C:\\Root\\App.new\\stale.txt")) << "an old .new folder is emptied";
    EXPECT_TRUE(Exists("C:\\Root\\App.new"));
}

TEST_F(Scripts, SetFailuresTable) {
    struct Case {
        const char* what;
        const char* script;
        const char* madeFolder;
    };
    const Case cases[] = {
        {"a variable that cannot be set still makes its folder", "SET WINDOWS_DIR = \"C:\\NewWin\"", "C:\\NewWin"},
        {"a package key", "SET PACKAGE = \"C:\\Pk\"", "C:\\Pk"},
        {"no variable name", "SET = \"C:\\X\"", nullptr},
        {"no =", "SET TEMP_DIR \"C:\\X\"", nullptr},
        {"an empty value", "SET TEMP_DIR = \"\"", nullptr},
        {"a relative product folder without install root", "SET PRODUCT_DIR = \"App\"", nullptr},
        {"an empty product folder with an install root", "SET INSTALL_ROOT = \"C:\\Root\" SET PRODUCT_DIR = \"\"",
         "C:\\Root"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(RunText(c.script), kXErrFailed);
        if (c.madeFolder) {
            EXPECT_TRUE(Exists(c.madeFolder));
        }
    }
    EXPECT_FALSE(Exists("C:\\X"));
    EXPECT_TRUE(Logged("SET: Error setting variable"));
    // The install root itself never becomes the product folder, to be swapped away later.
    EXPECT_TRUE(Logged("SET: Error - PRODUCT_DIR is empty"));
    EXPECT_FALSE(state.swapPending);
    EXPECT_STREQ(state.productFolder.CStr(), "");
    EXPECT_FALSE(Exists("C:\\Root.new"));
    EXPECT_STREQ(state.tempFolder.CStr(), "C:\\THITemp");
}

TEST_F(Scripts, QueuedCopiesRunAtTheEndIncludingThoseAfterDoCopy) {
    WriteHost(Host("C:\\Pkg\\Files\\a.txt"), "A");
    WriteHost(Host("C:\\Pkg\\Files\\b.txt"), "B");
    WriteHost(Host("C:\\Pkg\\Files\\Sub\\c.txt"), "C");
    WriteHost(Host("C:\\Pkg\\Files\\.svn\\entries"), "svn");
    WriteHost(Host("C:\\Pkg\\Files\\Sub\\.SVN\\kept"), "K");

    ASSERT_EQ(RunText("SET_SOURCE_DIR = \"C:\\Pkg\\Files\"\n"
                      "SET_DEST_DIR = \"C:\\Dest\"\n"
                      "COPY_FILE = \"a.txt\"\n"
                      "COPY_FILE = \"missing.txt\"\n"),
              kXOk);
    EXPECT_EQ(ReadHost(Host("C:\\Dest\\a.txt")), "A");
    EXPECT_TRUE(Logged("COPY_FILE: Copy file missing.txt from C:\\Pkg\\Files to C:\\Dest failed"));
    EXPECT_EQ(host.lastPercent, 100);

    ASSERT_EQ(RunText("SET_SOURCE_DIR = \"C:\\Pkg\\Files\"\n"
                      "SET_DEST_DIR = \"C:\\Dest2\"\n"
                      "COPY_FILE = \"a.txt\" DO_COPY\n"
                      "COPY_FILE = \"b.txt\"\n"
                      "COPY_DIR = \"Sub\"\n"),
              kXOk);
    EXPECT_EQ(ReadHost(Host("C:\\Dest2\\a.txt")), "A");
    EXPECT_EQ(ReadHost(Host("C:\\Dest2\\b.txt")), "B") << "queued after DO_COPY, copied at the end";
    EXPECT_EQ(ReadHost(Host("C:\\Dest2\\Sub\\c.txt")), "C");
    EXPECT_EQ(ReadHost(Host("C:\\Dest2\\Sub\\.SVN\\kept")), "K");

    ASSERT_EQ(RunText("SET_SOURCE_DIR = \"C:\\Pkg\\Files\" SET_DEST_DIR = \"C:\\Dest3\" COPY_ALL"), kXOk);
    EXPECT_EQ(TreeOf(Host("C:\\Dest3")).size(), 4u);
    EXPECT_FALSE(Exists("C:\\Dest3\\.svn"));
}

// Copies carried out after the product's new folder was swapped into place land in the
// installed folder, not in a ".new" folder made again beside it.
TEST_F(Scripts, CopiesAfterTheSwapLandInTheSwappedInFolder) {
    WriteHost(Host("C:\\Apps\\Prod\\old.txt"), "old");
    WriteHost(Host("C:\\Pkg\\one.txt"), "1");
    WriteHost(Host("C:\\Pkg\\two.txt"), "2");
    WriteHost(Host("C:\\Pkg\\three.txt"), "3");
    const std::string head =
        "SET INSTALL_ROOT = \"C:\\Apps\" SET PRODUCT_DIR = \"Prod\"\n"
        "SET_SOURCE_DIR = \"\" SET_DEST_DIR = \"%PRODUCT_DIR%\"\n";
    struct Case {
        const char* name;
        std::string body;
    };
    for (const Case& c : std::vector<Case>{
             // one copied before the swap, one queued after it, one in a sub-folder named
             // through the product folder
             {"after DO_COPY",
              "COPY_FILE = \"one.txt\" DO_COPY SWAP_INSTALL_FOLDERS\nCOPY_FILE = \"two.txt\"\n"
              "SET_DEST_DIR = \"%PRODUCT_DIR%\\Sub\" COPY_FILE = \"three.txt\"\n"},
             // queued before the swap, carried out at the end
             {"no DO_COPY",
              "COPY_FILE = \"one.txt\" COPY_FILE = \"two.txt\" SWAP_INSTALL_FOLDERS\n"
              "SET_DEST_DIR = \"Sub\" COPY_FILE = \"three.txt\"\n"},
         }) {
        SCOPED_TRACE(c.name);
        fs::remove_all(Host("C:\\Apps"));
        WriteHost(Host("C:\\Apps\\Prod\\old.txt"), "old");
        state.swapPending = false;
        ASSERT_EQ(RunText(head + c.body), kXOk) << Log();
        EXPECT_EQ(TreeOf(Host("C:\\Apps\\Prod")),
                  (std::map<std::string, std::string>{{"Sub/three.txt", "3"}, {"one.txt", "1"}, {"two.txt", "2"}}))
            << Log();
        EXPECT_EQ(TreeOf(Host("C:\\Apps\\Prod.bak")), (std::map<std::string, std::string>{{"old.txt", "old"}}));
        EXPECT_FALSE(Exists("C:\\Apps\\Prod.new"));
        EXPECT_STREQ(state.productFolder.CStr(), "C:\\Apps\\Prod");
    }
    EXPECT_TRUE(Logged("SWAP_INSTALL_FOLDERS: Copies to C:\\Apps\\Prod.new now go to C:\\Apps\\Prod (2 queued)"));
}

// A stop asked while a script runs ends it before its next statement: what ran stays done,
// nothing after it runs, the queued copies and the launch are dropped; a wait ends early.
TEST_F(Scripts, AStopEndsTheScriptBetweenStatements) {
    WriteHost(Host("C:\\Pkg\\a.txt"), "A");
    WriteHost(Host("C:\\Pkg\\b.txt"), "B");
    // The stop comes while the first copy is carried out.
    struct Stopper {
        ~Stopper() { ClearInstallerStop(); }
    } clear;
    const std::string script =
        "SET_SOURCE_DIR = \"\" SET_DEST_DIR = \"C:\\Dest\" COPY_FILE = \"a.txt\" DO_COPY\n"
        "COPY_FILE = \"b.txt\" CREATE_FOLDER = \"C:\\After\" LAUNCH_APP = \"C:\\Pkg\\a.txt\"\n";
    WriteHost(Host("C:\\Pkg\\Script.txt"), script);
    host.onProgress = [](const std::string& text) {
        if (text == "Copying complete.") RequestInstallerStop();
    };
    EXPECT_EQ(interpreter.RunInstallScript("C:\\Pkg\\Script.txt"), kXErrFailed);
    EXPECT_EQ(ReadHost(Host("C:\\Dest\\a.txt")), "A");
    EXPECT_FALSE(Exists("C:\\Dest\\b.txt"));
    EXPECT_FALSE(Exists("C:\\After"));
    EXPECT_TRUE(host.launched.empty());
    EXPECT_TRUE(Logged("RunInstallScript: Stopped before COPY_FILE")) << Log();

    // Asked before the run: no statement runs; a long pause asked meanwhile ends at once.
    EXPECT_EQ(RunText("CREATE_FOLDER = \"C:\\Never\""), kXErrFailed);
    EXPECT_FALSE(Exists("C:\\Never"));
    host.slept.clear();
    PauseDispatching(host, 60000);
    EXPECT_TRUE(host.slept.empty());
    ClearInstallerStop();
    PauseDispatching(host, 50);
    EXPECT_EQ(host.slept.size(), 3u);
}

TEST_F(Scripts, FolderCopiesNeverFollowALinkToAFolder) {
    WriteHost(Host("C:\\Pkg\\Files\\a.txt"), "A");
    WriteHost(Host("C:\\Elsewhere\\secret.txt"), "S");
    fs::create_directory_symlink(Host("C:\\Elsewhere"), Host("C:\\Pkg\\Files\\Linked"));
    fs::create_directory_symlink(Host("C:\\Pkg\\Files"), Host("C:\\Pkg\\Files\\Loop"));
    ASSERT_EQ(RunText("SET_SOURCE_DIR = \"C:\\Pkg\\Files\" SET_DEST_DIR = \"C:\\Dest\" COPY_ALL"), kXOk);
    EXPECT_EQ(TreeOf(Host("C:\\Dest")), (std::map<std::string, std::string>{{"a.txt", "A"}}));
}

TEST_F(Scripts, EndOfScriptFailuresAndTheLaunch) {
    WriteHost(Host("C:\\Pkg\\Files\\a.txt"), "A");

    // Two launches: the second path replaces the first; one start, at the end.
    ASSERT_EQ(RunText("LAUNCH_APP = \"C:\\App\\one.exe\" LAUNCH_APP = \"%TEMP_DIR%\\two.exe\""), kXOk);
    EXPECT_EQ(host.launched, std::vector<std::string>{"C:\\THITemp\\two.exe"});
    EXPECT_TRUE(Logged("LAUNCH_APP: App C:\\THITemp\\two.exe has launched"));

    // Only-on-embedded launches are not made here; an earlier pending one still is.
    host.launched.clear();
    ASSERT_EQ(RunText("LAUNCH_APP = \"C:\\App\\e.exe\"; true"), kXOk);
    EXPECT_TRUE(host.launched.empty());
    ASSERT_EQ(RunText("LAUNCH_APP = \"C:\\App\\a.exe\" LAUNCH_APP = \"C:\\App\\e.exe\"; true"), kXOk);
    EXPECT_EQ(host.launched, std::vector<std::string>{"C:\\App\\e.exe"});

    // A failing script neither copies nor launches.
    host.launched.clear();
    EXPECT_EQ(RunText("SET_SOURCE_DIR = \"C:\\Pkg\\Files\" SET_DEST_DIR = \"C:\\Fail\" COPY_FILE = \"a.txt\"\n"
                      "LAUNCH_APP = \"C:\\App\\a.exe\" SET_SCRIPT_TYPE = \"\""),
              kXErrFailed);
    EXPECT_TRUE(host.launched.empty());
    EXPECT_FALSE(Exists("C:\\Fail\\a.txt"));

    // A source that vanishes before the end fails the final copy.
    WriteHost(Host("C:\\Pkg\\Files\\gone.txt"), "G");
    EXPECT_EQ(RunText("SET_SOURCE_DIR = \"C:\\Pkg\\Files\" SET_DEST_DIR = \"C:\\Gone\" COPY_FILE = \"gone.txt\"\n"
                      "DELETE_FOLDER = \"C:\\Pkg\\Files\""),
              kXErrFailed);
    EXPECT_TRUE(Logged("InstallFiles(): Error while copying files"));

    // A copy that cannot be made is a failure, not a silent skip.
    WriteHost(Host("C:\\Pkg\\Files\\a.txt"), "A");
    fs::create_directories(Host("C:\\Blocked\\a.txt"));
    EXPECT_EQ(RunText("SET_SOURCE_DIR = \"C:\\Pkg\\Files\" SET_DEST_DIR = \"C:\\Blocked\" COPY_FILE = \"a.txt\""),
              kXErrFailed);

    // A script with no copies at all ends well (no division by an empty queue).
    host.texts.clear();
    EXPECT_EQ(RunText("// nothing but a comment\n"), kXOk);
    ASSERT_FALSE(host.texts.empty());
    EXPECT_EQ(host.texts.back(), "Copying complete.");
}

TEST_F(Scripts, ResultCodes) {
    EXPECT_EQ(interpreter.RunInstallScript("C:\\Pkg\\Missing.txt"), kXErrFailed);
    EXPECT_TRUE(Logged("RunInstallScript: Could not load script C:\\Pkg\\Missing.txt"));

    // An empty file is no work: no end sequence, no progress.
    host.texts.clear();
    EXPECT_EQ(RunText(""), kXOk);
    EXPECT_TRUE(host.texts.empty());

    // Instructions: OK goes on, Cancel ends with 0x80000002 and makes no queued copy.
    WriteHost(Host("C:\\Pkg\\Readme.txt"), "Read me first.");
    WriteHost(Host("C:\\Pkg\\Files\\a.txt"), "A");
    const std::string withInstructions =
        "SET_SOURCE_DIR = \"C:\\Pkg\\Files\" SET_DEST_DIR = \"C:\\Inst\" COPY_FILE = \"a.txt\"\n"
        "SHOW_INSTRUCTIONS = \"Readme.txt\"";
    EXPECT_EQ(RunText(withInstructions), kXOk);
    EXPECT_EQ(host.shown, std::vector<std::string>{"Read me first."});
    EXPECT_TRUE(Exists("C:\\Inst\\a.txt"));
    fs::remove_all(Host("C:\\Inst"));
    host.instructionsAnswer = 2;
    EXPECT_EQ(RunText(withInstructions), kXErrMissing);
    EXPECT_EQ(host.texts.back(), "Installation cancelled.");
    EXPECT_FALSE(Exists("C:\\Inst\\a.txt"));
    EXPECT_EQ(RunText("SHOW_INSTRUCTIONS = \"Nowhere.txt\""), kXErrFailed);

    // Drivers: a failure ends with 0x80000003; without ";" nothing is installed.
    EXPECT_EQ(RunText("SET_SOURCE_DIR = \"C:\\Pkg\" INSTALL_DRIVER = \"USB\\VID_1\"; \"drv.inf\""), kXOk);
    EXPECT_EQ(host.drivers, std::vector<std::string>{"USB\\VID_1|C:\\Pkg\\drv.inf"});
    EXPECT_EQ(RunText("INSTALL_DRIVER = \"USB\\VID_2\""), kXOk);
    EXPECT_EQ(host.drivers.size(), 1u);
    host.driverResult = kXErrFailed;
    EXPECT_EQ(RunText("SET_SOURCE_DIR = \"C:\\Pkg\" INSTALL_DRIVER = \"USB\\VID_3\"; \"drv.inf\""), kXErrDriver);
    EXPECT_EQ(host.texts.back(), "An error occured while trying to install the driver: USB\\VID_3");
    EXPECT_EQ(host.lastPercent, 100);
}

TEST_F(Scripts, TemporaryFolderIsDeletedOnlyWhenTheInstallerMadeIt) {
    WriteHost(Host("C:\\Users\\Data\\keep.txt"), "precious");
    ASSERT_EQ(RunText("SET TEMP_DIR = \"C:\\Users\\Data\""), kXOk);
    EXPECT_FALSE(state.tempFolderOwned);
    EXPECT_EQ(DeleteTemporaryFolder(state), kXErrFailed);
    EXPECT_TRUE(Exists("C:\\Users\\Data\\keep.txt"));

    ASSERT_EQ(RunText("SET TEMP_DIR = \"C:\\FreshTemp\""), kXOk);
    EXPECT_TRUE(state.tempFolderOwned);
    WriteHost(Host("C:\\FreshTemp\\x.tmp"), "x");
    EXPECT_EQ(DeleteTemporaryFolder(state), kXOk);
    EXPECT_FALSE(Exists("C:\\FreshTemp"));
    EXPECT_EQ(DeleteTemporaryFolder(state), kXErrMissing);
}

TEST_F(Scripts, BuildScriptZipsAndInstallScriptUnzips) {
    WriteHost(Host("C:\\Build\\Stage\\App\\app.exe"), "binary");
    WriteHost(Host("C:\\Build\\Stage\\App\\data\\d.txt"), "data");
    ASSERT_EQ(RunText("SET_SCRIPT_TYPE = \"BUILD\"\n"
                      "SET_DEST_DIR = \"C:\\Out\"\n"
                      "ZIP_TO_FILE = \"C:\\Build\\Stage\\App\"; \"App.zip\"; \"C:\\Build\\Stage\""),
              kXOk);
    ASSERT_TRUE(Exists("C:\\Out\\App.zip"));

    fs::create_directories(Host("C:\\Pkg"));
    fs::copy_file(Host("C:\\Out\\App.zip"), Host("C:\\Pkg\\App.zip"));
    ASSERT_EQ(RunText("UNZIP_FILE = \"App.zip\""), kXOk);
    EXPECT_EQ(ReadHost(Host("C:\\THITemp\\App\\app.exe")), "binary");
    EXPECT_EQ(ReadHost(Host("C:\\THITemp\\App\\data\\d.txt")), "data");
    EXPECT_TRUE(Logged("UNZIP_FILE: Unzip complete"));

    // An archive whose entry climbs out of the temporary folder fails the script.
    ASSERT_TRUE(WriteZip(Host("C:\\Pkg\\Evil.zip"), {{"../escaped.txt", "x"}}));
    EXPECT_EQ(RunText("UNZIP_FILE = \"Evil.zip\""), kXErrFailed);
    EXPECT_TRUE(Logged("UNZIP_FILE: Error unzipping file C:\\THITemp\\Evil.zip"));
    EXPECT_FALSE(Exists("C:\\escaped.txt"));
    EXPECT_EQ(RunText("UNZIP_FILE = \"Missing.zip\""), kXErrFailed);
    EXPECT_TRUE(Logged("UNZIP_FILE: Zip C:\\Pkg\\Missing.zip does not exist"));
}

// Scripts come from packages: whatever they write, create or delete lies on a drive, and
// whatever they read lies on a drive or in the package folder. Each hostile script fails with
// a line naming the statement, and nothing outside the machine root changes.
TEST_F(Scripts, HostileScriptsStayOnTheMachine) {
    const fs::path outside = th::test::MakeTempDir("outside");
    WriteHost(outside / "keep.txt", "keep");
    WriteHost(outside / "dir" / "inner.txt", "inner");
    // A package given on the command line: a host folder outside the machine root.
    const fs::path package = th::test::MakeTempDir("package");
    WriteHost(package / "inpkg.txt", "from the package");
    state.packageFolder = package.string().c_str();
    WriteHost(Host("C:\\Pkg\\a.txt"), "A");
    // The installer runs from a host folder: relative paths and their ".." start there.
    const ScopedCurrentFolder cwd(outside / "work" / "deep");

    const std::vector<std::pair<std::string, std::string>> places = {
        {"{O}", outside.string()}, {"{Oname}", outside.filename().string()}, {"{P}", package.string()}};
    const std::string notReadToEnd = "RunInstallScript: Error - script C:\\Pkg\\Script.txt was not read to its end";

    struct Case {
        const char* what;
        std::string script;
        std::string logLine;
    };
    const Case cases[] = {
        {"a host folder made", "CREATE_FOLDER = \"{O}/made\"",
         "CREATE_FOLDER: Error - {O}/made is outside the machine"},
        {"a folder made relative to a current folder outside", "CREATE_FOLDER = \"made\"",
         "CREATE_FOLDER: Error - made is outside the machine"},
        {".. above the drive", "CREATE_FOLDER = \"C:\\..\\..\\made\"",
         "CREATE_FOLDER: Error - C:\\..\\..\\made is outside the machine"},
        {"a host temporary folder", "SET TEMP_DIR = \"{O}/temp\"", "SET: Error - {O}/temp is outside the machine"},
        {"an install root climbing from the current folder", "SET INSTALL_ROOT = \"..\\..\\dir\"",
         "SET: Error - ..\\..\\dir is outside the machine"},
        {"a product folder above the drive", "SET INSTALL_ROOT = \"C:\\Root\" SET PRODUCT_DIR = \"..\\..\\..\\prod\"",
         "SET: Error - C:\\Root\\..\\..\\..\\prod is outside the machine"},
        {"a source folder above the drive", "SET_SOURCE_DIR = \"C:\\Pkg\" SET_SOURCE_DIR = \"..\\..\\..\\etc\"",
         "SET_SOURCE_DIR: Error - C:\\Pkg\\..\\..\\..\\etc is outside the machine"},
        {"a source folder beside the package folder", "SET_SOURCE_DIR = \"\" SET_SOURCE_DIR = \"..\\{Oname}\"",
         "SET_SOURCE_DIR: Error - {P}\\..\\{Oname} is outside the machine"},
        {"a destination folder above the drive", "SET_DEST_DIR = \"C:\\Dest\" SET_DEST_DIR = \"..\\..\\..\\dir\"",
         "SET_DEST_DIR: Error - C:\\Dest\\..\\..\\..\\dir is outside the machine"},
        {"a file copied from above the drive",
         "SET_SOURCE_DIR = \"C:\\Pkg\" SET_DEST_DIR = \"C:\\Dest\" COPY_FILE = \"..\\..\\..\\etc\\passwd\"",
         "COPY_FILE: Error - C:\\Pkg\\..\\..\\..\\etc\\passwd is outside the machine"},
        {"a file copied from beside the package folder",
         "SET_SOURCE_DIR = \"\" SET_DEST_DIR = \"C:\\Dest\" COPY_FILE = \"..\\{Oname}\\keep.txt\"",
         "COPY_FILE: Error - {P}\\..\\{Oname}\\keep.txt is outside the machine"},
        {"a file copied to above the drive",
         "SET_SOURCE_DIR = \"C:\\Pkg\" SET_DEST_DIR = \"C:\\Dest\" COPY_FILE = \"..\\..\\..\\a.txt\"",
         "COPY_FILE: Error - C:\\Pkg\\..\\..\\..\\a.txt is outside the machine"},
        {"a folder tree copied from above the drive",
         "SET_SOURCE_DIR = \"C:\\Pkg\" SET_DEST_DIR = \"C:\\Dest\" COPY_DIR = \"..\\..\\..\\etc\"",
         "COPY_DIR: Error - C:\\Pkg\\..\\..\\..\\etc is outside the machine"},
        {"a folder tree deleted above the drive", "SET_DEST_DIR = \"C:\\Dest\" DELETE_FOLDER = \"..\\..\\..\\dir\"",
         "DELETE_FOLDER: Error - C:\\Dest\\..\\..\\..\\dir is outside the machine"},
        {"a zip beside the package folder", "UNZIP_FILE = \"..\\{Oname}\\x.zip\"",
         "UNZIP_FILE: Error - {P}\\..\\{Oname}\\x.zip is outside the machine"},
        {"a host folder zipped", "SET_DEST_DIR = \"C:\\Out\" ZIP_TO_FILE = \"{O}\"; \"o.zip\"",
         "ZIP_TO_FILE: Error - {O} is outside the machine"},
        {"a zip written above the drive", "SET_DEST_DIR = \"C:\\Out\" ZIP_TO_FILE = \"C:\\Pkg\"; \"..\\..\\..\\o.zip\"",
         "ZIP_TO_FILE: Error - C:\\Out\\..\\..\\..\\o.zip is outside the machine"},
        {"a host program launched", "LAUNCH_APP = \"/bin/true\"",
         "LAUNCH_APP: Error - /bin/true is outside the machine"},
        {"host instructions", "SHOW_INSTRUCTIONS = \"/etc/hostname\"",
         "SHOW_INSTRUCTIONS: Error - /etc/hostname is outside the machine"},
        {"a driver file above the drive",
         "SET_SOURCE_DIR = \"C:\\Pkg\" INSTALL_DRIVER = \"USB\\VID_9\"; \"..\\..\\..\\x.inf\"",
         "INSTALL_DRIVER: Error - C:\\Pkg\\..\\..\\..\\x.inf is outside the machine"},
        {"a 0xFF byte between statements", "SET_PACKAGE_VER = \"1\" \xFF CREATE_FOLDER = \"C:\\Late\"", notReadToEnd},
        {"a 0xFF byte in a comment",
         "SET_SOURCE_DIR = \"C:\\Pkg\" SET_DEST_DIR = \"C:\\Dest\" COPY_FILE = \"a.txt\"\n"
         "/* \xFF */ CREATE_FOLDER = \"C:\\Late\"",
         notReadToEnd},
    };
    const auto before = ferrule_test::TakeSnapshot(th::test::TestTempDir(), {root.Path()});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(RunText(Fill(c.script, places)), kXErrFailed);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
        EXPECT_TRUE(Logged(Fill(c.logLine, places))) << Fill(c.logLine, places);
        EXPECT_EQ(ferrule_test::TakeSnapshot(th::test::TestTempDir(), {root.Path()}), before);
    }
    EXPECT_TRUE(host.launched.empty());
    EXPECT_TRUE(host.drivers.empty());
    EXPECT_TRUE(host.shown.empty());
    EXPECT_FALSE(Exists("C:\\Late")) << "nothing after the 0xFF byte runs";
    EXPECT_FALSE(Exists("C:\\Dest\\a.txt")) << "a failed script makes no queued copy";
    EXPECT_STREQ(state.packageVersion.CStr(), "1");

    // What a package may do: read its own folder, and use relative paths from a current
    // folder on a drive; a 0xFF byte at the very end leaves nothing unread.
    EXPECT_EQ(RunText("SET_SOURCE_DIR = \"\" SET_DEST_DIR = \"C:\\Dest\" COPY_FILE = \"inpkg.txt\"\xFF"), kXOk);
    EXPECT_EQ(ReadHost(Host("C:\\Dest\\inpkg.txt")), "from the package");
    {
        const ScopedCurrentFolder onDrive(Host("C:\\Work"));
        EXPECT_EQ(RunText("CREATE_FOLDER = \"Made\" CREATE_FOLDER = \"..\\Beside\""), kXOk);
    }
    EXPECT_TRUE(Exists("C:\\Work\\Made"));
    EXPECT_TRUE(Exists("C:\\Beside"));

    // A value that doubles on every line, its pairs cancelling so that the folder stays the
    // current one: refused once it outgrows the longest value, in moments.
    {
        const ScopedCurrentFolder onDrive(Host("C:\\Work"));
        std::string doubling = "SET TEMP_DIR = \"t\\..\"\n";
        for (int i = 0; i < 30; ++i) doubling += "SET TEMP_DIR = \"%TEMP_DIR%\\%TEMP_DIR%\"\n";
        // Uncapped, the value reaches gigabytes: the peak of the process's memory tells.
        const long peakBefore = PeakResidentKb();
        EXPECT_EQ(RunText(doubling), kXErrFailed);
        EXPECT_LT(PeakResidentKb() - peakBefore, 64 * 1024) << "kB more at the peak";
    }
    EXPECT_TRUE(Logged("SET: Error - value longer than 32767 characters"));
    EXPECT_EQ(state.tempFolder.Length(), 20479u) << "the last value that fitted";

    // Without a package folder, an empty source folder stays unset rather than refused.
    state.packageFolder = "";
    EXPECT_EQ(RunText("SET_SOURCE_DIR = \"\" COPY_ALL"), kXErrFailed);
    EXPECT_TRUE(Logged("COPY_ALL: Error - source path is empty"));
    EXPECT_EQ(ferrule_test::TakeSnapshot(th::test::TestTempDir(), {root.Path()}), before);
}

// Links lead nowhere a script may not go: one on a removable drive, in the package folder or
// already on drive C: that points off the machine is refused wherever a path passes through
// it, with the same line as any other path outside the machine, and nothing outside changes.
// Links that stay on the machine work, and deleting a link deletes only the link.
TEST_F(Scripts, LinksOffTheMachineAreNotFollowed) {
    const fs::path outside = th::test::MakeTempDir("outside");
    WriteHost(outside / "keep.txt", "keep");
    WriteHost(outside / "victimdir" / "inner.txt", "inner");
    WriteHost(outside / "x.zip", "not really a zip");
    const fs::path usb = th::test::MakeTempDir("usb");
    WriteHost(root.Path() / "drives.conf", "D = removable " + usb.string() + "\n");
    fs::create_directory_symlink(outside, usb / "out");
    fs::create_directories(usb / "sub");
    fs::create_symlink(outside / "new.txt", usb / "sub" / "new");  // dangling: a write would make it
    fs::create_symlink(outside / "keep.txt", usb / "filelink");
    const fs::path package = th::test::MakeTempDir("package");
    fs::create_directory_symlink(outside, package / "etc");
    state.packageFolder = package.string().c_str();
    WriteHost(Host("C:\\Pkg\\a.txt"), "A");
    WriteHost(Host("C:\\Pkg\\new"), "new");
    fs::create_directory_symlink(outside, Host("C:\\Pkg") / "ext");
    fs::create_directory_symlink(outside, Host("C:\\") / "Out");
    fs::create_directories(Host("C:\\Files"));
    fs::create_symlink(outside / "keep.txt", Host("C:\\Files") / "pass");
    fs::create_directories(Host("C:\\Real"));
    fs::create_directory_symlink(Host("C:\\Real"), Host("C:\\") / "Inside");
    fs::create_directory_symlink(Host("C:\\Real"), usb / "toC");

    const std::vector<std::pair<std::string, std::string>> places = {{"{P}", package.string()}};
    struct Case {
        const char* what;
        std::string script;
        std::string logLine;
    };
    const Case cases[] = {
        {"a folder made through a link on a removable drive", "CREATE_FOLDER = \"D:\\out\\made\"",
         "CREATE_FOLDER: Error - D:\\out\\made is outside the machine"},
        {"a tree deleted through a link", "DELETE_FOLDER = \"D:\\out\\victimdir\"",
         "DELETE_FOLDER: Error - D:\\out\\victimdir is outside the machine"},
        {"a file deleted through a link", "DELETE_FILE = \"D:\\OUT\\keep.txt\"",
         "DELETE_FILE: Error - D:\\OUT\\keep.txt is outside the machine"},
        {"an install root behind a link", "SET INSTALL_ROOT = \"D:\\out\"",
         "SET: Error - D:\\out is outside the machine"},
        {"a product folder behind a link already on C:",
         "SET INSTALL_ROOT = \"C:\\Root\" SET PRODUCT_DIR = \"C:\\Out\\prod\"",
         "SET: Error - C:\\Out\\prod is outside the machine"},
        {"a temporary folder behind a link", "SET TEMP_DIR = \"C:\\Out\\temp\"",
         "SET: Error - C:\\Out\\temp is outside the machine"},
        {"a file renamed out through a link", "RENAME_FILE = \"C:\\Pkg\\a.txt\"; \"D:\\out\\a.txt\"",
         "RENAME_FILE: Error - D:\\out\\a.txt is outside the machine"},
        {"a file renamed in from behind a link", "RENAME_FILE = \"D:\\out\\keep.txt\"; \"C:\\k.txt\"",
         "RENAME_FILE: Error - D:\\out\\keep.txt is outside the machine"},
        {"a backup of a folder behind a link", "BACKUP_DIR = \"D:\\out\\victimdir\"",
         "BACKUP_DIR: Error - D:\\out\\victimdir is outside the machine"},
        {"a destination behind a link on C:", "SET_SOURCE_DIR = \"C:\\Pkg\" SET_DEST_DIR = \"C:\\Out\"",
         "SET_DEST_DIR: Error - C:\\Out is outside the machine"},
        {"a file made where a dangling link points",
         "SET_SOURCE_DIR = \"C:\\Pkg\" SET_DEST_DIR = \"D:\\sub\" COPY_FILE = \"new\"",
         "COPY_FILE: Error - D:\\sub\\new is outside the machine"},
        {"a source folder behind a link in the package folder", "SET_SOURCE_DIR = \"\" SET_SOURCE_DIR = \"etc\"",
         "SET_SOURCE_DIR: Error - {P}\\etc is outside the machine"},
        {"a file copied through a link in the package folder",
         "SET_SOURCE_DIR = \"\" SET_DEST_DIR = \"C:\\Dest\" COPY_FILE = \"etc\\keep.txt\"",
         "COPY_FILE: Error - {P}\\etc\\keep.txt is outside the machine"},
        {"a file copied through a link in a package folder on C:",
         "SET_SOURCE_DIR = \"C:\\Pkg\" SET_DEST_DIR = \"C:\\Dest\" COPY_FILE = \"ext\\keep.txt\"",
         "COPY_FILE: Error - C:\\Pkg\\ext\\keep.txt is outside the machine"},
        {"a tree copied through a link in the package folder",
         "SET_SOURCE_DIR = \"\" SET_DEST_DIR = \"C:\\Dest\" COPY_DIR = \"etc\"",
         "COPY_DIR: Error - {P}\\etc is outside the machine"},
        {"a zip read through a link", "UNZIP_FILE = \"etc\\x.zip\"",
         "UNZIP_FILE: Error - {P}\\etc\\x.zip is outside the machine"},
        {"a folder zipped through a link", "SET_DEST_DIR = \"C:\\Zips\" ZIP_TO_FILE = \"D:\\out\"; \"o.zip\"",
         "ZIP_TO_FILE: Error - D:\\out is outside the machine"},
        {"a zip written through a link", "SET_DEST_DIR = \"C:\\Zips\" ZIP_TO_FILE = \"C:\\Pkg\"; \"..\\Out\\o.zip\"",
         "ZIP_TO_FILE: Error - C:\\Zips\\..\\Out\\o.zip is outside the machine"},
        {"a linked file zipped", "SET_DEST_DIR = \"C:\\Zips\" ZIP_TO_FILE = \"C:\\Files\"; \"f.zip\"",
         "ZipFolder: Error - C:\\Files\\pass leads outside the machine"},
        {"instructions read through a link", "SHOW_INSTRUCTIONS = \"D:\\out\\keep.txt\"",
         "SHOW_INSTRUCTIONS: Error - D:\\out\\keep.txt is outside the machine"},
        {"a program launched through a link", "LAUNCH_APP = \"D:\\out\\keep.txt\"",
         "LAUNCH_APP: Error - D:\\out\\keep.txt is outside the machine"},
        {"a shortcut written through a link", "CREATE_SHORTCUT = \"C:\\Pkg\\a.txt\"; \"C:\\Out\\x.lnk\"; \"d\"",
         "CREATE_SHORTCUT: Error - C:\\Out\\x.lnk is outside the machine"},
    };
    const auto before = ferrule_test::TakeSnapshot(th::test::TestTempDir(), {root.Path()});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(RunText(Fill(c.script, places)), kXErrFailed);
        EXPECT_TRUE(Logged(Fill(c.logLine, places))) << Fill(c.logLine, places);
        EXPECT_EQ(ferrule_test::TakeSnapshot(th::test::TestTempDir(), {root.Path()}), before);
    }
    EXPECT_TRUE(host.launched.empty());
    EXPECT_TRUE(host.shown.empty());
    EXPECT_FALSE(Exists("C:\\k.txt"));

    // Links that stay on the machine work; deleting a link deletes the link, not what it
    // points to.
    EXPECT_EQ(RunText("SET_SOURCE_DIR = \"C:\\Pkg\" SET_DEST_DIR = \"C:\\Inside\\sub\" COPY_FILE = \"a.txt\" "
                      "CREATE_FOLDER = \"D:\\toC\\made\""),
              kXOk);
    EXPECT_EQ(ReadHost(Host("C:\\Real\\sub\\a.txt")), "A");
    EXPECT_TRUE(Exists("C:\\Real\\made"));
    const auto outsideBefore = ferrule_test::TakeSnapshot(outside);
    EXPECT_EQ(RunText("DELETE_FOLDER = \"D:\\out\" DELETE_FILE = \"D:\\filelink\""), kXOk);
    EXPECT_FALSE(fs::exists(fs::symlink_status(usb / "out")));
    EXPECT_FALSE(fs::exists(fs::symlink_status(usb / "filelink")));
    EXPECT_EQ(ferrule_test::TakeSnapshot(outside), outsideBefore);
    EXPECT_FALSE(outsideBefore.empty());
}

// A link that a statement moves is judged where it leads from its new place: a relative
// link whose ".." steps stay on C: where it lies, but reach "/" and a host file from a
// shallower folder, is not moved there; links that lead onto the machine from there move.
TEST_F(Scripts, ALinkMovedIsJudgedWhereItLeadsFromItsNewPlace) {
    // The number of components of a host path below "/".
    auto depth = [](const fs::path& p) {
        const fs::path relative = fs::canonical(p).relative_path();
        return size_t(std::distance(relative.begin(), relative.end()));
    };
    const fs::path outside = th::test::MakeTempDir("outside");
    const fs::path victim = outside / "victim.txt";
    fs::create_directories(Host("C:\\Program Files\\Ferrule"));
    const fs::path drive = fs::canonical(Host("C:\\"));
    const size_t ups = depth(Host("C:\\Program Files\\Ferrule"));
    // The old folder lies ups levels below C:, so that the same steps end on C: there.
    std::string oldFolder = "C:\\Pkg";
    for (size_t i = 1; i < ups; ++i) oldFolder += "\\d";
    fs::create_directories(Host(oldFolder));
    ASSERT_EQ(depth(Host(oldFolder)), depth(drive) + ups);
    std::string target;
    for (size_t i = 0; i < ups; ++i) target += "../";
    target += victim.relative_path().string();
    fs::create_symlink(target, Host(oldFolder) / "deep");
    const std::string link = oldFolder + "\\deep";
    // Where it leads from its own depth: a file on C:.
    WriteHost(drive / victim.relative_path(), "on C:");

    EXPECT_EQ(RunText("RENAME_FILE = \"" + link + "\"; \"C:\\Program Files\\Ferrule\\log.txt\""), kXErrFailed);
    EXPECT_TRUE(Logged("RENAME_FILE: Error - the link " + link +
                       " would lead outside the machine from C:\\Program Files\\Ferrule\\log.txt"))
        << Log();
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(Host(link)))) << "the link stays where it was";
    EXPECT_FALSE(fs::exists(fs::symlink_status(Host("C:\\Program Files\\Ferrule\\log.txt"))));
    EXPECT_FALSE(fs::exists(victim));

    // Moved to a folder as deep, the link still leads onto C:; an absolute link to a file on
    // C: leads there from anywhere.
    WriteHost(Host("C:\\Real\\file.txt"), "real");
    fs::create_symlink(Host("C:\\Real\\file.txt"), Host("C:\\Pkg\\abs"));
    std::string sameDepth = "C:\\Other";
    for (size_t i = 1; i < ups; ++i) sameDepth += "\\e";
    fs::create_directories(Host(sameDepth));
    EXPECT_EQ(RunText("RENAME_FILE = \"" + link + "\"; \"" + sameDepth +
                      "\\moved\"\n"
                      "RENAME_FILE = \"C:\\Pkg\\abs\"; \"C:\\Program Files\\Ferrule\\abs.txt\""),
              kXOk);
    EXPECT_EQ(fs::read_symlink(Host(sameDepth + "\\moved")).string(), target);
    EXPECT_EQ(ReadHost(Host("C:\\Program Files\\Ferrule\\abs.txt")), "real");
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(Host("C:\\Program Files\\Ferrule\\abs.txt"))));
}

TEST_F(Scripts, InstructionsWithoutSourceFolderAreLookedForAtTheDriveRoot) {
    const fs::path outside = th::test::MakeTempDir("outside");
    // The same name in the current folder is not the one meant.
    WriteHost(outside / "Manual.txt", "from the current folder");
    WriteHost(Host("C:\\Manual.txt"), "from the drive");
    const ScopedCurrentFolder cwd(outside);
    EXPECT_EQ(RunText("SHOW_INSTRUCTIONS = \"Manual.txt\""), kXOk);
    EXPECT_EQ(host.shown, std::vector<std::string>{"from the drive"});
}

TEST_F(Scripts, LaunchThatCannotStartIsLoggedAsSuch) {
    host.realLaunch = true;
    WriteHost(Host("C:\\App\\notes.exe"), "plain text, not a program");
    WriteHost(Host("C:\\App\\run.exe"), "#!/bin/sh\nexit 0\n");
    fs::permissions(Host("C:\\App\\run.exe"), fs::perms::owner_exec, fs::perm_options::add);
    // A file named like a program on PATH is the file that is started.
    WriteHost(Host("C:\\App\\true"), "not the host's true");

    struct Case {
        const char* path;
        bool started;
    };
    const Case cases[] = {{"C:\\App\\notes.exe", false}, {"C:\\App\\run.exe", true}, {"true", false}};
    const ScopedCurrentFolder cwd(Host("C:\\App"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(RunText(std::string("LAUNCH_APP = \"") + c.path + "\""), kXOk) << "the answer stays 0";
        const std::string started = std::string("LAUNCH_APP: App ") + c.path + " has launched";
        const std::string failed = std::string("LAUNCH_APP: Error - app ") + c.path + " could not be launched";
        EXPECT_EQ(Logged(started), c.started);
        EXPECT_EQ(Logged(failed), !c.started);
    }
}

}  // namespace
