// Windows paths over the machine root: mapping in both directions, drives and special folders.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>
#include <utility>
#include <thread>
#include <future>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <fstream>
#include <functional>
#include <set>
#include <string>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "FileSupport.h"
#include "TestRoot.h"
#include "platform/DriveAccess.h"
#include "platform/Files.h"
#include "platform/MachineRoot.h"
#include "platform/Paths.h"

namespace fs = std::filesystem;
using namespace platform;

namespace {

void Touch(const fs::path& p) {
    th::test::WriteFileTextMakingFolders(p, "x");
}

class PathsTest : public ::testing::Test {
protected:
    th::test::ScopedMachineRoot root;
    fs::path c = root.Path() / "drives" / "c";
};

}  // namespace

TEST_F(PathsTest, MachineRootIsCreatedWithDriveCAndItsFixedFolders) {
    EXPECT_EQ(MachineRoot(), root.Path());
    for (const char* folder :
         {"Windows", "Windows/System32", "Windows/Fonts", "Program Files", "Documents and Settings/All Users/Desktop",
          "Documents and Settings/All Users/Start Menu/Programs"})
        EXPECT_TRUE(fs::is_directory(c / folder)) << folder;

    // A second root (switched by the variable) gets its own skeleton.
    th::test::ScopedMachineRoot other;
    EXPECT_EQ(MachineRoot(), other.Path());
    EXPECT_TRUE(fs::is_directory(other.Path() / "drives/c/Windows/Fonts"));
}

TEST(MachineRootDefault, FallsBackToXdgDataHome) {
    const std::string saved = getenv("TARNHOLT_ROOT");
    unsetenv("TARNHOLT_ROOT");
    const fs::path expected = fs::path(getenv("XDG_DATA_HOME")) / "tarnholt" / "machine";
    const fs::path got = MachineRoot();
    setenv("TARNHOLT_ROOT", saved.c_str(), 1);
    EXPECT_EQ(got, expected);
    EXPECT_TRUE(fs::is_directory(expected / "drives/c/Program Files"));
}

TEST_F(PathsTest, ToHostPathTable) {
    const fs::path cwd = fs::current_path();
    const fs::path usb = th::test::MakeTempDir("usb");
    th::test::WriteFileText(root.Path() / "drives.conf", "D = removable " + usb.string() + "\n");
    Touch(c / "Program Files/Ferrule/Skins/Skin1/Images/a.png");
    Touch(usb / "Packages/Install.txt");
    fs::create_directories(cwd / "System/Skins");
    const fs::path host = th::test::MakeTempDir("Host Dir");
    fs::create_directories(host / "Sub");

    struct Case {
        std::string in;
        fs::path out;
    } cases[] = {
        {"C:\\Program Files\\Ferrule", c / "Program Files/Ferrule"},
        {"c:\\program files\\FERRULE\\skins", c / "Program Files/Ferrule/Skins"},
        {"C:/Program Files/Ferrule/Skins/", c / "Program Files/Ferrule/Skins"},
        {"c:/PROGRAM FILES\\ferrule/SKINS\\skin1\\images\\A.PNG", c / "Program Files/Ferrule/Skins/Skin1/Images/a.png"},
        {"C:\\Windows\\.\\Fonts\\..\\System32", c / "Windows/System32"},
        {"C:\\..\\..\\..\\etc\\passwd", c / "etc/passwd"},  // never above the drive
        {"C:\\Program Files\\NewApp\\Sub Dir\\f.TXT", c / "Program Files/NewApp/Sub Dir/f.TXT"},
        {"C:\\program files\\New\\..\\ferrule", c / "Program Files/Ferrule"},
        {"C:", c},
        {"C:\\", c},
        {"c:Windows", c / "Windows"},
        {"\\WINDOWS\\fonts", c / "Windows/Fonts"},
        {"d:\\packages\\install.TXT", usb / "Packages/Install.txt"},
        {"D:\\..\\x", usb / "x"},
        {"Q:\\Missing\\x", root.Path() / "drives/q/Missing/x"},
        {"system\\SKINS", cwd / "System/Skins"},
        {"./System/./Skins/../Skins", cwd / "System/Skins"},
        {"", cwd},
        {"..\\up", cwd.parent_path() / "up"},
        {host.string(), host},
        {host.string() + "/sub/../SUB\\new", host / "Sub/new"},
        {"/", fs::path("/")},
    };
    for (const Case& t : cases) EXPECT_EQ(ToHostPath(t.in), t.out) << "in: " << t.in;
}

