// The two-pane file manager of the keyword "filemanager": its panes and centre column, the
// buttons that follow the panes' selections, copying and moving between the panes with
// the other pane kept up to date, a failed copy reported, and delete.
#include "qt/filebrowser/XQFileManager.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <filesystem>
#include <string>
#include <vector>

#include "FileDialogsTestSupport.h"
#include "FileSizeLimit.h"
#include "PaneTestSupport.h"
#include "qt/filebrowser/XFileBrowserControls.h"
#include "qt/filebrowser/XQFileBrowser.h"
#include "qt/views/XControlRegistry.h"
#include "qt/views/XTextView.h"
#include "qt/widgets/XButton.h"
#include "models/XListRow.h"

namespace {

using th::test::AnswerDialogs;
using th::test::LabelChild;
using th::test::Names;
using th::test::RowNamed;
using th::test::SeenDialog;

// Looks at the pane's rows and not at the disk, so a test can tell a list that is out of date from
// a file that is really gone.
bool Lists(XQFileBrowser* pane, const std::string& name) {
    return RowNamed(pane->List(), name) >= 0;
}

// The manager fills the 900 x 500 host, and tests use its panes, buttons and slots directly. The
// left pane is the source and the right one the destination, but both can give and receive files.
class QManager : public th::test::ShownHostFixture<900, 500> {
protected:
    // A manager over the whole host, attached, both panes at path.
    XQFileManager* Make(const char* path, int32 buttonHeight = 0) {
        // The one path goes to both panes; a test that needs two folders moves the right pane
        // afterwards. Configure supplies the frame before the manager is attached, and a
        // buttonHeight of 0 is left out of the message so that the default applies.
        auto* manager = new XQFileManager(path);
        XMessage m(0);
        m.AddRect("frame", XRect(0, 0, 900, 500));
        if (buttonHeight) m.AddInt32("buttonHeight", buttonHeight);
        manager->Configure(m);
        host->AddView(manager);
        return manager;
    }
    // The flags can be read as three patterns: a selection on the left enables the two "to
    // destination" buttons and Delete, one on the right enables the two "to source" buttons and
    // Delete, and no selection disables all five.
    static void ExpectEnabled(XQFileManager* m, bool copyToDest, bool copyToSource, bool moveToDest, bool moveToSource,
                              bool del) {
        EXPECT_EQ(m->CopyToDestButton()->EnabledFlag(), copyToDest);
        EXPECT_EQ(m->CopyToSourceButton()->EnabledFlag(), copyToSource);
        EXPECT_EQ(m->MoveToDestButton()->EnabledFlag(), moveToDest);
        EXPECT_EQ(m->MoveToSourceButton()->EnabledFlag(), moveToSource);
        EXPECT_EQ(m->DeleteButton()->EnabledFlag(), del);
    }
};

TEST_F(QManager, TheKeywordBuildsTwoRootPanesWithEveryButtonDisabled) {
    // The registration comes first because the view is then created by its keyword alone, and the
    // cast checks that the keyword yields this type of view.
    RegisterFileBrowserControls();
    XView* view = CreateViewByKeyword("filemanager");
    auto* manager = dynamic_cast<XQFileManager*>(view);
    ASSERT_NE(manager, nullptr);
    XMessage m(0);
    m.AddRect("frame", XRect(0, 0, 900, 500));
    manager->Configure(m);
    host->AddView(manager);

    for (XQFileBrowser* pane : {manager->SourcePane(), manager->DestPane()}) {
        EXPECT_EQ(pane->Parent(), manager);
        EXPECT_STREQ(pane->CurrentPath().CStr(), "Root");
        EXPECT_EQ(Names(pane->List()), (std::vector<std::string>{"C:"}));
        // The panes' own Delete buttons stay unattached, since the manager has one Delete button
        // for both. New Folder and Up act on a single pane and therefore stay inside it.
        EXPECT_EQ(pane->DeleteButton()->Parent(), nullptr);
        EXPECT_EQ(pane->NewFolderButton()->Parent(), pane);
        EXPECT_EQ(pane->UpButton()->Parent(), pane);
        EXPECT_TRUE(pane->ShowPath());
        EXPECT_FALSE(pane->ShowFilters());
        EXPECT_FALSE(pane->ShowNameField());
    }
    const QMetaObject* meta = manager->metaObject();
    EXPECT_STREQ(meta->className(), "XQFileManager");
    // The count covers only methods declared by the manager itself, so adding a slot or a signal
    // means changing this number and, for a slot, the list of names below.
    EXPECT_EQ(meta->methodCount() - meta->methodOffset(), 11);  // its slots, no signals
    for (const char* slot : {"SourceBrowserRefreshed()", "DestBrowserRefreshed()", "SourceBrowserActivated(bool)",
                             "DestBrowserActivated(bool)", "SourceBrowserRowSelected(XListRow*,bool)",
                             "DestBrowserRowSelected(XListRow*,bool)", "CopyToDest()", "CopyToSource()", "MoveToDest()",
                             "MoveToSource()", "Delete()"})
        EXPECT_GE(meta->indexOfSlot(slot), meta->methodOffset()) << slot;
    EXPECT_STREQ(manager->SourcePane()->Name(), "SourceBrowser");
    EXPECT_STREQ(manager->DestPane()->Name(), "DestBrowser");
    ExpectEnabled(manager, false, false, false, false, false);
    EXPECT_EQ(manager->CopyToDestButton()->Label(), QString(">>"));
    EXPECT_EQ(manager->CopyToSourceButton()->Label(), QString("<<"));
    EXPECT_EQ(manager->MoveToDestButton()->Label(), QString(">>"));
    EXPECT_EQ(manager->MoveToSourceButton()->Label(), QString("<<"));
    EXPECT_EQ(manager->DeleteButton()->Label(), QString("Delete"));
}

TEST_F(QManager, ConstructionOptionsReachThePanes) {
    Folder("C:\\Audio");
    // The flags are crossed on purpose: the left pane gets filters without a name field and the
    // right pane the reverse, so an option that reached the wrong pane would show. The manager is
    // neither configured nor attached, which is why the button size further down is the default
    // one.
    XQFileManager manager("C:/Audio", true, false, false, true);
    XQFileBrowser* left = manager.SourcePane();
    XQFileBrowser* right = manager.DestPane();
    EXPECT_STREQ(left->CurrentPath().CStr(), "C:\\Audio\\");
    EXPECT_STREQ(right->CurrentPath().CStr(), "C:\\Audio\\");
    EXPECT_TRUE(left->ShowFilters());
    EXPECT_FALSE(left->ShowNameField());
    EXPECT_FALSE(right->ShowFilters());
    EXPECT_TRUE(right->ShowNameField());
    for (XQFileBrowser* pane : {left, right}) {
        EXPECT_TRUE(pane->ShowPath());
        EXPECT_FALSE(pane->ShowDelete());
        EXPECT_TRUE(pane->ShowNewFolder());
    }
    EXPECT_EQ(manager.ButtonWidth(), 100);
    EXPECT_EQ(manager.ButtonHeight(), 28);
}

// Counted in button heights from the first row, the copy label and its buttons take rows 0 to 2,
// the move label and its buttons rows 4 to 6, and Delete row 8, with an empty row between the
// groups. With height 30 and a top of 30, Delete starts at 30 + 8 x 30 = 270.
TEST_F(QManager, CentreColumnRowsFollowTheButtonSize) {
    struct Case {
        XRect frame;
        int32 height, width;  // 0: not configured
        // The controls keep 10 free on each side of the column, so a column from 350 to 450 gives
        // them 360 to 440. The width is halved in whole numbers: 121 gives 60 on each side of the
        // centre, a column of 120, so the right pane starts at 360 and not at 361.
        XRect copyLabel, copyToDest, copyToSource, moveLabel, moveToDest, moveToSource, del, source, dest;
    } cases[] = {
        // (300 - 7 x 30) / 3 = 30; d = 400 - 50.
        {XRect(0, 0, 800, 300), 30, 0, XRect(360, 30, 440, 60), XRect(360, 60, 440, 90), XRect(360, 90, 440, 120),
         XRect(360, 150, 440, 180), XRect(360, 180, 440, 210), XRect(360, 210, 440, 240), XRect(360, 270, 440, 300),
         XRect(0, 0, 350, 300), XRect(450, 0, 800, 300)},
        // The defaults 100 x 28: (400 - 196) / 3 = 68; d = 450 - 50.
        {XRect(0, 0, 900, 400), 0, 0, XRect(410, 68, 490, 96), XRect(410, 96, 490, 124), XRect(410, 124, 490, 152),
         XRect(410, 180, 490, 208), XRect(410, 208, 490, 236), XRect(410, 236, 490, 264), XRect(410, 292, 490, 320),
         XRect(0, 0, 400, 400), XRect(500, 0, 900, 400)},
        // Rows taller than a seventh of the view start at the top; d = 300 - 60.
        {XRect(0, 0, 600, 300), 50, 121, XRect(250, 0, 350, 50), XRect(250, 50, 350, 100), XRect(250, 100, 350, 150),
         XRect(250, 200, 350, 250), XRect(250, 250, 350, 300), XRect(250, 300, 350, 350), XRect(250, 400, 350, 450),
         XRect(0, 0, 240, 300), XRect(360, 0, 600, 300)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame.right);
        auto* manager = new XQFileManager();
        XMessage m(0);
        m.AddRect("frame", c.frame);
        // Zero in the table means that the value is not sent at all, which tests the default;
        // sending a 0 would be a different request.
        if (c.height) m.AddInt32("buttonHeight", c.height);
        if (c.width) m.AddInt32("buttonWidth", c.width);
        manager->Configure(m);
        host->AddView(manager);
        XTextView* copy = LabelChild(manager, "Copy:");
        XTextView* move = LabelChild(manager, "Move:");
        ASSERT_NE(copy, nullptr);
        ASSERT_NE(move, nullptr);
        EXPECT_EQ(copy->Frame(), c.copyLabel);
        EXPECT_EQ(move->Frame(), c.moveLabel);
        EXPECT_EQ(copy->Justification(), 1);
        EXPECT_EQ(manager->CopyToDestButton()->Frame(), c.copyToDest);
        EXPECT_EQ(manager->CopyToSourceButton()->Frame(), c.copyToSource);
        EXPECT_EQ(manager->MoveToDestButton()->Frame(), c.moveToDest);
        EXPECT_EQ(manager->MoveToSourceButton()->Frame(), c.moveToSource);
        EXPECT_EQ(manager->DeleteButton()->Frame(), c.del);
        EXPECT_EQ(manager->SourcePane()->Frame(), c.source);
        EXPECT_EQ(manager->DestPane()->Frame(), c.dest);
        // The manager is detached and deleted before the next case, so that each one is laid out
        // alone in the host.
        host->RemoveView(manager);
        delete manager;
    }
}

TEST_F(QManager, TheSelectionOfOnePaneSwitchesItsButtons) {
    Write("C:\\Audio\\a.wav", "a");
    Write("C:\\Audio\\b.wav", "b");
    XQFileManager* manager = Make("C:\\Audio");
    XQFileBrowser* left = manager->SourcePane();
    XQFileBrowser* right = manager->DestPane();
    ASSERT_EQ(Names(left->List()), (std::vector<std::string>{"a.wav", "b.wav"}));

    // At most one pane has a selection at a time, and the buttons follow that pane. The test takes
    // the selection from left to none to right and checks all five buttons at each step.
    left->List()->SelectRow(0, true);
    ExpectEnabled(manager, true, false, true, false, true);

    // A press into the right list, below its rows, takes the selection from the left pane.
    XListScrollContainer* rightRows = right->List()->RowsContainer();
    rightRows->MouseDown(XPoint(20, 150), 1);
    rightRows->MouseUp(XPoint(20, 150), 1);
    XObjectList rows;
    ASSERT_EQ(left->List()->GetSelectedRows(&rows), kXOk);
    EXPECT_EQ(rows.CountItems(), 0);
    // The press made the right pane the active one but hit no row, so neither pane has a selection
    // and even Delete is off.
    ExpectEnabled(manager, false, false, false, false, false);

    right->List()->SelectRow(1, true);
    ExpectEnabled(manager, false, true, false, true, true);
    // Listing a pane again drops its selection and its buttons.
    right->Refresh();
    ExpectEnabled(manager, false, false, false, false, false);
}

TEST_F(QManager, CopyAndMoveBetweenThePanes) {
    Write("C:\\Src\\a.wav", "a");
    Write("C:\\Src\\b.wav", "b");
    Folder("C:\\Dst");
    XQFileManager* manager = Make("C:\\Src");
    XQFileBrowser* left = manager->SourcePane();
    XQFileBrowser* right = manager->DestPane();
    right->SetPath("C:\\Dst", true);

    left->List()->SelectRow(RowNamed(left->List(), "a.wav"), true);
    // The first copy goes through the button's signal, which also checks that the button is
    // connected to its slot. The later operations call the slots directly.
    emit manager->CopyToDestButton()->Clicked();
    EXPECT_EQ(Read("C:\\Dst\\a.wav"), "a");
    EXPECT_TRUE(IsFile("C:\\Src\\a.wav"));
    EXPECT_EQ(Names(right->List()), (std::vector<std::string>{"a.wav"}));

    // Passing true replaces the earlier selection of "a.wav", so only "b.wav" is moved.
    left->List()->SelectRow(RowNamed(left->List(), "b.wav"), true);
    manager->MoveToDest();
    EXPECT_EQ(Read("C:\\Dst\\b.wav"), "b");
    EXPECT_FALSE(Exists("C:\\Src\\b.wav"));
    EXPECT_EQ(Names(right->List()), (std::vector<std::string>{"a.wav", "b.wav"}));
    // The giving pane keeps its rows until it is listed again.
    EXPECT_TRUE(Lists(left, "b.wav"));
    left->Refresh();
    EXPECT_FALSE(Lists(left, "b.wav"));

    // And back from the right pane into the left one.
    right->List()->SelectRow(RowNamed(right->List(), "b.wav"), true);
    // The move took "b.wav" out of the left folder, so the copy back meets no file of that name
    // and no question has to be answered.
    manager->CopyToSource();
    EXPECT_EQ(Read("C:\\Src\\b.wav"), "b");
    EXPECT_TRUE(Lists(left, "b.wav"));
}

TEST_F(QManager, ThePaneShowingTheSameFolderIsListedWithTheOther) {
    Write("C:\\Audio\\a.wav", "a");
    XQFileManager* manager = Make("C:\\Audio");
    XQFileBrowser* left = manager->SourcePane();
    XQFileBrowser* right = manager->DestPane();
    // Both spies are made after the manager is attached, so the counts below hold only what the
    // copy causes.
    QSignalSpy leftRefreshed(left, &XQFileBrowser::BrowserListRefreshed);
    QSignalSpy rightRefreshed(right, &XQFileBrowser::BrowserListRefreshed);
    Write("C:\\Audio\\late.wav", "late");  // behind both panes' backs

    // Copying into the right pane's folder, which the left pane shows too.
    left->List()->SelectRow(RowNamed(left->List(), "a.wav"), true);
    // "a.wav" is copied into the folder it already lies in. Only the listings matter here:
    // "late.wav" can appear in a pane only if that pane has read the folder again.
    manager->CopyToDest();
    EXPECT_TRUE(Lists(right, "late.wav"));
    EXPECT_TRUE(Lists(left, "late.wav"));
    EXPECT_EQ(rightRefreshed.count(), 1);
    EXPECT_EQ(leftRefreshed.count(), 0);  // listed without its signal: no refresh back and forth

    // A pane in another folder is left alone.
    Folder("C:\\Other");
    right->SetPath("C:\\Other", true);
    Write("C:\\Audio\\later.wav", "later");
    Write("C:\\Other\\x.wav", "x");
    // The right pane now shows "C:\Other", so refreshing it must not touch the left one.
    // "later.wav" is on disk but missing from the left list, which shows that the left pane was
    // not read again.
    right->Refresh();
    EXPECT_FALSE(Lists(left, "later.wav"));
}

TEST_F(QManager, AFailedCopyIsReported) {
    // A file larger than the process may write: the copy fails part-way (a full disk).
    Write("C:\\Src\\a.wav", std::string(64 * 1024, 'a'));
    Folder("C:\\Dst");
    // The limit is set only after the source file is written, since that file of 64 KiB is itself
    // four times the 16 KiB allowed and could not be made under it.
    th::test::FileSizeLimit limit(16 * 1024);
    XQFileManager* manager = Make("C:\\Src");
    XQFileBrowser* left = manager->SourcePane();
    XQFileBrowser* right = manager->DestPane();
    right->SetPath("C:\\Dst", true);
    QSignalSpy rightRefreshed(right, &XQFileBrowser::BrowserListRefreshed);

    left->List()->SelectRow(RowNamed(left->List(), "a.wav"), true);
    std::vector<SeenDialog> seen;
    AnswerDialogs({{"OKButton"}}, &seen);
    manager->CopyToDest();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].caption, QString("Error"));
    EXPECT_EQ(seen[0].text, QString("Could not complete copy operation because of an error."));
    // The copy had begun before it failed, so this checks that no partly written file stays behind
    // under the final name.
    EXPECT_FALSE(IsFile("C:\\Dst\\a.wav"));
    EXPECT_EQ(rightRefreshed.count(), 1);  // listed again all the same

    // The pane's own answer.
    left->List()->SelectRow(RowNamed(left->List(), "a.wav"), true);
    // The receiving pane is the one called, and the giving pane is its argument. The pane only
    // returns the error; the message seen above belongs to the manager's slot, so no dialog answer
    // is needed here.
    EXPECT_EQ(right->CopyToBrowser(left, false), kXErrFailed);
    // Without a source, or at "Root", nothing is copied.
    EXPECT_EQ(right->CopyToBrowser(nullptr, false), kXErrMissing);
    // At "Root" the selected row is a drive. It is passed over, and the result is kXOk because
    // nothing was attempted that could fail.
    left->SetPath("Root", true);
    left->List()->SelectRow(0, true);
    EXPECT_EQ(right->CopyToBrowser(left, false), kXOk);
}

