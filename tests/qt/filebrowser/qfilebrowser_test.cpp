// The file browser pane on real folders of the test's machine root: its paths and listing,
// Up and the folder popup, the layout by its options, opening and renaming rows in place,
// the name field, delete with its confirmations, and new folder.
#include "qt/filebrowser/XQFileBrowser.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <string>
#include <vector>

#include "FileDialogsTestSupport.h"
#include "PaneTestSupport.h"
#include "core/XParam.h"
#include "core/XNumericParam.h"
#include "qt/views/XTextView.h"
#include "qt/widgets/XButton.h"
#include "models/XListRow.h"
#include "qt/widgets/XPopupMenu.h"
#include "qt/widgets/XTextEditView.h"

namespace {

using th::test::AnswerDialogs;
using th::test::LabelChild;
using th::test::Names;
using th::test::RowNamed;
using th::test::SeenDialog;

// th::test::DispatchUntil on the browser tests' application, with Qt's own events processed
// after each dispatch round.
bool DispatchUntil(const std::function<bool()>& done) {
    // The first check of done runs without processing Qt's events, and each later check processes
    // them first. Work that a dispatch round leaves in Qt's queue is therefore finished before
    // done is judged again, while a condition that already holds returns at once.
    bool dispatched = false;
    return th::test::DispatchUntil(th::test::FrameworkApp("filebrowser"), [&] {
        if (dispatched) QCoreApplication::processEvents();
        dispatched = true;
        return done();
    });
}

// Each test builds its own panes in a shown 640 x 480 host, larger than the 400 x 300 pane, so the
// pane sits at the host's origin with room around it. Files are named by machine paths such as
// "C:\Audio", and Host() turns such a path into the one that std::filesystem uses.
class QBrowser : public th::test::ShownHostFixture<640, 480> {
protected:
    // A pane "Pane" of 400 x 300 at the host's top left, attached at path.
    XQFileBrowser* Make(const char* path, const std::function<void(XQFileBrowser*)>& options = nullptr) {
        // Options, path and frame are all set before the pane is attached. The layout test relies
        // on that order: it checks what attaching makes of the options, not what changing them on
        // an attached pane would do. The listing for the path may also be in place before the
        // caller can connect a spy.
        auto* browser = new XQFileBrowser("Pane");
        if (options) options(browser);
        browser->SetPath(path, true);
        browser->SetFrame(XRect(0, 0, 400, 300));
        host->AddView(browser);
        return browser;
    }
    // The pane is detached before it is deleted, so the host is left with no child that is gone.
    // Tests that loop over cases call it at the end of each round, and the next pane then starts
    // on an empty host.
    void Remove(XQFileBrowser* browser) {
        host->RemoveView(browser);
        delete browser;
    }
    // C:\Audio with a folder of takes, a wave file, a text file and a hidden file.
    void MakeAudio() {
        // Write is given a path in folders that nobody has made yet, so it has to create the
        // missing ones. Without case, the visible names sort as B.txt, take1.wav, Takes, because
        // '1' comes before 's'. The expected listings depend on that order, and ".hidden" appears
        // in none of them.
        Write("C:\\Audio\\Takes\\one.wav", "1");
        Write("C:\\Audio\\take1.wav", "take");
        Write("C:\\Audio\\B.txt", "b");
        Write("C:\\Audio\\.hidden", "h");
    }
};

// Normalising turns '/' into '\', ends a folder path with one backslash and maps both the empty
// path and "root" to "Root". For example "C:/Audio/Takes/" becomes "C:\Audio\Takes\". The test
// makes none of these folders and attaches no pane, so the result does not depend on the folder
// being there.
TEST_F(QBrowser, SetPathNormalisesThePath) {
    struct Case {
        const char* given;
        const char* current;
    } cases[] = {
        {"C:/Audio", "C:\\Audio\\"},
        {"C:\\Audio\\", "C:\\Audio\\"},
        {"C:\\Audio", "C:\\Audio\\"},
        {"", "Root"},
        {"root", "Root"},
        {"C:", "C:\\"},
        {"C:/Audio/Takes/", "C:\\Audio\\Takes\\"},
    };
    for (const Case& c : cases) {
        XQFileBrowser browser("Pane");
        // Before the first SetPath the current path is the empty string, which is a different
        // state from "Root", the result of setting an empty path.
        EXPECT_STREQ(browser.CurrentPath().CStr(), "");
        browser.SetPath(c.given, true);
        EXPECT_STREQ(browser.CurrentPath().CStr(), c.current) << c.given;
    }
}

// The new path is compared after normalising and without regard to case: "c:/AUDIO/" becomes
// "c:\AUDIO\", which equals "C:\Audio\". The pane then keeps its first spelling and lists nothing.
// The spy is made after Make, so the pane's first listing is not among the counted signals.
TEST_F(QBrowser, TheSamePathInOtherLetterCaseChangesNothing) {
    MakeAudio();
    XQFileBrowser* browser = Make("C:\\Audio");
    QSignalSpy refreshed(browser, &XQFileBrowser::BrowserListRefreshed);
    browser->SetPath("c:/AUDIO/", true);
    EXPECT_STREQ(browser->CurrentPath().CStr(), "C:\\Audio\\");
    EXPECT_EQ(refreshed.count(), 0);
    browser->SetPath("C:\\", true);
    EXPECT_STREQ(browser->CurrentPath().CStr(), "C:\\");
    EXPECT_EQ(refreshed.count(), 1);
}

// One pane is taken through four paths, so the list, the path text and the path parameter must
// follow each change, with no rows left over from the folder before. At the top of the drive
// "Windows" and "boot.sys" are left out, although both exist on disk.
TEST_F(QBrowser, ListsFileRowsByTheListingRulesSortedByName) {
    MakeAudio();
    Folder("C:\\Windows\\System32");
    Write("C:\\boot.sys", "x");
    Write("C:\\notes.txt", "n");
    XQFileBrowser* browser = Make("C:\\");
    XListView* list = browser->List();
    // The machine root brings folders of its own to C:\.
    const std::vector<std::string> top = Names(list);
    EXPECT_GE(RowNamed(list, "Audio"), 0);
    EXPECT_GE(RowNamed(list, "notes.txt"), 0);
    EXPECT_EQ(RowNamed(list, "Windows"), -1);
    EXPECT_EQ(RowNamed(list, "boot.sys"), -1);
    // Each name has to sort strictly before the next one, so a name listed twice fails here just
    // as a wrong order does. Only the order is checked, because the rows that the machine root
    // adds are not known by name.
    for (size_t i = 1; i < top.size(); ++i)
        EXPECT_LT(XString(top[i - 1].c_str()).Compare(top[i].c_str(), false), 0) << top[i];
    for (int i = 0; i < list->CountRows(); ++i) EXPECT_EQ(list->RowAt(i)->tag, -1);
    EXPECT_EQ(browser->PathText()->DisplayText(), QString("C:\\"));

    browser->SetPath("C:\\Audio", true);
    // Folders are not grouped apart from files: "Takes" comes last only because its name does.
    EXPECT_EQ(Names(list), (std::vector<std::string>{"B.txt", "take1.wav", "Takes"}));
    EXPECT_EQ(browser->PathText()->DisplayText(), QString("C:\\Audio\\"));
    // The parameter's own text keeps ':' as '|'; the shown text turns it back.
    EXPECT_STREQ(browser->PathParam()->ValueText(0), "C|\\Audio\\");

    // A folder reached by its path is listed even when it is hidden from its parent.
    browser->SetPath("C:\\Windows", true);
    EXPECT_GE(RowNamed(list, "System32"), 0);

    // An empty path lists the drives, here the single row "C:" without a backslash. The path text
    // shows the word "Root" instead of the empty string that was given.
    browser->SetPath("", true);
    EXPECT_EQ(Names(list), (std::vector<std::string>{"C:"}));
    EXPECT_EQ(browser->PathText()->DisplayText(), QString("Root"));
    // Opening the drive row goes to its top folder.
    EXPECT_EQ(browser->DoDoubleClickList(list->RowAt(0), 0), kXOk);
    EXPECT_STREQ(browser->CurrentPath().CStr(), "C:\\");
    EXPECT_EQ(RowNamed(list, "Audio"), 0);
}

TEST_F(QBrowser, RowsSortByNameBothWaysAndAfterEachListing) {
    // The files are written in an order that is neither ascending nor descending, so a list that
    // merely kept the order of creation would fail. Mixed case shows that letters compare without
    // case: "b.wav" goes before "B2.wav" because '.' precedes '2', not because of the capital.
    for (const char* name : {"b.wav", "A.txt", "c", "B2.wav", "a1"}) Write(std::string("C:\\Mixed\\") + name, "x");
    XQFileBrowser* browser = Make("C:\\Mixed");
    XQFileBrowserListView* list = browser->List();
    const std::vector<std::string> up{"A.txt", "a1", "b.wav", "B2.wav", "c"};  // '.' before '1'
    const std::vector<std::string> down(up.rbegin(), up.rend());
    EXPECT_EQ(Names(list), up);
    // The listing already left the rows ascending by this column, so the first call reverses them
    // and the second restores them. The third call, further down, leaves them descending on
    // purpose: otherwise the Refresh that follows could not show that a new listing resets the
    // direction.
    list->SortByColumn(1, true);  // the name column's title again: descending
    EXPECT_EQ(Names(list), down);
    list->SortByColumn(1, true);
    EXPECT_EQ(Names(list), up);
    list->SortByColumn(1, true);
    // A new listing (here with one more file) is sorted ascending again.
    Write("C:\\Mixed\\a0", "x");
    browser->Refresh();
    EXPECT_EQ(Names(list), (std::vector<std::string>{"A.txt", "a0", "a1", "b.wav", "B2.wav", "c"}));
}

// Each step up is checked by the path it reaches, and the signal count shows that a step which
// changes nothing lists nothing. Going up from "C:\" leads to "Root", which has no parent.
TEST_F(QBrowser, UpGoesToTheParentAndFromADriveTopToRoot) {
    MakeAudio();
    XQFileBrowser* browser = Make("C:\\Audio\\Takes");
    QSignalSpy refreshed(browser, &XQFileBrowser::BrowserListRefreshed);
    browser->NavigateUp();
    EXPECT_STREQ(browser->CurrentPath().CStr(), "C:\\Audio\\");
    EXPECT_EQ(RowNamed(browser->List(), "Takes"), 2);
    // The Up button, pressed with the mouse.
    const XRect up = browser->UpButton()->Frame();
    // The click goes to the host, while the button's frame is relative to the pane. The two agree
    // only because Make puts the pane at the host's origin; a pane placed elsewhere would need its
    // own offset added.
    QTest::mouseClick(host, Qt::LeftButton, Qt::NoModifier, QPoint(up.left + 10, up.top + 10));
    EXPECT_STREQ(browser->CurrentPath().CStr(), "C:\\");
    browser->NavigateUp();
    EXPECT_STREQ(browser->CurrentPath().CStr(), "Root");
    browser->NavigateUp();
    EXPECT_STREQ(browser->CurrentPath().CStr(), "Root");
    // Three of the four steps changed the path: Takes to Audio, Audio to "C:\", and "C:\" to
    // "Root". The fourth began at "Root" and sent no signal.
    EXPECT_EQ(refreshed.count(), 3);

    // A folder whose parent has gone: Up goes to "Root".
    browser->SetPath("C:\\Gone\\Deeper", true);
    // SetPath accepted a folder that does not exist. Its parent "C:\Gone" is missing too, and Up
    // goes straight to "Root" instead of trying "C:\", the nearest folder that is there.
    browser->NavigateUp();
    EXPECT_STREQ(browser->CurrentPath().CStr(), "Root");
}

// The parameter's value is a depth in the path: for "C:\Audio\Takes\" 0 is Root, 1 is C:, 2 is
// Audio and 3 is Takes. The maximum is always the current folder's own depth, so it moves with
// each change of path.
TEST_F(QBrowser, FolderPopupEntriesWalkUpThePath) {
    MakeAudio();
    XQFileBrowser* browser = Make("C:\\Audio\\Takes");
    XNumericParam* folder = browser->FolderParam();
    EXPECT_EQ(folder->Max(), 3.0);
    EXPECT_EQ(folder->Value(), 3.0);
    EXPECT_EQ(browser->FolderPopup()->Title(), QString("Takes"));
    // The texts come in the parameter's form, where ':' is kept as '|', whereas the popup's title
    // shows "C:". An index beyond the path, here 4 with a maximum of 3, gives "Error" and not a
    // null or empty text.
    EXPECT_STREQ(browser->FolderDisplayText(0), "Root");
    EXPECT_STREQ(browser->FolderDisplayText(1), "C|");
    EXPECT_STREQ(browser->FolderDisplayText(4), "Error");

    // Setting the value navigates: depth 1 opens "C:\" and the levels below it are dropped, so the
    // maximum falls from 3 to 1. That is why the path is set again before depth 2 is tried.
    folder->SetValueApproved(1, true);
    EXPECT_STREQ(browser->CurrentPath().CStr(), "C:\\");
    EXPECT_EQ(folder->Max(), 1.0);
    EXPECT_EQ(browser->FolderPopup()->Title(), QString("C:"));
    EXPECT_EQ(RowNamed(browser->List(), "Audio"), 0);

    browser->SetPath("C:\\Audio\\Takes", true);
    folder->SetValueApproved(2, true);
    EXPECT_STREQ(browser->CurrentPath().CStr(), "C:\\Audio\\");
    folder->SetValueApproved(0, true);
    EXPECT_STREQ(browser->CurrentPath().CStr(), "Root");
    EXPECT_EQ(folder->Max(), 0.0);
    EXPECT_EQ(browser->FolderPopup()->Title(), QString("Root"));
}

// The parameter's value is an index into the filter list, so one filter gives a maximum of 0. A
// filter is stored as its name and pattern joined by '|', and the popup's title shows only the
// part before the bar.
TEST_F(QBrowser, FilterParameterShowsTheEntrysName) {
    XQFileBrowser* browser = Make("C:\\");
    EXPECT_STREQ(browser->FiltersParam()->Name(), "PaneFiltersParam");
    EXPECT_EQ(browser->FiltersParam()->Max(), 0.0);
    EXPECT_EQ(browser->Filters().CountItems(), 1);
    EXPECT_STREQ(browser->CurrentFilter().CStr(), "All Files (*.*)|*.*");
    EXPECT_EQ(browser->FilterPopup()->Title(), QString("All Files (*.*)"));
    EXPECT_EQ(browser->ColorKey(), XColor(0, 0, 0, 255));
    EXPECT_EQ(browser->Name(), std::string("Pane"));
    EXPECT_EQ(browser->List()->Name(), std::string("Pane"));
}

// Slots are looked up by their signature text, which must match Qt's normalised form exactly.
// Changing an argument from long to int, for instance, would make the lookup return -1. Comparing
// with methodOffset also rejects a slot that is merely inherited, because inherited methods have
// lower indexes.
TEST_F(QBrowser, SlotsAndSignalsByName) {
    XQFileBrowser browser("Pane");
    const QMetaObject* meta = browser.metaObject();
    EXPECT_STREQ(meta->className(), "XQFileBrowser");
    for (const char* slot : {"DoDoubleClickList(XListRow*,long)", "ListSelChanged(long,long)", "Refresh()",
                             "NavigateUp()", "NewFolder()", "Delete()"})
        EXPECT_GE(meta->indexOfSlot(slot), meta->methodOffset()) << slot;
    EXPECT_GE(meta->indexOfSignal("BrowserListRefreshed()"), meta->methodOffset());
    EXPECT_STREQ(browser.List()->metaObject()->className(), "XQFileBrowserListView");
    EXPECT_GE(browser.List()->metaObject()->indexOfSignal("ListItemRenamed()"), 0);
}

// The filter parameter announces an approved change although its value is the same as before, and
// the pane still lists again. SetPath differs here: giving it the current path lists nothing.
TEST_F(QBrowser, ChoosingAFilterListsAgain) {
    MakeAudio();
    XQFileBrowser* browser = Make("C:\\Audio");
    QSignalSpy refreshed(browser, &XQFileBrowser::BrowserListRefreshed);
    browser->FiltersParam()->Changed(kXParamChangedApproved);
    EXPECT_EQ(refreshed.count(), 1);
    EXPECT_STREQ(browser->CurrentFilter().CStr(), "All Files (*.*)|*.*");
    EXPECT_EQ(Names(browser->List()), (std::vector<std::string>{"B.txt", "take1.wav", "Takes"}));
}

// The top row is filled from the right in a pane 400 wide: 65-wide buttons with gaps of 5 and a
// margin of 5 give 330 to 395, 260 to 325 and 190 to 255. A button that is switched off gives up
// its place, so the others move right by 70 and the folder popup widens.
TEST_F(QBrowser, LaysOutItsChildrenByItsOptions) {
    const XRect none(0, 0, 0, 0);
    struct Case {
        const char* what;
        bool path, filters, nameField, del, newFolder;
        // The list begins at 66, which is two rows of 28 with a gap of 5 after each, and the last
        // case shows that it stays there when the path row is off. Its bottom is 267 above a
        // bottom row that starts at 272, and 295 when there is no such row.
        XRect newButton, delButton, up, folderPopup, list;
        // These flags say which bottom row is really shown, which can differ from the options
        // asked for. Filters and name field share one place, and with both switched on, as in the
        // first case, the filter row wins.
        bool filterRow, nameRow;
    } cases[] = {
        {"all on", true, true, true, true, true, XRect(330, 0, 395, 28), XRect(260, 0, 325, 28), XRect(190, 0, 255, 28),
         XRect(5, 0, 185, 28), XRect(5, 66, 395, 267), true, false},
        {"no New Folder, no Delete", true, true, true, false, false, none, none, XRect(330, 0, 395, 28),
         XRect(5, 0, 325, 28), XRect(5, 66, 395, 267), true, false},
        {"no Delete", true, true, true, false, true, XRect(330, 0, 395, 28), none, XRect(260, 0, 325, 28),
         XRect(5, 0, 255, 28), XRect(5, 66, 395, 267), true, false},
        {"name field", true, false, true, true, true, XRect(330, 0, 395, 28), XRect(260, 0, 325, 28),
         XRect(190, 0, 255, 28), XRect(5, 0, 185, 28), XRect(5, 66, 395, 267), false, true},
        {"no bottom row", false, false, false, true, true, XRect(330, 0, 395, 28), XRect(260, 0, 325, 28),
         XRect(190, 0, 255, 28), XRect(5, 0, 185, 28), XRect(5, 66, 395, 295), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        XQFileBrowser* b = Make("C:\\", [&c](XQFileBrowser* browser) {
            browser->SetShowPath(c.path);
            browser->SetShowFilters(c.filters);
            browser->SetShowNameField(c.nameField);
            browser->SetShowDelete(c.del);
            browser->SetShowNewFolder(c.newFolder);
        });
        auto placed = [b](XView* v, const XRect& r) {
            // An all-zero rectangle in the table means that the view must not be attached. The
            // view object exists all the same, so its parent is checked to be null and its frame
            // is left unchecked.
            if (r == XRect(0, 0, 0, 0)) {
                EXPECT_EQ(v->Parent(), nullptr);
            } else {
                EXPECT_EQ(v->Parent(), b);
                EXPECT_EQ(v->Frame(), r);
            }
        };
        placed(b->NewFolderButton(), c.newButton);
        placed(b->DeleteButton(), c.delButton);
        placed(b->UpButton(), c.up);
        placed(b->FolderPopup(), c.folderPopup);
        placed(b->List(), c.list);
        if (c.newFolder) {
            EXPECT_EQ(b->NewFolderButton()->Label(), QString("New"));
        }
        if (c.del) {
            EXPECT_EQ(b->DeleteButton()->Label(), QString("Del"));
        }
        EXPECT_EQ(b->UpButton()->Label(), QString("Up"));

        placed(b->PathText(), c.path ? XRect(50, 33, 395, 61) : none);
        XTextView* pathLabel = LabelChild(b, "Path:");
        EXPECT_EQ(pathLabel != nullptr, c.path);
        if (pathLabel) {
            EXPECT_EQ(pathLabel->Frame(), XRect(5, 33, 45, 61));
        }

        placed(b->FilterPopup(), c.filterRow ? XRect(70, 272, 220, 300) : none);
        placed(b->NameField(), c.nameRow ? XRect(70, 272, 220, 300) : none);
        XTextView* filterLabel = LabelChild(b, "Filter:");
        XTextView* nameLabel = LabelChild(b, "Name:");
        EXPECT_EQ(filterLabel != nullptr, c.filterRow);
        EXPECT_EQ(nameLabel != nullptr, c.nameRow);
        if (filterLabel) {
            EXPECT_EQ(filterLabel->Frame(), XRect(5, 272, 65, 300));
        }
        if (nameLabel) {
            EXPECT_EQ(nameLabel->Frame(), XRect(5, 272, 65, 300));
        }

        EXPECT_EQ(b->List()->RowsContainer()->CountColumns(), 2);
        Remove(b);
    }
}

// The column decides what opening does: column 1 starts a rename for files and folders alike,
// while another column enters a folder and does nothing to a file. Doing nothing still returns
// kXOk; errors are kept for a null row and for a row that is not a file row.
TEST_F(QBrowser, OpeningRows) {
    MakeAudio();
    XQFileBrowser* browser = Make("C:\\Audio");
    XQFileBrowserListView* list = browser->List();
    EXPECT_EQ(browser->DoDoubleClickList(nullptr, 0), kXErrMissing);
    XListStringRow plain(0);
    plain.AddCell("x");
    EXPECT_EQ(browser->DoDoubleClickList(&plain, 0), kXErrFailed);

    // A file: only column 1 does something (it starts a rename).
    EXPECT_EQ(browser->DoDoubleClickList(list->RowAt(RowNamed(list, "take1.wav")), 0), kXOk);
    EXPECT_STREQ(browser->CurrentPath().CStr(), "C:\\Audio\\");
    EXPECT_FALSE(list->IsEditing());

    // A folder: any column but 1 enters it.
    EXPECT_EQ(browser->DoDoubleClickList(list->RowAt(RowNamed(list, "Takes")), 0), kXOk);
    EXPECT_STREQ(browser->CurrentPath().CStr(), "C:\\Audio\\Takes\\");
    EXPECT_EQ(Names(list), (std::vector<std::string>{"one.wav"}));
    // Entering the folder replaced the rows, so the pane goes back up and the "Takes" row is
    // looked up afresh. A row pointer taken before a change of path must not be used after it.
    browser->NavigateUp();

    // Column 1 of a folder renames it instead.
    XListRow* takes = list->RowAt(RowNamed(list, "Takes"));
    EXPECT_EQ(browser->DoDoubleClickList(takes, 1), kXOk);
    EXPECT_STREQ(browser->CurrentPath().CStr(), "C:\\Audio\\");
    EXPECT_TRUE(list->IsEditing());
    EXPECT_EQ(list->EditedRow(), takes);
    EXPECT_EQ(list->EditedColumn(), 1);
    EXPECT_EQ(list->Editor()->Label(), QString("Takes"));
}

TEST_F(QBrowser, ARowWhoseFileVanishedStartsNoEdit) {
    MakeAudio();
    XQFileBrowser* browser = Make("C:\\Audio");
    XQFileBrowserListView* list = browser->List();
    // The file is removed behind the pane's back and nothing is refreshed, so its row is still
    // listed and can still be opened. Starting the edit has to notice that the file is gone, fail,
    // and leave no edited row behind.
    std::filesystem::remove(Host("C:\\Audio\\take1.wav"));
    EXPECT_EQ(browser->DoDoubleClickList(list->RowAt(RowNamed(list, "take1.wav")), 1), kXErrFailed);
    EXPECT_FALSE(list->IsEditing());
    EXPECT_EQ(list->EditedRow(), nullptr);
    // Nor does an edit start on another column or on a row that is not a file row.
    list->EditCell(RowNamed(list, "B.txt"), 0);
    EXPECT_FALSE(list->IsEditing());
}

// Three edits run in one pane: a real rename, an unchanged name and a name already in use. The
// signal counts are running totals, so the 1 checked after the second and third edit means that
// neither of them renamed anything.
TEST_F(QBrowser, RenamingInPlace) {
    MakeAudio();
    XQFileBrowser* browser = Make("C:\\Audio");
    XQFileBrowserListView* list = browser->List();
    QSignalSpy renamed(list, &XQFileBrowserListView::ListItemRenamed);
    QSignalSpy refreshed(browser, &XQFileBrowser::BrowserListRefreshed);

    ASSERT_EQ(browser->DoDoubleClickList(list->RowAt(RowNamed(list, "take1.wav")), 1), kXOk);
    XTextEditView* editor = list->Editor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->Parent(), list);
    editor->SetText(QString("take2.wav"));
    editor->EditFinished();
    // The list may hold its editor beyond the return of EditFinished, so the test waits for it to
    // be let go before looking at the results. The local editor pointer must not be used after
    // this wait.
    ASSERT_TRUE(DispatchUntil([&] { return list->Editor() == nullptr; }));
    EXPECT_TRUE(IsFile("C:\\Audio\\take2.wav"));
    EXPECT_FALSE(Exists("C:\\Audio\\take1.wav"));
    EXPECT_EQ(Read("C:\\Audio\\take2.wav"), "take");
    EXPECT_EQ(renamed.count(), 1);
    EXPECT_EQ(refreshed.count(), 1);
    EXPECT_EQ(Names(list), (std::vector<std::string>{"B.txt", "take2.wav", "Takes"}));
    EXPECT_FALSE(list->IsEditing());
    EXPECT_EQ(list->EditedRow(), nullptr);

    // The same name again: no rename, the editor still goes.
    ASSERT_EQ(browser->DoDoubleClickList(list->RowAt(RowNamed(list, "Takes")), 1), kXOk);
    list->Editor()->EditFinished();
    ASSERT_TRUE(DispatchUntil([&] { return list->Editor() == nullptr; }));
    EXPECT_EQ(renamed.count(), 1);
    EXPECT_TRUE(IsFolder("C:\\Audio\\Takes"));

    // A name that is taken is refused with a message; nothing changes.
    std::vector<SeenDialog> seen;
    ASSERT_EQ(browser->DoDoubleClickList(list->RowAt(RowNamed(list, "take2.wav")), 1), kXOk);
    list->Editor()->SetText(QString("B.txt"));
    // The answer has to be set up before the edit is finished, because the message comes up while
    // the edit is being handled and the test gets no chance to press its button later.
    AnswerDialogs({{"OKButton"}}, &seen);
    list->Editor()->EditFinished();
    ASSERT_TRUE(DispatchUntil([&] { return list->Editor() == nullptr; }));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_TRUE(seen[0].text.contains("B.txt")) << seen[0].text.toStdString();
    EXPECT_EQ(renamed.count(), 1);
    // Both contents are read because the names alone would not show an overwrite: had the rename
    // gone through, "B.txt" would hold "take".
    EXPECT_EQ(Read("C:\\Audio\\take2.wav"), "take");
    EXPECT_EQ(Read("C:\\Audio\\B.txt"), "b");
}

// A row whose host name holds a backslash ("x\y.txt") is renamed in the folder that listed it,
// not in the folder "x" its path seems to name: the new name is judged there, and the name that
// cannot be reached is then refused. The folder "x" gave its reasons before.
TEST_F(QBrowser, ARenameIsJudgedInTheFolderThatListedTheRow) {
    // The path of the row "x\y.txt" reads "C:\R\x\y.txt", as if it were y.txt in the folder x. In
    // the first case taken.txt lies in that folder x, so the name counts as free and the general
    // refusal appears. In the second it lies in "C:\R" itself, and the refusal names the clash.
    struct Case {
        const char* what;
        const char* taken;  // where a file "taken.txt" is
        const char* row;
        const char* to;
        const char* refusal;  // null: renamed
    } cases[] = {
        {"a name only the other folder holds", "C:\\R\\x\\taken.txt", "x\\y.txt", "taken.txt",
         "Could not rename this item."},
        {"a name the row's own folder holds", "C:\\R\\taken.txt", "x\\y.txt", "taken.txt",
         "A file named \"taken.txt\" already exists. Please enter a different name."},
        {"a plain rename", "C:\\R\\x\\taken.txt", "plain.txt", "new.txt", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Write("C:\\R\\plain.txt", "plain");
        Write(c.taken, "taken");
        // The file is written through the host path, because in a machine path the backslash would
        // separate a folder "x" from "y.txt". It needs a host file system on which a backslash is
        // an ordinary character in a name.
        th::test::WriteFileText(Host("C:\\R") / "x\\y.txt", "xy");
        XQFileBrowser* browser = Make("C:\\R");
        XQFileBrowserListView* list = browser->List();
        QSignalSpy renamed(list, &XQFileBrowserListView::ListItemRenamed);
        ASSERT_GE(RowNamed(list, c.row), 0);
        list->EditCell(RowNamed(list, c.row), 1);
        ASSERT_NE(list->Editor(), nullptr);
        list->Editor()->SetText(QString(c.to));
        std::vector<SeenDialog> seen;
        if (c.refusal) AnswerDialogs({{"OKButton"}}, &seen);
        list->Editor()->EditFinished();
        ASSERT_TRUE(DispatchUntil([&] { return list->Editor() == nullptr; }));
        if (c.refusal) {
            ASSERT_EQ(seen.size(), 1u);
            EXPECT_EQ(seen[0].text, QString(c.refusal));
            EXPECT_EQ(renamed.count(), 0);
            EXPECT_EQ(th::test::ReadFileText(Host("C:\\R") / "x\\y.txt"), "xy");
        } else {
            EXPECT_EQ(renamed.count(), 1);
            EXPECT_EQ(Read("C:\\R\\new.txt"), "plain");
            EXPECT_FALSE(Exists("C:\\R\\plain.txt"));
        }
        EXPECT_EQ(Read(c.taken), "taken");
        Remove(browser);
        // Every case starts from an empty folder. A "taken.txt" left over from the case before
        // would change which refusal the next one gets.
        std::filesystem::remove_all(Host("C:\\R"));
    }
}

TEST_F(QBrowser, NameFieldFollowsTheSelection) {
    MakeAudio();
    // The filters have to be switched off, since the filter row would otherwise take the place of
    // the name field and leave it unattached.
    XQFileBrowser* browser = Make("C:\\Audio", [](XQFileBrowser* b) { b->SetShowFilters(false); });
    XQFileBrowserListView* list = browser->List();
    ASSERT_EQ(browser->NameField()->Parent(), browser);
    list->SelectRow(RowNamed(list, "take1.wav"), true);
    EXPECT_EQ(browser->NameField()->Text(), QString("take1.wav"));
    list->SelectRow(RowNamed(list, "Takes"), true);
    // Selecting a folder empties the field and does not keep the file name shown before, so the
    // field never names a file that is no longer selected.
    EXPECT_EQ(browser->NameField()->Text(), QString(""));
    list->SelectRow(RowNamed(list, "B.txt"), true);
    browser->ClearSelection();
    XObjectList rows;
    ASSERT_EQ(list->GetSelectedRows(&rows), kXOk);
    EXPECT_EQ(rows.CountItems(), 0);
}

// The question depends on the selection: one file, one folder, or several rows of either kind.
// Cancel and the close box both count as a refusal. "Takes" holds a file, so deleting it also
// covers a folder that is not empty.
TEST_F(QBrowser, DeleteAsksOnceAndOnlyOKDeletes) {
    struct Case {
        std::vector<std::string> rows;
        const char* press;
        const char* question;
        bool deleted;
    } cases[] = {
        {{"take1.wav"}, "OKButton", "Are you sure you want to delete the selected file?", true},
        {{"Takes"}, "OKButton", "Are you sure you want to delete the selected folder?", true},
        {{"B.txt", "take1.wav", "Takes"},
         "OKButton",
         "Are you sure you want to delete all selected files and folders?",
         true},
        {{"take1.wav"}, "CancelButton", "Are you sure you want to delete the selected file?", false},
        {{"B.txt", "Takes"}, "closeBox", "Are you sure you want to delete all selected files and folders?", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.question);
        MakeAudio();
        XQFileBrowser* browser = Make("C:\\Audio");
        XQFileBrowserListView* list = browser->List();
        // Passing false adds the row to the selection; true would replace it, leaving one row and
        // bringing up the question for a single item.
        for (const std::string& name : c.rows) list->SelectRow(RowNamed(list, name), false);
        std::vector<SeenDialog> seen;
        AnswerDialogs({{c.press}}, &seen);
        browser->Delete();
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].caption, QString("Confirm Delete"));
        EXPECT_EQ(seen[0].text, QString(c.question));
        EXPECT_EQ(seen[0].ok, QString("OK"));
        for (const std::string& name : c.rows) {
            // Disk and list are checked together for each name. After OK the file is gone and its
            // row too; after Cancel or the close box both are still there.
            EXPECT_EQ(Exists("C:\\Audio\\" + name), !c.deleted) << name;
            EXPECT_EQ(RowNamed(list, name) < 0, c.deleted) << name;
        }
        Remove(browser);
        std::filesystem::remove_all(Host("C:\\Audio"));
    }
}