TEST_F(PathsTest, ExactSpellingWinsOverOtherCases) {
    fs::create_directories(c / "Data");
    fs::create_directories(c / "data");
    fs::create_directories(c / "DATA2");
    EXPECT_EQ(ToHostPath("C:\\data"), c / "data");
    EXPECT_EQ(ToHostPath("C:\\Data"), c / "Data");
    EXPECT_EQ(ToHostPath("C:\\dATA"), c / "Data");  // the first match in name order
    EXPECT_EQ(ToHostPath("C:\\data2"), c / "DATA2");
}

TEST_F(PathsTest, ToWindowsPathMapsDriveFoldersBack) {
    const fs::path cd = th::test::MakeTempDir("cd");
    th::test::WriteFileText(root.Path() / "drives.conf", "E = cdrom " + cd.string() + "\n");
    struct Case {
        fs::path in;
        std::string out;
    } cases[] = {
        {c / "Windows/Fonts", "C:\\Windows\\Fonts"},
        {c / "Program Files/Ferrule/x.exe", "C:\\Program Files\\Ferrule\\x.exe"},
        {c, "C:\\"},
        {c / "Windows/../Program Files", "C:\\Program Files"},
        {cd / "setup", "E:\\setup"},
        {root.Path() / "drives" / "cc" / "x", (root.Path() / "drives" / "cc" / "x").generic_string()},
        {fs::path("/usr/bin"), "/usr/bin"},
    };
    for (const Case& t : cases) EXPECT_EQ(ToWindowsPath(t.in), t.out) << "in: " << t.in;

    // Round trip for every entry of a listing.
    std::set<std::string> listed;
    for (const auto& entry : fs::directory_iterator(ToHostPath("c:\\windows"))) {
        const std::string win = ToWindowsPath(entry.path());
        listed.insert(win);
        EXPECT_EQ(ToHostPath(win), entry.path());
    }
    EXPECT_EQ(listed, (std::set<std::string>{"C:\\Windows\\Fonts", "C:\\Windows\\System32"}));
}

TEST(DrivesConf, ParsesGoodLinesAndIgnoresBadOnes) {
    const std::string text =
        "# drives of the test machine\n"
        "D = removable /media/usb0\n"
        "  e=CDROM   /mnt/cd with space  \r\n"
        "F: = fixed /srv/data\n"
        "; comment\n"
        "\n"
        "G = floppy /mnt/fd\n"  // unknown type
        "H = fixed\n"           // no folder
        "HH = fixed /x\n"       // not a letter
        "1 = fixed /x\n"
        "no equals sign\n"
        "d = fixed /other\n"  // D: is already defined
        "Z = removable /media/z";
    const std::vector<DriveInfo> drives = ParseDrivesConf(text);
    ASSERT_EQ(drives.size(), 4u);
    EXPECT_EQ(drives[0].letter, 'D');
    EXPECT_EQ(drives[0].type, DriveType::Removable);
    EXPECT_EQ(drives[0].hostFolder, fs::path("/media/usb0"));
    EXPECT_EQ(drives[1].letter, 'E');
    EXPECT_EQ(drives[1].type, DriveType::CdRom);
    EXPECT_EQ(drives[1].hostFolder, fs::path("/mnt/cd with space"));
    EXPECT_EQ(drives[2].letter, 'F');
    EXPECT_EQ(drives[2].type, DriveType::Fixed);
    EXPECT_EQ(drives[3].letter, 'Z');
}

