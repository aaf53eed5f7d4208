// Ferrule end to end on what a package can leave behind for the program's next start: the
// installer's own update preferences written by a package's script, pointing the relaunch
// step at folders outside the machine, and a registry store that is a second name of a file
// elsewhere. The real program in a fresh machine root under the test run's X display; each
// start has a deadline after which the test kills it.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>

#include "FerruleE2eSupport.h"
#include "X11ScreenSupport.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

using namespace ferrule_e2e;

using FerrulePrefs = ProgramTest;

// Every entry below the folder, links not followed: relative path to its contents (a file),
// "<folder>" or "-> target" (a link).
std::map<std::string, std::string> Snapshot(const fs::path& folder) {
    std::map<std::string, std::string> out;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = fs::relative(it->path(), folder).generic_string();
        if (it->is_symlink())
            out[name] = "-> " + fs::read_symlink(it->path()).string();
        else if (it->is_directory())
            out[name] = "<folder>";
        else
            out[name] = th::test::ReadFileText(it->path());
    }
    return out;
}

// An executable that leaves a file beside itself (named like it, with ".ran") when it runs.
void PlaceMarker(const fs::path& program) {
    fs::create_directories(program.parent_path());
    th::test::WriteFileText(program, "#!/bin/sh\n: > '" + program.string() + ".ran'\n");
    fs::permissions(program, fs::perms::owner_all);
}

}  // namespace

// A package's script points the installer's own update at host folders outside the machine
// (an installed folder with a program in it, its ".bak" and ".new"). At the next start, an
// ordinary quiet install, the relaunch step refuses them with its reason in its log, clears
// the relaunch value and the install asked for runs; nothing outside is deleted, renamed,
// written or started.
TEST_F(FerrulePrefs, UpdatePreferencesAPackageWroteForFoldersOutsideTheMachineAreRefused) {
    const fs::path outside = th::test::MakeTempDir("prefs-outside");
    const fs::path x = outside / "X";
    PlaceMarker(x / "Ferrule");
    PlaceMarker(fs::path(x.string() + ".new") / "Ferrule");
    th::test::WriteFileText(fs::path(x.string() + ".bak") / "kept.txt", "kept");
    const auto before = Snapshot(outside);

    Write("C:\\Pkg\\Prefs.txt", std::string(kPackageLine) +
                                    "SET_REG_KEY_BASE = \"HKEY_LOCAL_MACHINE\\SOFTWARE\\Tarnholt\\Ferrule\\Prefs\"\n"
                                    "CREATE_REG_KEY_VAL = \"DWORD\" ; \"installUpdateRelaunch\" ; \"1\"\n"
                                    "CREATE_REG_KEY_VAL = \"STRING\" ; \"installUpdateDefaultPath\" ; \"" +
                                    x.string() +
                                    "\"\n"
                                    "CREATE_REG_KEY_VAL = \"STRING\" ; \"installUpdateBackupPath\" ; \"" +
                                    x.string() +
                                    ".bak\"\n"
                                    "CREATE_REG_KEY_VAL = \"STRING\" ; \"installUpdateBuildPath\" ; \"" +
                                    x.string() + ".new\"\n");
    {
        Ferrule writer("C:\\Ferrule", {"-IqC:\\Pkg\\Prefs.txt"});
        ASSERT_TRUE(writer.Ended(60s)) << writer.Log();
        ASSERT_TRUE(WIFEXITED(writer.ExitStatus()) && WEXITSTATUS(writer.ExitStatus()) == 0) << writer.Log();
    }
    ASSERT_EQ(RegText("SOFTWARE\\Tarnholt\\Ferrule\\Prefs", "installUpdateDefaultPath"), x.string())
        << "the package's script wrote the preferences";

    Write("C:\\Pkg\\Install.txt", std::string(kPackageLine) + "CREATE_FOLDER = \"C:\\Installed\"\n");
    fs::remove(Host("C:\\Ferrule\\log.txt"));
    Ferrule program("C:\\Ferrule", {"-IqC:\\Pkg\\Install.txt"});
    ASSERT_TRUE(program.Ended(60s)) << "the program hangs\n" << program.Log();
    ASSERT_TRUE(WIFEXITED(program.ExitStatus())) << "signal " << WTERMSIG(program.ExitStatus());
    EXPECT_EQ(WEXITSTATUS(program.ExitStatus()), 0) << program.Log();
    const std::string relaunchLog = Read("C:\\Ferrule\\relaunchLog.txt");
    EXPECT_NE(relaunchLog.find("The install update folder " + x.string() +
                               " is not the installer's own on this machine: nothing is renamed\r\n"),
              std::string::npos)
        << relaunchLog;
    EXPECT_TRUE(program.Logged("installUpdateRelaunch pref: 1")) << program.Log();
    EXPECT_EQ(RegText("SOFTWARE\\Tarnholt\\Ferrule\\Prefs", "installUpdateRelaunch"), "");
    // The install asked for ran; outside, nothing changed and nothing ran.
    EXPECT_TRUE(fs::is_directory(Host("C:\\Installed"))) << program.Log();
    EXPECT_EQ(Snapshot(outside), before);
}

// A registry store that is a second name (a hard link) of a store outside the machine is
// refused at the start with its reason, as a FIFO or a symbolic link is: the program ends
// with status 1 and the file elsewhere is not written.
TEST_F(FerrulePrefs, AStoreThatIsAHardLinkToAFileElsewhereIsRefusedAtTheStart) {
    fs::path elsewhere;
    ASSERT_NO_FATAL_FAILURE(MakeStoreElsewhere(elsewhere));
    const std::string before = th::test::ReadFileText(elsewhere);
    Write("C:\\Pkg\\Install.txt", std::string(kPackageLine) + "CREATE_FOLDER = \"C:\\Installed\"\n");
    const fs::path store = fs::canonical(root_.Path()) / "registry.sqlite3";
    ASSERT_EQ(link(elsewhere.c_str(), store.c_str()), 0) << std::strerror(errno);
    const fs::path errors = th::test::MakeTempDir("stderr") / "stderr.txt";
    Ferrule program("C:\\Ferrule", {"-IqC:\\Pkg\\Install.txt"}, BuiltProgram(), {}, errors);
    ASSERT_TRUE(program.Ended(30s)) << "the program hangs; stderr: " << th::test::ReadFileText(errors);
    ASSERT_TRUE(WIFEXITED(program.ExitStatus())) << "signal " << WTERMSIG(program.ExitStatus());
    EXPECT_EQ(WEXITSTATUS(program.ExitStatus()), 1);
    const std::string line = "Ferrule cannot start: the registry store " + store.string() +
                             " has 2 names (a hard link), which the registry never writes through";
    const std::string said = th::test::ReadFileText(errors);
    EXPECT_NE(said.find(line + "\n"), std::string::npos) << said;
    EXPECT_TRUE(program.Logged(line)) << program.Log();
    EXPECT_FALSE(fs::exists(Host("C:\\Installed")));
    EXPECT_FALSE(fs::exists(store.string() + "-wal"));
    EXPECT_TRUE(th::test::ReadFileText(elsewhere) == before) << "the store elsewhere was written through the link";
    EXPECT_FALSE(fs::exists(elsewhere.string() + "-wal"));
}
