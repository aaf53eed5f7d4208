// The file manager pane's model under both editions' rules (paths, parameters, display
// texts, listing, double clicks, the name field, deleting) and the two-pane model's
// routing, on a small tree in the test's machine root.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "FileSupport.h"
#include "TestRoot.h"

#include "platform/Paths.h"
#include "core/XColor.h"
#include "core/XFileUtils.h"
#include "core/XMessage.h"
#include "core/XObjectList.h"
#include "core/XParam.h"
#include "core/XStringParam.h"
#include "models/XFileManagerModel.h"
#include "models/XFileManagerPanes.h"
#include "models/XFilePaneFront.h"
#include "models/XFilePaneModel.h"
#include "models/XListRow.h"
#include "editions/XJuceEdition.h"
#include "editions/XQtEdition.h"

namespace fs = std::filesystem;

namespace {

// The JUCE edition's kind of rules, with stand-ins for the application's answers: "C:" is
// the drive "System", and a path holding "secret" is not listable.
bool FakeDriveName(const char* text, XString& out) {
    // Null reads as an empty text, which matches no drive. With false the out text stays untouched
    // and the pane uses its own spelling, as the "Q|" case of the display texts shows.
    const std::string drive(text ? text : "");
    if (drive != "C:" && drive != "C:\\") return false;
    out = "System";
    return true;
}

// Searches the whole path, so a folder with that word in its name would make everything below it
// unlistable too. The path must not be null.
bool FakeListable(const char* path) {
    return std::string(path).find("secret") == std::string::npos;
}

// Starts from the JUCE edition's constant and replaces two hooks in a copy, so the constant stays
// as it is for the other tests.
XFilePaneEdition AppRules() {
    XFilePaneEdition rules = kJuceFilePaneEdition;
    rules.driveDisplayName = &FakeDriveName;
    rules.isListable = &FakeListable;
    return rules;
}

// A row for the path; `name` is the entry's own name where the path cannot spell it.
std::unique_ptr<XFileRow> RowFor(const char* path, bool folder, const char* name = nullptr) {
    // Without a name of its own the entry is known by the last part of its path, as song.wav is
    // below. With one, name and path can disagree, which the backslash cases need.
    XFolderEntry entry;
    entry.fPath = path;
    entry.fFolder = folder ? 1 : 0;
    if (name) entry.fName = name;
    return std::make_unique<XFileRow>(entry, -1);
}

std::vector<std::string> Names(const std::vector<XFolderEntry*>& entries) {
    std::vector<std::string> names;
    for (XFolderEntry* entry : entries) names.emplace_back(entry->FileName());
    return names;
}

// GoogleTest builds a new fixture object for each test, so the tests using it start from the same
// small tree, and what one deletes another still finds.
class FilePaneModel : public ::testing::Test {
protected:
    // Runs after root_ is constructed, which matters because the host paths are made for that
    // root. The files differ in how listing treats them: .hidden is not read, boot.sys is dropped
    // by the plain rules, secret.txt by the application's test.
    void SetUp() override {
        fs::create_directories(platform::ToHostPath("C:\\Audio\\Takes"));
        th::test::WriteFileText(platform::ToHostPath("C:\\Audio\\song.wav"), "w");
        th::test::WriteFileText(platform::ToHostPath("C:\\Audio\\notes.txt"), "t");
        th::test::WriteFileText(platform::ToHostPath("C:\\Audio\\boot.sys"), "s");
        th::test::WriteFileText(platform::ToHostPath("C:\\Audio\\.hidden"), "h");
        th::test::WriteFileText(platform::ToHostPath("C:\\Audio\\secret.txt"), "x");
    }