TEST_F(QBrowser, ADeleteThatFailsHalfWayListsWhatIsLeft) {
    // A host name holding a backslash cannot be reached by its path: its delete fails,
    // after the file before it went.
    Write("C:\\Audio\\a.txt", "a");
    th::test::WriteFileText(Host("C:\\Audio") / "x\\y.txt", "xy");
    XQFileBrowser* browser = Make("C:\\Audio");
    XQFileBrowserListView* list = browser->List();
    ASSERT_EQ(Names(list), (std::vector<std::string>{"a.txt", "x\\y.txt"}));
    list->SelectRow(0, false);
    list->SelectRow(1, false);
    std::vector<SeenDialog> seen;
    // Two answers are lined up: one for the confirmation and one for the error message that
    // follows the failed delete.
    AnswerDialogs({{"OKButton"}, {"OKButton"}}, &seen);
    browser->Delete();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].text, QString("Could not delete selected files."));
    EXPECT_FALSE(Exists("C:\\Audio\\a.txt"));
    EXPECT_EQ(th::test::ReadFileText(Host("C:\\Audio") / "x\\y.txt"), "xy");
    // The list is read again although the delete failed, so the row of the file that did go is not
    // left standing.
    EXPECT_EQ(Names(list), (std::vector<std::string>{"x\\y.txt"}));
}

