// The folder listings that path walks keep: they answer as a fresh look at the disk would
// after any change (an exchange of two names included, by this process, another thread or
// another process), and what they hold and cost stays bounded whatever the tree.
#include <gtest/gtest.h>

#include <malloc.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <future>
#include <random>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include "FileSupport.h"
#include "PathCacheDiff.h"
#include "TestRoot.h"
#include "platform/Files.h"
#include "platform/KeptListings.h"
#include "platform/Paths.h"

namespace fs = std::filesystem;
using namespace platform;

namespace {

class PathCache : public ::testing::Test {
protected:
    void SetUp() override {
        const int fd = ::inotify_init1(IN_CLOEXEC);
        if (fd < 0) GTEST_SKIP() << "no inotify here: nothing is kept";
        ::close(fd);
    }
    // Makes count empty files named prefix0, prefix1, ... in folder.
    static void MakeFiles(const fs::path& folder, int count, const std::string& prefix = "f") {
        fs::create_directories(folder);
        for (int i = 0; i < count; ++i) {
            const int fd =
                ::open((folder / (prefix + std::to_string(i))).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
            ASSERT_GE(fd, 0);
            ::close(fd);
        }
    }
    static bool Exchanged(const fs::path& a, const fs::path& b) { return ExchangePaths(a, b) == 0; }

    th::test::ScopedMachineRoot root;
    fs::path c = root.Path() / "drives" / "c";
};

// A second process makes a link to a folder outside the machine and exchanges it with a
// folder whose parent is kept: the exchange's notices name the kept name twice (moved away,
// moved in), and the name is still seen, and seen as the link it now is.
TEST_F(PathCache, AFolderExchangedWithALinkByAnotherProcessIsSeenAsTheLink) {
    const fs::path outside = th::test::MakeTempDir("outside");
    fs::create_directories(outside / "victim");
    fs::create_directories(c / "P" / "y");
    const MachineFolders folders = ResolveMachineFolders();
    // The folder listed, as a script's check of a new name in it does.
    ASSERT_TRUE(IsPathOnMachine("C:\\P\\new", folders));
    ASSERT_TRUE(IsPathOnMachine("C:\\P\\y\\made", folders));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const bool ok = ::symlink(outside.c_str(), (c / "P" / "x").c_str()) == 0 &&
                        ExchangePaths(c / "P" / "x", c / "P" / "y") == 0;
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) != 0) GTEST_SKIP() << "this file system cannot exchange two names";
    for (const char* path : {"C:\\P\\y\\made", "C:\\P\\y\\victim", "C:\\P\\Y\\victim", "C:\\P\\y"})
        EXPECT_FALSE(IsPathOnMachine(path, folders)) << path;
    EXPECT_TRUE(IsPathOnMachine("C:\\P\\y", folders, LastLink::Itself));
    EXPECT_TRUE(IsPathOnMachine("C:\\P\\x\\made", folders)) << "the folder now at x";
    EXPECT_EQ(ToHostPath("C:\\P\\Y"), c / "P" / "y");
    EXPECT_EQ(ToHostPath("C:\\P\\X"), c / "P" / "x");
}