TEST_F(PathsTest, DrivesTypesAndFreeSpace) {
    const fs::path usb = th::test::MakeTempDir("usb");
    th::test::WriteFileText(
        root.Path() / "drives.conf",
        "E = cdrom /nonexistent/cd\nC = removable /elsewhere\nd = removable " + usb.string() + "\n");
    const std::vector<DriveInfo> drives = Drives();
    ASSERT_EQ(drives.size(), 3u);
    EXPECT_EQ(drives[0].letter, 'C');
    EXPECT_EQ(drives[0].type, DriveType::Fixed);  // C: cannot be redefined
    EXPECT_EQ(drives[0].hostFolder, c);
    EXPECT_EQ(drives[1].letter, 'D');
    EXPECT_EQ(drives[2].letter, 'E');

    EXPECT_EQ(GetDriveType('c'), DriveType::Fixed);
    EXPECT_EQ(GetDriveType('D'), DriveType::Removable);
    EXPECT_EQ(GetDriveType('e'), DriveType::CdRom);
    EXPECT_EQ(GetDriveType('X'), DriveType::NoDrive);

    uint64 freeBytes = 1, totalBytes = 1;
    ASSERT_TRUE(GetDiskFreeSpace('C', freeBytes, totalBytes));
    EXPECT_GT(totalBytes, 0u);
    EXPECT_LE(freeBytes, totalBytes);
    EXPECT_TRUE(GetDiskFreeSpace('d', freeBytes, totalBytes));
    EXPECT_FALSE(GetDiskFreeSpace('E', freeBytes, totalBytes));  // no media: the folder is missing
    EXPECT_FALSE(GetDiskFreeSpace('X', freeBytes, totalBytes));
    EXPECT_EQ(totalBytes, 0u);
}

TEST_F(PathsTest, SpecialFoldersAreWindowsPathsOfExistingFolders) {
    EXPECT_EQ(SpecialFolderPath(SpecialFolder::Fonts), "C:\\Windows\\Fonts");
    EXPECT_EQ(SpecialFolderPath(SpecialFolder::ProgramFiles), "C:\\Program Files");
    for (SpecialFolder f : {SpecialFolder::Windows, SpecialFolder::System32, SpecialFolder::Fonts,
                            SpecialFolder::ProgramFiles, SpecialFolder::Desktop, SpecialFolder::StartMenuPrograms}) {
        const fs::path host = ToHostPath(SpecialFolderPath(f));
        EXPECT_TRUE(fs::is_directory(host)) << SpecialFolderPath(f);
        EXPECT_EQ(ToWindowsPath(host), SpecialFolderPath(f));
    }
}

TEST_F(PathsTest, PathsFromOutsideInputStayOnTheMachine) {
    const fs::path usb = th::test::MakeTempDir("usb");
    const fs::path package = th::test::MakeTempDir("package");
    th::test::WriteFileText(root.Path() / "drives.conf", "D = removable " + usb.string() + "\n");
    fs::create_directories(c / "Work" / "Deeper");
    struct Case {
        std::string path;
        bool onMachine;
    };
    const Case cases[] = {
        {"C:\\Program Files\\App", true},
        {"c:/x/../y", true},
        {"C:\\a\\..\\..\\x", false},  // ".." above the drive's folder
        {"C:\\..", false},
        {"C:\\a\\.\\..\\b\\..", true},
        {"C:", true},
        {"D:\\file", true},
        {"D:\\..\\x", false},
        {"Q:\\unknown drive", true},  // maps inside the machine root, where using it fails
        {"\\Windows", true},
        {"\\..\\x", false},
        {"/etc/passwd", false},
        {"/", false},
        {(c / "Windows").string(), true},  // a host path that lies on a drive
        {(c / ".." / ".." / "registry.sqlite3").string(), false},
        {(usb / "x").string(), true},
        {(package / "Readme.txt").string(), true},
        {(package / ".." / "other").string(), false},
        {package.string() + "-sibling/x", false},
        {"relative\\from\\outside", false},  // the test's current folder is outside the root
    };
    for (const Case& k : cases) EXPECT_EQ(IsPathOnMachine(k.path, {package}), k.onMachine) << k.path;
    EXPECT_FALSE(IsPathOnMachine((package / "x").string())) << "the package folder only counts when given";

    // Relative paths resolve from the current folder: inside a drive they stay on it until
    // ".." climbs out of the drive's folder.
    const fs::path previous = fs::current_path();
    fs::current_path(c / "Work" / "Deeper");
    EXPECT_TRUE(IsPathOnMachine("x"));
    EXPECT_TRUE(IsPathOnMachine("..\\..\\x"));
    EXPECT_FALSE(IsPathOnMachine("..\\..\\..\\x"));
    fs::current_path(previous);
}

