// Two folders exchanged in one step, and the identity that tells where a folder went.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "FileSupport.h"
#include "TestRoot.h"
#include "platform/Files.h"

namespace fs = std::filesystem;

namespace {

// Checks on real temporary folders that platform::ExchangePaths swaps what two names stand for,
// and that platform::PathIdentity follows the thing moved and not the name. The first test carries
// its state from one exchange to the next, so its steps depend on their order; the second gives
// missing and empty paths and checks that the folder stays where it was.
TEST(ExchangePaths, EachFolderTakesTheOthersNameAndKeepsItsIdentity) {
    const fs::path dir = th::test::MakeTempDir("exchange");
    th::test::WriteFileTextMakingFolders(dir / "app" / "v.txt", "1");
    th::test::WriteFileTextMakingFolders(dir / "app.new" / "v.txt", "2");
    th::test::WriteFileTextMakingFolders(dir / "app.new" / "sub" / "w.txt", "w");
    const std::string oldIdentity = platform::PathIdentity(dir / "app");
    const std::string newIdentity = platform::PathIdentity(dir / "app.new");
    // An empty identity is the answer for a path that is not there, so two empty ones would prove
    // nothing later.
    ASSERT_FALSE(oldIdentity.empty());
    ASSERT_NE(oldIdentity, newIdentity);

    const int exchanged = platform::ExchangePaths(dir / "app.new", dir / "app");
    // These two errors count as no support and skip the test; another error fails at the assertion
    // below. The folder is removed first because GTEST_SKIP returns.
    if (exchanged == EINVAL || exchanged == ENOSYS) {
        fs::remove_all(dir);
        GTEST_SKIP() << "this file system cannot exchange two names";
    }
    ASSERT_EQ(exchanged, 0);
    EXPECT_EQ(th::test::ReadFileText(dir / "app" / "v.txt"), "2");
    EXPECT_EQ(th::test::ReadFileText(dir / "app" / "sub" / "w.txt"), "w");
    EXPECT_EQ(th::test::ReadFileText(dir / "app.new" / "v.txt"), "1");
    EXPECT_EQ(platform::PathIdentity(dir / "app"), newIdentity);
    EXPECT_EQ(platform::PathIdentity(dir / "app.new"), oldIdentity);

    // A file and a folder exchange too; a link is exchanged itself, not what it names.
    th::test::WriteFileText(dir / "file", "f");
    // By now app.new holds the old folder, so "file" becomes that folder and app.new the text "f".
    ASSERT_EQ(platform::ExchangePaths(dir / "file", dir / "app.new"), 0);
    EXPECT_TRUE(fs::is_directory(dir / "file"));
    EXPECT_EQ(th::test::ReadFileText(dir / "app.new"), "f");
    fs::create_symlink(dir / "app", dir / "link");
    const std::string linkIdentity = platform::PathIdentity(dir / "link");
    EXPECT_NE(linkIdentity, newIdentity) << "the link's own identity, not its target's";
    // "file" is a folder here, so this exchanges a link with a folder.
    ASSERT_EQ(platform::ExchangePaths(dir / "link", dir / "file"), 0);
    EXPECT_TRUE(fs::is_symlink(dir / "file"));
    EXPECT_EQ(platform::PathIdentity(dir / "file"), linkIdentity);
    fs::remove_all(dir);
}

TEST(ExchangePaths, NothingMovesWhenEitherIsMissing) {
    const fs::path dir = th::test::MakeTempDir("exchange");
    th::test::WriteFileTextMakingFolders(dir / "app" / "v.txt", "1");
    EXPECT_EQ(platform::ExchangePaths(dir / "app", dir / "missing"), ENOENT);
    EXPECT_EQ(platform::ExchangePaths(dir / "missing", dir / "app"), ENOENT);
    EXPECT_EQ(platform::ExchangePaths(dir / "app", ""), ENOENT);
    EXPECT_EQ(th::test::ReadFileText(dir / "app" / "v.txt"), "1");
    // A plain rename would have moved app to this name.
    EXPECT_FALSE(fs::exists(dir / "missing"));
    EXPECT_EQ(platform::PathIdentity(dir / "missing"), "");
    EXPECT_EQ(platform::PathIdentity(""), "");
    fs::remove_all(dir);
}

}  // namespace
