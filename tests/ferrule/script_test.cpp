#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FerruleTestSupport.h"
#include "TestRoot.h"
#include "core/XLog.h"
#include "engine/InstallerFiles.h"
#include "engine/ScriptInterpreter.h"

using namespace ferrule_test;

namespace {

// The installer's window and the system, recorded.
class FakeHost : public InstallerHost {
public:
    void SetProgress(const char* text, int32 percent) override {
        if (text) texts.push_back(text);
        if (percent >= 0) lastPercent = percent;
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
    XResult LaunchApp(const char* path) override {
        launched.push_back(path);
        return kXOk;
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
};

class Scripts : public ::testing::Test {
protected:
    void SetUp() override {
        log = OpenLog(false, "C:\\log.txt", true);
        SetCurrentLog(log);
        state.tempFolder = "C:\\THITemp";
        state.packageFolder = "C:\\Pkg";
        state.rootFolder = "C:\\Ferrule";
        state.windowsFolder = "C:\\Windows";
        state.systemFolder = "C:\\Windows\\System32";
        state.programFilesFolder = "C:\\Program Files";
        state.platformFolder = "C:\\Tarnholt";
    }
    void TearDown() override { CloseLog(log); }

    XResult RunText(const std::string& text, const std::string& name = "C:\\Pkg\\Script.txt") {
        WriteHost(Host(name), text);
        return interpreter.RunInstallScript(name.c_str());
    }
    std::string Log() {
        log->WriteOut();
        return ReadHost(Host("C:\\log.txt"));
    }
    bool Logged(const std::string& line) { return Log().find(line + "\r\n") != std::string::npos; }
    bool Exists(const std::string& windowsPath) { return fs::exists(Host(windowsPath)); }

    th::test::ScopedMachineRoot root;
    XLog* log = nullptr;
    InstallerState state;
    FakeHost host;
    ScriptInterpreter interpreter{state, host};
};

TEST_F(Scripts, StrayTokensAreSkippedAndKeywordsMatchInAnyCase) {
    EXPECT_EQ(RunText("\"stray\" 42 ; , = INSTALL_ROOT whatever 1.5 /* c */ // line\n"
                      "set_package_ver = \"1.2\" Quit_Installer"),
              kXOk);
    EXPECT_STREQ(state.packageVersion.CStr(), "1.2");
    EXPECT_TRUE(state.quitRequested);
    EXPECT_GE(host.rounds, 9) << "a dispatch round for every statement-level token";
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
        {"a command left to the application ends the script", "CREATE_REG_KEY_VAL = \"DWORD\"", kXErrFailed, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        state.packageVersion = "";
        EXPECT_EQ(RunText(c.script), c.result);
        EXPECT_STREQ(state.packageVersion.CStr(), c.version);
    }
    EXPECT_TRUE(Logged("SET_PACKAGE_VER: Error - version is empty"));
    EXPECT_TRUE(Logged("CREATE_REG_KEY_VAL: Error - command not available"));
    EXPECT_TRUE(host.slept.empty());
    EXPECT_EQ(RunText("SLEEP = 25 SLEEP = -5"), kXOk);
    EXPECT_EQ(host.slept, std::vector<uint32>{25});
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

}  // namespace