// Links are judged where they lead, as the system follows them when the path is used: a link
// that stays on the machine works, one that leads off it (or into a loop) is refused, and a
// link deleted is judged where it lies itself.
TEST_F(PathsTest, LinksAreJudgedWhereTheyLead) {
    const fs::path usb = th::test::MakeTempDir("usb");
    const fs::path outside = th::test::MakeTempDir("outside");
    const fs::path package = th::test::MakeTempDir("package");
    th::test::WriteFileText(root.Path() / "drives.conf", "D = removable " + usb.string() + "\n");
    Touch(outside / "victim" / "file.txt");
    Touch(c / "Real" / "file.txt");
    fs::create_directory_symlink(outside, usb / "out");
    fs::create_symlink(outside / "not yet", usb / "dangling");
    fs::create_directory_symlink(c / "Real", usb / "toC");
    fs::create_directories(c / "Sub");
    fs::create_directory_symlink("../Real", c / "Sub" / "Relative");
    fs::create_directory_symlink("../../../..", c / "Up");  // from C:\ to far above the root
    fs::create_symlink(c / "Loop2", c / "Loop1");
    fs::create_symlink(c / "Loop1", c / "Loop2");
    fs::create_directory_symlink("/etc", package / "etc");
    fs::create_directory_symlink(c / "Real", package / "onC");

    struct Case {
        std::string path;
        LastLink last;
        bool onMachine;
    };
    const Case cases[] = {
        {"D:\\out\\victim", LastLink::Follow, false},
        {"D:\\out\\victim", LastLink::Itself, false},  // the link is on the way, not last
        {"D:\\out", LastLink::Follow, false},
        {"D:\\out", LastLink::Itself, true},  // deleting the link itself
        {"D:\\OUT\\new\\deeper", LastLink::Follow, false},
        {"D:\\dangling", LastLink::Follow, false},  // a file made there would land outside
        {"D:\\toC\\file.txt", LastLink::Follow, true},
        {"C:\\Sub\\Relative\\file.txt", LastLink::Follow, true},
        {"C:\\Up", LastLink::Follow, false},
        {"C:\\Up\\x", LastLink::Itself, false},
        {"C:\\Loop1\\x", LastLink::Follow, false},
        {(package / "etc" / "hostname").string(), LastLink::Follow, false},
        {(package / "onC" / "file.txt").string(), LastLink::Follow, true},
        {(usb / "out" / "x").string(), LastLink::Follow, false},
    };
    for (const Case& k : cases)
        EXPECT_EQ(IsPathOnMachine(k.path, {package}, k.last), k.onMachine)
            << k.path << (k.last == LastLink::Itself ? " (itself)" : "");

    // A package folder that is itself a link counts where it leads.
    fs::create_directory_symlink(package, outside / "pkglink");
    EXPECT_TRUE(IsPathOnMachine((outside / "pkglink" / "x").string(), {outside / "pkglink"}));
    EXPECT_FALSE(IsPathOnMachine((package / "x").string(), {outside / "pkglink" / "etc"}));

    fs::path real;
    ASSERT_TRUE(FollowLinks(usb / "out" / "victim" / "new" / ".." / "file.txt", LastLink::Follow, real));
    EXPECT_EQ(real, fs::canonical(outside) / "victim" / "file.txt");
    EXPECT_FALSE(FollowLinks(c / "Loop1", LastLink::Follow, real));
    ASSERT_TRUE(FollowLinks(c / "Loop1", LastLink::Itself, real));
    EXPECT_EQ(real, fs::canonical(c) / "Loop1");
}