TEST_F(QBrowser, DeleteWithoutASelectionOrAtRootAsksNothing) {
    MakeAudio();
    XQFileBrowser* browser = Make("C:\\Audio");
    // With nothing selected, DeleteSelection returns kXOk and not an error. No dialog answer is
    // set up in this test, because none of its calls may ask a question.
    EXPECT_EQ(browser->DeleteSelection(), kXOk);
    browser->SetPath("Root", true);
    // The selected row is the drive "C:" itself. Delete at "Root" must leave it alone, and the
    // test checks that a folder on that drive survives.
    browser->List()->SelectRow(0, true);
    EXPECT_EQ(browser->DeleteSelection(), kXOk);
    EXPECT_TRUE(IsFolder("C:\\Audio"));
    EXPECT_EQ(Names(browser->List()), (std::vector<std::string>{"C:"}));
}

TEST_F(QBrowser, NewFolderEntersTheFolderItMade) {
    MakeAudio();
    XQFileBrowser* browser = Make("C:\\Audio");
    std::vector<SeenDialog> seen;
    // The second string is the name typed into the dialog before the button is pressed. The
    // cancelled round types a name as well, so it shows that Cancel discards the name, not merely
    // that an empty name makes no folder.
    AnswerDialogs({{"OKButton", "Fresh"}}, &seen);
    EXPECT_TRUE(browser->NewFolder());
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].caption, QString("Create New Folder"));
    EXPECT_TRUE(IsFolder("C:\\Audio\\Fresh"));
    EXPECT_STREQ(browser->CurrentPath().CStr(), "C:\\Audio\\Fresh\\");

    AnswerDialogs({{"CancelButton", "Other"}}, &seen);
    EXPECT_FALSE(browser->NewFolder());
    EXPECT_FALSE(Exists("C:\\Audio\\Fresh\\Other"));
    EXPECT_STREQ(browser->CurrentPath().CStr(), "C:\\Audio\\Fresh\\");

    // "Root" is the list of drives and no folder, so there is nowhere to make a new one and
    // NewFolder returns false. No answer is set up for a dialog here.
    browser->SetPath("Root", true);
    EXPECT_FALSE(browser->NewFolder());
}

}  // namespace
