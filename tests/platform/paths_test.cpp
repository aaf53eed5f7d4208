// Windows paths over the machine root: mapping in both directions, drives and special folders.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "FileSupport.h"
#include "TestRoot.h"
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