// Many paths judged against folders resolved once, as an install script's statements are:
// folders looked at for one path answer the next ones, and every change made since (by this
// process or another, to the entry itself, to a folder above it, to the case of a name, or
// by an exchange of two names) is seen by the next judgement.
TEST_F(PathsTest, PathsJudgedInARowSeeEveryChangeSinceTheLast) {
    const fs::path outside = th::test::MakeTempDir("outside");
    const fs::path warm = c / "Warm";
    for (const char* folder : {"A", "B", "G/H", "E", "Case", "Other"}) fs::create_directories(warm / folder);
    Touch(warm / "A" / "file");
    const MachineFolders folders = ResolveMachineFolders();
    auto judge = [&](const std::string& path) { return IsPathOnMachine(path, folders); };
    // Each folder on the way listed, from the drive down, as lookups of missing names do.
    for (const char* path : {"C:\\none", "C:\\Warm\\none", "C:\\Warm\\A\\none", "C:\\Warm\\B\\none",
                             "C:\\Warm\\G\\none", "C:\\Warm\\G\\H\\none", "C:\\Warm\\E\\none"})
        ASSERT_TRUE(judge(path)) << path;

    auto shell = [](const std::string& command) { ASSERT_EQ(std::system(command.c_str()), 0) << command; };
    auto quoted = [](const fs::path& p) { return "'" + p.string() + "'"; };
    struct Case {
        const char* what;
        std::string path;
        std::function<void()> change;
    };
    const Case cases[] = {
        {"the entry replaced by a link", "C:\\Warm\\A\\file",
         [&] {
             fs::remove(warm / "A" / "file");
             fs::create_symlink(outside / "file", warm / "A" / "file");
         }},
        {"the folder renamed away and a link put at its name", "C:\\Warm\\B\\x",
         [&] {
             fs::rename(warm / "B", warm / "B.old");
             fs::create_directory_symlink(outside, warm / "B");
         }},
        {"a folder above replaced by another holding a link", "C:\\Warm\\G\\H\\x",
         [&] {
             fs::rename(warm / "G", warm / "G.old");
             fs::create_directories(warm / "G");
             fs::create_directory_symlink(outside, warm / "G" / "H");
         }},
        {"a link of another case made by another process", "C:\\Warm\\Case\\x",
         [&] {
             shell("rmdir " + quoted(warm / "Case") + " && ln -s " + quoted(outside) + " " + quoted(warm / "CASE"));
         }},
        {"the folder exchanged with a link in one step", "C:\\Warm\\E\\x",
         [&] {
             fs::create_directory_symlink(outside, warm / "L");
             if (ExchangePaths(warm / "E", warm / "L") != 0) {  // a file system that cannot exchange
                 fs::rename(warm / "E", warm / "E.old");
                 fs::rename(warm / "L", warm / "E");
             }
         }},
    };
    for (const Case& k : cases) {
        // Twice: the second is answered from what the first looked at.
        EXPECT_TRUE(judge(k.path)) << k.what;
        EXPECT_TRUE(judge(k.path)) << k.what;
        k.change();
        EXPECT_FALSE(judge(k.path)) << k.what;
        EXPECT_FALSE(judge(k.path)) << k.what << ", asked again";
    }
    // Paths of folders left alone are still answered.
    EXPECT_TRUE(judge("C:\\Warm\\Other\\x"));
    EXPECT_TRUE(judge("C:\\Warm\\B.old\\x"));
}

// Names are matched ignoring case in folders that change under the lookup: entries made and
// removed by others are seen at once, and a folder of many entries is not listed again for
// each new name.
TEST_F(PathsTest, NamesIgnoringCaseFollowAFolderAsItChanges) {
    const fs::path dest = c / "Dest";
    fs::create_directories(dest);
    EXPECT_EQ(ToHostPath("C:\\Dest\\readme.txt"), dest / "readme.txt");
    Touch(dest / "README.TXT");
    EXPECT_EQ(ToHostPath("C:\\Dest\\readme.txt"), dest / "README.TXT") << "made after the first lookup";
    Touch(dest / "Readme.txt");
    EXPECT_EQ(ToHostPath("C:\\Dest\\readMe.txt"), dest / "README.TXT") << "the smallest of the matches";
    fs::remove(dest / "README.TXT");
    EXPECT_EQ(ToHostPath("C:\\Dest\\readMe.txt"), dest / "Readme.txt");
    fs::rename(dest / "Readme.txt", dest / "Other.txt");
    EXPECT_EQ(ToHostPath("C:\\Dest\\readMe.txt"), dest / "readMe.txt");
    EXPECT_EQ(ToHostPath("C:\\Dest\\OTHER.TXT"), dest / "Other.txt");
    // The folder itself replaced by another of the same name.
    fs::rename(dest, c / "Old");
    fs::create_directories(dest);
    Touch(dest / "New.txt");
    EXPECT_EQ(ToHostPath("C:\\dest\\new.TXT"), dest / "New.txt");
    EXPECT_EQ(ToHostPath("C:\\dest\\other.txt"), dest / "other.txt");

    // 20,000 new names, each looked up and then made, as an install's copies do. Bounded in
    // the process's own processor time, which a folder listed again for each name would
    // spend (minutes). The bound is generous: under the address sanitizer, with other tests
    // making files beside it, the file system's own work took 11 s of processor time where
    // the lookups alone take 3.
    const std::clock_t start = std::clock();
    for (int i = 0; i < 20000; ++i) {
        const std::string name = "F" + std::to_string(i) + ".txt";
        const fs::path host = ToHostPath("C:\\Dest\\" + name);
        ASSERT_EQ(host, dest / name);
        std::ofstream(host).put('x');
    }
    EXPECT_EQ(ToHostPath("C:\\Dest\\f19999.TXT"), dest / "F19999.txt");
    EXPECT_LT(double(std::clock() - start) / CLOCKS_PER_SEC, 40.0);
}

