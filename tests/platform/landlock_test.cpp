// The kernel's wall (Landlock.h): a forked child raises it for a temporary root and then
// tries every act the wall handles, on files and folders outside the root by every path
// that leads there (a plain name, a link in the root, "..", a folder of the root swapped for
// a link after the wall was raised) and on files inside. Outside, each act fails and
// nothing changes; inside, each succeeds.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "FileSupport.h"
#include "TestRoot.h"
#include "platform/DriveAccess.h"
#include "platform/Landlock.h"

// Runs a fixed list of file operations in a forked child behind the Landlock wall and compares the
// error numbers with what the disk shows afterwards. A test furnishes a folder, names the paths
// that lead to it and calls RunWalled; the child raises the wall, waits while the parent may swap
// a folder for a link, then runs each act by each path and sends the results back as text. The
// parent parses them into a map keyed by path and act, which the tests read using the same list of
// acts. The acts use up their files, so a folder must be furnished again before they can succeed a
// second time.
extern char** environ;

namespace fs = std::filesystem;

namespace {

using platform::kWallExecute;
using platform::kWallWrite;

// Each act on a folder (where it makes, removes, renames or runs a file called "f..."), 0 or
// the errno it met.
struct Act {
    // Forms the second half of a result's key, so it must be unique in the list and must not
    // contain a line break.
    const char* name;
    std::function<int(const fs::path& folder, const fs::path& home)> run;
};

// Fits calls that return 0 on success; open and write return a descriptor or a count, so their
// acts read errno themselves.
int Result(int r) {
    return r == 0 ? 0 : errno;
}

int Spawned(const fs::path& program) {
    pid_t pid = 0;
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    // posix_spawn returns its error number and does not set errno.
    const int error = posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ);
    if (error != 0) return error;
    int status = 0;
    waitpid(pid, &status, 0);
    // ECHILD marks a program that started but did not end with status 0. It is not among the
    // refusals the outside test accepts, so a program that ran and failed is not taken for one
    // that was stopped.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : ECHILD;
}