// Exchanges and renames within one folder and across folders, by this thread: every name
// involved answers as it now is, in any case.
TEST_F(PathCache, ExchangesAndRenamesWithinAndAcrossFoldersAreSeen) {
    fs::create_directories(c / "Apps" / "Prod");
    fs::create_directories(c / "Apps" / "Prod.new");
    fs::create_directories(c / "Other" / "Q");
    const MachineFolders folders = ResolveMachineFolders();
    auto host = [](const char* path) { return ToHostPath(path); };
    auto same = [&](const char* path) {
        EXPECT_EQ(host(path), uncached::ToHostPath(path)) << path;
        EXPECT_EQ(IsPathOnMachine(path, folders), uncached::IsPathOnMachine(path, folders)) << path;
    };
    EXPECT_EQ(host("C:\\apps\\prod"), c / "Apps" / "Prod");
    EXPECT_EQ(host("C:\\other\\missing"), c / "Other" / "missing");
    ASSERT_TRUE(Exchanged(c / "Apps" / "Prod.new", c / "Apps" / "Prod")) << "an exchange within one folder";
    EXPECT_EQ(host("C:\\apps\\prod"), c / "Apps" / "Prod");
    EXPECT_EQ(host("C:\\apps\\PROD.NEW"), c / "Apps" / "Prod.new");
    ASSERT_TRUE(Exchanged(c / "Apps" / "Prod", c / "Other" / "Q")) << "an exchange across folders";
    EXPECT_EQ(host("C:\\apps\\prod"), c / "Apps" / "Prod");
    EXPECT_EQ(host("C:\\other\\q"), c / "Other" / "Q");
    fs::rename(c / "Apps" / "Prod", c / "Other" / "PROD");
    EXPECT_EQ(host("C:\\apps\\prod"), c / "Apps" / "prod");
    EXPECT_EQ(host("C:\\other\\prod"), c / "Other" / "PROD");
    fs::create_directory_symlink(th::test::MakeTempDir("outside"), c / "Apps" / "l");
    ASSERT_TRUE(Exchanged(c / "Apps" / "l", c / "Other" / "PROD")) << "a link exchanged across folders";
    for (const char* path : {"C:\\other\\prod\\x", "C:\\apps\\l\\x", "C:\\apps\\prod.new\\x", "C:\\Other\\q"})
        same(path);
    EXPECT_FALSE(IsPathOnMachine("C:\\other\\prod\\x", folders));
}

// Random changes (made, removed, renamed, moved, exchanged, links swapped in; within and
// across folders) by another thread, each followed by paths judged and mapped with the kept
// listings and with every component looked at now: the answers agree.
TEST_F(PathCache, KeptAnswersAgreeWithAFreshLookAfterRandomChanges) {
    const fs::path outside = th::test::MakeTempDir("outside");
    const MachineFolders folders = ResolveMachineFolders();
    for (const unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        // Half the runs with folders of more than two entries kept in part.
        SetWholeListingLimit(seed % 2 ? 32768 : 2);
        const fs::path top = c / ("D" + std::to_string(seed));
        pathcache_diff::Tree tree(top, "C:\\D" + std::to_string(seed), outside);
        std::mt19937 engine(seed);
        const pathcache_diff::Source next = [&engine] { return uint8_t(engine() & 0xFF); };
        std::string history;
        for (int step = 0; step < 250; ++step) {
            // Mostly by another thread, the rest by this one.
            std::string what;
            if (step % 4 != 3)
                std::async(std::launch::async, [&] { what = tree.Change(next); }).get();
            else
                what = tree.Change(next);
            history += what + "\n";
            std::string difference = tree.Compare(next, folders, 12);
            if (difference.empty() && step % 10 == 9) difference = tree.AboveDrive(c, next, folders, 12);
            ASSERT_EQ(difference, "") << "after:\n" << history;
        }
    }
    SetWholeListingLimit(32768);
    const KeptListingStats kept = KeptListings();
    EXPECT_GT(kept.listings, 0u) << "the kept listings were used";
}

