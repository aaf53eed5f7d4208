// The toolkit-free steps of the installer's start-up: its version, the server preferences
// and what the log keeps of them, the folders, the old temporary folder, the installer's own
// record entry, and the messages held until the program can show them.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "FerruleTestSupport.h"
#include "app/FerruleDialogs.h"
#include "app/InstallerStartup.h"
#include "core/XApplication.h"
#include "engine/InstallerSystem.h"
#include "engine/PackageList.h"
#include "platform/Registry.h"

namespace {

using ferrule_test::FakeDialogs;
using ferrule_test::Host;
using ferrule_test::LoggedRootTest;

// The base class supplies the machine root and Log() to the tests that touch the registry, files
// or log. The plain TEST cases below work on values alone and need neither.
class Startup : public LoggedRootTest {};

// A failed ASSERT leaves only the function it stands in. If the write fails here the test is
// marked as failed, but the caller still runs on.
void WritePref(const char* name, const char* text) {
    ASSERT_EQ(WriteRegistryString(kInstallerPrefsKey, name, text), kXOk);
}

TEST(InstallerVersion, ReadsOneZeroZeroTwentyThree) {
    EXPECT_STREQ(InstallerVersionText().CStr(), "1.0.023");
}

TEST(ServerSettingsText, TheFieldShowsAddressBackslashPathAndTheResultSplitsBack) {
    ServerSettings stored;
    stored.address = "A";
    stored.sourcePath = "Share\\Packages";
    EXPECT_STREQ(ServerPathText(stored).CStr(), "A\\Share\\Packages");

    // The text is cut at the first backslash for the address, at the first ";" for the path and at
    // the second ";" for the user. In "H;ops;pw" no backslash comes before the ";", so the path
    // stays empty.
    const struct {
        const char* result;
        const char* address;
        const char* path;
        const char* user;
        const char* password;
    } cases[] = {
        {"H\\dir\\sub;ops;pw", "H", "dir\\sub", "ops", "pw"},
        {"H\\dir\\sub;ops;", "H", "dir\\sub", "ops", ""},
        {"H;ops;pw", "H", "", "ops", "pw"},
        {"H\\dir", "H", "dir", "", ""},
        // The password keeps whatever it holds after the second ";".
        {"H\\dir;ops;a;b\\c", "H", "dir", "ops", "a;b\\c"},
        {"", "", "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.result);
        const ServerSettings parsed = ParseServerSettings(c.result);
        EXPECT_STREQ(parsed.address.CStr(), c.address);
        EXPECT_STREQ(parsed.sourcePath.CStr(), c.path);
        EXPECT_STREQ(parsed.userName.CStr(), c.user);
        EXPECT_STREQ(parsed.password.CStr(), c.password);
    }
}

TEST_F(Startup, SavedServerSettingsLeaveThePasswordOutOfTheRegistryAndTheLog) {
    SaveServerSettings(ParseServerSettings("H\\dir\\sub;ops;Pw9sEcret"));
    const ServerSettings read = ReadServerSettings();
    EXPECT_STREQ(read.address.CStr(), "H");
    EXPECT_STREQ(read.sourcePath.CStr(), "dir\\sub");
    EXPECT_STREQ(read.userName.CStr(), "ops");
    // The settings that were saved did hold a password, so an empty one here shows that saving
    // leaves it out instead of storing it.
    EXPECT_TRUE(read.password.IsEmpty());
    EXPECT_NE(Log().find("Server settings saved: IP: H, Source Path: dir\\sub, User: ops"), std::string::npos);
    EXPECT_EQ(Log().find("Pw9sEcret"), std::string::npos);
}

TEST_F(Startup, ServerSettingsTheStoreRefusesAreNotLoggedAsSaved) {
    // A damaged store refuses every write.
    ASSERT_EQ(WriteRegistryString(kInstallerPrefsKey, "ServerIP", "before"), kXOk);
    // The store is closed before its file is overwritten, so the next access has to open it again
    // and meets the damage.
    platform::RegShutdown();
    {
        // Opening for both reading and writing keeps the file and fails if it is missing, where a
        // plain output stream would create an empty one. The junk covers the header at the start,
        // without which SQLite does not accept a file as a database.
        std::fstream f(root.Path() / "registry.sqlite3", std::ios::in | std::ios::out | std::ios::binary);
        ASSERT_TRUE(f.is_open());
        const std::string junk(8192, 'x');
        f.write(junk.data(), std::streamsize(junk.size()));
    }
    SaveServerSettings(ParseServerSettings("H\\dir;ops;pw"));
    EXPECT_EQ(Log().find("Server settings saved"), std::string::npos) << Log();
    EXPECT_NE(Log().find("ERROR: server settings could not be saved"), std::string::npos) << Log();
    platform::RegShutdown();
}

TEST_F(Startup, ServerPreferencesHaveDefaultsAndThePasswordNeverReachesTheLog) {
    const ServerSettings defaults = ReadServerSettings();
    EXPECT_STREQ(defaults.address.CStr(), "127.0.0.1");
    EXPECT_STREQ(defaults.sourcePath.CStr(), "TH Depot\\Packages");
    EXPECT_TRUE(defaults.userName.IsEmpty());
    EXPECT_TRUE(defaults.password.IsEmpty());
    EXPECT_NE(Log().find("Server IP: 127.0.0.1, Source Path: TH Depot\\Packages, User: "), std::string::npos);

    WritePref("ServerIP", "10.1.2.3");
    WritePref("ServerSrcPath", "Depot\\Lists");
    WritePref("ServerUsername", "builder");
    // Written straight to the registry, since SaveServerSettings stores no password. Reading must
    // hand it back to the caller and still keep it out of the line it logs.
    WritePref("ServerPassword", "s3cret-Word");
    const ServerSettings read = ReadServerSettings();
    EXPECT_STREQ(read.address.CStr(), "10.1.2.3");
    EXPECT_STREQ(read.userName.CStr(), "builder");
    EXPECT_STREQ(read.password.CStr(), "s3cret-Word");
    EXPECT_NE(Log().find("Server IP: 10.1.2.3, Source Path: Depot\\Lists, User: builder"), std::string::npos);
    EXPECT_EQ(Log().find("s3cret-Word"), std::string::npos);
}

TEST_F(Startup, FoldersComeFromTheSystemAndThePlatformFolderFromItsPreference) {
    InstallerState state;
    // A value left from before must not survive: the call below has to replace it with
    // "c:\THITemp".
    state.tempFolder = "c:\\Elsewhere";
    FillInstallerFolders(state);
    EXPECT_STREQ(state.windowsFolder.CStr(), "C:\\Windows");
    EXPECT_STREQ(state.programFilesFolder.CStr(), "C:\\Program Files");
    EXPECT_STREQ(state.tempFolder.CStr(), "c:\\THITemp");
    EXPECT_STREQ(state.platformFolder.CStr(), "C:\\Tarnholt");
    EXPECT_STREQ(state.startMenuFolder.CStr(), "C:\\Documents and Settings\\All Users\\Start Menu");
    EXPECT_NE(Log().find("WindowsDir: C:\\Windows, ProgFilesDir: C:\\Program Files, TempDir: c:\\THITemp, "
                         "TarnholtDir: C:\\Tarnholt, Desktop: "),
              std::string::npos);

    WritePref("tarnholtDir", "D:\\Platform");
    FillInstallerFolders(state);
    EXPECT_STREQ(state.platformFolder.CStr(), "D:\\Platform");
}

TEST_F(Startup, TheOldTemporaryFolderGoesWithEverythingInIt) {
    ferrule_test::WriteHost(Host("c:\\THITemp\\sub\\left.txt"), "x");
    // The state is left as constructed, with no temporary folder set, and the old folder is found
    // all the same.
    InstallerState state;
    DeleteOldTemporaryFolder(state);
    EXPECT_FALSE(std::filesystem::exists(Host("c:\\THITemp")));
    EXPECT_NE(Log().find("Deleted temp directory: c:\\THITemp"), std::string::npos);

    DeleteOldTemporaryFolder(state);  // none left: nothing to say
    const std::string log = Log();
    // The first and the last match are at the same place only if the line occurs once. With no
    // match at all both would be npos and equal too, but the check above has already found one.
    EXPECT_EQ(log.find("Deleted temp directory"), log.rfind("Deleted temp directory"));
}

TEST_F(Startup, OnlyTheInstalledLocationWritesTheInstallersOwnRecordEntry) {
    const struct {
        const char* root;
        bool installed;
    } cases[] = {
        {"C:\\Program Files\\Ferrule", true},
        {"c:\\program files\\FERRULE", true},
        {"C:\\Program Files\\Ferrule\\bin", false},
        {"C:\\Work", false},
        {"/home/user/ferrule", false},
    };
    // The record is deleted at the start of each case. Otherwise the entry written by the first
    // case would still read "1.0.023" in the third, where none may exist.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.root);
        (void)platform::RegDeleteTree(platform::HKEY_LOCAL_MACHINE,
                                      "SOFTWARE\\Tarnholt\\Packages");  // absent in the first case: nothing to delete
        InstallerState state;
        // The folders have to be filled in before NoteInstalledLocation, which compares the root
        // folder with the "Ferrule" folder under Program Files. The match ignores case but must be
        // exact: the "bin" folder below it does not count.
        FillInstallerFolders(state);
        state.rootFolder = c.root;
        EXPECT_EQ(NoteInstalledLocation(state), c.installed);
        EXPECT_EQ(state.runningFromInstalledLocation, c.installed);
        const XString entry = ReadRegistryString(kInstallationRecordKey, "Ferrule", "");
        EXPECT_STREQ(entry.CStr(), c.installed ? "1.0.023" : "");
    }
    const std::string log = Log();
    EXPECT_NE(log.find("installedLocation: C:\\Program Files\\Ferrule"), std::string::npos);
    EXPECT_NE(log.find("Is running from installed location: C:\\Program Files\\Ferrule"), std::string::npos);
    EXPECT_NE(log.find("CreateRegKeyVal for Ferrule done"), std::string::npos);
}

TEST(HeldMessages, WaitUntilShownInOrderWhileQuestionsGoOnAtOnce) {
    FakeDialogs target;
    // The wrapper passes its calls on to target, which must therefore outlive it. Messages wait in
    // the wrapper, but a question needs its answer at once, so the 2 returned below comes straight
    // from target.
    DeferredDialogs deferred(target);
    deferred.ShowMessage("No File", "No installation file(s) detected!", "OK");
    deferred.ShowMessage("Error", "Second", "OK");
    EXPECT_TRUE(target.messages.empty());
    target.answer = 2;
    EXPECT_EQ(deferred.AskOkCancel("Are You Sure?", "Go on?", "OK", "Cancel"), 2);
    EXPECT_EQ(target.questions.size(), 1u);

    deferred.ShowHeld();
    ASSERT_EQ(target.messages.size(), 2u);
    EXPECT_EQ(target.messages[0], "No File|No installation file(s) detected!|OK");
    EXPECT_EQ(target.messages[1], "Error|Second|OK");
    // Showing the messages also empties the queue, so a second call adds nothing.
    deferred.ShowHeld();
    EXPECT_EQ(target.messages.size(), 2u);
}

}  // namespace