    th::test::ScopedMachineRoot root_;
};

TEST_F(FilePaneModel, PathsReadOnceAndMoveTheFolderParameter) {
    XFilePaneModel pane{kJuceFilePaneEdition};
    pane.MakeParams("PaneFiltersParam", nullptr);
    EXPECT_EQ(pane.Path(), XString(""));
    struct Step {
        const char* given;
        bool changed;
        const char* path;
        double folderIndex;
    } steps[] = {
        {"C:/Audio", true, "C:\\Audio\\", 2},
        {"c:\\audio\\", false, "C:\\Audio\\", 2},
        {"C:\\Audio\\Takes", true, "C:\\Audio\\Takes\\", 3},
        {"", true, "Root", 0},
        {"ROOT", false, "Root", 0},
        {"C:", true, "C:\\", 1},
    };
    // The steps run on one pane, so each result depends on the step before. The second gives the
    // folder already shown, in another case: ReadPath answers false and the path keeps its first
    // spelling.
    for (const Step& s : steps) {
        EXPECT_EQ(pane.ReadPath(s.given, true), s.changed) << s.given;
        if (s.changed) pane.PathShown();
        EXPECT_EQ(pane.Path(), XString(s.path)) << s.given;
        // The folder parameter counts the levels from Root at 0: "C:\Audio\Takes\" is Root, C:,
        // Audio, Takes, so value and maximum are both 3. The current folder is thus the last entry
        // of the popup.
        EXPECT_EQ(pane.FolderParam()->Value(), s.folderIndex) << s.given;
        EXPECT_EQ(pane.FolderParam()->Max(), s.folderIndex) << s.given;
    }
    EXPECT_EQ(pane.ParentPath(), XString("Root"));  // Up from a drive goes to "Root"

    pane.ReadPath("C:\\Audio\\Takes", true);
    pane.PathShown();
    EXPECT_EQ(pane.ParentPath(), XString("C:\\Audio\\"));
    // The folder popup's second entry leads to the drive.
    pane.FolderParam()->SetValue(1, false);
    // The choice is read from the parameter's present value: 1 is the drive on the way to Takes, 0
    // is Root, whatever folder is shown.
    EXPECT_EQ(pane.FolderChoicePath(), XString("C:\\"));
    pane.FolderParam()->SetValue(0, false);
    EXPECT_EQ(pane.FolderChoicePath(), XString("Root"));
}

TEST_F(FilePaneModel, ParameterChangesAskForRefreshOrNavigation) {
    XFilePaneModel pane{kJuceFilePaneEdition};
    pane.MakeParams("SourceBrowserFiltersParam", nullptr);
    EXPECT_STREQ(pane.FiltersParam()->Name(), "SourceBrowserFiltersParam");
    EXPECT_EQ(pane.Filters().CountItems(), 1);
    EXPECT_EQ(pane.CurrentFilter(), XString("All Files (*.*)|*.*"));
    // The text before the bar is for display, the part after it is the pattern; the extension is
    // what follows the dot of "*.*".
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
    // The answer rests on both the code and the source. A null source, and an unrelated code on
    // the pane's own parameter, give kNoChange, and asking does not itself change the filter.
    for (const Case& c : cases) EXPECT_EQ(pane.ParamChanged(c.code, c.source), c.change) << c.code;
    EXPECT_EQ(pane.CurrentFilter(), XString("All Files (*.*)|*.*"));
}

// Under the plain rules the drive's colon shows as a bar, "C|". The application's rules put the
// drive's name there instead. A path that is not there reads "[Missing]" as a whole, while its
// folder entries are still spelled part by part, so value 1 is "Q|".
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
        XFilePaneModel pane(c.appRules ? AppRules() : kJuceFilePaneEdition);
        pane.MakeParams("Pane", nullptr);
        if (c.path) pane.ReadPath(c.path, true);
        const std::string label = std::string(c.appRules ? "app " : "plain ") + (c.path ? c.path : "none");
        EXPECT_STREQ(pane.PathDisplayText(), c.pathText) << label;
        EXPECT_STREQ(pane.PathParam()->ValueText(0), c.pathText) << label;
        // For "C:\Audio" the values 0, 1 and 2 stand for Root, the drive and Audio. 3 lies one
        // past the last and -1 before the first, and both give "Error" instead of reading outside
        // the list.
        EXPECT_STREQ(pane.FolderDisplayText(c.folderValue), c.folderText) << label << " " << c.folderValue;
        EXPECT_STREQ(pane.FilterDisplayText(0), "All Files (*.*)") << label;
        EXPECT_STREQ(pane.FilterDisplayText(-1), "") << label;
    }
}

TEST_F(FilePaneModel, ListingFollowsTheEditionsRules) {
    XFilePaneModel plain{kJuceFilePaneEdition};
    plain.MakeParams("Pane", nullptr);
    plain.ReadPath("C:\\Audio", true);
    // The listing rules: ".sys" files stay out of sight (dot names are never read).
    EXPECT_EQ(Names(plain.ListedEntries()), (std::vector<std::string>{"notes.txt", "secret.txt", "song.wav", "Takes"}));

    XFilePaneModel app(AppRules());
    app.MakeParams("Pane", nullptr);
    // The second argument is false here, yet ListedEntries still reads the folder: the flag does
    // not hold back an explicit call.
    app.ReadPath("C:\\Audio", false);
    // The application's test alone decides, after the filter.
    EXPECT_EQ(Names(app.ListedEntries()), (std::vector<std::string>{"boot.sys", "notes.txt", "song.wav", "Takes"}));

    app.ReadPath("Root", true);
    // What else the root lists is left open: the check asks that C: is among the entries, wherever
    // it stands.
    const std::vector<std::string> drives = Names(app.ListedEntries());
    EXPECT_NE(std::find(drives.begin(), drives.end(), "C:"), drives.end());
}

// XFileRow::Cast goes by the class name: a file row and a subclass that keeps the name are
// file rows; a subclass that names itself otherwise, a text row and no row are not. The
// pane's decisions on a row follow it.
class RenamedFileRow : public XFileRow {
public:
    using XFileRow::XFileRow;
    // A dynamic_cast would accept this row, as it is an XFileRow by type; Cast goes by this text
    // and has to refuse it.
    const char* ClassName() override { return "XMediaRow"; }
};

class KeptNameFileRow : public XFileRow {
public:
    using XFileRow::XFileRow;
};

TEST_F(FilePaneModel, FileRowCastGoesByTheClassName) {
    XFolderEntry entry;
    entry.fPath = "C:\\Audio\\song.wav";
    XFileRow file(entry, -1);
    KeptNameFileRow kept(entry, -1);
    RenamedFileRow renamed(entry, -1);
    XListStringRow text(-1);
    const struct {
        const char* what;
        XListRow* row;
        bool isFile;
    } cases[] = {
        {"a file row", &file, true},
        {"a subclass keeping the name", &kept, true},
        {"a subclass naming itself otherwise", &renamed, false},
        {"a text row", &text, false},
        {"no row", nullptr, false},
    };
    XFilePaneModel model{kJuceFilePaneEdition};
    model.ReadPath("C:\\Audio", true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The static_cast is evaluated for the expected file rows alone, so the text row is never
        // cast to a type it is not.
        EXPECT_EQ(XFileRow::Cast(c.row), c.isFile ? static_cast<XFileRow*>(c.row) : nullptr);
        XString name;
        EXPECT_EQ(XFilePaneModel::NameFieldText(c.row, name), c.isFile);
        if (c.row) {
            EXPECT_EQ(model.OpenRow(c.row, 0).result, c.isFile ? kXOk : kXErrFailed);
        }
    }
}

