// Files on the drives through the descriptors of the drive folders: where links lead, what
// is refused, and that deletes, renames and copies never act through a link.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "TestRoot.h"
#include "platform/DriveAccess.h"
#include "platform/Paths.h"

namespace fs = std::filesystem;

namespace {

void Write(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string TempName(const std::string& leaf, int attempt) {
    return "." + leaf + ".part" + std::to_string(attempt);
}

class DriveAccessTest : public ::testing::Test {
protected:
    void SetUp() override {
        c = platform::DriveFolder('C');
        d = th::test::MakeTempDir("usb");
        outside = th::test::MakeTempDir("outside");
        Write(root.Path() / "drives.conf", "D = removable " + d.string() + "\n");
        fs::create_directories(c / "Real");
        Write(c / "Real" / "a.txt", "A");
        Write(d / "onD.txt", "D");
        Write(outside / "secret.txt", "secret");
    }
    std::unique_ptr<platform::DriveAccess> Access() {
        return std::make_unique<platform::DriveAccess>(platform::ResolveMachineFolders());
    }
    std::string ReadThrough(const platform::DriveAccess& access, const fs::path& p) {
        const int fd = access.Open(p, O_RDONLY);
        if (fd < 0) return "errno " + std::to_string(errno);
        char buf[64];
        const ssize_t n = ::read(fd, buf, sizeof buf);
        ::close(fd);
        return std::string(buf, size_t(n > 0 ? n : 0));
    }

    th::test::ScopedMachineRoot root;
    fs::path c, d, outside;
};

}  // namespace

// Which links are followed when a file is opened through the drive folders.
TEST_F(DriveAccessTest, LinksAreFollowedOnlyWhileTheyStayOnTheDrives) {
    const struct {
        const char* what;
        fs::path target;   // where the link at C:\L points
        std::string read;  // what reading C:\L\a.txt (or C:\L itself) gives
        bool file;         // the link names a file
    } cases[] = {
        {"relative, within the drive", "Real", "A", false},
        {"absolute, within the drive", c / "Real", "A", false},
        {"absolute, onto another drive", d, "", false},
        {"relative, climbing out of the drive", "../../outside", "errno " + std::to_string(EXDEV), false},
        {"absolute, outside", outside, "errno " + std::to_string(EXDEV), false},
        {"absolute, to a file outside", outside / "secret.txt", "errno " + std::to_string(EXDEV), true},
        {"a loop", "L", "errno " + std::to_string(ELOOP), false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        fs::remove(c / "L");
        fs::create_symlink(k.target, c / "L");
        const auto access = Access();
        const fs::path p = k.file ? c / "L" : k.target == d ? c / "L" / "onD.txt" : c / "L" / "a.txt";
        EXPECT_EQ(ReadThrough(*access, p), k.target == d ? "D" : k.read);
    }
}

TEST_F(DriveAccessTest, APathOffTheDrivesIsRefused) {
    const auto access = Access();
    EXPECT_FALSE(access->Holds(outside / "secret.txt"));
    EXPECT_EQ(access->Open(outside / "secret.txt", O_RDONLY), -1);
    EXPECT_EQ(errno, EXDEV);
    // Told to a user as what it means here, not as "Invalid cross-device link".
    EXPECT_STREQ(platform::FileErrorText(EXDEV), "the path leads outside its drive");
    EXPECT_STREQ(platform::FileErrorText(ENOENT), std::strerror(ENOENT));
    EXPECT_FALSE(access->MakeFolders(outside / "made"));
    EXPECT_FALSE(fs::exists(outside / "made"));
}

// openat2 answers EAGAIN for a walk through ".." whenever a rename or mount anywhere in the
// system happened meanwhile, so a busy system can make every try fail. A raced walk is tried
// a bounded number of times; then the path is walked one component at a time, which hands the
// kernel no "..": the file is still reached, and only inside its drive. Raced on every walk,
// an open fails with EAGAIN after a bounded number of tries instead of spinning.
TEST_F(DriveAccessTest, AWalkThatRenamesKeepRacingIsTriedABoundedNumberOfTimes) {
    fs::create_directories(c / "Real" / "sub");
    fs::create_symlink("../a.txt", c / "Real" / "sub" / "up");
    fs::create_symlink("../../../outside", c / "Real" / "sub" / "out");
    struct Race {
        std::string path;  // the walk raced ("": every walk)
        int tries = 0;
    } race;
    struct Unhook {
        ~Unhook() { platform::DriveAccess::SetRaceHook(nullptr, nullptr); }
    } unhook;
    platform::DriveAccess::SetRaceHook(
        [](const char* path, void* user) {
            Race& r = *static_cast<Race*>(user);
            if (!r.path.empty() && r.path != path) return false;
            // Gives up racing after 10,000 tries, so that a retry without a bound shows as a
            // count here rather than as a hang.
            return ++r.tries <= 10000;
        },
        &race);
    const auto access = Access();

    race = Race{"Real/sub/up"};
    EXPECT_EQ(ReadThrough(*access, c / "Real" / "sub" / "up"), "A");
    EXPECT_GT(race.tries, 1);
    EXPECT_LT(race.tries, 100);
    // The walk by components keeps to the drive as the kernel's does.
    race = Race{"Real/sub/out/secret.txt"};
    EXPECT_EQ(ReadThrough(*access, c / "Real" / "sub" / "out" / "secret.txt"), "errno " + std::to_string(EXDEV));
    EXPECT_LT(race.tries, 100);

    race = Race{""};
    EXPECT_EQ(ReadThrough(*access, c / "Real" / "sub" / "up"), "errno " + std::to_string(EAGAIN));
    EXPECT_LT(race.tries, 200);
}

// A drive folder moved away and replaced by a link after the folders were opened: the
// operations still act in the folder that was opened.
TEST_F(DriveAccessTest, ADriveFolderReplacedByALinkIsNotFollowed) {
    const auto access = Access();
    fs::rename(c, c.string() + ".old");
    fs::create_directory_symlink(outside, c);
    EXPECT_TRUE(access->MakeFolders(c / "Made"));
    EXPECT_TRUE(fs::is_directory(c.string() + ".old/Made"));
    EXPECT_FALSE(fs::exists(outside / "Made"));
    EXPECT_EQ(ReadThrough(*access, c / "secret.txt"), "errno " + std::to_string(ENOENT));
}

// A folder tree deleted with links and a drive folder inside it: the links go as links,
// what they point to stays; a held folder stops the delete.
TEST_F(DriveAccessTest, RemoveTreeDeletesLinksAsLinksAndStopsAtAHeldFolder) {
    Write(c / "T" / "sub" / "f.txt", "f");
    fs::create_directory_symlink(outside, c / "T" / "sub" / "out");
    fs::create_symlink(outside / "secret.txt", c / "T" / "s.txt");
    const auto access = Access();
    EXPECT_TRUE(access->RemoveTree(c / "T"));
    EXPECT_FALSE(fs::exists(fs::symlink_status(c / "T")));
    EXPECT_EQ(Read(outside / "secret.txt"), "secret");
    EXPECT_TRUE(access->RemoveTree(c / "Missing"));

    EXPECT_FALSE(access->RemoveTree(c));
    EXPECT_EQ(errno, EBUSY);
    // Drive D: inside a folder of C:
    const fs::path nested = c / "Media" / "usb";
    fs::create_directories(nested);
    Write(root.Path() / "drives.conf", "D = removable " + nested.string() + "\n");
    Write(nested / "keep.txt", "k");
    const auto again = Access();
    EXPECT_FALSE(again->RemoveTree(c / "Media"));
    EXPECT_EQ(errno, EBUSY);
    EXPECT_EQ(Read(nested / "keep.txt"), "k");
}

TEST_F(DriveAccessTest, CopiesKeepModeAndTimeAndNeverReplaceAFolderOrTheSourceItself) {
    ::chmod((c / "Real" / "a.txt").c_str(), 0640);
    const auto access = Access();
    const fs::path to = c / "Copy" / "a.txt";
    fs::create_directories(to.parent_path());
    ASSERT_TRUE(access->CopyFile(c / "Real" / "a.txt", to, true, false, &TempName));
    EXPECT_EQ(Read(to), "A");
    EXPECT_EQ(fs::status(to).permissions() & fs::perms::all,
              fs::status(c / "Real" / "a.txt").permissions() & fs::perms::all);
    EXPECT_EQ(fs::last_write_time(to), fs::last_write_time(c / "Real" / "a.txt"));
    EXPECT_FALSE(access->CopyFile(c / "Real" / "a.txt", to, true, true, &TempName));
    EXPECT_EQ(errno, EEXIST);
    fs::create_directories(c / "Copy" / "dir");
    EXPECT_FALSE(access->CopyFile(c / "Real" / "a.txt", c / "Copy" / "dir", true, false, &TempName));
    EXPECT_EQ(errno, EISDIR);
    EXPECT_FALSE(access->CopyFile(to, to, true, false, &TempName));
    EXPECT_EQ(Read(to), "A");
    // A link at the target is replaced, never written through.
    fs::create_symlink(outside / "secret.txt", c / "Copy" / "b.txt");
    ASSERT_TRUE(access->CopyFile(c / "Real" / "a.txt", c / "Copy" / "b.txt", true, false, &TempName));
    EXPECT_FALSE(fs::is_symlink(fs::symlink_status(c / "Copy" / "b.txt")));
    EXPECT_EQ(Read(outside / "secret.txt"), "secret");
    // A move is a rename; the leftovers of the copies are gone.
    ASSERT_TRUE(access->CopyFile(to, c / "Moved.txt", false, false, &TempName));
    EXPECT_FALSE(fs::exists(to));
    EXPECT_EQ(Read(c / "Moved.txt"), "A");
    for (const auto& e : fs::directory_iterator(c / "Copy"))
        EXPECT_EQ(e.path().filename().string().find(".part"), std::string::npos) << e.path();
}
