// Folder trees: names matched ignoring case through one listing per unchanged folder, no
// write through a link, and new files that replace only once committed.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "FileSupport.h"
#include "TestRoot.h"
#include "platform/FolderTree.h"

namespace fs = std::filesystem;
using platform::FolderTree;
using Kind = FolderTree::Kind;

namespace {

// Folder time stamps move in clock ticks of a few milliseconds: a change made after this
// is seen as a change.
void NextTick() {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
}

bool WriteNew(FolderTree& tree, const std::vector<std::string>& parts, const std::string& text) {
    FolderTree::NewFile file;
    return tree.CreateFile(parts, file) && file.Write(text.data(), text.size()) && file.Commit();
}

std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> out;
    for (const fs::directory_entry& e : fs::directory_iterator(folder)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

TEST(FolderTree, MatchesNamesIgnoringCaseThroughOneListingPerFolderWhileItIsUnchanged) {
    const fs::path top = th::test::MakeTempDir("tree");
    th::test::WriteFileTextMakingFolders(top / "Docs" / "Readme.TXT", "read me");
    FolderTree tree(top);

    FolderTree::Found f = tree.Find({"DOCS", "readme.txt"});
    EXPECT_EQ(f.kind, Kind::File);
    EXPECT_EQ(f.hostName, "Docs/Readme.TXT");
    EXPECT_EQ(tree.Find({"docs", "missing.txt"}).kind, Kind::Missing);
    EXPECT_EQ(tree.Find({"docs"}).kind, Kind::Folder);

    // New files in one folder: each name is resolved against the kept listing.
    for (int i = 0; i < 500; ++i) ASSERT_TRUE(WriteNew(tree, {"docs", "f" + std::to_string(i)}, "x"));
    ASSERT_TRUE(WriteNew(tree, {"DOCS", "README.txt"}, "replaced"));
    EXPECT_EQ(tree.ListingsRead(), 2u);  // the top and Docs
    EXPECT_EQ(th::test::ReadFileText(top / "Docs" / "Readme.TXT"), "replaced");
    EXPECT_EQ(Names(top / "Docs").size(), 501u);

    // A change made by someone else is seen: the folder is listed again.
    NextTick();
    th::test::WriteFileText(top / "Docs" / "Other.txt", "other");
    f = tree.Find({"docs", "OTHER.TXT"});
    EXPECT_EQ(f.kind, Kind::File);
    EXPECT_EQ(f.hostName, "Docs/Other.txt");
    EXPECT_EQ(tree.ListingsRead(), 3u);
}

// A link below the top stops the walk wherever it stands, in whatever case it is named,
// and also when it replaces a folder the tree had already entered.
TEST(FolderTree, NeverWritesThroughALink) {
    const fs::path base = th::test::MakeTempDir("links");
    const fs::path top = base / "top";
    const fs::path outside = base / "outside";
    fs::create_directories(top / "a");
    fs::create_directories(outside);
    fs::create_directory_symlink(outside, top / "a" / "Link");
    FolderTree tree(top);

    FolderTree::Found f = tree.Find({"A", "LINK", "x"});
    EXPECT_EQ(f.kind, Kind::Link);
    EXPECT_EQ(f.depth, 2u);
    EXPECT_EQ(f.hostName, "a/Link");
    int error = 0;
    EXPECT_FALSE(tree.MakeFolders({"a", "link", "new", "x"}, 3, f, error));
    EXPECT_EQ(f.kind, Kind::Link);
    FolderTree::NewFile file;
    EXPECT_FALSE(tree.CreateFile({"a", "link", "x"}, file));

    // The folder "a" was entered; now it is swapped for a link to the outside folder.
    ASSERT_TRUE(WriteNew(tree, {"a", "before.txt"}, "inside"));
    NextTick();
    fs::rename(top / "a", base / "a-moved");
    fs::create_directory_symlink(outside, top / "a");
    EXPECT_FALSE(tree.CreateFile({"a", "after.txt"}, file));
    EXPECT_FALSE(tree.MakeFolders({"a", "sub"}, 2, f, error));
    EXPECT_TRUE(fs::is_empty(outside));
}

// A new file appears under its name only when committed; abandoned, it leaves the old file
// and no temporary file behind.
TEST(FolderTree, NewFileReplacesOnlyWhenCommitted) {
    const fs::path top = th::test::MakeTempDir("commit");
    th::test::WriteFileText(top / "data.bin", "old");
    FolderTree tree(top);
    {
        FolderTree::NewFile file;
        ASSERT_TRUE(tree.CreateFile({"DATA.BIN"}, file));
        ASSERT_TRUE(file.Write("new but unfinished", 18));
        EXPECT_EQ(th::test::ReadFileText(top / "data.bin"), "old");
        file.Abandon();
    }
    EXPECT_EQ(Names(top), std::vector<std::string>{"data.bin"});
    {
        FolderTree::NewFile file;
        ASSERT_TRUE(tree.CreateFile({"data.bin"}, file));
        ASSERT_TRUE(file.Write("dropped", 7));
    }  // never committed
    EXPECT_EQ(Names(top), std::vector<std::string>{"data.bin"});
    ASSERT_TRUE(WriteNew(tree, {"Data.Bin"}, "new"));
    EXPECT_EQ(Names(top), std::vector<std::string>{"data.bin"});
    EXPECT_EQ(th::test::ReadFileText(top / "data.bin"), "new");

    // A folder in the file's place is not replaced.
    NextTick();
    fs::create_directory(top / "folder");
    FolderTree::NewFile file;
    EXPECT_FALSE(tree.CreateFile({"FOLDER"}, file));
}

}  // namespace