TEST_F(FilePaneModel, DoubleClickAndNameFieldDecisions) {
    // Removed after SetUp wrote it, so the row made for it below stands for an item that vanished
    // after listing.
    fs::remove(platform::ToHostPath("C:\\Audio\\notes.txt"));
    const auto folder = RowFor("C:\\Audio\\Takes", true);
    const auto file = RowFor("C:\\Audio\\song.wav", false);
    const auto gone = RowFor("C:\\Audio\\notes.txt", false);
    const auto drive = RowFor("C:", true);
    // Names holding a backslash: joined to the folder they spell other items, which exist.
    const fs::path audio = platform::ToHostPath("C:\\Audio");
    fs::create_directories(platform::ToHostPath("C:\\Audio\\d\\e"));
    th::test::WriteFileText(platform::ToHostPath("C:\\Audio\\Takes\\y"), "other");
    // On a host where a backslash is an ordinary character of a file name this makes one folder
    // called "d\e" in Audio, next to the folder e inside d made above. The joined path
    // "C:\Audio\d\e" leads to the nested one, while the row's name means this one.
    fs::create_directory(audio / "d\\e");
    th::test::WriteFileText(audio / "Takes\\y", "named");
    const auto spelledFolder = RowFor("C:\\Audio\\d\\e", true, "d\\e");
    const auto spelledFile = RowFor("C:\\Audio\\Takes\\y", false, "Takes\\y");
    // ... and such names that spell no item: one whose item is there, and a file and a
    // folder whose items were removed after listing.
    th::test::WriteFileText(audio / "e\\f", "named");
    const auto unspelledFile = RowFor("C:\\Audio\\e\\f", false, "e\\f");
    const auto goneNamedFile = RowFor("C:\\Audio\\g\\h", false, "g\\h");
    const auto goneNamedFolder = RowFor("C:\\Audio\\i\\j", true, "i\\j");
    XListStringRow plainRow(-1);
    using P = XFilePaneModel;
    // An edition that announces files, and one where a file row that is not renamed opens
    // nothing.
    const XFilePaneEdition& announcing = kJuceFilePaneEdition;
    // A copy with one rule changed. The cases hold references to it, so it has to live as long as
    // the table.
    XFilePaneEdition quiet = kJuceFilePaneEdition;
    quiet.announcesFiles = false;
    // Column 1 is the name cell, column 0 another one. For kRefuse the target is the entry's own
    // name, since its path would point to a different item.
    struct Case {
        const XFilePaneEdition& edition;
        const char* path;
        bool rename;
        XListRow* row;
        int32 column;
        XResult result;
        P::Opening action;
        const char* target;
    } cases[] = {
        {announcing, "C:\\Audio", true, nullptr, 0, kXErrMissing, P::kOpenNothing, ""},
        {announcing, "C:\\Audio", true, &plainRow, 0, kXErrFailed, P::kOpenNothing, ""},
        {announcing, "Root", true, drive.get(), 1, kXOk, P::kEnter, "C:"},
        {announcing, "C:\\Audio", true, gone.get(), 0, kXErrFailed, P::kOpenNothing, ""},
        {announcing, "C:\\Audio", true, folder.get(), 0, kXOk, P::kEnter, "C:\\Audio\\Takes"},
        {announcing, "C:\\Audio", true, folder.get(), 1, kXOk, P::kRename, "C:\\Audio\\Takes"},
        {announcing, "C:\\Audio", true, file.get(), 1, kXOk, P::kRename, "C:\\Audio\\song.wav"},
        {announcing, "C:\\Audio", true, file.get(), 0, kXOk, P::kAnnounce, "C:\\Audio\\song.wav"},
        {announcing, "C:\\Audio", false, folder.get(), 1, kXOk, P::kEnter, "C:\\Audio\\Takes"},
        {announcing, "C:\\Audio", false, file.get(), 1, kXOk, P::kAnnounce, "C:\\Audio\\song.wav"},
        // Never the item the joined path spells; the rename refuses such a name itself.
        {announcing, "C:\\Audio", true, spelledFolder.get(), 0, kXErrFailed, P::kRefuse, "d\\e"},
        {announcing, "C:\\Audio", false, spelledFolder.get(), 1, kXErrFailed, P::kRefuse, "d\\e"},
        {announcing, "C:\\Audio", true, spelledFile.get(), 0, kXErrFailed, P::kRefuse, "Takes\\y"},
        {announcing, "C:\\Audio", false, spelledFile.get(), 1, kXErrFailed, P::kRefuse, "Takes\\y"},
        {announcing, "C:\\Audio", true, spelledFolder.get(), 1, kXOk, P::kRename, "C:\\Audio\\d\\e"},
        // Where files are not announced a file row opens nothing, whatever its name; a folder
        // row is entered or refused as above.
        {quiet, "C:\\Audio", true, file.get(), 0, kXOk, P::kOpenNothing, ""},
        {quiet, "C:\\Audio", false, file.get(), 1, kXOk, P::kOpenNothing, ""},
        {quiet, "C:\\Audio", true, file.get(), 1, kXOk, P::kRename, "C:\\Audio\\song.wav"},
        {quiet, "C:\\Audio", true, gone.get(), 0, kXErrFailed, P::kOpenNothing, ""},
        {quiet, "C:\\Audio", true, spelledFile.get(), 0, kXOk, P::kOpenNothing, ""},
        {quiet, "C:\\Audio", false, spelledFile.get(), 1, kXOk, P::kOpenNothing, ""},
        {quiet, "C:\\Audio", true, spelledFile.get(), 1, kXOk, P::kRename, "C:\\Audio\\Takes\\y"},
        {quiet, "C:\\Audio", true, folder.get(), 0, kXOk, P::kEnter, "C:\\Audio\\Takes"},
        {quiet, "C:\\Audio", true, spelledFolder.get(), 0, kXErrFailed, P::kRefuse, "d\\e"},
        // Names that spell no item: the name cell starts the rename (which refuses the name
        // later); a removed item opens nothing and fails, whatever its name.
        {quiet, "C:\\Audio", true, unspelledFile.get(), 1, kXOk, P::kRename, "C:\\Audio\\e\\f"},
        {quiet, "C:\\Audio", true, unspelledFile.get(), 0, kXOk, P::kOpenNothing, ""},
        {quiet, "C:\\Audio", true, goneNamedFile.get(), 0, kXErrFailed, P::kOpenNothing, ""},
        {quiet, "C:\\Audio", true, goneNamedFile.get(), 1, kXErrFailed, P::kOpenNothing, ""},
        {quiet, "C:\\Audio", true, goneNamedFolder.get(), 0, kXErrFailed, P::kOpenNothing, ""},
        {announcing, "C:\\Audio", true, goneNamedFile.get(), 0, kXErrFailed, P::kOpenNothing, ""},
        {announcing, "C:\\Audio", true, unspelledFile.get(), 1, kXOk, P::kRename, "C:\\Audio\\e\\f"},
    };
    for (const Case& c : cases) {
        XFilePaneModel pane{c.edition};
        // Set before OpenRow, which reads it: with false the name cell behaves like the other one,
        // so song.wav in column 1 is announced instead of renamed.
        pane.renameOnDoubleClick = c.rename;
        pane.ReadPath(c.path, true);
        // The cases pin down an order of checks. A null row gives kXErrMissing and a row that is
        // not a file row kXErrFailed; then an item that is gone fails, even in the name cell; then
        // comes the rename, and after it the choice between entering, announcing and refusing. At
        // Root the name cell of a drive enters it instead of renaming.
        const P::RowOpening opening = pane.OpenRow(c.row, c.column);
        const bool announces = c.edition.announcesFiles;
        EXPECT_EQ(opening.result, c.result) << announces << " " << c.target << " " << c.column;
        EXPECT_EQ(opening.action, c.action) << announces << " " << c.target << " " << c.column;
        EXPECT_EQ(opening.path, XString(c.target)) << announces << " " << c.column;
    }

    // Filled in advance to show that a refused row leaves the text as it was.
    XString text("kept");
    EXPECT_FALSE(XFilePaneModel::NameFieldText(&plainRow, text));
    EXPECT_FALSE(XFilePaneModel::NameFieldText(nullptr, text));
    EXPECT_EQ(text, XString("kept"));
    EXPECT_TRUE(XFilePaneModel::NameFieldText(file.get(), text));
    EXPECT_EQ(text, XString("song.wav"));
    // A folder is a file row, so the answer is true, but the text is emptied: the name field then
    // holds no file name from an earlier row.
    EXPECT_TRUE(XFilePaneModel::NameFieldText(folder.get(), text));
    EXPECT_EQ(text, XString(""));
}