// A file named from outside is read only when it is a regular file: a FIFO without a writer,
// a socket, a device or a folder is refused at once instead of blocking the reader.
TEST_F(PathsTest, OnlyRegularFilesAreRead) {
    const fs::path dir = th::test::MakeTempDir("read");
    th::test::WriteFileText(dir / "text.txt", "some text");
    th::test::WriteFileText(dir / "empty.txt", "");
    fs::create_symlink(dir / "text.txt", dir / "link.txt");
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    fs::create_symlink(dir / "fifo", dir / "fifolink");
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = (dir / "sock").string();
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::copy(socketPath.begin(), socketPath.end(), address.sun_path);
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

    struct Case {
        fs::path file;
        int error;
        std::string bytes;
    };
    const Case cases[] = {
        {dir / "text.txt", 0, "some text"}, {dir / "empty.txt", 0, ""}, {dir / "link.txt", 0, "some text"},
        {dir / "missing.txt", ENOENT, ""},  {dir / "fifo", EINVAL, ""}, {dir / "fifolink", EINVAL, ""},
        {dir / "sock", EINVAL, ""},         {"/dev/zero", EINVAL, ""},  {dir, EINVAL, ""},
    };
    const auto start = std::chrono::steady_clock::now();
    for (const Case& k : cases) {
        std::string bytes = "left over";
        EXPECT_EQ(ReadRegularFile(k.file, bytes, 1 << 20), k.error) << k.file;
        EXPECT_EQ(bytes, k.bytes) << k.file;
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30)) << "nothing waited for a writer";
    std::string bytes;
    EXPECT_EQ(ReadRegularFile(dir / "text.txt", bytes, 4), EFBIG);
    EXPECT_TRUE(bytes.empty());
    ::close(sock);
}

// A tree flushed while another process swaps its files for FIFOs and back: every flush ends,
// by name and through the held drives, and what is not a regular file or a folder is passed
// over. The exchanges race every step of the walk (a look, an open) at its own moment.
TEST(Files, AFlushNeverWaitsOnAFifoRacedIntoTheTree) {
    th::test::ScopedMachineRoot root;
    const fs::path tree = ToHostPath("C:\\Product.new");
    fs::create_directories(tree / "sub");
    std::vector<std::pair<fs::path, fs::path>> pairs;
    for (const fs::path& folder : {tree, tree / "sub"}) {
        for (int i = 0; i < 3; ++i) {
            const fs::path file = folder / ("f" + std::to_string(i));
            const fs::path fifo = folder / ("p" + std::to_string(i));
            th::test::WriteFileTextMakingFolders(file, "data");
            ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
            pairs.emplace_back(file, fifo);
        }
    }
    std::atomic<bool> stop{false};
    std::thread swapper([&] {
        while (!stop.load())
            for (const auto& [a, b] : pairs)
                (void)::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE);
    });
    // A flush stuck on a FIFO is freed by a writer, so that the test ends and says so.
    auto release = [&] {
        for (const auto& [a, b] : pairs)
            for (const fs::path& p : {a, b}) {
                const int fd = ::open(p.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (fd >= 0) ::close(fd);
            }
    };
    const DriveAccess drives(ResolveMachineFolders());
    // A drive's root, a folder, a file: each is flushed; a missing path is not.
    EXPECT_TRUE(FlushToDisk(drives, ToHostPath("C:\\"), false));
    EXPECT_TRUE(FlushToDisk(drives, tree / "sub", false));
    EXPECT_FALSE(FlushToDisk(drives, tree / "missing", true));
    int stuck = 0;
    constexpr int kRuns = 300;
    for (int run = 0; run < kRuns; ++run) {
        const bool held = run % 2 == 1;
        auto flush = std::async(std::launch::async,
                                [&] { return held ? FlushToDisk(drives, tree, true) : FlushToDisk(tree, true); });
        while (flush.wait_for(std::chrono::seconds(2)) != std::future_status::ready) {
            ++stuck;
            release();
        }
        EXPECT_TRUE(flush.get()) << "run " << run;
    }
    stop = true;
    swapper.join();
    EXPECT_EQ(stuck, 0) << "flushes of " << kRuns << " that waited on a FIFO";
}