// A check of a new name in a folder of 50,000 entries keeps no listing of them all: the
// kept listings stay within their bound, and the process's heap does not grow by the
// folder's size (a listing of it costs some 200 bytes an entry). The folder is kept in part:
// the name looked for is held, and answers again without a read of the folder.
TEST_F(PathCache, ACheckInAHugeFolderKeepsLittle) {
    MakeFiles(c / "Big", 50000);
    const MachineFolders folders = ResolveMachineFolders();
    ASSERT_TRUE(IsPathOnMachine("C:\\none", folders));  // the drive's folder listed
    const KeptListingStats before = KeptListings();
    const size_t heapBefore = mallinfo2().uordblks;
    EXPECT_TRUE(IsPathOnMachine("C:\\Big\\new\\made", folders));
    EXPECT_EQ(ToHostPath("C:\\Big\\F49999"), c / "Big" / "f49999") << "still matched ignoring case";
    EXPECT_EQ(ToHostPath("C:\\BIG\\NEW"), c / "Big" / "NEW");
    // A name looked for is held: asked again it costs no read of the folder, and a change
    // to it is seen.
    const uint64_t scans = KeptListings().scans;
    EXPECT_EQ(ToHostPath("C:\\BIG\\New"), c / "Big" / "New");
    EXPECT_TRUE(IsPathOnMachine("C:\\Big\\nEw\\made", folders));
    EXPECT_EQ(KeptListings().scans, scans);
    fs::create_directory_symlink(th::test::MakeTempDir("outside"), c / "Big" / "NEw");
    EXPECT_FALSE(IsPathOnMachine("C:\\Big\\new\\made", folders));
    EXPECT_EQ(ToHostPath("C:\\BIG\\new"), c / "Big" / "NEw");
    const KeptListingStats after = KeptListings();
    const size_t heapAfter = mallinfo2().uordblks;
    EXPECT_LE(after.bytes, size_t(4) << 20);
    EXPECT_LE(after.bytes, before.bytes + (size_t(1) << 20)) << "the kept listings grew with the folder";
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    // The sanitizers' allocators answer mallinfo2 with nothing.
    EXPECT_LT(heapAfter, heapBefore + (size_t(2) << 20))
        << "the heap grew with the folder, from " << heapBefore << " to " << heapAfter << " bytes";
#else
    (void)heapBefore;
    (void)heapAfter;
#endif
}

// A script's second pass over 130 folders (past the 128 once kept at most) costs far less
// than its first: no folder is listed again. And past their bound in folders, the listings
// dropped are those used least recently: a folder used between every other one stays kept,
// and so does the one used last, while the first is dropped.
TEST_F(PathCache, ASecondPassOverManyFoldersListsNoneAgain) {
    for (int i = 0; i < 130; ++i) MakeFiles(c / "Many" / ("d" + std::to_string(i)), 100);
    const MachineFolders folders = ResolveMachineFolders();
    auto pass = [&] {
        const KeptListingStats before = KeptListings();
        for (int i = 0; i < 130; ++i) {
            const std::string folder = "C:\\many\\D" + std::to_string(i);
            EXPECT_TRUE(IsPathOnMachine(folder + "\\NEW.TXT", folders));
            EXPECT_EQ(ToHostPath(folder + "\\F7"), c / "Many" / ("d" + std::to_string(i)) / "f7");
        }
        const KeptListingStats after = KeptListings();
        return (after.listings - before.listings) + (after.scans - before.scans);
    };
    const uint64_t first = pass();
    const uint64_t second = pass();
    EXPECT_GE(first, 130u);
    EXPECT_EQ(second, 0u) << "the first pass cost " << first << " folder reads";

    // 600 folders are more than are kept at once.
    for (int i = 0; i < 600; ++i) fs::create_directories(c / "Wide" / ("w" + std::to_string(i)));
    ASSERT_TRUE(IsPathOnMachine("C:\\many\\d0\\new", folders));
    const uint64_t listingsBefore = KeptListings().listings;
    for (int i = 0; i < 600; ++i) {
        ASSERT_TRUE(IsPathOnMachine("C:\\wide\\w" + std::to_string(i) + "\\new", folders));
        ASSERT_TRUE(IsPathOnMachine("C:\\many\\d0\\new", folders));
    }
    const KeptListingStats after = KeptListings();
    EXPECT_LE(after.folders, 512u);
    EXPECT_EQ(after.listings - listingsBefore, 600u) << "the folder used between the others was dropped";
    EXPECT_TRUE(IsPathOnMachine("C:\\wide\\w599\\new", folders));
    EXPECT_EQ(KeptListings().listings, after.listings) << "the folder used last was dropped";
    EXPECT_TRUE(IsPathOnMachine("C:\\wide\\w0\\new", folders));
    EXPECT_EQ(KeptListings().listings, after.listings + 1) << "the folder used first is no longer kept";
}