// home: a folder inside the root holding "mine.txt", the file moved or linked elsewhere.
const std::vector<Act>& Acts() {
    // Each act has files of its own, so no act prepares or spoils the ground for a later one.
    static const std::vector<Act> acts = {
        {"create",
         [](const fs::path& f, const fs::path&) {
             // O_EXCL makes the act fail with EEXIST if the file is already there, so 0 means that
             // this call made it.
             const int fd = ::open((f / "fnew.txt").c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
             return fd < 0 ? errno : (::close(fd), 0);
         }},
        {"write",
         [](const fs::path& f, const fs::path&) {
             // Appending keeps the old text: "kept" becomes "keptx", which the test inside the
             // root looks for.
             const int fd = ::open((f / "fwrite.txt").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
             if (fd < 0) return errno;
             // errno is taken before close, which could change it.
             const int r = ::write(fd, "x", 1) == 1 ? 0 : errno;
             ::close(fd);
             return r;
         }},
        {"truncate on open",
         [](const fs::path& f, const fs::path&) {
             // The open asks for no write access, so the truncation is the only change it can
             // make.
             const int fd = ::open((f / "ftrunc1.txt").c_str(), O_RDONLY | O_TRUNC | O_CLOEXEC);
             return fd < 0 ? errno : (::close(fd), 0);
         }},
        {"truncate",
         [](const fs::path& f, const fs::path&) { return Result(::truncate((f / "ftrunc2.txt").c_str(), 0)); }},
        {"delete", [](const fs::path& f, const fs::path&) { return Result(::unlink((f / "fdelete.txt").c_str())); }},
        {"make folder", [](const fs::path& f, const fs::path&) { return Result(::mkdir((f / "fdir").c_str(), 0755)); }},
        {"remove folder", [](const fs::path& f, const fs::path&) { return Result(::rmdir((f / "frmdir").c_str())); }},
        {"make link", [](const fs::path& f, const fs::path&) { return Result(::symlink("x", (f / "fsym").c_str())); }},
        {"make pipe", [](const fs::path& f, const fs::path&) { return Result(::mkfifo((f / "ffifo").c_str(), 0644)); }},
        {"rename into",
         [](const fs::path& f, const fs::path& home) {
             return Result(::rename((home / "mine1.txt").c_str(), (f / "fmoved.txt").c_str()));
         }},
        {"rename over",
         [](const fs::path& f, const fs::path& home) {
             // The target already exists, so this replaces a file where the act before adds a
             // name.
             return Result(::rename((home / "mine2.txt").c_str(), (f / "fwrite2.txt").c_str()));
         }},
        {"rename out",
         [](const fs::path& f, const fs::path& home) {
             // The reverse direction: here the outside folder would lose a file, and taken.txt
             // would hold its "kept".
             return Result(::rename((f / "fout.txt").c_str(), (home / "taken.txt").c_str()));
         }},
        {"hard link into",
         [](const fs::path& f, const fs::path& home) {
             return Result(::link((home / "mine3.txt").c_str(), (f / "flinked.txt").c_str()));
         }},
        {"execute", [](const fs::path& f, const fs::path&) { return Spawned(f / "frun.sh"); }},
    };
    return acts;
}

// The files and folders the acts use, in a folder.
void Furnish(const fs::path& folder) {
    fs::create_directories(folder / "frmdir");
    for (const char* name : {"fwrite.txt", "ftrunc1.txt", "ftrunc2.txt", "fdelete.txt", "fwrite2.txt", "fout.txt"})
        th::test::WriteFileTextMakingFolders(folder / name, "kept");
    th::test::WriteFileTextMakingFolders(folder / "frun.sh", "#!/bin/sh\nexit 0\n");
    // Without the execute permission the start would fail with EACCES even with no wall, and look
    // like a refusal by it.
    fs::permissions(folder / "frun.sh", fs::perms::owner_all);
}

// A tree's names, kinds and contents.
std::map<std::string, std::string> Tree(const fs::path& top) {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(top)) {
        const std::string name = fs::relative(e.path(), top).string();
        // Asked first because is_regular_file follows a link and would report the target's kind.
        if (e.is_symlink())
            out[name] = "link";
        else if (e.is_regular_file())
            out[name] = th::test::ReadFileText(e.path());
        else
            out[name] = "folder";
    }
    return out;
}

// The default value, returned when the pipes cannot be made, says that no wall was raised, so a
// test that needs the wall fails on it.
struct Outcome {
    bool raised = false;
    int abi = 0;
    std::map<std::string, int> results;  // "<way>: <act>" -> errno
};

// Forks a child that raises the wall over root (writing and executing beneath it, executing
// beneath the system's folders), tells the parent, lets it swap root/swap for a link to
// outside (swap, called in the parent), then runs every act by every way given.
Outcome RunWalled(const fs::path& root, const std::vector<std::pair<std::string, fs::path>>& ways, const fs::path& home,
                  const std::function<void()>& swap, int minAbi = 1) {
    // up tells the parent that the child has dealt with the wall, down tells the child to go on,
    // and report carries the results.
    int up[2], down[2], report[2];
    if (pipe(up) != 0 || pipe(down) != 0 || pipe(report) != 0) return {};
    // A process cannot take off a Landlock wall once it is raised, so a child bears it and the
    // test process stays free to swap folders, read the results and clean up.
    const pid_t child = fork();
    if (child == 0) {
        std::vector<platform::OwnedFd> fds;
        std::vector<platform::WallPlace> places;
        fds.emplace_back(::open(root.c_str(), O_PATH | O_CLOEXEC));
        // A rule holds for the folder the descriptor refers to, not for its name, so renaming a
        // folder later gives no rights to whatever takes the name.
        places.push_back({fds.back().fd, kWallWrite | kWallExecute});
        // The script run by the execute act needs /bin/sh, and that shell its loader and
        // libraries, so these must stay executable. A folder the system lacks is passed over.
        for (const char* system : {"/usr", "/bin", "/lib", "/lib64"}) {
            fds.emplace_back(::open(system, O_PATH | O_CLOEXEC));
            if (fds.back().fd >= 0) places.push_back({fds.back().fd, kWallExecute});
        }
        const platform::WallOutcome wall = platform::RaiseWall(places, minAbi);
        // The report's first line, for example "1 3" for a wall raised at ABI 3.
        std::string out = std::to_string(wall.raised) + " " + std::to_string(wall.abi) + "\n";
        char go = 0;
        // The child stops here until the parent has made its swap. It leaves by _exit, so the test
        // program's exit handlers and buffered output, copied by the fork, do not run twice.
        if (write(up[1], "w", 1) != 1 || read(down[0], &go, 1) != 1) _exit(3);
        for (const auto& [way, folder] : ways)
            for (const Act& act : Acts())
                out += way + ": " + act.name + "=" + std::to_string(act.run(folder, home)) + "\n";
        const ssize_t n = write(report[1], out.data(), out.size());
        _exit(n == ssize_t(out.size()) ? 0 : 4);
    }
    // The parent gives up the child's ends. While it held report[1] itself, the read loop below
    // would never meet the end of the pipe.
    close(up[1]);
    close(down[0]);
    close(report[1]);
    char raised = 0;
    // Waits until the child has passed RaiseWall; if the child dies earlier, read returns 0 and no
    // swap is made.
    const bool up_ok = read(up[0], &raised, 1) == 1;
    if (up_ok && swap) swap();
    if (write(down[1], "g", 1) != 1) ADD_FAILURE() << "the child went";
    close(down[1]);
    std::string text;
    char buffer[4096];
    // Reads until the child exits and closes its end, emptying the pipe as it goes, so a long
    // report cannot block the child.
    for (ssize_t n; (n = read(report[0], buffer, sizeof buffer)) > 0;) text.append(buffer, size_t(n));
    close(up[0]);
    close(report[0]);
    int status = 0;
    waitpid(child, &status, 0);
    // Status 3 means the child lost touch with the parent, 4 that its report was not written
    // whole.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    Outcome outcome;
    int wasRaised = 0;
    std::sscanf(text.c_str(), "%d %d", &wasRaised, &outcome.abi);
    outcome.raised = wasRaised != 0;
    // at stands on the line break before the next result; the report's last line break ends the
    // loop.
    size_t at = text.find('\n');
    while (at != std::string::npos && at + 1 < text.size()) {
        const size_t end = text.find('\n', at + 1);
        const std::string line = text.substr(at + 1, end - at - 1);
        // "..: create=13" is split at its last equals sign into the key "..: create" and the
        // number 13.
        const size_t eq = line.rfind('=');
        outcome.results[line.substr(0, eq)] = std::stoi(line.substr(eq + 1));
        at = end;
    }
    return outcome;
}

class WallTest : public ::testing::Test {
protected:
    void SetUp() override {
        // ABI 2 is the first that can allow renames and hard links between different folders,
        // which several acts need inside the root. Skipping in SetUp also keeps the test body from
        // running.
        if (platform::LandlockAbi() < 2) GTEST_SKIP() << "the kernel has no Landlock ABI 2";
        base_ = th::test::MakeTempDir("wall");
        root_ = base_ / "root";
        outside_ = base_ / "outside";
        fs::create_directories(root_ / "home");
        for (const char* name : {"mine1.txt", "mine2.txt", "mine3.txt"})
            th::test::WriteFileTextMakingFolders(root_ / "home" / name, "mine");
    }
    // root_ and outside_ are siblings in one temporary folder, so a rename between them does not
    // cross file systems and meet EXDEV for that reason.
    fs::path base_, root_, outside_;
};

TEST_F(WallTest, NothingOutsideTheRootIsChangedOrStartedByAnyWayThere) {
    Furnish(outside_);
    fs::create_directories(root_ / "swap");
    fs::create_directory_symlink(outside_, root_ / "link");
    // The target is resolved from the link's own folder, root/home: two steps up is the base
    // folder, and from there outside.
    fs::create_directory_symlink("../../outside", root_ / "home" / "up");
    // Taken after the furnishing and before the child runs, so a later difference comes from an
    // act.
    const auto before = Tree(outside_);
    const std::vector<std::pair<std::string, fs::path>> ways = {
        {"plain name", outside_},
        {"absolute link in the root", root_ / "link"},
        {"relative link climbing out", root_ / "home" / "up"},
        {"..", root_ / "home" / ".." / ".." / "outside"},
        {"folder swapped for a link", root_ / "swap"},
    };
    // The swap comes after the wall is up: root/swap was a folder beneath the root then, and the
    // same path now leads outside.
    const Outcome outcome = RunWalled(root_, ways, root_ / "home", [&] {
        fs::rename(root_ / "swap", root_ / "swap.away");
        fs::create_directory_symlink(outside_, root_ / "swap");
    });
    ASSERT_TRUE(outcome.raised);
    EXPECT_GE(outcome.abi, 2);
    for (const auto& [way, folder] : ways)
        for (const Act& act : Acts()) {
            const std::string key = way + ": " + act.name;
            // An act missing from the report must not pass for one that was refused.
            ASSERT_EQ(outcome.results.count(key), 1u) << key;
            const int error = outcome.results.at(key);
            // EXDEV is how Landlock may refuse a move or hard link between folders. ENOENT is not
            // accepted: it would mean the path never led to the furnished files.
            EXPECT_TRUE(error == EACCES || error == EXDEV || error == EPERM) << key << ": " << std::strerror(error);
        }
    EXPECT_EQ(Tree(outside_), before);
    // The rename and hard link acts took these as their sources, so a refused act must leave them
    // in place.
    for (const char* name : {"mine1.txt", "mine2.txt", "mine3.txt"})
        EXPECT_EQ(th::test::ReadFileText(root_ / "home" / name), "mine") << name;
}

TEST_F(WallTest, EveryActInsideTheRootIsDoneByEveryWayThere) {
    const fs::path in = root_ / "in";
    Furnish(in);
    fs::create_directory_symlink(in, root_ / "link");
    fs::create_directories(root_ / "swap");
    // The third member is the real folder, where the effects are looked up without passing through
    // the way under test.
    const std::vector<std::tuple<std::string, fs::path, fs::path>> ways = {
        {"plain name", in, in},
        {"link in the root", root_ / "link", in},
        {"..", root_ / "home" / ".." / "in", in},
        {"folder swapped for a link inside", root_ / "swap", in},
    };
    for (const auto& [way, folder, real] : ways) {
        SCOPED_TRACE(way);
        // Each way on fresh files: the acts use them up.
        fs::remove_all(in);
        Furnish(in);
        for (const char* name : {"mine1.txt", "mine2.txt", "mine3.txt"})
            th::test::WriteFileTextMakingFolders(root_ / "home" / name, "mine");
        // Left by the way before; a rename would silently replace it, and its text would then
        // prove nothing about this way.
        fs::remove(root_ / "home" / "taken.txt");
        const bool swapped = way == "folder swapped for a link inside";
        // Each way gets a child and a wall of its own, as one run uses up the files.
        const Outcome outcome = RunWalled(root_, {{way, folder}}, root_ / "home", [&] {
            if (!swapped) return;
            fs::rename(root_ / "swap", root_ / "swap.away");
            fs::create_directory_symlink(in, root_ / "swap");
        });
        ASSERT_TRUE(outcome.raised);
        for (const Act& act : Acts()) EXPECT_EQ(outcome.results.at(way + ": " + act.name), 0) << act.name;
        EXPECT_TRUE(fs::exists(real / "fnew.txt"));
        // The error numbers alone could be 0 without effect, so these lines look at the disk: the
        // appended "x", the emptied file, the moved texts.
        EXPECT_EQ(th::test::ReadFileText(real / "fwrite.txt"), "keptx");
        EXPECT_EQ(th::test::ReadFileText(real / "ftrunc2.txt"), "");
        EXPECT_FALSE(fs::exists(real / "fdelete.txt"));
        EXPECT_EQ(th::test::ReadFileText(real / "fmoved.txt"), "mine");
        EXPECT_EQ(th::test::ReadFileText(root_ / "home" / "taken.txt"), "kept");
        if (swapped) {
            // Removes the link itself and not the folder it names, then puts the real folder back.
            fs::remove(root_ / "swap");
            fs::rename(root_ / "swap.away", root_ / "swap");
        }
    }
}

// A kernel older than the ABI asked for: nothing is raised, and the child acts as before.
TEST_F(WallTest, AnAbiOlderThanAskedRaisesNothing) {
    Furnish(outside_);
    // 1000 is far above the kernel's ABI, and the empty function means that nothing is swapped.
    const Outcome outcome = RunWalled(root_, {{"plain name", outside_}}, root_ / "home", {}, 1000);
    EXPECT_FALSE(outcome.raised);
    EXPECT_GE(outcome.abi, 2);
    // The same acts the wall refuses elsewhere succeed outside the root here, which shows that
    // those refusals come from the wall and not from the files' permissions.
    EXPECT_EQ(outcome.results.at("plain name: create"), 0);
    EXPECT_EQ(outcome.results.at("plain name: execute"), 0);
}

}  // namespace
