// The copy decisions the file browsers of both editions share, driven as a copy thread
// drives them: the first pass's plan of a copy of several items, then the items copied one
// at a time, on real trees in the test's machine root.
#include "models/XFileRules.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "FileSupport.h"
#include "TestRoot.h"
#include "platform/Paths.h"

namespace fs = std::filesystem;

namespace {

class FileRules : public ::testing::Test {
protected:
    th::test::ScopedMachineRoot root;

    static fs::path Host(const std::string& path) { return platform::ToHostPath(path); }
    static void Write(const std::string& path, const std::string& text) {
        th::test::WriteFileTextMakingFolders(Host(path), text);
    }
    static std::string Read(const std::string& path) { return th::test::ReadFileText(Host(path)); }
    static void Folder(const std::string& path) { fs::create_directories(Host(path)); }
    static XCopySource Item(const char* name) { return {XString(name), XString("C:\\src\\") + name}; }
};

TEST_F(FileRules, PlanOfSeveralItems) {
    Write("C:\\src\\a.txt", "a");
    Write("C:\\src\\b.txt", "b");
    Folder("C:\\src\\docs");
    Write("C:\\dst\\b.txt", "old");
    Folder("C:\\dst\\docs");
    Write("C:\\dst\\a.txt\\inner.txt", "folder named like a file");
    struct Case {
        std::vector<const char*> names;
        const char* refusedName;  // null: the copy may go on
        bool overwrites;
        bool unknown;
    } cases[] = {
        {{"b.txt"}, nullptr, true, false},
        {{"docs"}, "docs", false, false},             // a folder onto a folder
        {{"b.txt", "a.txt"}, "a.txt", false, false},  // a file onto a folder: the clash wins
        {{"x\\y"}, "x\\y", false, true},              // a name no path reaches
    };
    for (const Case& c : cases) {
        std::vector<XCopySource> items;
        for (const char* name : c.names) items.push_back(Item(name));
        const XItemsCopyPlan plan = XPlanCopyItems(items, XString("C:\\dst"));
        SCOPED_TRACE(c.names.back());
        EXPECT_EQ(plan.refusal != nullptr, c.refusedName != nullptr);
        if (c.refusedName) {
            EXPECT_STREQ(plan.name.CStr(), c.refusedName);
        }
        EXPECT_EQ(plan.overwrites, c.overwrites);
        EXPECT_EQ(plan.unknown, c.unknown);
    }
    EXPECT_EQ(Read("C:\\dst\\b.txt"), "old");
}

TEST_F(FileRules, ItemsAreCopiedOneAtATime) {
    Write("C:\\src\\a.txt", "a");
    Write("C:\\src\\tree\\sub\\c.txt", "c");
    Folder("C:\\dst");
    fs::create_symlink("a.txt", Host("C:\\dst") / "b.txt");
    Write("C:\\src\\b.txt", "b");
    XItemsCopier copier(XString("C:\\dst"), false);
    EXPECT_EQ(copier.CopyItem(Item("a.txt")), XItemsCopier::kCopied);
    EXPECT_EQ(copier.CopyItem(Item("tree")), XItemsCopier::kCopied);
    // b.txt in the receiving folder leads to the copy of a.txt made just before.
    EXPECT_EQ(copier.CopyItem(Item("b.txt")), XItemsCopier::kFailed);
    EXPECT_EQ(copier.CopyItem(Item("gone.txt")), XItemsCopier::kMissing);
    EXPECT_EQ(Read("C:\\dst\\a.txt"), "a");
    EXPECT_EQ(Read("C:\\dst\\tree\\sub\\c.txt"), "c");
    EXPECT_EQ(Read("C:\\src\\b.txt"), "b");

    XItemsCopier self(XString("C:\\src"), true);
    EXPECT_EQ(self.CopyItem(Item("a.txt")), XItemsCopier::kSkipped);
    EXPECT_EQ(Read("C:\\src\\a.txt"), "a");

    XItemsCopier mover(XString("C:\\dst\\moved"), true);
    Folder("C:\\dst\\moved");
    EXPECT_EQ(mover.CopyItem(Item("tree")), XItemsCopier::kCopied);
    EXPECT_FALSE(fs::exists(Host("C:\\src\\tree")));
    EXPECT_EQ(Read("C:\\dst\\moved\\tree\\sub\\c.txt"), "c");
}

TEST_F(FileRules, RenameChecks) {
    Write("C:\\f\\taken.txt", "x");
    Folder("C:\\f\\Sub");
    const std::string longName(300, 'n');
    struct Case {
        const char* name;
        int32 code;
        bool refused;
    } cases[] = {
        {"fresh.txt", -1, false}, {"", -1, true},    {"taken.txt", -1, true},
        {"Sub", -1, true},        {"a:b", 3, false}, {longName.c_str(), 2, false},
    };
    for (const Case& c : cases) {
        const XRenameCheck check = XCheckRename(XString("C:\\f"), c.name);
        EXPECT_EQ(check.fileErrorCode, c.code) << c.name;
        EXPECT_EQ(check.refusal != nullptr, c.refused) << c.name;
    }
}

TEST_F(FileRules, NewFolderNameChecks) {
    Folder("C:\\f\\Taken");
    Write("C:\\f\\file.txt", "x");
    const std::string longName(300, 'n');
    auto isFolder = [](const char* path) { return fs::is_directory(Host(path)); };
    struct Case {
        const char* name;
        XFolderNameCheck::Verdict verdict;
        const char* refusal;
    } cases[] = {
        {"Fresh", XFolderNameCheck::kAccept, nullptr},
        {"file.txt", XFolderNameCheck::kAccept, nullptr},  // a file of that name is no folder
        {"", XFolderNameCheck::kEmpty, nullptr},
        {"Taken", XFolderNameCheck::kExists, kXFolderExists},
        {"a:b", XFolderNameCheck::kRefused, XFolderNameRefusal(3)},
        {"a|b", XFolderNameCheck::kRefused, XFolderNameRefusal(3)},
        {longName.c_str(), XFolderNameCheck::kRefused, XFolderNameRefusal(2)},
    };
    for (const Case& c : cases) {
        const XFolderNameCheck check = XCheckFolderName("C:\\f\\", c.name, isFolder);
        EXPECT_EQ(check.verdict, c.verdict) << c.name;
        EXPECT_EQ(check.refusal, c.refusal) << c.name;
    }
    // The existence test is the edition's own: it is asked about the joined path alone.
    static std::vector<std::string> asked;
    asked.clear();
    auto record = [](const char* path) {
        asked.emplace_back(path);
        return false;
    };
    EXPECT_EQ(XCheckFolderName("C:\\f\\", "New", record).verdict, XFolderNameCheck::kAccept);
    EXPECT_EQ(XCheckFolderName("C:\\f\\", "", record).verdict, XFolderNameCheck::kEmpty);
    EXPECT_EQ(asked, (std::vector<std::string>{"C:\\f\\New"}));
}

TEST_F(FileRules, CaseTwinsInTheReceivingFolderAreNamedAndRefused) {
    // Host names: on drive C: paths match without regard to case, so the twins are made on
    // the host.
    const fs::path dst = Host("C:\\dst");
    th::test::WriteFileTextMakingFolders(dst / "A.txt", "upper");
    th::test::WriteFileText(dst / "a.TXT", "mixed");
    th::test::WriteFileText(dst / "b.txt", "exact");
    th::test::WriteFileText(dst / "B.TXT", "twin");
    th::test::WriteFileText(dst / "C.txt", "single");
    struct Case {
        const char* name;
        std::vector<XString> twins;
    } cases[] = {
        {"a.txt", {"A.txt", "a.TXT"}},  // no exact match: which one is nobody's choice
        {"b.txt", {}},                  // the exact match is the one reached
        {"c.txt", {}},                  // one match only
        {"new.txt", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(XCaseTwinsIn(XString("C:\\dst"), XString(c.name)), c.twins) << c.name;
    // Only A to Z fold: names that differ beside the letters or past ASCII are no twins.
    const fs::path odd = Host("C:\\odd");
    for (const char* name : {"Q[.txt", "q[.TXT", "q{.txt", "\xC3\x89.txt", "\xC3\x89.TXT", "\xC3\xA9.txt"})
        th::test::WriteFileTextMakingFolders(odd / name, name);
    const Case oddCases[] = {
        {"q[.txt", {"Q[.txt", "q[.TXT"}},
        {"Q{.TXT", {}},
        {"\xC3\x89.Txt", {"\xC3\x89.TXT", "\xC3\x89.txt"}},
        {"\xC3\xA9.TXT", {}},
    };
    for (const Case& c : oddCases) EXPECT_EQ(XCaseTwinsIn(XString("C:\\odd"), XString(c.name)), c.twins) << c.name;

    for (const char* name : {"a.txt", "b.txt", "c.txt"}) Write(std::string("C:\\src\\") + name, "new");
    const XItemsCopyPlan plan = XPlanCopyItems({Item("c.txt"), Item("a.txt"), Item("b.txt")}, XString("C:\\dst"));
    ASSERT_EQ(plan.refusal, kXCaseTwinsRefusal);
    EXPECT_STREQ(plan.name.CStr(), "a.txt");
    EXPECT_STREQ(plan.detail.CStr(), "\"A.txt\", \"a.TXT\"");
    const XItemsCopyPlan exact = XPlanCopyItems({Item("b.txt")}, XString("C:\\dst"));
    EXPECT_EQ(exact.refusal, nullptr);
    EXPECT_TRUE(exact.overwrites);
}

TEST_F(FileRules, ACopyReplacesALinkInTheReceivingFolderNeverTheFileItNames) {
    const fs::path outside = root.Path() / "outside";
    th::test::WriteFileTextMakingFolders(outside / "precious.txt", "precious");
    for (const bool isMove : {false, true}) {
        SCOPED_TRACE(isMove ? "move" : "copy");
        Write("C:\\src\\f.txt", "attacker");
        Folder("C:\\dst");
        fs::remove(Host("C:\\dst\\f.txt"));
        fs::create_symlink(outside / "precious.txt", Host("C:\\dst\\f.txt"));
        XItemsCopier copier(XString("C:\\dst"), isMove);
        EXPECT_EQ(copier.CopyItem(Item("f.txt")), XItemsCopier::kCopied);
        EXPECT_FALSE(fs::is_symlink(Host("C:\\dst\\f.txt")));
        EXPECT_EQ(Read("C:\\dst\\f.txt"), "attacker");
        EXPECT_EQ(th::test::ReadFileText(outside / "precious.txt"), "precious");
        EXPECT_EQ(fs::exists(Host("C:\\src\\f.txt")), !isMove);
        // The one-item copy of the framework browser too.
        fs::remove(Host("C:\\dst\\f.txt"));
        fs::create_symlink(outside / "precious.txt", Host("C:\\dst\\f.txt"));
        Write("C:\\src\\f.txt", "attacker");
        EXPECT_EQ(XCopyOrMoveItem(XString("C:\\src\\f.txt"), XString("C:\\dst\\f.txt"), isMove), kXOk);
        EXPECT_FALSE(fs::is_symlink(Host("C:\\dst\\f.txt")));
        EXPECT_EQ(th::test::ReadFileText(outside / "precious.txt"), "precious");
    }
}

}  // namespace