TEST_F(FilePaneModel, EachEditionStartsItsPaneRenamingAndListingAsItsFileSays) {
    const auto file = RowFor("C:\\Audio\\song.wav", false);
    struct Case {
        const char* what;
        const XFilePaneEdition& edition;
        XFilePaneModel::Opening nameCellOpens;
        bool listsDetached;
    } cases[] = {
        {"Qt: renames, lists once attached", kQtFilePaneEdition, XFilePaneModel::kRename, false},
        {"JUCE: announces, lists at once", kJuceFilePaneEdition, XFilePaneModel::kAnnounce, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        XFilePaneModel pane(c.edition);
        ASSERT_TRUE(pane.ReadPath("C:\\Audio", true));
        EXPECT_EQ(pane.OpenRow(file.get(), 1).action, c.nameCellOpens);
        // The flag tells whether the pane is attached. Attached panes list a new path in both
        // editions; detached, the JUCE one lists at once and the Qt one waits.
        EXPECT_EQ(pane.ListsNewPath(false), c.listsDetached);
        EXPECT_TRUE(pane.ListsNewPath(true));
        // The pane may change its start.
        pane.renameOnDoubleClick = !pane.renameOnDoubleClick;
        // The setting is read at OpenRow, so flipping it on a live pane changes the answer for the
        // same row and cell.
        EXPECT_NE(pane.OpenRow(file.get(), 1).action, c.nameCellOpens);
    }
}

// Lives outside the test because the hook is a plain function that has nowhere to keep a count.
// The hook still does the real delete, since the test checks that the folder is gone.
int gFolderDeletes = 0;
XResult CountedFolderDelete(const char* path) {
    ++gFolderDeletes;
    return XShellDeleteItem(path);
}

TEST_F(FilePaneModel, DeletePlansAskThenDeleteUntilTheFirstFailure) {
    XFilePaneModel pane{kJuceFilePaneEdition};
    pane.ReadPath("C:\\Audio", true);

    XObjectList none;
    // Nothing selected is a success with nothing to ask, not an error. The caller goes by plan.ask
    // first, and by the result when that is false.
    XFilePaneModel::DeletePlan plan = pane.PlanDelete(none);
    EXPECT_FALSE(plan.ask);
    EXPECT_EQ(plan.result, kXOk);

    XListStringRow plainRow(-1);
    const auto file = RowFor("C:\\Audio\\song.wav", false);
    // One row that is not a file row spoils the whole selection: the plan fails without a
    // question, and the file beside it is not offered for deletion.
    XObjectList mixed;
    ASSERT_EQ(kXOk, mixed.AddItem(static_cast<XListRow*>(file.get())));
    ASSERT_EQ(kXOk, mixed.AddItem(static_cast<XListRow*>(&plainRow)));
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
    XFilePaneEdition rules = kJuceFilePaneEdition;
    rules.deleteFolder = &CountedFolderDelete;
    XFilePaneModel counted(rules);
    const std::vector<XDeleteItem> items = {
        {"C:\\Audio\\Takes", true, true},
        {"C:\\Audio\\song.wav", false, true},
        {"C:\\Audio\\notes.txt", false, false},
        {"C:\\Audio\\boot.sys", false, true},
    };
    // The items go in the order given. Takes and song.wav are deleted, notes.txt is marked as not
    // reachable by its path and ends the run, so boot.sys, though deletable, stays.
    EXPECT_EQ(counted.DeleteItems(items), kXErrFailed);
    // One call for two deleted items: Takes is a folder and went through the hook, song.wav did
    // not.
    EXPECT_EQ(gFolderDeletes, 1);
    EXPECT_FALSE(fs::exists(platform::ToHostPath("C:\\Audio\\Takes")));
    EXPECT_FALSE(fs::exists(platform::ToHostPath("C:\\Audio\\song.wav")));
    EXPECT_TRUE(fs::exists(platform::ToHostPath("C:\\Audio\\notes.txt")));
    EXPECT_TRUE(fs::exists(platform::ToHostPath("C:\\Audio\\boot.sys")));
    // Items already gone count as deleted.
    EXPECT_EQ(counted.DeleteItems({items[0], items[1], items[3]}), kXOk);
    EXPECT_FALSE(fs::exists(platform::ToHostPath("C:\\Audio\\boot.sys")));

    XFilePaneModel atRoot{kJuceFilePaneEdition};
    atRoot.ReadPath("Root", true);
    // No folder can be made at Root, and a pane showing it can be neither giver nor receiver of a
    // transfer. A pane may take from itself.
    EXPECT_FALSE(atRoot.CanMakeFolder());
    EXPECT_TRUE(pane.CanMakeFolder());
    EXPECT_FALSE(pane.TakesFrom(atRoot));
    EXPECT_FALSE(atRoot.TakesFrom(pane));
    EXPECT_TRUE(pane.TakesFrom(pane));
}

TEST_F(FilePaneModel, AWholeDeleteAsksOnceAndRelists) {
    const auto song = RowFor("C:\\Audio\\song.wav", false);
    XObjectList selected;
    ASSERT_EQ(kXOk, selected.AddItem(static_cast<XListRow*>(song.get())));
    XObjectList none;
    // Five of the six cases end without deleting. Root, an empty selection and a declined question
    // are no errors and give kXOk; a missing list and an unreadable selection do give one. The
    // result alone therefore does not tell whether anything was deleted.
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
    // The accepted case has to stay last: the cases share one tree, and once song.wav is gone the
    // songLeft checks of the others would fail.
    for (const Case& c : cases) {
        XFilePaneModel pane{kJuceFilePaneEdition};
        pane.ReadPath(c.path, true);
        int questions = 0, relists = 0;
        std::string asked;
        const XResult result = pane.DeleteSelection(
            c.hasList, c.rows,
            [&](const char* question) {
                // Stands in for the message box: it counts the question, keeps its text and gives
                // the case's answer.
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
    // A selection on one side switches the two buttons that take from that side, and Delete, which
    // both sides share.
    EXPECT_EQ(M::SwitchedBy(M::kSource), (std::array<M::Button, 3>{M::kCopyToDest, M::kMoveToDest, M::kDeleteButton}));
    EXPECT_EQ(M::SwitchedBy(M::kDest),
              (std::array<M::Button, 3>{M::kCopyToSource, M::kMoveToSource, M::kDeleteButton}));

    struct Relist {
        bool attachedOnly;  // the Qt edition's rule, else the JUCE edition's
        const char* path;
        const char* other;
        bool otherAttached;
        bool relists;
    } relists[] = {
        {true, "C:\\A\\", "C:\\A\\", true, true},   {true, "C:\\A\\", "C:\\A\\", false, false},
        {false, "C:\\A\\", "C:\\A\\", false, true}, {false, "C:\\A\\", "c:\\a\\", true, false},
        {true, "Root", "C:\\", true, false},
    };
    // Two conditions decide: the paths must be equal to the letter, as the pair differing in case
    // shows, and under the Qt rule the other pane must be attached as well.
    for (const Relist& r : relists)
        EXPECT_EQ(M(r.attachedOnly ? kQtFileManagerEdition : kJuceFileManagerEdition)
                      .RelistsOther(r.path, r.other, r.otherAttached),
                  r.relists)
            << r.attachedOnly << " " << r.path << " " << r.other << " " << r.otherAttached;
}

// ---- the editions' shared binding of a pane and of the two-pane manager ----------------------

// Stand-ins for an edition's parts: a list whose selection and aiming answer as told.
struct FakeList {
    XObjectList* selection = nullptr;  // null: the selection cannot be read
    XResult targetResult = kXOk;
    XHandler* target = nullptr;
    // A failed read and an empty selection are different answers: null fails, an empty list
    // succeeds with nothing added. The rows stay with the test; just their pointers go into out.
    XResult GetSelectedRows(XObjectList* out) const {
        if (!selection) return kXErrFailed;
        for (int32 i = 0; i < selection->CountItems(); ++i) (void)out->AddItem(selection->ItemAt(i));
        return kXOk;
    }
    XResult SetTarget(XHandler* handler, void*) {
        target = handler;
        return targetResult;
    }
};
struct FakePart {};

class FakePane : public XFilePaneFront<FakeList, FakePart, FakePart, FakePart, FakePart> {
public:
    // The list and the parameters are put in place here, as the front's constructor gets the
    // edition alone. The list may be null, which some cases need.
    explicit FakePane(FakeList* list) : XFilePaneFront(kJuceFilePaneEdition) {
        list_ = list;
        pane_.MakeParams("PaneFiltersParam", nullptr);
    }
    // Notes every path it is given, changed or not, and then reads it. GoUp and a chosen folder
    // end here, so paths.back() tells where the pane was sent.
    void SetPath(const char* path, bool list) override {
        paths.emplace_back(path);
        if (pane_.ReadPath(path, list)) pane_.PathShown();
    }
    void Refresh() override { ++refreshes; }
    using XFilePaneFront::DeleteSelected;
    using XFilePaneFront::FollowParamChange;
    using XFilePaneFront::GoUp;
    using XFilePaneFront::RowsToTake;

    std::vector<std::string> paths;
    int refreshes = 0;
};

TEST_F(FilePaneModel, ThePaneFrontFollowsParametersAndPlansTransfers) {
    FakeList list;
    FakePane pane(&list);
    // The show options start as the model's, and the setters reach the model.
    EXPECT_TRUE(pane.ShowPath() && pane.ShowFilters() && pane.ShowNameField() && pane.ShowDelete() &&
                pane.ShowNewFolder());
    pane.SetShowDelete(false);
    pane.SetShowFilters(false);
    EXPECT_FALSE(pane.ShowDelete());
    EXPECT_FALSE(pane.ShowFilters());
    EXPECT_TRUE(pane.ShowNameField());
    EXPECT_EQ(pane.List(), &list);

    pane.SetPath("C:\\Audio\\Takes", true);
    EXPECT_EQ(pane.CurrentPath(), XString("C:\\Audio\\Takes\\"));
    pane.GoUp();
    EXPECT_EQ(pane.paths.back(), "C:\\Audio\\");

    // A chosen filter refreshes, a chosen folder goes there; anything else is not followed.
    XStringParam other;
    EXPECT_FALSE(pane.FollowParamChange(kXParamChanged, &other));
    EXPECT_TRUE(pane.FollowParamChange(kXParamChanged, pane.FiltersParam()));
    EXPECT_EQ(pane.refreshes, 1);
    // After GoUp the entries are Root, C: and Audio. Setting the value alone does not move the
    // pane; it goes to the drive when FollowParamChange is told of the change.
    pane.FolderParam()->SetValue(1, false);
    EXPECT_TRUE(pane.FollowParamChange(kXParamChanged, pane.FolderParam()));
    EXPECT_EQ(pane.paths.back(), "C:\\");
    // Without its list a pane follows nothing.
    FakePane bare(nullptr);
    EXPECT_FALSE(bare.FollowParamChange(kXParamChanged, bare.FiltersParam()));
    EXPECT_EQ(bare.refreshes, 0);

    // The list's aiming.
    XHandler handler;
    pane.SetListTarget(&handler);
    EXPECT_EQ(list.target, &handler);

    // What a transfer from another pane takes.
    const auto song = RowFor("C:\\Audio\\song.wav", false);
    XObjectList one, none;
    ASSERT_EQ(kXOk, one.AddItem(static_cast<XListRow*>(song.get())));
    // takes and answer are two separate results. False with kXOk means there was nothing to do, as
    // for Root or an empty selection; false with an error means the transfer could not be
    // prepared. A caller that looks at takes alone would lose the error.
    struct Case {
        const char* label;
        bool source;
        const char* sourcePath;
        const char* receiverPath;
        XObjectList* selection;
        bool takes;
        XResult answer;
    } cases[] = {
        {"no source", false, "C:\\Audio", "C:\\", &one, false, kXErrMissing},
        {"source at Root", true, "Root", "C:\\", &one, false, kXOk},
        {"receiver at Root", true, "C:\\Audio", "Root", &one, false, kXOk},
        {"unreadable", true, "C:\\Audio", "C:\\", nullptr, false, kXErrFailed},
        {"nothing selected", true, "C:\\Audio", "C:\\", &none, false, kXOk},
        {"one row", true, "C:\\Audio", "C:\\", &one, true, kXOk},
    };
    for (const Case& c : cases) {
        // The receiver's list keeps its null selection, and the row is taken all the same, so the
        // receiver's own selection plays no part.
        FakeList sourceList, receiverList;
        sourceList.selection = c.selection;
        FakePane source(&sourceList), receiver(&receiverList);
        source.SetPath(c.sourcePath, true);
        receiver.SetPath(c.receiverPath, true);
        XObjectList rows;
        XResult answer = 0x7;
        EXPECT_EQ(receiver.RowsToTake(c.source ? &source : nullptr, rows, answer), c.takes) << c.label;
        EXPECT_EQ(answer, c.answer) << c.label;
        EXPECT_EQ(rows.CountItems(), c.takes ? 1 : 0) << c.label;
    }
    // A source pane without a list is answered like no source at all, with kXErrMissing.
    FakePane listless(nullptr);
    XObjectList rows;
    XResult answer = kXOk;
    EXPECT_FALSE(pane.RowsToTake(&listless, rows, answer));
    EXPECT_EQ(answer, kXErrMissing);

    // A delete with the selection unread asks nothing and relists nothing.
    pane.SetPath("C:\\Audio", true);
    int questions = 0;
    // Says yes to the question, so a count of 0 below means that it was not asked, rather than
    // declined.
    auto ok = [&questions](const char*) {
        ++questions;
        return true;
    };
    EXPECT_EQ(pane.DeleteSelected(ok), kXErrFailed);
    EXPECT_EQ(questions, 0);
    // With the song selected and the question answered OK, the song goes and the pane relists.
    list.selection = &one;
    // The chosen filter above has refreshed this pane already, so the check compares with the
    // count just before the delete.
    const int before = pane.refreshes;
    EXPECT_EQ(pane.DeleteSelected(ok), kXOk);
    EXPECT_EQ(questions, 1);
    EXPECT_EQ(pane.refreshes, before + 1);
    EXPECT_FALSE(fs::exists(platform::ToHostPath("C:\\Audio\\song.wav")));
}

TEST(FilePaneParts, PopupAndListConfigurations) {
    XStringParam param;
    XMessage popup(0);
    // Fills a plain message and needs no model object. The parameter goes in as a bare pointer, so
    // it must stay alive as long as the message is used.
    XFilePaneModel::AddPopupAttributes(popup, &param);
    const char* text = nullptr;
    bool dynamic = false;
    void* pointer = nullptr;
    ASSERT_EQ(popup.FindString("textjustify", &text), kXOk);
    EXPECT_STREQ(text, "center");
    ASSERT_EQ(popup.FindString("style", &text), kXOk);
    EXPECT_STREQ(text, "transparent");
    ASSERT_EQ(popup.FindBool("dynamic", &dynamic), kXOk);
    EXPECT_TRUE(dynamic);
    ASSERT_EQ(popup.FindPointer("param", &pointer), kXOk);
    EXPECT_EQ(pointer, &param);

    // The colours are the edition's answers for the table's names.
    XMessage list(0);
    // 230 is the width of the name column and comes back below as "File Name,230". The function
    // passed in is asked for colours by name.
    XFilePaneModel::AddListAttributes(list, 230, [](const char* name) {
        const char* const names[] = {"listBackColor", "listForeColor", "listHeaderBack", "listHeaderFore"};
        // Each name gets numbers of its own, 10, 20, 30 for the first up to 13, 23, 33 for the
        // fourth, so two swapped colours would show. An unknown name gets zeros, which none of the
        // expectations match.
        for (uint8 i = 0; i < 4; ++i)
            if (std::strcmp(name, names[i]) == 0) return XColor(10 + i, 20 + i, 30 + i, 255);
        return XColor(0, 0, 0, 0);
    });
    struct Column {
        int32 index;
        const char* text;
    } columns[] = {{0, " ,50,center"}, {1, "File Name,230"}};
    for (const Column& c : columns) {
        ASSERT_EQ(list.FindString("insertcolumn", &text, c.index), kXOk);
        EXPECT_STREQ(text, c.text);
    }
    // The columns share one attribute name and are told apart by index; a third must not be there.
    EXPECT_NE(list.FindString("insertcolumn", &text, 2), kXOk);
    // The header colours arrive under other names: listHeaderBack as color1, listHeaderFore as
    // color2.
    struct Colour {
        const char* attribute;
        XColor colour;
    } colours[] = {
        {"backcolor", XColor(10, 20, 30, 255)},
        {"forecolor", XColor(11, 21, 31, 255)},
        {"color1", XColor(12, 22, 32, 255)},
        {"color2", XColor(13, 23, 33, 255)},
    };
    for (const Colour& c : colours) {
        XColor found;
        ASSERT_EQ(list.FindColor(c.attribute, &found), kXOk) << c.attribute;
        EXPECT_EQ(found, c.colour) << c.attribute;
    }
    int32 rowHeight = 0;
    ASSERT_EQ(list.FindInt32("rowHeight", &rowHeight), kXOk);
    EXPECT_EQ(rowHeight, 20);
    ASSERT_EQ(list.FindString("font", &text), kXOk);
    EXPECT_STREQ(text, "arial,12");
    ASSERT_EQ(list.FindString("style", &text), kXOk);
    EXPECT_STREQ(text, "noscrollbarimages");
}

// Starts enabled, so a button that DisableButtons does not reach stays true and is seen.
struct FakeButton {
    bool enabled = true;
    void SetEnabled(bool on) { enabled = on; }
};
struct FakeManagedPane {
    XString path;
    bool attached = true;
    int reads = 0, listings = 0, notifiedListings = 0, clears = 0;
    XString CurrentPath() const { return path; }
    bool WasAttached() const { return attached; }
    void ReadFolder() { ++reads; }
    // Counts the listings in total and those that notify apart, because the manager must relist
    // the other pane without notifying.
    void ListFolder(bool notify) {
        ++listings;
        notifiedListings += notify ? 1 : 0;
    }
    void ClearSelection() { ++clears; }
};

class FakeManager : public XFileManagerPanes<FakeManagedPane, FakeButton> {
public:
    // Points the manager at the arrays in this object, so a copy would still point into the
    // original. Without allButtons the second button exists but is not connected, and keeps its
    // state whatever the manager does.
    explicit FakeManager(const XFileManagerEdition& edition, bool allButtons = true) : XFileManagerPanes(edition) {
        source_ = &panes[0];
        dest_ = &panes[1];
        copyToDest_ = &buttons[0];
        copyToSource_ = allButtons ? &buttons[1] : nullptr;
        moveToDest_ = &buttons[2];
        moveToSource_ = &buttons[3];
        delete_ = &buttons[4];
    }
    // Notes the direction and the kind and answers a failure; nothing is moved. The button
    // notifications at the end of the test are judged by this list.
    XResult TransferSelection(bool toDest, bool isMove) override {
        transfers.push_back({toDest, isMove});
        return kXErrFailed;
    }
    std::vector<bool> Enabled() const {
        std::vector<bool> on;
        for (const FakeButton& b : buttons) on.push_back(b.enabled);
        return on;
    }
    using XFileManagerPanes::DisableButtons;
    using XFileManagerPanes::EnableButtons;
    using XFileManagerPanes::PaneActivated;
    using XFileManagerPanes::ReadButtonSize;

    FakeManagedPane panes[2];
    FakeButton buttons[5];
    std::vector<std::pair<bool, bool>> transfers;  // to the destination, a move
};

TEST(FileManagerPanes, ButtonsFollowTheSelectionAndPanesRelistEachOther) {
    using M = XFileManagerModel;
    // Buttons: copy >>, copy <<, move >>, move <<, Delete.
    struct Case {
        const char* label;
        bool allButtons;
        M::Side side;
        bool on;
        std::vector<bool> enabled;
    } cases[] = {
        {"source on", true, M::kSource, true, {true, false, true, false, true}},
        {"dest on", true, M::kDest, true, {false, true, false, true, true}},
        {"source off", true, M::kSource, false, {false, false, false, false, false}},
        // Without all four transfer buttons only Delete switches (the missing one counts as off).
        {"one missing", false, M::kSource, true, {false, false, false, false, true}},
    };
    for (const Case& c : cases) {
        FakeManager manager(kQtFileManagerEdition, c.allButtons);
        manager.DisableButtons();
        // The second button keeps true when it is not connected. It is then set to false by hand,
        // so what follows shows the effect of EnableButtons alone.
        EXPECT_EQ(manager.Enabled(), (std::vector<bool>{false, c.allButtons ? false : true, false, false, false}))
            << c.label;
        manager.buttons[1].enabled = false;
        // Turning a side off takes Delete with it. With one transfer button missing none of the
        // four is switched on, while Delete still is.
        manager.EnableButtons(c.side, c.on);
        EXPECT_EQ(manager.Enabled(), c.enabled) << c.label;
    }

    FakeManager manager(kQtFileManagerEdition);
    EXPECT_EQ(manager.SourcePane(), &manager.panes[0]);
    EXPECT_EQ(manager.DeleteButton(), &manager.buttons[4]);
    // Activating the source clears the destination's selection; the second call passes false for
    // the destination and clears nothing.
    manager.PaneActivated(M::kSource, true);
    manager.PaneActivated(M::kDest, false);
    EXPECT_EQ(manager.panes[1].clears, 1);
    EXPECT_EQ(manager.panes[0].clears, 0);

    EXPECT_EQ(manager.ButtonWidth(), 100);
    EXPECT_EQ(manager.ButtonHeight(), 28);
    XMessage attrs(0);
    attrs.AddInt32("buttonWidth", 80);
    manager.ReadButtonSize(attrs);
    EXPECT_EQ(manager.ButtonWidth(), 80);
    EXPECT_EQ(manager.ButtonHeight(), 28);

    // The other pane is read and listed again, without notifying, when it shows the same
    // path (and is attached where the edition asks for that); a pane of no manager is ignored.
    struct Relist {
        bool attachedOnly;  // the Qt edition's rule, else the JUCE edition's
        const char* other;
        bool otherAttached;
        int listings;
    } relists[] = {
        {true, "C:\\A\\", true, 1},
        {true, "C:\\A\\", false, 0},
        {false, "C:\\A\\", false, 1},
        {true, "C:\\B\\", true, 0},
    };
    for (const Relist& r : relists) {
        FakeManager m(r.attachedOnly ? kQtFileManagerEdition : kJuceFileManagerEdition);
        m.panes[0].path = "C:\\A\\";
        m.panes[1].path = r.other;
        m.panes[1].attached = r.otherAttached;
        // The reporting pane comes in as a pointer, and the other one is found from it. Pane 0
        // reports, pane 1 is read and listed, and pane 0 itself is left alone.
        m.RefreshOtherPane(&m.panes[0]);
        EXPECT_EQ(m.panes[1].reads, r.listings) << r.other << r.otherAttached;
        EXPECT_EQ(m.panes[1].listings, r.listings) << r.other << r.otherAttached;
        EXPECT_EQ(m.panes[1].notifiedListings, 0);
        EXPECT_EQ(m.panes[0].listings, 0);
    }
    FakeManagedPane stranger;
    // A pane that is neither of the manager's two, and null, match no side and cause no listing.
    manager.RefreshOtherPane(&stranger);
    manager.RefreshOtherPane(nullptr);
    EXPECT_EQ(manager.panes[0].listings + manager.panes[1].listings, 0);

    // The notifications the editions connect: each pane's own side, each button its transfer.
    manager.DisableButtons();
    manager.DestBrowserRowSelected(nullptr, true);
    EXPECT_EQ(manager.Enabled(), (std::vector<bool>{false, true, false, true, true}));
    manager.SourceBrowserRowSelected(nullptr, true);
    // Delete belongs to both sides, so this call turns it off although the source's own buttons
    // stay on from the call before.
    manager.DestBrowserRowSelected(nullptr, false);
    EXPECT_EQ(manager.Enabled(), (std::vector<bool>{true, false, true, false, false}));
    manager.SourceBrowserActivated(true);
    manager.DestBrowserActivated(true);
    // Pane 1 stands at 2 because PaneActivated cleared it once already above.
    EXPECT_EQ(manager.panes[0].clears, 1);
    EXPECT_EQ(manager.panes[1].clears, 2);
    // Both panes are attached by default, so under the Qt rule equal paths are enough for each
    // report to relist the opposite pane once.
    manager.panes[0].path = manager.panes[1].path = "C:\\A\\";
    manager.DestBrowserRefreshed();
    EXPECT_EQ(manager.panes[0].listings, 1);
    manager.SourceBrowserRefreshed();
    EXPECT_EQ(manager.panes[1].listings, 1);
    manager.CopyToDest();
    manager.CopyToSource();
    manager.MoveToDest();
    manager.MoveToSource();
    EXPECT_EQ(manager.transfers,
              (std::vector<std::pair<bool, bool>>{{true, false}, {false, false}, {true, true}, {false, true}}));
}

}  // namespace