// Copies of 2,000 new names into a folder of 40,000 entries (past the whole-listing limit),
// each name checked before and after it is made: the folder is read a constant number of
// times, not once a name, and a case variant of an entry is still found.
TEST_F(PathCache, NewNamesInAFolderTooLargeToKeepWholeCostNoReadEach) {
    MakeFiles(c / "Big", 40000);
    const MachineFolders folders = ResolveMachineFolders();
    ASSERT_TRUE(IsPathOnMachine("C:\\Big\\first", folders));
    const KeptListingStats before = KeptListings();
    for (int i = 0; i < 2000; ++i) {
        const std::string name = "new" + std::to_string(i) + ".dat";
        ASSERT_TRUE(IsPathOnMachine("C:\\Big\\" + name, folders));
        ASSERT_EQ(ToHostPath("C:\\BIG\\" + name), c / "Big" / name);
        const int fd = ::open((c / "Big" / name).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        ::close(fd);
        ASSERT_EQ(ToHostPath("C:\\Big\\" + name), c / "Big" / name);
    }
    const KeptListingStats after = KeptListings();
    EXPECT_LE((after.listings - before.listings) + (after.scans - before.scans), 4u)
        << (after.listings - before.listings) << " listings and " << (after.scans - before.scans) << " scans";
    EXPECT_EQ(ToHostPath("C:\\BIG\\F39999"), c / "Big" / "f39999") << "a case variant found";
    EXPECT_EQ(ToHostPath("C:\\BIG\\NEW1999.DAT"), c / "Big" / "new1999.dat");
    EXPECT_LT(KeptListings().bytes, size_t(16) << 20);
}

// A second pass over 130 folders of 8,000 entries (about a million) lists none of them
// again: their listings fit the bound on the kept bytes together, even after a new name
// was made in each (the first change to a listing).
TEST_F(PathCache, ASecondPassOverManyFoldersOfEightThousandListsNoneAgain) {
    for (int i = 0; i < 130; ++i) MakeFiles(c / "Wide" / ("d" + std::to_string(i)), 8000);
    const MachineFolders folders = ResolveMachineFolders();
    auto pass = [&](bool make) {
        const KeptListingStats before = KeptListings();
        for (int i = 0; i < 130; ++i) {
            const std::string folder = "C:\\wide\\D" + std::to_string(i);
            EXPECT_TRUE(IsPathOnMachine(folder + "\\NEW.TXT", folders));
            EXPECT_EQ(ToHostPath(folder + "\\F7777"), c / "Wide" / ("d" + std::to_string(i)) / "f7777");
            if (make) fs::create_directory(c / "Wide" / ("d" + std::to_string(i)) / "NEW.TXT");
        }
        const KeptListingStats after = KeptListings();
        return (after.listings - before.listings) + (after.scans - before.scans);
    };
    const uint64_t first = pass(true);
    const uint64_t second = pass(false);
    EXPECT_GE(first, 130u);
    EXPECT_EQ(second, 0u) << "the first pass cost " << first << " folder reads";
    const KeptListingStats kept = KeptListings();
    EXPECT_GE(kept.entries, 130u * 8000u);
    EXPECT_LT(kept.bytes, size_t(16) << 20);
}

// The drive's folder renamed and replaced after a run resolved it (by a link to a folder
// off the machine, by a new folder, or the root's folder of drives replaced by one whose
// drive folder is a link, or by a link to where it went): paths on the drive are refused,
// with the listings kept before and without them.
TEST_F(PathCache, ADriveFolderReplacedAfterTheRunResolvedItIsRefused) {
    const fs::path outside = th::test::MakeTempDir("outside");
    fs::create_directories(outside / "P" / "y" / "victim");
    const fs::path drives = c.parent_path();
    const fs::path cAway = c.string() + ".away";
    const fs::path drivesAway = drives.string() + ".away";
    struct Case {
        const char* name;
        std::function<void()> change;
        std::function<void()> undo;
    };
    const Case cases[] = {
        {"drive folder a link to outside",
         [&] {
             fs::rename(c, cAway);
             fs::create_directory_symlink(outside, c);
         },
         [&] {
             fs::remove(c);
             fs::rename(cAway, c);
         }},
        {"drive folder a new folder",
         [&] {
             fs::rename(c, cAway);
             fs::create_directories(c / "P" / "y");
         },
         [&] {
             fs::remove_all(c);
             fs::rename(cAway, c);
         }},
        {"drives renamed, its drive folder a link",
         [&] {
             fs::rename(drives, drivesAway);
             fs::create_directory(drives);
             fs::create_directory_symlink(outside, c);
         },
         [&] {
             fs::remove(c);
             fs::remove(drives);
             fs::rename(drivesAway, drives);
         }},
        {"drive folder a link to where it went",
         [&] {
             fs::rename(c, cAway);
             fs::create_directory_symlink(cAway, c);
         },
         [&] {
             fs::remove(c);
             fs::rename(cAway, c);
         }},
    };
    fs::create_directories(c / "P" / "y" / "victim");
    const MachineFolders folders = ResolveMachineFolders();
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Kept before the change, as a run's earlier statements keep them.
        ASSERT_TRUE(IsPathOnMachine("C:\\P\\y\\made", folders));
        ASSERT_TRUE(IsPathOnMachine("C:\\P\\y\\victim", folders, LastLink::Itself));
        // By another process, as a package's helper would.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            k.change();
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        for (const char* path : {"C:\\P\\y\\made", "C:\\P\\y\\victim", "\\P\\y"}) {
            EXPECT_FALSE(IsPathOnMachine(path, folders)) << path;
            EXPECT_FALSE(IsPathOnMachine(path, folders, LastLink::Itself)) << path;
            EXPECT_FALSE(uncached::IsPathOnMachine(path, folders)) << path;
        }
        k.undo();
        EXPECT_TRUE(IsPathOnMachine("C:\\P\\y\\made", folders)) << "put back";
    }
}