TEST_F(QManager, DeleteDeletesTheSelectedPanesRows) {
    Write("C:\\Audio\\a.wav", "a");
    Write("C:\\Audio\\b.wav", "b");
    XQFileManager* manager = Make("C:\\Audio");
    XQFileBrowser* left = manager->SourcePane();
    XQFileBrowser* right = manager->DestPane();
    right->List()->SelectRow(RowNamed(right->List(), "b.wav"), true);
    ExpectEnabled(manager, false, true, false, true, true);

    std::vector<SeenDialog> seen;
    AnswerDialogs({{"OKButton"}}, &seen);
    // Delete is offered to both panes, and a pane without a selection returns without asking. Both
    // show the same folder, so the left list has to lose "b.wav" as well, although the file was
    // deleted through the right one.
    emit manager->DeleteButton()->Clicked();
    ASSERT_EQ(seen.size(), 1u);  // the left pane has nothing selected: no question
    EXPECT_EQ(seen[0].text, QString("Are you sure you want to delete the selected file?"));
    EXPECT_FALSE(Exists("C:\\Audio\\b.wav"));
    EXPECT_EQ(Names(right->List()), (std::vector<std::string>{"a.wav"}));
    EXPECT_EQ(Names(left->List()), (std::vector<std::string>{"a.wav"}));
    // Listing the right pane again dropped its selection, so every button is off once the delete
    // is done.
    ExpectEnabled(manager, false, false, false, false, false);
}

}  // namespace
