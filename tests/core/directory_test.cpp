// The directory of named nodes: filing and finding under lower-cased paths, taken paths,
// the formatting limit and node removal.
#include <gtest/gtest.h>

#include <string>

#include "core/XDirectory.h"

TEST(Directory, FilesAndFindsUnderLowerCasedPaths) {
    XDirectory dir;
    int lock = 0;
    ASSERT_EQ(dir.Register(&lock, "%s\\%s", "GUI", "LockWindow"), kXOk);

    XDirectoryEntry* leaf = dir.Find("gui\\lockwindow");
    ASSERT_NE(leaf, nullptr);
    EXPECT_TRUE(leaf->IsLeaf());
    EXPECT_EQ(leaf->Object(), &lock);
    EXPECT_STREQ(leaf->Name(), "lockwindow");
    EXPECT_EQ(dir.Find("Gui\\LOCKWINDOW"), leaf);

    XDirectoryEntry* folder = dir.Find("gui");
    ASSERT_NE(folder, nullptr);
    EXPECT_FALSE(folder->IsLeaf());
    EXPECT_EQ(folder->Object(), nullptr);
    EXPECT_EQ(dir.Find("gui\\"), folder);

    // A leaf answers for any path that continues past it.
    EXPECT_EQ(dir.Find("gui\\lockwindow\\x\\y"), leaf);
    EXPECT_EQ(dir.Find("gui\\other"), nullptr);
    EXPECT_EQ(dir.Find("nothing"), nullptr);
    EXPECT_EQ(dir.Find(nullptr), nullptr);
}

// Names are kept lowered from A to Z only: the bytes beside the letters and past ASCII stay
// as written and match only themselves.
TEST(Directory, OnlyAToZAreLowered) {
    XDirectory dir;
    int a = 0, b = 0;
    ASSERT_EQ(dir.Register(&a, "%s", "Ab[C]@\xC3\x84\xC9"), kXOk);
    ASSERT_EQ(dir.Register(&b, "%s", "aB{c}`\xC3\x84\xC9"), kXOk);  // another name
    XDirectoryEntry* first = dir.Find("AB[c]@\xC3\x84\xC9");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Object(), &a);
    EXPECT_STREQ(first->Name(), "ab[c]@\xC3\x84\xC9");
    XDirectoryEntry* second = dir.Find("ab{C}`\xC3\x84\xC9");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->Object(), &b);
    EXPECT_STREQ(second->Name(), "ab{c}`\xC3\x84\xC9");
    EXPECT_EQ(dir.Find("ab[c]@\xC3\xA4\xE9"), nullptr);
    EXPECT_EQ(dir.Remove("AB[C]@\xC3\x84\xC9"), &a);
    EXPECT_EQ(dir.Find("ab[c]@\xC3\x84\xC9"), nullptr);
}

TEST(Directory, RegisterRefusesTakenPaths) {
    XDirectory dir;
    int a = 0, b = 0;
    ASSERT_EQ(dir.Register(&a, "gui\\LockWindow"), kXOk);
    struct Case {
        const char* path;
        const char* why;
    };
    const Case cases[] = {
        {"GUI\\lockwindow", "same path in another case"},
        {"gui\\lockwindow\\x", "continues past a leaf"},
        {"gui", "names a folder"},
    };
    for (const Case& c : cases) EXPECT_EQ(dir.Register(&b, "%s", c.path), kXErrFailed) << c.why;
    EXPECT_EQ(dir.Find("gui\\lockwindow")->Object(), &a);
    EXPECT_EQ(dir.Register(&b, "gui\\Transparent"), kXOk);
    EXPECT_EQ(dir.Find("gui\\transparent")->Object(), &b);
}

TEST(Directory, PathsUpToTheFormattingLimit) {
    XDirectory dir;
    int a = 0, b = 0;
    // 1023 characters: "a\" repeated, then one long last name.
    std::string path;
    while (path.size() < 1000) path += "f\\";
    path += std::string(1023 - path.size(), 'z');
    ASSERT_EQ(path.size(), 1023u);
    ASSERT_EQ(dir.Register(&a, "%s", path.c_str()), kXOk);
    EXPECT_EQ(dir.Find(path.c_str())->Object(), &a);
    // Longer paths are cut by the formatting buffer to the same 1023 characters.
    EXPECT_EQ(dir.Register(&b, "%sextra", path.c_str()), kXErrFailed);
}

TEST(Directory, NodeOperationsAndRemoval) {
    XDirectoryNode root("");
    int a = 0, b = 0;
    ASSERT_EQ(root.AddLeaf(&a, "x"), kXOk);
    EXPECT_EQ(root.AddLeaf(&b, "x"), kXErrFailed);
    EXPECT_EQ(root.AddFolder("x"), nullptr);
    XDirectoryNode* sub = root.AddFolder("sub");
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(root.AddFolder("sub"), nullptr);
    EXPECT_EQ(sub->AddLeaf(&b, "y"), kXOk);
    EXPECT_EQ(root.CountEntries(), 2);

    // Entries iterate in byte order of their names.
    std::string names;
    for (XDictNode* n = root.FirstEntryNode(); n; n = root.NextEntryNode(n))
        names += XDirectoryNode::EntryOf(n)->Name() + std::string(";");
    EXPECT_EQ(names, "sub;x;");

    XDirectory dir;
    ASSERT_EQ(dir.Register(&a, "p\\q\\r"), kXOk);
    ASSERT_EQ(dir.Register(&b, "p\\s"), kXOk);
    EXPECT_EQ(dir.Remove("P\\Q"), nullptr);  // a folder is not removed as a leaf
    EXPECT_EQ(dir.Remove("p\\q\\r"), &a);
    EXPECT_EQ(dir.Find("p\\q"), nullptr);  // the emptied folder went with it
    ASSERT_NE(dir.Find("p"), nullptr);
    EXPECT_EQ(dir.Remove("p\\s"), &b);
    EXPECT_EQ(dir.Find("p"), nullptr);
    EXPECT_EQ(dir.Register(&a, "p"), kXOk);  // the path is free again
}
