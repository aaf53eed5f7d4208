// The file manager pane's model under both editions' rules (paths, parameters, display
// texts, listing, double clicks, the name field, deleting) and the two-pane model's
// routing, on a small tree in the test's machine root.
#include "core/XFilePaneModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "FileSupport.h"
#include "TestRoot.h"
#include "core/XFileManagerModel.h"
#include "core/XFileUtils.h"
#include "core/XListRow.h"
#include "core/XObjectList.h"
#include "core/XParam.h"
#include "platform/Paths.h"

namespace fs = std::filesystem;

namespace {

// The JUCE edition's kind of rules, with stand-ins for the application's answers: "C:" is
// the drive "System", and a path holding "secret" is not listable.
bool FakeDriveName(const char* text, XString& out) {
    const std::string drive(text ? text : "");
    if (drive != "C:" && drive != "C:\\") return false;
    // The name is written only when the answer is yes. For "Q:" the answer is no, and the display
    // test then expects the pane's own form "Q|".
    out = "System";
    return true;
}

// The word counts wherever it stands in the path, so a folder with it in its name would refuse
// what lies below as well. Case matters.
bool FakeListable(const char* path) {
    return std::string(path).find("secret") == std::string::npos;
}

XFilePaneRules AppRules() {
    XFilePaneRules rules;
    rules.listFlagKeepsFolders = false;
    rules.driveDisplayName = &FakeDriveName;
    rules.isListable = &FakeListable;
    return rules;
}

// The entry is filled by hand instead of by a scan, so a row can stand for a path with nothing on
// the disk behind it; the double click test relies on that for notes.txt.
std::unique_ptr<XFileRow> RowFor(const char* path, bool folder) {
    XFolderEntry entry;
    entry.fPath = path;
    entry.fFolder = folder ? 1 : 0;
    return std::make_unique<XFileRow>(entry, -1);
}

std::vector<std::string> Names(const std::vector<XFolderEntry*>& entries) {
    std::vector<std::string> names;
    for (XFolderEntry* entry : entries) names.emplace_back(entry->FileName());
    return names;
}

class FilePaneModel : public ::testing::Test {
protected:
    // Making Takes also makes C:\Audio, which the files need. The odd files serve one listing rule
    // apiece: boot.sys is left out by the default rules, .hidden by both sets, and secret.txt by
    // FakeListable alone.
    void SetUp() override {
        fs::create_directories(platform::ToHostPath("C:\\Audio\\Takes"));
        th::test::WriteFileText(platform::ToHostPath("C:\\Audio\\song.wav"), "w");
        th::test::WriteFileText(platform::ToHostPath("C:\\Audio\\notes.txt"), "t");
        th::test::WriteFileText(platform::ToHostPath("C:\\Audio\\boot.sys"), "s");
        th::test::WriteFileText(platform::ToHostPath("C:\\Audio\\.hidden"), "h");
        th::test::WriteFileText(platform::ToHostPath("C:\\Audio\\secret.txt"), "x");
    }