// A folder mounted over a kept folder sends no notice: the change of the mount table drops
// the kept listings, and a link inside the mounted folder is seen. Needs root.
TEST_F(PathCache, AFolderMountedOverAKeptFolderIsSeen) {
    const fs::path outside = th::test::MakeTempDir("outside");
    const fs::path over = th::test::MakeTempDir("over");
    fs::create_directory_symlink(outside, over / "sub");
    fs::create_directories(c / "M" / "sub");
    const MachineFolders folders = ResolveMachineFolders();
    // The drive's folder listed, then M below it: M's entries answer from its listing.
    ASSERT_TRUE(IsPathOnMachine("C:\\none", folders));
    ASSERT_TRUE(IsPathOnMachine("C:\\M\\new", folders));
    ASSERT_TRUE(IsPathOnMachine("C:\\M\\sub\\x", folders));
    if (::mount(over.c_str(), (c / "M").c_str(), nullptr, MS_BIND, nullptr) != 0)
        GTEST_SKIP() << "cannot mount here (needs root): " << std::strerror(errno);
    const bool kept = IsPathOnMachine("C:\\M\\sub\\x", folders);
    const bool looked = uncached::IsPathOnMachine("C:\\M\\sub\\x", folders);
    ::umount2((c / "M").c_str(), MNT_DETACH);
    EXPECT_FALSE(looked);
    EXPECT_FALSE(kept) << "the kept listing of the folder underneath answered";
}

}  // namespace
