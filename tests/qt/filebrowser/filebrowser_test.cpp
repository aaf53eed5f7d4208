// The file browser view on a tree of the test's drive C:: the keyword's browser at "Root"
// with the drives, the child views and their rectangles, walking the tree (rows, Up, the
// folder popup, double clicks), the name field, filters, the shown texts of the path and
// popups, and the operations behind the buttons with their confirmations, checked against
// the files on disk.
#include <gtest/gtest.h>

#include <algorithm>

#include <QImage>
#include <QPixmap>

#include <string>
#include <vector>

#include "BrowserTestSupport.h"
#include "models/XInputState.h"
#include "core/XParam.h"
#include "qt/filebrowser/XFileBrowser.h"
#include "models/XColorTable.h"
#include "qt/views/XGraphicsPort.h"
#include "qt/views/XTextView.h"
#include "qt/widgets/XButton.h"
#include "qt/widgets/XPopupMenu.h"

namespace {

using namespace th::test;
using Names = std::vector<std::string>;

// Each test gets the same small tree on drive C: and a shown host. The helpers work by child
// suffix, so a test can press a button or read a label without knowing the browser's name, and
// BrowserHost takes the host down afterwards.
class FileBrowsers : public BrowserHost {
protected:
    void SetUp() override {
        // The base set-up must come first: it empties drive C:, so a file made before it would be
        // removed, and it creates the host that Make adds views to.
        BrowserHost::SetUp();
        MakeFolder("C:\\Audio\\Takes");
        MakeFolder("C:\\Projects");
        MakeFile("C:\\Audio\\take1.wav");
        // The names are chosen for the cases below: an upper-case extension for filter matching,
        // README for a file with no extension, and boot.sys for a file the browser hides.
        MakeFile("C:\\Audio\\Loop.AIF");
        MakeFile("C:\\Audio\\notes.txt");
        MakeFile("C:\\Audio\\README");
        MakeFile("C:\\Audio\\Takes\\a.wav");
        MakeFile("C:\\boot.sys");
        MakeFile("C:\\zeta.txt");
    }
    // A browser of the keyword "file browser" laid out in the frame, with extra template
    // entries, shown in the host.
    XFileBrowser* Make(const XRect& frame = XRect(0, 0, 600, 400), std::function<void(XMessage&)> extra = nullptr) {
        // The extra entries are added to the template message before Configure reads it. Messages
        // are drained before the view is returned, so a test can check rows and labels at once.
        return MakeByKeyword<XFileBrowser>("file browser", frame, extra);
    }
    static std::string PathText(XFileBrowser* b) { return b->PathParam()->Text(); }
    static std::string Shown(XFileBrowser* b, const char* suffix) {
        XView* v = b->Child(suffix);
        if (auto* text = dynamic_cast<XTextView*>(v)) return text->DisplayText().toStdString();
        if (auto* popup = dynamic_cast<XPopupMenu*>(v)) return popup->Title().toStdString();
        return v ? v->Label().toStdString() : "<none>";
    }
    // Invokes the button and then drains the looper, so the effects are in place on return. A test
    // that expects a dialog must arrange its answer with AnswerDialog before calling this. The
    // ASSERT leaves only this helper, not the test that called it.
    static void Press(XFileBrowser* b, const char* suffix) {
        auto* button = dynamic_cast<XControl*>(b->Child(suffix));
        ASSERT_NE(button, nullptr) << suffix;
        EXPECT_EQ(kXOk, button->Invoke());
        Drain();
    }
};

TEST_F(FileBrowsers, TheKeywordsBrowserStartsAtRootWithTheDrivesInTheirOrder) {
    MakeFolder("C:\\media\\cd");
    MakeFolder("C:\\media\\usb");
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // the browser is made. E is written before D on purpose: the rows come out as C:, D:, E: and
    // so do not follow the order of the file. EmptyDriveC removes the file again before the next
    // test of this fixture.
    std::ofstream(platform::MachineRoot() / "drives.conf")
        << "E = removable " << HostPath("C:\\media\\usb").string() << "\n"
        << "D = cdrom " << HostPath("C:\\media\\cd").string() << "\n";
    XFileBrowser* b = Make();
    EXPECT_STREQ(b->Name(), "XFileBrowser");
    EXPECT_TRUE(b->ShowsPath() && b->ShowsFilters() && b->ShowsNameField() && b->ShowsDelete());
    EXPECT_FALSE(b->InManager());
    EXPECT_TRUE(b->IsAtRoot());
    EXPECT_EQ(PathText(b), "Root");
    EXPECT_EQ(RowNames(b), (Names{"C:", "D:", "E:"}));
    EXPECT_EQ(IconOf(b, 0), ".image=FileDialog\\hd.png");
    EXPECT_EQ(IconOf(b, 1), ".image=FileDialog\\cd.png");
    // A removable drive gets the hard disk icon; of these three only the cdrom drive has its own.
    EXPECT_EQ(IconOf(b, 2), ".image=FileDialog\\hd.png");
    // The path label shows "Root" as it stands, the folder popup its one component.
    EXPECT_EQ(Shown(b, "CurrentPath"), "Root");
    EXPECT_EQ(Shown(b, "DirectoryPopup"), "Root");
    // The maximum is the index of the last path component, so a lone "Root" gives 0.
    EXPECT_EQ(b->FolderParam()->Max(), 0.0);
    // Without filters the filter popup says so.
    EXPECT_EQ(Shown(b, "FilterPopup"), "error");
}

TEST_F(FileBrowsers, ChildRectanglesFollowTheLayoutTable) {
    XFileBrowser* b = Make(XRect(0, 0, 600, 400));
    struct Case {
        const char* suffix;
        XRect frame;
    };
    // The frames are in the browser's own coordinates. With a width of 600, the list running from
    // 20 to 580 keeps a margin of 20 on both sides.
    const Case cases[] = {
        {"ListView", XRect(20, 95, 580, 280)},          {"CurrentPath", XRect(23, 70, 580, 90)},
        {"FilterText", XRect(20, 357, 60, 371)},        {"FilterPopup", XRect(80, 347, 285, 380)},
        {"FileNameLabel", XRect(20, 307, 65, 321)},     {"TextBox", XRect(80, 300, 580, 330)},
        {"DeleteButton", XRect(495, 21, 575, 51)},      {"NewFolderButton", XRect(360, 21, 480, 51)},
        {"UpDirectoryButton", XRect(285, 21, 345, 51)}, {"DirectoryPopup", XRect(20, 20, 275, 53)},
    };
    for (const Case& c : cases) {
        XView* child = b->Child(c.suffix);
        ASSERT_NE(child, nullptr) << c.suffix;
        EXPECT_EQ(child->Frame(), c.frame) << c.suffix;
    }
    // The ten children are exactly the ten table entries, so an added or lost child shows up here
    // even when the listed frames still match.
    EXPECT_EQ(b->CountChildren(), 10);
    EXPECT_EQ(Shown(b, "FilterText"), "Filter:");
    EXPECT_EQ(Shown(b, "FileNameLabel"), "Name:");
    EXPECT_EQ(Shown(b, "DeleteButton"), "Delete");
    EXPECT_EQ(Shown(b, "NewFolderButton"), "New Folder");
    EXPECT_EQ(Shown(b, "UpDirectoryButton"), "Up");
    // The name column fills the list less the icon column and the frame.
    XListView* list = b->List();
    // Column 1 holds the names and column 0 the icons, the same indexes RowNames and IconOf use.
    // The list is 580 - 20 = 560 wide, so the name column is 560 - 43 = 517 and its view 516.
    EXPECT_EQ(list->RowsContainer()->ColumnViewByIndex(1)->Label(), "File Name");
    // (A column view is one pixel narrower than its column: the divider.)
    EXPECT_EQ(list->RowsContainer()->ColumnViewByIndex(1)->Width() + 1, 560 - 43);
    EXPECT_EQ(list->RowsContainer()->ColumnViewByIndex(0)->Width() + 1, 50);
    EXPECT_EQ(list->RowsContainer()->SortColumn(), 1);
}

TEST_F(FileBrowsers, TheListIsPaintedInTheColourTablesListColour) {
    XFileBrowser* plain = Make(XRect(0, 0, 600, 400));
    // The flush paints what is pending; without it the pixmap read next could still hold an older
    // picture.
    host->FlushUpdate();
    QImage shown = host->WidgetPort()->Pixmap()->toImage();
    // Below the one drive row, inside the list.
    EXPECT_EQ(shown.pixelColor(300, 260), QColor(19, 19, 15));
    // The view is taken out of the host before it is deleted, so the host keeps no pointer to it
    // and the second browser is painted alone in the same place.
    host->RemoveView(plain);
    delete plain;

    // The colour is changed before the second browser is made, so this checks what a new browser
    // uses and not whether a shown one follows a change.
    GlobalColorTable().SetColor("listBackColor", XColor(10, 60, 110, 255));
    Make(XRect(0, 0, 600, 400));
    host->FlushUpdate();
    shown = host->WidgetPort()->Pixmap()->toImage();
    EXPECT_EQ(shown.pixelColor(300, 260), QColor(10, 60, 110));
    // The colour table is global and outlives the test, so the first colour is put back for the
    // tests that follow. The checks above are EXPECTs, which do not leave the test early and skip
    // this line.
    GlobalColorTable().SetColor("listBackColor", XColor(19, 19, 15, 255));
}

TEST_F(FileBrowsers, WithoutDeleteOrOptionalPartsTheRestMoves) {
    // Built directly and not through the keyword, so the constructor's flags decide which parts
    // exist. Configure then supplies the frame that the children are laid out in.
    auto* b = new XFileBrowser("Plain", false, false, false, false);
    XMessage m(0);
    m.AddRect("frame", XRect(0, 0, 600, 400));
    b->Configure(m);
    host->AddView(b);
    EXPECT_EQ(b->Child("DeleteButton"), nullptr);
    EXPECT_EQ(b->Child("CurrentPath"), nullptr);
    EXPECT_EQ(b->Child("FilterPopup"), nullptr);
    EXPECT_EQ(b->Child("TextBox"), nullptr);
    // Compared with the full layout, the list starts at 75 instead of 95 because the path label is
    // gone, and ends at 330 instead of 280 because the name field and filters are gone.
    EXPECT_EQ(b->Child("ListView")->Frame(), XRect(20, 75, 580, 330));
    EXPECT_EQ(b->Child("NewFolderButton")->Frame(), XRect(457, 21, 577, 51));
    EXPECT_EQ(b->Child("UpDirectoryButton")->Frame(), XRect(345, 21, 425, 51));
    // With no Delete button the other two buttons move right, which lets the folder popup end at
    // 320 instead of 275.
    EXPECT_EQ(b->Child("DirectoryPopup")->Frame(), XRect(20, 20, 320, 53));
    EXPECT_EQ(b->CountChildren(), 4);
}

TEST_F(FileBrowsers, LayoutsSmallerThan170By90ShowNoChildren) {
    struct Case {
        int w, h;
        bool built;
    };
    // The first two sizes each miss one limit by a single pixel, 169 against 170 and 89 against
    // 90. The third sits exactly on the width limit and must be built.
    for (const Case c : {Case{169, 400, false}, Case{400, 89, false}, Case{170, 400, true}}) {
        XFileBrowser* b = Make(XRect(0, 0, c.w, c.h));
        // List() is null for a browser that built no children, so code that uses it has to check
        // first, as RowNames does.
        EXPECT_EQ(b->List() != nullptr, c.built) << c.w << "x" << c.h;
        if (!c.built) {
            EXPECT_EQ(b->CountChildren(), 0) << c.w << "x" << c.h;
        }
        host->RemoveView(b);
        delete b;
    }
    // At 170 wide the folder popup's rectangle turns over and ends the building after the
    // buttons.
    XFileBrowser* narrow = Make(XRect(0, 0, 170, 400));
    EXPECT_NE(narrow->Child("UpDirectoryButton"), nullptr);
    EXPECT_EQ(narrow->Child("DirectoryPopup"), nullptr);
}

TEST_F(FileBrowsers, WalkingTheTreeListsEachFolderSortedAndShowsThePath) {
    XFileBrowser* b = Make();
    DoubleClick(b, "C:");
    EXPECT_EQ(PathText(b), "C:");
    // boot.sys is hidden by the hidden-path list; folders and files sort together by name.
    EXPECT_EQ(RowNames(b), (Names{"Audio", "Projects", "zeta.txt"}));
    EXPECT_EQ(IconOf(b, 0), ".image=FileDialog\\folderSmall.png");
    EXPECT_EQ(IconOf(b, 2), ".image=FileDialog\\genericFileSmall3.png");
    // The path label adds a closing backslash that the path parameter lacks: "C:" is shown as
    // "C:\" and "C:\Audio" as "C:\Audio\".
    EXPECT_EQ(Shown(b, "CurrentPath"), "C:\\");

    DoubleClick(b, "Audio");
    EXPECT_EQ(PathText(b), "C:\\Audio");
    // The order ignores case, so README falls between notes.txt and take1.wav. "take1.wav"
    // precedes "Takes" because they first differ at the fifth character, where '1' sorts before
    // 's'.
    EXPECT_EQ(RowNames(b), (Names{"Loop.AIF", "notes.txt", "README", "take1.wav", "Takes"}));
    EXPECT_EQ(Shown(b, "CurrentPath"), "C:\\Audio\\");
    EXPECT_EQ(Shown(b, "DirectoryPopup"), "Audio");
    // LastFolder is a static member, so it is read from the class and not from this browser.
    EXPECT_EQ(XFileBrowser::LastFolder(), "C:\\Audio");

    DoubleClick(b, "Takes");
    EXPECT_EQ(PathText(b), "C:\\Audio\\Takes");
    const XStringList& parts = b->PathComponents();
    // The components are Root, C:, Audio and Takes. Four of them give the folder parameter a range
    // of 0 to 3, and the current folder is the last entry, 3.
    ASSERT_EQ(parts.CountItems(), 4);
    EXPECT_STREQ(parts.StringAt(1), "C:");
    EXPECT_STREQ(parts.StringAt(3), "Takes");
    EXPECT_EQ(b->FolderParam()->Max(), 3.0);
    EXPECT_EQ(b->FolderParam()->Value(), 3.0);
    // The folder popup's entries show the components, a drive with its colon.
    EXPECT_STREQ(b->FolderParam()->ShortValueText(1), "C:");

    // The folder popup's entry 1 goes up two levels.
    b->FolderParam()->SetValueApproved(1, true);
    EXPECT_EQ(PathText(b), "C:");
    EXPECT_EQ(RowNames(b), (Names{"Audio", "Projects", "zeta.txt"}));

    // Up at a drive shows the drives; Up at Root does nothing.
    Press(b, "UpDirectoryButton");
    EXPECT_TRUE(b->IsAtRoot());
    EXPECT_EQ(RowNames(b), (Names{"C:"}));
    // The second press checks that Up has a floor: the drive list stays as it is and no path above
    // Root is formed.
    Press(b, "UpDirectoryButton");
    EXPECT_TRUE(b->IsAtRoot());
    EXPECT_EQ(RowNames(b), (Names{"C:"}));
}

TEST_F(FileBrowsers, UpGoesToTheParentAndTheFolderPopupsFirstEntryToRoot) {
    XFileBrowser* b = Make();
    b->Navigate("C:\\Audio\\Takes");
    Press(b, "UpDirectoryButton");
    EXPECT_EQ(PathText(b), "C:\\Audio");
    // Entry 0 is Root for every path, so choosing it leads to the drive list however deep the
    // folder was. The range then shrinks back to the single entry 0.
    b->FolderParam()->SetValueApproved(0, true);
    EXPECT_TRUE(b->IsAtRoot());
    EXPECT_EQ(RowNames(b), (Names{"C:"}));
    EXPECT_EQ(b->FolderParam()->Max(), 0.0);
}

TEST_F(FileBrowsers, AnInitialPathIsShownFirstAndAnUnreadableFolderListsNothing) {
    // The start path is already held before Configure has given the browser a frame or any
    // children; the rows are checked only once it is laid out.
    auto* b = new XFileBrowser("Start", true, false, false, true, "C:\\Audio\\Takes");
    EXPECT_EQ(PathText(b), "C:\\Audio\\Takes");
    XMessage m(0);
    m.AddRect("frame", XRect(0, 0, 600, 400));
    b->Configure(m);
    host->AddView(b);
    EXPECT_EQ(RowNames(b), (Names{"a.wav"}));
    // Children and parameters are named by the browser's name followed by a suffix, here "Start"
    // and "ListView". Child() takes just the suffix, and two browsers with different names do not
    // clash in one host.
    EXPECT_STREQ(b->Child("ListView")->Name(), "StartListView");
    EXPECT_STREQ(b->FiltersParam()->Name(), "StartFiltersParam");
    EXPECT_STREQ(b->FolderParam()->Name(), "StartDirTreeParam");

    // A folder that does not exist is still accepted as the current path. It lists no rows, and no
    // dialog answer is arranged because none is expected.
    b->Navigate("C:\\Missing");
    EXPECT_EQ(PathText(b), "C:\\Missing");
    EXPECT_TRUE(RowNames(b).empty());
    // The same folder in other letters is taken as given.
    b->Navigate("C:\\audio");
    b->Navigate("C:\\Audio");
    EXPECT_EQ(PathText(b), "C:\\Audio");
    EXPECT_EQ(Shown(b, "CurrentPath"), "C:\\Audio\\");
}

TEST_F(FileBrowsers, SelectingARowFillsOrClearsTheNameField) {
    XFileBrowser* b = Make();
    b->Navigate("C:\\Audio");
    auto field = [b] {
        XString text;
        b->NameField()->GetText(text);
        return std::string(text.CStr());
    };
    SelectNamed(b, {"take1.wav"});
    EXPECT_EQ(field(), "take1.wav");
    // A folder clears the field instead of filling it, so the name left by the selection before it
    // must not remain.
    SelectNamed(b, {"Takes"});
    EXPECT_EQ(field(), "");
    SelectNamed(b, {"README"});
    EXPECT_EQ(field(), "README");
    // At Root a selection leaves the field alone.
    b->ShowDriveList();
    SelectNamed(b, {"C:"});
    EXPECT_EQ(field(), "README");
}

TEST_F(FileBrowsers, DoubleClickingAFileInAStandaloneBrowserChangesNothing) {
    XFileBrowser* b = Make();
    b->Navigate("C:\\Audio");
    const Names before = RowNames(b);
    DoubleClick(b, "notes.txt");
    EXPECT_EQ(PathText(b), "C:\\Audio");
    EXPECT_EQ(RowNames(b), before);
    EXPECT_FALSE(b->List()->IsEditing());
    // The list's messages carry the browser's name.
    XMessage open(kXMsgListDoubleClick);
    // Row 99 is past the five rows of C:\Audio and must be refused with an error. Row -1, which
    // stands for no row, is accepted below and does nothing.
    open.AddInt32("rowIndex", 99);
    open.AddInt32("column", 1);
    EXPECT_EQ(b->OpenRow(open, false), static_cast<XResult>(0x80000002));
    XMessage none(kXMsgListDoubleClick);
    none.AddInt32("rowIndex", -1);
    none.AddInt32("column", 1);
    EXPECT_EQ(b->OpenRow(none, false), kXOk);
}

TEST_F(FileBrowsers, FiltersFromTheTemplateKeepTheirTypesAndThePopupSwitchesThem) {
    XFileBrowser* b = Make(XRect(0, 0, 600, 400), [](XMessage& m) {
        // Both entries use the same name, and each one adds a filter. The last one added ends up
        // selected, hence index 1. In each string the part before the bar is what the popup shows
        // and the part after it holds the patterns.
        m.AddString("addfilter", "Text (*.txt)|*.txt");
        m.AddString("addfilter", "Audio (*.wav;*.aif)|*.wav;*.aif");
    });
    ASSERT_EQ(b->Filters().CountItems(), 2);
    EXPECT_STREQ(b->CurrentFilter().CStr(), "Audio (*.wav;*.aif)|*.wav;*.aif");
    EXPECT_EQ(b->FiltersParam()->Max(), 1.0);
    EXPECT_EQ(b->FiltersParam()->Value(), 1.0);
    EXPECT_EQ(Shown(b, "FilterPopup"), "Audio (*.wav;*.aif)");

    // Navigate lists the folder before it returns, so the rows can be checked without draining
    // messages first. Loop.AIF passing "*.aif" shows that patterns ignore case.
    b->Navigate("C:\\Audio");
    // Folders always pass; a file without an extension never does under a filter.
    EXPECT_EQ(RowNames(b), (Names{"Loop.AIF", "take1.wav", "Takes"}));
    b->FiltersParam()->SetValueApproved(0, true);
    EXPECT_STREQ(b->CurrentFilter().CStr(), "Text (*.txt)|*.txt");
    EXPECT_EQ(RowNames(b), (Names{"notes.txt", "Takes"}));
    EXPECT_EQ(Shown(b, "FilterPopup"), "Text (*.txt)");

    // A filter added without selecting it leaves the current one; a missing part adds none.
    b->AddFilter("All", "*.*", false);
    b->AddFilter("", "*.x", true);
    b->AddFilter("X", nullptr, true);
    // Two filters came from the template and only "All" was added here, which makes three. The
    // empty text and the null pattern were dropped even though both asked to be selected.
    EXPECT_EQ(b->Filters().CountItems(), 3);
    EXPECT_STREQ(b->CurrentFilter().CStr(), "Text (*.txt)|*.txt");
    // Adding with the last argument true selects the filter and lists the folder again. The
    // pattern "*.*" also lets README through, although it has no extension.
    b->AddFilter("All Files (*.*)", "*.*", true);
    EXPECT_EQ(RowNames(b), (Names{"Loop.AIF", "notes.txt", "README", "take1.wav", "Takes"}));
}

TEST_F(FileBrowsers, TheTemplateCanTurnTheNameFieldAndFiltersOff) {
    XFileBrowser* b = Make(XRect(0, 0, 600, 400), [](XMessage& m) {
        m.AddBool("setshowtextbox", false);
        m.AddBool("setshowfilters", false);
    });
    EXPECT_EQ(b->Child("TextBox"), nullptr);
    EXPECT_EQ(b->Child("FilterPopup"), nullptr);
    // The path label is still there, so the top stays at 95; only the bottom moves from 280 to
    // 330, into the space of the name field and filters.
    EXPECT_EQ(b->Child("ListView")->Frame(), XRect(20, 95, 580, 330));
}

TEST_F(FileBrowsers, DeleteAtRootReportsAFailureAndNewFolderDoesNothing) {
    XFileBrowser* b = Make();
    DialogSeen seen;
    // One answer is enough: at Root the press leads straight to the error report, with no question
    // before it.
    AnswerDialog("OKButton", &seen);
    Press(b, "DeleteButton");
    EXPECT_EQ(seen.count, 1);
    EXPECT_EQ(seen.caption, "Error");
    EXPECT_EQ(seen.text, "Could not delete selected files.");
    // No answer is arranged here, because NewFolder has to return false at Root without opening
    // its dialog.
    EXPECT_FALSE(b->NewFolder());
    EXPECT_TRUE(b->IsAtRoot());
}

TEST_F(FileBrowsers, DeletingOneFileAsksWithItsPathAndCancelKeepsIt) {
    XFileBrowser* b = Make();
    b->Navigate("C:\\Audio");
    SelectNamed(b, {"notes.txt"});
    DialogSeen seen;
    // The answer is arranged before the press because the dialog is modal, and what it showed is
    // read as soon as Press returns.
    AnswerDialog("CancelButton", &seen);
    Press(b, "DeleteButton");
    EXPECT_EQ(seen.caption, "Confirm Delete");
    EXPECT_EQ(seen.text, "Are you sure you want to delete the file C:\\Audio\\notes.txt?");
    EXPECT_EQ(seen.okLabel, "Delete");
    EXPECT_EQ(seen.cancelLabel, "Cancel");
    EXPECT_TRUE(Exists("C:\\Audio\\notes.txt"));

    // Closing the question any other way keeps it too.
    AnswerDialog("closeBox", nullptr);
    Press(b, "DeleteButton");
    EXPECT_TRUE(Exists("C:\\Audio\\notes.txt"));

    // Neither refusal cleared the selection or changed the list, so this press still acts on
    // notes.txt without selecting it again.
    AnswerDialog("OKButton", nullptr);
    Press(b, "DeleteButton");
    EXPECT_FALSE(Exists("C:\\Audio\\notes.txt"));
    EXPECT_EQ(RowNamed(b, "notes.txt"), -1);
    EXPECT_EQ(RowNames(b).size(), 4u);
}

TEST_F(FileBrowsers, DeletingAFolderWarnsAndTakesItsContents) {
    XFileBrowser* b = Make();
    b->Navigate("C:\\Audio");
    SelectNamed(b, {"Takes"});
    DialogSeen seen;
    AnswerDialog("OKButton", &seen);
    Press(b, "DeleteButton");
    EXPECT_EQ(seen.text,
              "Are you sure you want to delete the folder C:\\Audio\\Takes? (WARNING: This will delete everything "
              "inside the folder.)");
    EXPECT_FALSE(Exists("C:\\Audio\\Takes"));
    EXPECT_EQ(RowNamed(b, "Takes"), -1);
}

TEST_F(FileBrowsers, DeletingSeveralItemsAsksOnceWithDeleteAll) {
    XFileBrowser* b = Make();
    b->Navigate("C:\\Audio");
    SelectNamed(b, {"notes.txt", "take1.wav", "Takes"});
    DialogSeen seen;
    AnswerDialog("CancelButton", &seen);
    Press(b, "DeleteButton");
    EXPECT_EQ(seen.text,
              "Are you sure you want to delete the selected items?(WARNING: Contents of selected folders will be "
              "deleted.)");
    EXPECT_EQ(seen.okLabel, "Delete All");
    EXPECT_TRUE(Exists("C:\\Audio\\notes.txt") && Exists("C:\\Audio\\take1.wav") && Exists("C:\\Audio\\Takes"));

    SelectNamed(b, {"notes.txt", "take1.wav", "Takes"});
    // AnswerDialog adds to the count in the record it is given, so the record is cleared first. A
    // count of 1 then proves that three items led to one question.
    seen = DialogSeen();
    AnswerDialog("OKButton", &seen);
    Press(b, "DeleteButton");
    EXPECT_EQ(seen.count, 1);
    EXPECT_FALSE(Exists("C:\\Audio\\notes.txt") || Exists("C:\\Audio\\take1.wav") || Exists("C:\\Audio\\Takes"));
    EXPECT_EQ(RowNames(b), (Names{"Loop.AIF", "README"}));

    // Files only: no folder warning.
    SelectNamed(b, {"Loop.AIF", "README"});
    seen = DialogSeen();
    AnswerDialog("CancelButton", &seen);
    Press(b, "DeleteButton");
    EXPECT_EQ(seen.text, "Are you sure you want to delete the selected items?");
}

TEST_F(FileBrowsers, DeleteActsOnTheItemShownWhateverItsName) {
    // Host names a Windows path cannot spell alone: a star, and a backslash beside the
    // folder and file it would spell.
    const fs::path audio = HostPath("C:\\Audio");
    // The path is joined on the host side, so the star stays a plain character of the folder's
    // name. Both database and dataset.txt would match "data*" as a pattern, and both must survive
    // the delete.
    th::test::WriteFileTextMakingFolders(audio / "data*" / "in.txt", "in");
    MakeFolder("C:\\Audio\\database");
    MakeFile("C:\\Audio\\database\\db.txt", "db");
    MakeFile("C:\\Audio\\dataset.txt", "set");
    // On the host this is one file whose name contains a backslash. Read as a Windows path, the
    // same text means b.txt inside folder a, which is made next with different contents so that
    // the two can be told apart.
    th::test::WriteFileText(audio / "a\\b.txt", "backslash");
    MakeFolder("C:\\Audio\\a");
    MakeFile("C:\\Audio\\a\\b.txt", "inside a");
    XFileBrowser* b = Make();
    b->Navigate("C:\\Audio");

    SelectNamed(b, {"data*"});
    DialogSeen seen;
    AnswerDialog("OKButton", &seen);
    Press(b, "DeleteButton");
    EXPECT_FALSE(fs::exists(audio / "data*"));
    EXPECT_EQ(ReadFile("C:\\Audio\\database\\db.txt"), "db");
    EXPECT_EQ(ReadFile("C:\\Audio\\dataset.txt"), "set");

    // The row names the whole file; deleting it removes nothing, and says so.
    SelectNamed(b, {"a\\b.txt"});
    seen = DialogSeen();
    DialogSeen report;
    // Two dialogs follow each other here: the question, then the failure report. The second answer
    // is arranged from inside the first dialog, just before its OK is pressed, so the two cannot
    // be taken in the wrong order.
    AnswerDialog("OKButton", &seen, [&](XQDialog*) { AnswerDialog("OKButton", &report); });
    Press(b, "DeleteButton");
    EXPECT_EQ(seen.count, 1);
    EXPECT_EQ(report.text, "Could not delete selected files.");
    EXPECT_EQ(th::test::ReadFileText(audio / "a\\b.txt"), "backslash");
    EXPECT_EQ(ReadFile("C:\\Audio\\a\\b.txt"), "inside a");

    // The question names the kind of the item shown, not of what its path spells: a file
    // whose path spells nothing, one whose path spells a folder, and a folder whose path
    // spells a file.
    th::test::WriteFileText(audio / "c\\d.txt", "nothing spelled");
    th::test::WriteFileText(audio / "a\\sub", "a folder spelled");
    MakeFolder("C:\\Audio\\a\\sub");
    fs::create_directory(audio / "database\\db.txt");
    // The browser is already in this folder, but the items above were made on disk after it was
    // listed. Navigating again reads the folder anew, so SelectNamed can find their rows.
    b->Navigate("C:\\Audio");
    const struct {
        const char* row;
        const char* question;
    } cases[] = {
        {"a\\b.txt", "Are you sure you want to delete the file C:\\Audio\\a\\b.txt?"},
        {"c\\d.txt", "Are you sure you want to delete the file C:\\Audio\\c\\d.txt?"},
        {"a\\sub", "Are you sure you want to delete the file C:\\Audio\\a\\sub?"},
        {"database\\db.txt",
         "Are you sure you want to delete the folder C:\\Audio\\database\\db.txt? (WARNING: This will delete "
         "everything inside the folder.)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        SelectNamed(b, {c.row});
        seen = DialogSeen();
        AnswerDialog("CancelButton", &seen);
        Press(b, "DeleteButton");
        EXPECT_EQ(seen.text.toStdString(), c.question);
    }
    // Several items: the folder warning follows a folder shown, not a folder spelled.
    SelectNamed(b, {"a\\sub", "c\\d.txt"});
    seen = DialogSeen();
    AnswerDialog("CancelButton", &seen);
    Press(b, "DeleteButton");
    EXPECT_EQ(seen.text.toStdString(), "Are you sure you want to delete the selected items?");
    EXPECT_TRUE(fs::exists(audio / "a\\sub"));
}

TEST_F(FileBrowsers, NewFolderMakesTheFolderAndGoesIntoIt) {
    XFileBrowser* b = Make();
    b->Navigate("C:\\Projects");
    // The callback runs before the button is pressed, so the name is in the field by the time the
    // dialog is accepted.
    AnswerDialog("OKButton", nullptr, [](XQDialog* d) {
        dynamic_cast<XTextEditView*>(d->FindView("TextField"))->SetText(QString("Mix"), true);
    });
    Press(b, "NewFolderButton");
    EXPECT_TRUE(fs::is_directory(HostPath("C:\\Projects\\Mix")));
    EXPECT_EQ(PathText(b), "C:\\Projects\\Mix");
    EXPECT_TRUE(RowNames(b).empty());

    // Cancel makes nothing.
    AnswerDialog("CancelButton", nullptr, [](XQDialog* d) {
        dynamic_cast<XTextEditView*>(d->FindView("TextField"))->SetText(QString("Other"), true);
    });
    // The browser is now inside Mix, so an accepted dialog would have made Mix\Other; that is the
    // path checked next.
    EXPECT_FALSE(b->NewFolder());
    EXPECT_FALSE(Exists("C:\\Projects\\Mix\\Other"));
}

TEST_F(FileBrowsers, CopyingBetweenTwoStandaloneBrowsersRelistsTheReceiver) {
    XFileBrowser* from = Make(XRect(0, 0, 600, 400));
    auto* to = new XFileBrowser("Other");
    XMessage m(0);
    m.AddRect("frame", XRect(600, 0, 1200, 400));
    to->Configure(m);
    host->AddView(to);
    from->Navigate("C:\\Audio");
    to->Navigate("C:\\Projects");
    SelectNamed(from, {"take1.wav"});
    XMessage copy(kXMsgBrowserCopyIn);
    // The message carries just a pointer to the source browser, so that browser has to be alive
    // when the message is handled. Post drains the looper before it returns, which ensures this
    // here.
    copy.AddPointer("sourceBrowser", from);
    Post(to, copy);
    EXPECT_EQ(ReadFile("C:\\Projects\\take1.wav"), "data");
    // The source file stays, which tells a copy from a move.
    EXPECT_TRUE(Exists("C:\\Audio\\take1.wav"));
    EXPECT_EQ(RowNames(to), (Names{"take1.wav"}));

    // Without a source nothing happens; at Root neither.
    XMessage none(kXMsgBrowserCopyIn);
    Post(to, none);
    to->ShowDriveList();
    // At Root a copy is quietly accepted and does nothing, while a null source is an error. The
    // drive list has to be shown before this call, or it would copy the selected file again.
    EXPECT_EQ(to->CopyFrom(from, false), kXOk);
    EXPECT_EQ(to->CopyFrom(nullptr, false), static_cast<XResult>(0x80000002));
}

TEST_F(FileBrowsers, RenamingInPlaceRenamesTheFileAndShowsTheNewRow) {
    XFileBrowser* b = Make();
    b->Navigate("C:\\Audio");
    XFileListView* list = b->List();
    const int row = RowNamed(b, "notes.txt");
    // Column 0 is the icon and cannot be edited, so this call must leave the list out of editing.
    list->EditCell(row, 0);
    EXPECT_FALSE(list->IsEditing());
    list->EditCell(row, 1);
    ASSERT_TRUE(list->IsEditing());
    EXPECT_EQ(list->EditedRow(), row);
    EXPECT_STREQ(list->EditedOldPath().CStr(), "C:\\Audio\\notes.txt");
    XTextEditView* editor = list->Editor();
    ASSERT_NE(editor, nullptr);
    editor->SetText(QString("lyrics.txt"), true);
    // Ending the edit sets off the rename, and draining completes it. Afterwards Editor() is null,
    // so the local editor pointer must not be used past that point.
    editor->EditFinished();
    Drain();
    EXPECT_FALSE(list->IsEditing());
    EXPECT_EQ(list->Editor(), nullptr);
    EXPECT_FALSE(Exists("C:\\Audio\\notes.txt"));
    EXPECT_TRUE(Exists("C:\\Audio\\lyrics.txt"));
    EXPECT_GE(RowNamed(b, "lyrics.txt"), 0);
    EXPECT_EQ(list->EditedRow(), -1);

    // An unchanged name renames nothing.
    list->EditCell(RowNamed(b, "README"), 1);
    list->Editor()->EditFinished();
    Drain();
    EXPECT_TRUE(Exists("C:\\Audio\\README"));
    EXPECT_FALSE(list->IsEditing());
}

// Modifier keys held down by a test.
class HeldKeys : public XInputSource {
public:
    XPoint MousePosition() override { return XPoint(0, 0); }
    bool IsMouseButtonDown(int32) override { return false; }
    // The flag is read at each call, so a test can press and release Shift by setting it, without
    // installing the source again. Other modifiers are reported as up.
    bool IsKeyDown(XModifierKey key) override { return key == XModifierKey::Shift && shift; }
    bool shift = false;
};

TEST_F(FileBrowsers, SortingIsCaseBlindAndReversedWhileDescendingOrWithShift) {
    XFileBrowser* b = Make();
    b->Navigate("C:\\Audio");
    const Names up{"Loop.AIF", "notes.txt", "README", "take1.wav", "Takes"};
    const Names down{"Takes", "take1.wav", "README", "notes.txt", "Loop.AIF"};
    // Passing true for the column already sorted flips its direction: the list starts ascending,
    // so the first call gives descending and the second ascending again. Passing false, as below,
    // sorts ascending.
    b->List()->SortByColumn(1, true);
    EXPECT_EQ(RowNames(b), down);
    b->List()->SortByColumn(1, true);
    EXPECT_EQ(RowNames(b), up);

    HeldKeys keys;
    // The input source is global and keys is a local object. The old source is put back below
    // before keys goes out of scope, or later code would read a dead object.
    XInputSource* saved = InputSource();
    SetInputSource(&keys);
    keys.shift = true;
    b->List()->SortByColumn(1, false);
    EXPECT_EQ(RowNames(b), down);
    // Descending and Shift together still give the reversed order.
    b->List()->SortByColumn(1, true);
    EXPECT_EQ(RowNames(b), down);
    keys.shift = false;
    b->List()->SortByColumn(1, false);
    EXPECT_EQ(RowNames(b), up);
    SetInputSource(saved);

    // By the icon column: folders (folderSmall) before the files (genericFileSmall3); the
    // sort is not stable, so only the groups are fixed.
    b->List()->SortByColumn(0, false);
    Names byIcon = RowNames(b);
    // The size is asserted before byIcon[0] is read and the range after it is sorted, since both
    // need a list that is not empty.
    ASSERT_EQ(byIcon.size(), 5u);
    EXPECT_EQ(byIcon[0], "Takes");
    // Sorting the file names makes the comparison independent of their order within the group.
    // This sort compares bytes, so upper case comes first: README lands before notes.txt here,
    // unlike in the browser's own order.
    std::sort(byIcon.begin() + 1, byIcon.end());
    EXPECT_EQ(byIcon, (Names{"Takes", "Loop.AIF", "README", "notes.txt", "take1.wav"}));
    EXPECT_EQ(IconOf(b, 0), ".image=FileDialog\\folderSmall.png");
}

}  // namespace