    // Constructed with the fixture, before SetUp runs, so the paths written there already lead
    // into this test's own root.
    th::test::ScopedMachineRoot root_;
};

// One pane goes through the steps in order, so an expected answer depends on the path the step
// before left: "c:\audio\" is no change because "C:/Audio" came just ahead of it, and "ROOT" is
// none because the empty path already led to "Root".
TEST_F(FilePaneModel, PathsReadOnceAndMoveTheFolderParameter) {
    XFilePaneModel pane{XFilePaneRules{}};
    pane.MakeParams("PaneFiltersParam", nullptr);
    EXPECT_EQ(pane.Path(), XString(""));
    struct Step {
        const char* given;
        bool changed;
        const char* path;
        // The depth counted from "Root" as 0: "C:\" is 1, "C:\Audio\" 2 and "C:\Audio\Takes\" 3.
        // It is expected both as value and as maximum, so the folder shown is the last one that
        // can be chosen.
        double folderIndex;
    } steps[] = {
        {"C:/Audio", true, "C:\\Audio\\", 2},
        {"c:\\audio\\", false, "C:\\Audio\\", 2},
        {"C:\\Audio\\Takes", true, "C:\\Audio\\Takes\\", 3},
        {"", true, "Root", 0},
        {"ROOT", false, "Root", 0},
        {"C:", true, "C:\\", 1},
    };
    for (const Step& s : steps) {
        EXPECT_EQ(pane.ReadPath(s.given, true), s.changed) << s.given;
        // PathShown follows a changed path only. After an unchanged one the folder parameter must
        // still hold the depth from the last change.
        if (s.changed) pane.PathShown();
        EXPECT_EQ(pane.Path(), XString(s.path)) << s.given;
        EXPECT_EQ(pane.FolderParam()->Value(), s.folderIndex) << s.given;
        EXPECT_EQ(pane.FolderParam()->Max(), s.folderIndex) << s.given;
    }
    EXPECT_EQ(pane.ParentPath(), XString("Root"));  // Up from a drive goes to "Root"

    pane.ReadPath("C:\\Audio\\Takes", true);
    pane.PathShown();
    EXPECT_EQ(pane.ParentPath(), XString("C:\\Audio\\"));
    // The folder popup's second entry leads to the drive.
    pane.FolderParam()->SetValue(1, false);
    // The choice is read from the parameter, while the pane's path stays at Takes. The entries are
    // "Root", "C:\", "C:\Audio\" and "C:\Audio\Takes\", so 1 picks the drive and 0 picks "Root".
    EXPECT_EQ(pane.FolderChoicePath(), XString("C:\\"));
    pane.FolderParam()->SetValue(0, false);
    EXPECT_EQ(pane.FolderChoicePath(), XString("Root"));
}

// ParamChanged answers from the code and the source together. Both change codes count for the
// pane's own two parameters, while a foreign source, a null one or another code yields kNoChange.
TEST_F(FilePaneModel, ParameterChangesAskForRefreshOrNavigation) {
    XFilePaneModel pane{XFilePaneRules{}};
    pane.MakeParams("SourceBrowserFiltersParam", nullptr);
    EXPECT_STREQ(pane.FiltersParam()->Name(), "SourceBrowserFiltersParam");
    // MakeParams got null as its second argument, yet the pane has one filter, so there is a
    // current one to ask for. Its extension "*" comes from the pattern after the bar.
    EXPECT_EQ(pane.Filters().CountItems(), 1);
    EXPECT_EQ(pane.CurrentFilter(), XString("All Files (*.*)|*.*"));
    EXPECT_EQ(pane.CurrentFilterExtension(), XString("*"));

    XStringParam other;
    struct Case {
        int32 code;
        XParam* source;
        XFilePaneModel::ParamChange change;
    } cases[] = {
        {kXParamChanged, pane.FiltersParam(), XFilePaneModel::kFilterChosen},
        {kXParamChangedApproved, pane.FiltersParam(), XFilePaneModel::kFilterChosen},
        {kXParamChanged, pane.FolderParam(), XFilePaneModel::kFolderChosen},
        {kXParamChangedApproved, pane.FolderParam(), XFilePaneModel::kFolderChosen},
        {kXParamChanged, &other, XFilePaneModel::kNoChange},
        {kXParamChanged, nullptr, XFilePaneModel::kNoChange},
        {kXParamChanged + 7, pane.FolderParam(), XFilePaneModel::kNoChange},
    };
    for (const Case& c : cases) EXPECT_EQ(pane.ParamChanged(c.code, c.source), c.change) << c.code;
    EXPECT_EQ(pane.CurrentFilter(), XString("All Files (*.*)|*.*"));
}

// Each case makes a new pane and hands folderValue straight to FolderDisplayText, so one path can
// be asked for several depths: under the default rules "C:\Audio\" gives "C|" for 1, "Audio" for
// 2, and "Error" for 3 and -1, which lie outside it.
TEST_F(FilePaneModel, DisplayTextsUnderEachEditionsRules) {
    struct Case {
        bool appRules;
        const char* path;  // null: none read yet
        const char* pathText;
        double folderValue;
        const char* folderText;
    } cases[] = {
        {false, nullptr, "\\", 0, "Root"},
        {false, "Root", "Root", 0, "Root"},
        {false, "C:\\Audio", "C|\\Audio\\", 1, "C|"},
        {false, "C:\\Audio", "C|\\Audio\\", 2, "Audio"},
        {false, "C:\\Audio", "C|\\Audio\\", 3, "Error"},
        {false, "C:\\Audio", "C|\\Audio\\", -1, "Error"},
        {true, nullptr, " ", 0, "Root"},
        {true, "Root", "Root", 0, "Root"},
        {true, "C:\\Audio", "System\\Audio\\", 1, "System"},
        {true, "C:\\Audio", "System\\Audio\\", 2, "Audio"},
        {true, "Q:\\Gone", "[Missing]", 1, "Q|"},
    };
    for (const Case& c : cases) {
        XFilePaneModel pane(c.appRules ? AppRules() : XFilePaneRules{});
        pane.MakeParams("Pane", nullptr);
        if (c.path) pane.ReadPath(c.path, true);
        const std::string label = std::string(c.appRules ? "app " : "plain ") + (c.path ? c.path : "none");
        // The default rules write the drive's colon as a bar. The other rules put FakeDriveName's
        // answer in the drive's place, and show "[Missing]" for Q:\Gone, which SetUp does not
        // make.
        EXPECT_STREQ(pane.PathDisplayText(), c.pathText) << label;
        EXPECT_STREQ(pane.PathParam()->ValueText(0), c.pathText) << label;
        EXPECT_STREQ(pane.FolderDisplayText(c.folderValue), c.folderText) << label << " " << c.folderValue;
        // The text is the part of "All Files (*.*)|*.*" before the bar; an index below the list
        // gives an empty text, not null.
        EXPECT_STREQ(pane.FilterDisplayText(0), "All Files (*.*)") << label;
        EXPECT_STREQ(pane.FilterDisplayText(-1), "") << label;
    }
}

TEST_F(FilePaneModel, ListingFollowsTheEditionsRules) {
    XFilePaneModel plain{XFilePaneRules{}};
    plain.MakeParams("Pane", nullptr);
    plain.ReadPath("C:\\Audio", true);
    // The listing rules: ".sys" files stay out of sight (dot names are never read).
    EXPECT_EQ(Names(plain.ListedEntries()), (std::vector<std::string>{"notes.txt", "secret.txt", "song.wav", "Takes"}));

    XFilePaneModel app(AppRules());
    app.MakeParams("Pane", nullptr);
    app.ReadPath("C:\\Audio", false);
    // The application's test alone decides, after the filter.
    EXPECT_EQ(Names(app.ListedEntries()), (std::vector<std::string>{"boot.sys", "notes.txt", "song.wav", "Takes"}));

    app.ReadPath("Root", true);
    const std::vector<std::string> drives = Names(app.ListedEntries());
    EXPECT_NE(std::find(drives.begin(), drives.end(), "C:"), drives.end());
}

TEST_F(FilePaneModel, DoubleClickAndNameFieldDecisions) {
    // Must come before the cases run: the row for notes.txt then names a file that is gone, and
    // OpenRow has to notice it.
    fs::remove(platform::ToHostPath("C:\\Audio\\notes.txt"));
    const auto folder = RowFor("C:\\Audio\\Takes", true);
    const auto file = RowFor("C:\\Audio\\song.wav", false);
    const auto gone = RowFor("C:\\Audio\\notes.txt", false);
    const auto drive = RowFor("C:", true);
    XListStringRow plainRow(-1);
    using P = XFilePaneModel;
    struct Case {
        const char* path;
        bool rename;
        XListRow* row;
        // Column 1 asks for a rename if renameOnDoubleClick is set, and otherwise opens the row as
        // column 0 does. A drive at "Root" is entered even from column 1 with renaming on.
        int32 column;
        XResult result;
        P::Opening action;
        const char* target;
    } cases[] = {
        {"C:\\Audio", true, nullptr, 0, kXErrMissing, P::kOpenNothing, ""},
        {"C:\\Audio", true, &plainRow, 0, kXErrFailed, P::kOpenNothing, ""},
        {"Root", true, drive.get(), 1, kXOk, P::kEnter, "C:"},
        {"C:\\Audio", true, gone.get(), 0, kXErrFailed, P::kOpenNothing, ""},
        {"C:\\Audio", true, folder.get(), 0, kXOk, P::kEnter, "C:\\Audio\\Takes"},
        {"C:\\Audio", true, folder.get(), 1, kXOk, P::kRename, "C:\\Audio\\Takes"},
        {"C:\\Audio", true, file.get(), 1, kXOk, P::kRename, "C:\\Audio\\song.wav"},
        {"C:\\Audio", true, file.get(), 0, kXOk, P::kAnnounce, "C:\\Audio\\song.wav"},
        {"C:\\Audio", false, folder.get(), 1, kXOk, P::kEnter, "C:\\Audio\\Takes"},
        {"C:\\Audio", false, file.get(), 1, kXOk, P::kAnnounce, "C:\\Audio\\song.wav"},
    };
    for (const Case& c : cases) {
        XFilePaneModel pane{XFilePaneRules{}};
        pane.renameOnDoubleClick = c.rename;
        pane.ReadPath(c.path, true);
        // The row decides first: null gives kXErrMissing, and a row that is no file row or whose
        // file is gone gives kXErrFailed, both with an empty target. Apart from renaming, a folder
        // is entered and a file announced.
        const P::RowOpening opening = pane.OpenRow(c.row, c.column);
        EXPECT_EQ(opening.result, c.result) << c.target << " " << c.column;
        EXPECT_EQ(opening.action, c.action) << c.target << " " << c.column;
        EXPECT_EQ(opening.path, XString(c.target)) << c.column;
    }

    // The starting text shows whether a refused row writes anything: it must survive both
    // refusals. A folder is not refused but clears the text, so NameFieldText returns true there
    // with an empty name.
    XString text("kept");
    EXPECT_FALSE(XFilePaneModel::NameFieldText(&plainRow, text));
    EXPECT_FALSE(XFilePaneModel::NameFieldText(nullptr, text));
    EXPECT_EQ(text, XString("kept"));
    EXPECT_TRUE(XFilePaneModel::NameFieldText(file.get(), text));
    EXPECT_EQ(text, XString("song.wav"));
    EXPECT_TRUE(XFilePaneModel::NameFieldText(folder.get(), text));
    EXPECT_EQ(text, XString(""));
}

// Kept outside because a free function has nowhere else to count; the delete test below reads it
// right after its first delete.
int gFolderDeletes = 0;
XResult CountedFolderDelete(const char* path) {
    ++gFolderDeletes;
    return XShellDeleteItem(path);
}

TEST_F(FilePaneModel, DeletePlansAskThenDeleteUntilTheFirstFailure) {
    XFilePaneModel pane{XFilePaneRules{}};
    pane.ReadPath("C:\\Audio", true);

    XObjectList none;
    XFilePaneModel::DeletePlan plan = pane.PlanDelete(none);
    EXPECT_FALSE(plan.ask);
    EXPECT_EQ(plan.result, kXOk);

    XListStringRow plainRow(-1);
    const auto file = RowFor("C:\\Audio\\song.wav", false);
    XObjectList mixed;
    ASSERT_EQ(kXOk, mixed.AddItem(static_cast<XListRow*>(file.get())));
    ASSERT_EQ(kXOk, mixed.AddItem(static_cast<XListRow*>(&plainRow)));
    // One row that is no file row spoils the whole plan: song.wav alone could be deleted, but the
    // question is not asked for a part of the selection.
    plan = pane.PlanDelete(mixed);
    EXPECT_FALSE(plan.ask);
    EXPECT_EQ(plan.result, kXErrFailed);

    const auto folder = RowFor("C:\\Audio\\Takes", true);
    XObjectList one;
    ASSERT_EQ(kXOk, one.AddItem(static_cast<XListRow*>(folder.get())));
    plan = pane.PlanDelete(one);
    ASSERT_TRUE(plan.ask);
    EXPECT_STREQ(plan.question, XDeleteQuestion(1, true));
    ASSERT_EQ(plan.items.size(), 1u);

    // An item whose name its path cannot reach stops the delete; what went before is gone.
    XFilePaneRules rules;
    rules.deleteFolder = &CountedFolderDelete;
    XFilePaneModel counted(rules);
    // Takes goes through deleteFolder, song.wav is deleted as a file, and notes.txt, whose last
    // flag is false, stops the run, so boot.sys is not reached. The folder count is 1 although two
    // items went.
    const std::vector<XDeleteItem> items = {
        {"C:\\Audio\\Takes", true, true},
        {"C:\\Audio\\song.wav", false, true},
        {"C:\\Audio\\notes.txt", false, false},
        {"C:\\Audio\\boot.sys", false, true},
    };
    EXPECT_EQ(counted.DeleteItems(items), kXErrFailed);
    EXPECT_EQ(gFolderDeletes, 1);
    EXPECT_FALSE(fs::exists(platform::ToHostPath("C:\\Audio\\Takes")));
    EXPECT_FALSE(fs::exists(platform::ToHostPath("C:\\Audio\\song.wav")));
    EXPECT_TRUE(fs::exists(platform::ToHostPath("C:\\Audio\\notes.txt")));
    EXPECT_TRUE(fs::exists(platform::ToHostPath("C:\\Audio\\boot.sys")));
    // Items already gone count as deleted.
    EXPECT_EQ(counted.DeleteItems({items[0], items[1], items[3]}), kXOk);
    EXPECT_FALSE(fs::exists(platform::ToHostPath("C:\\Audio\\boot.sys")));

    XFilePaneModel atRoot{XFilePaneRules{}};
    atRoot.ReadPath("Root", true);
    EXPECT_FALSE(atRoot.CanMakeFolder());
    EXPECT_TRUE(pane.CanMakeFolder());
    EXPECT_FALSE(pane.TakesFrom(atRoot));
    EXPECT_FALSE(atRoot.TakesFrom(pane));
    EXPECT_TRUE(pane.TakesFrom(pane));
}

// The cases share one tree and only "accepted" removes song.wav, so it must stay last.
TEST_F(FilePaneModel, AWholeDeleteAsksOnceAndRelists) {
    const auto song = RowFor("C:\\Audio\\song.wav", false);
    XObjectList selected;
    ASSERT_EQ(kXOk, selected.AddItem(static_cast<XListRow*>(song.get())));
    XObjectList none;
    struct Case {
        const char* label;
        const char* path;
        bool hasList;
        const XObjectList* rows;
        bool answer;
        XResult result;
        int questions;
        int relists;
        bool songLeft;
    } cases[] = {
        {"root", "Root", true, &selected, true, kXOk, 0, 0, true},
        {"no list", "C:\\Audio", false, &selected, true, kXErrMissing, 0, 0, true},
        {"unreadable", "C:\\Audio", true, nullptr, true, kXErrFailed, 0, 0, true},
        {"nothing selected", "C:\\Audio", true, &none, true, kXOk, 0, 0, true},
        {"declined", "C:\\Audio", true, &selected, false, kXOk, 1, 0, true},
        {"accepted", "C:\\Audio", true, &selected, true, kXOk, 1, 1, false},
    };
    for (const Case& c : cases) {
        XFilePaneModel pane{XFilePaneRules{}};
        pane.ReadPath(c.path, true);
        int questions = 0, relists = 0;
        std::string asked;
        // "Root" ends with kXOk although a row is selected, a missing list gives kXErrMissing,
        // null rows give kXErrFailed and an empty selection kXOk, none of them with a question.
        // Once the question is asked, only a yes deletes and relists.
        const XResult result = pane.DeleteSelection(
            c.hasList, c.rows,
            [&](const char* question) {
                ++questions;
                asked = question;
                return c.answer;
            },
            [&] { ++relists; });
        EXPECT_EQ(result, c.result) << c.label;
        EXPECT_EQ(questions, c.questions) << c.label;
        EXPECT_EQ(relists, c.relists) << c.label;
        EXPECT_EQ(fs::exists(platform::ToHostPath("C:\\Audio\\song.wav")), c.songLeft) << c.label;
        if (questions) {
            EXPECT_EQ(asked, XDeleteQuestion(1, false)) << c.label;
        }
    }
}

TEST(FileManagerModel, RoutesSwitchesAndRelists) {
    using M = XFileManagerModel;
    struct Route {
        bool toDest;
        M::Side receiver;
        M::Side giver;
    } routes[] = {{true, M::kDest, M::kSource}, {false, M::kSource, M::kDest}};
    for (const Route& r : routes) {
        EXPECT_EQ(M::Receiver(r.toDest), r.receiver);
        EXPECT_EQ(M::Giver(r.toDest), r.giver);
    }
    EXPECT_EQ(M::ClearedOnActivation(M::kSource), M::kDest);
    EXPECT_EQ(M::ClearedOnActivation(M::kDest), M::kSource);
    // A side switches the buttons that take from it, so the source answers for the two "to dest"
    // buttons; the delete button hangs on both sides.
    EXPECT_EQ(M::SwitchedBy(M::kSource), (std::array<M::Button, 3>{M::kCopyToDest, M::kMoveToDest, M::kDeleteButton}));
    EXPECT_EQ(M::SwitchedBy(M::kDest),
              (std::array<M::Button, 3>{M::kCopyToSource, M::kMoveToSource, M::kDeleteButton}));

    struct Relist {
        // Passed to the model's constructor. When set, a detached other pane is left alone; when
        // not, the same path is enough.
        bool attachedOnly;
        const char* path;
        const char* other;
        bool otherAttached;
        // The paths are compared with regard to case: "c:\a\" is not "C:\A\" here, unlike in
        // ReadPath, which takes "c:\audio\" for the path already shown.
        bool relists;
    } relists[] = {
        {true, "C:\\A\\", "C:\\A\\", true, true},   {true, "C:\\A\\", "C:\\A\\", false, false},
        {false, "C:\\A\\", "C:\\A\\", false, true}, {false, "C:\\A\\", "c:\\a\\", true, false},
        {true, "Root", "C:\\", true, false},
    };
    for (const Relist& r : relists)
        EXPECT_EQ(M(r.attachedOnly).RelistsOther(r.path, r.other, r.otherAttached), r.relists)
            << r.attachedOnly << " " << r.path << " " << r.other << " " << r.otherAttached;
}

}  // namespace
