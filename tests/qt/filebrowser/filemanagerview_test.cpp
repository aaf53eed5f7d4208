// The two-pane file manager view on a tree of the test's drive C:: the keyword's view with
// its frame, panes and centre controls, the template keys of the panes, the panes' list
// messages routed by name, copies and moves through the transfer buttons with both panes
// re-listed, a failed copy reported, and widening one pane over the other.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BrowserTestSupport.h"
#include "core/XParam.h"
#include "qt/filebrowser/XFileBrowser.h"
#include "qt/filebrowser/XFileManagerView.h"
#include "qt/views/XTextView.h"
#include "qt/widgets/XButton.h"
#include "qt/widgets/XWindowFrame.h"

namespace {

using namespace th::test;
using Names = std::vector<std::string>;

// C:\Audio holds three files and the folder Takes, while C:\Projects starts empty, so rows seen
// there come from the test itself.
class FileManagers : public BrowserHost {
protected:
    void SetUp() override {
        BrowserHost::SetUp();
        MakeFolder("C:\\Audio\\Takes");
        MakeFolder("C:\\Projects");
        MakeFile("C:\\Audio\\take1.wav", "take one");
        MakeFile("C:\\Audio\\take2.wav", "take two");
        MakeFile("C:\\Audio\\notes.txt");
        MakeFile("C:\\Audio\\Takes\\a.wav");
    }
    // The optional function gets the template message and may add keys to it, which is how a test
    // configures the panes.
    XFileManagerView* Make(const XRect& frame = XRect(0, 0, 1200, 700),
                           std::function<void(XMessage&)> extra = nullptr) {
        return MakeByKeyword<XFileManagerView>("file manager", frame, extra);
    }
    static XControl* Button(XFileManagerView* v, const char* name) {
        // The buttons are looked up in the window frame, their parent. A missing or wrongly typed
        // one gives null, which Press reports.
        return dynamic_cast<XControl*>(v->WindowFrame()->FindView(name, false));
    }
    static void Press(XControl* button) {
        // ASSERT leaves only this helper, not the calling test, so the checks after a failed Press
        // still run.
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(kXOk, button->Invoke());
        // Draining here lets the caller check the disk and the rows as soon as Press returns.
        Drain();
    }
    // Both panes in their folders.
    XFileManagerView* MakeInFolders(const char* source, const char* dest) {
        XFileManagerView* v = Make();
        v->SourcePane()->Navigate(source);
        v->DestPane()->Navigate(dest);
        return v;
    }
    static std::string NameField(XFileBrowser* pane) {
        auto* field = dynamic_cast<XTextEditView*>(pane->Child("TextBox"));
        if (!field) return "<none>";
        XString text;
        field->GetText(text);
        return text.CStr();
    }
};

TEST_F(FileManagers, TheKeywordsViewHasAFrameTwoPanesAtRootAndTheCentreControls) {
    XFileManagerView* v = Make();
    XFileBrowser* source = v->SourcePane();
    XFileBrowser* dest = v->DestPane();
    EXPECT_STREQ(source->Name(), "SourceBrowser");
    EXPECT_STREQ(dest->Name(), "DestBrowser");
    for (XFileBrowser* pane : {source, dest}) {
        EXPECT_TRUE(pane->InManager());
        EXPECT_TRUE(pane->IsAtRoot());
        // At root the rows are the drives, and the test machine has just C:.
        EXPECT_EQ(RowNames(pane), (Names{"C:"}));
        EXPECT_NE(pane->Child("DeleteButton"), nullptr);
        EXPECT_NE(pane->Child("CurrentPath"), nullptr);
        // The name field and the filter popup are absent by default; template keys bring them in,
        // as a later test shows.
        EXPECT_EQ(pane->Child("TextBox"), nullptr);
        EXPECT_EQ(pane->Child("FilterPopup"), nullptr);
        EXPECT_EQ(pane->Parent(), v->WindowFrame());
    }
    // The panes leave 20 on each side of the middle of the 1200 wide frame: 600 - 20 = 580 and 600
    // + 20 = 620. Both start at 50, below the caption area.
    EXPECT_EQ(source->Frame(), XRect(0, 50, 580, 700));
    EXPECT_EQ(dest->Frame(), XRect(620, 50, 1200, 700));

    XWindowFrame* frame = v->WindowFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->Frame(), XRect(0, 0, 1200, 700));
    EXPECT_EQ(frame->Label(), "File Manager");
    EXPECT_EQ(frame->BackColor(), XColor(56, 61, 62, 255));
    EXPECT_EQ(frame->ForeColor(), XColor(175, 177, 171, 255));
    EXPECT_EQ(v->BackColor(), XColor(80, 80, 120, 255));
    EXPECT_EQ(v->AlphaFactor(), 220);
    XView* close = nullptr;
    // The close box is found by its type among the frame's direct children.
    for (XView* c = frame->FirstChild(); c; c = c->NextSibling())
        if (dynamic_cast<XCloseBox*>(c)) close = c;
    ASSERT_NE(close, nullptr);
    // (The close box widens its own frame around the rectangle it is given.)
    const XRect closeFrame = close->Frame();
    // The sum of two opposite edges is twice the centre, and widening both sides equally leaves it
    // unchanged. So 1150 + 1200 checks the place without knowing the widening.
    EXPECT_EQ(closeFrame.left + closeFrame.right, 1150 + 1200);
    EXPECT_EQ(closeFrame.top + closeFrame.bottom, 7 + 37);

    // The centre controls, in the order made, around the centre line x = 600.
    struct Centre {
        const char* name;
        XRect frame;
    };
    // The move group repeats the copy group 128 lower: its label starts at 346 instead of 218, its
    // buttons at 366 and 406 instead of 238 and 278.
    const Centre centre[] = {
        {"Copy:", XRect(568, 218, 630, 238)},
        {"CopyToDestButton", XRect(568, 238, 630, 268)},
        {"CopyToSourceButton", XRect(568, 278, 630, 308)},
        {"Move:", XRect(568, 346, 630, 366)},
        {"MoveToDestButton", XRect(568, 366, 630, 396)},
        {"MoveToSourceButton", XRect(568, 406, 630, 436)},
    };
    const XLinkedList& controls = v->CentreControls();
    // An ASSERT, since the loop below reads items 0 to 5.
    ASSERT_EQ(controls.CountItems(), 6);
    for (int i = 0; i < 6; ++i) {
        auto* view = static_cast<XView*>(controls.ItemAt(i));
        const bool isLabel = dynamic_cast<XTextView*>(view) != nullptr;
        // Labels are identified by their text and buttons by their view name, so the table's name
        // column serves both.
        EXPECT_EQ(isLabel ? view->Label().toStdString() : std::string(view->Name()), centre[i].name);
        EXPECT_EQ(view->Frame(), centre[i].frame) << centre[i].name;
        EXPECT_EQ(view->Parent(), frame);
    }
    // The buttons carry the transfer message for the pane on the far side.
    auto* toDest = Button(v, "MoveToDestButton");
    ASSERT_NE(toDest, nullptr);
    // Copy and move share one message. "isMove" tells them apart, and "sourceBrowser" points at
    // the pane the items come from.
    EXPECT_EQ(toDest->Message()->what, kXMsgBrowserCopyIn);
    EXPECT_EQ(toDest->Message()->GetPointer("sourceBrowser"), source);
    EXPECT_TRUE(toDest->Message()->GetBool("isMove"));
    EXPECT_FALSE(Button(v, "CopyToSourceButton")->Message()->GetBool("isMove"));
}

TEST_F(FileManagers, ShortOrEmptyBoundsBuildNoPanes) {
    // The width is ample, but a height of 124 is too small: the frame and its close box are built,
    // while the panes exist without a parent and no centre controls are made.
    XFileManagerView* v = Make(XRect(0, 0, 1200, 124));
    EXPECT_EQ(v->SourcePane()->Parent(), nullptr);
    EXPECT_EQ(v->CentreControls().CountItems(), 0);
    ASSERT_NE(v->WindowFrame(), nullptr);
    EXPECT_EQ(v->WindowFrame()->CountChildren(), 1);  // the close box
    // With no panes in place, expanding is refused with an error result.
    EXPECT_EQ(v->ExpandPane(true), static_cast<XResult>(0x80000002));
    // Taken out of the host before the delete, so that the host does not keep a child that is
    // gone.
    host->RemoveView(v);
    delete v;  // the panes that never joined go with the view

    // With an empty rectangle not even the window frame is made, so code using WindowFrame() must
    // expect null.
    XFileManagerView* empty = Make(XRect(0, 0, 0, 0));
    EXPECT_EQ(empty->WindowFrame(), nullptr);
}

TEST_F(FileManagers, TemplateKeysSetThePanesFiltersAndFields) {
    XFileManagerView* v = Make(XRect(0, 0, 1200, 700), [](XMessage& m) {
        // The general key feeds both panes, while the source and dest keys feed one each. A key
        // added twice, like "adddestfilter", keeps both values.
        m.AddString("addfilter", "Audio|*.wav");
        m.AddString("addsourcefilter", "Audio|*.wav");
        m.AddString("adddestfilter", "Text|*.txt");
        m.AddString("adddestfilter", "Any|*.*");
        m.AddBool("setshowtextbox", true);
        m.AddBool("setshowdesctextbox", false);
        m.AddBool("setshowsourcefilters", true);
    });
    XFileBrowser* source = v->SourcePane();
    XFileBrowser* dest = v->DestPane();
    // The same filter arrives once by the general key and once by the source's own. Duplicates are
    // not merged, so the count is 2.
    ASSERT_EQ(source->Filters().CountItems(), 2);
    EXPECT_STREQ(source->Filters().StringAt(1), "Audio|*.wav");
    // One general filter and two of its own make 3. The general one comes first, and the last one
    // added becomes the current filter.
    ASSERT_EQ(dest->Filters().CountItems(), 3);
    EXPECT_STREQ(dest->Filters().StringAt(0), "Audio|*.wav");
    EXPECT_STREQ(dest->CurrentFilter().CStr(), "Any|*.*");
    // "setshowtextbox" comes after the pane's own key.
    EXPECT_NE(source->Child("TextBox"), nullptr);
    EXPECT_NE(dest->Child("TextBox"), nullptr);
    EXPECT_NE(source->Child("FilterPopup"), nullptr);
    // The popup was asked for only on the source side, so having filters does not by itself give a
    // pane a popup.
    EXPECT_EQ(dest->Child("FilterPopup"), nullptr);
    // The view's own name stays; the panes keep theirs.
    EXPECT_STREQ(source->Name(), "SourceBrowser");
}

TEST_F(FileManagers, ThePanesListMessagesComeToTheViewAndGoToTheNamedPane) {
    // The name fields make the routing visible: a selection message fills the field of the pane it
    // reaches.
    XFileManagerView* v = Make(XRect(0, 0, 1200, 700), [](XMessage& m) { m.AddBool("setshowtextbox", true); });
    XFileBrowser* source = v->SourcePane();
    XFileBrowser* dest = v->DestPane();
    // A drive row opens in the manager mode too.
    DoubleClick(source, "C:");
    // A drive's path is written without a trailing backslash, and the other pane stays at root.
    EXPECT_EQ(std::string(source->PathParam()->Text()), "C:");
    EXPECT_TRUE(dest->IsAtRoot());
    // Column 0 of a folder enters it.
    DoubleClick(source, "Audio", 0);
    EXPECT_EQ(std::string(source->PathParam()->Text()), "C:\\Audio");

    dest->Navigate("C:\\Audio");
    // Both panes now list C:\Audio, so a wrongly routed message would find take2.wav in the source
    // as well. The source's empty field shows that it did not get there.
    SelectNamed(dest, {"take2.wav"});
    EXPECT_EQ(NameField(dest), "take2.wav");
    EXPECT_EQ(NameField(source), "");

    // Another name is ignored.
    XMessage stray(kXMsgListSelection);
    stray.AddInt32("nFirstRow", RowNamed(source, "notes.txt"));
    stray.AddInt32("nLastRow", RowNamed(source, "notes.txt"));
    // Pane names are matched with regard to case, so "sourcebrowser" reaches neither pane. The
    // rows are real ones and would otherwise fill the field.
    stray.AddString("name", "sourcebrowser");
    Post(v, stray);
    EXPECT_EQ(NameField(source), "");
}

TEST_F(FileManagers, ColumnOneRenamesInPlaceAndBothPanesAreRelisted) {
    // Both panes show the same folder, so the rename made in the source must also appear in the
    // pane that had no part in it.
    XFileManagerView* v = MakeInFolders("C:\\Audio", "C:\\Audio");
    XFileBrowser* source = v->SourcePane();
    DoubleClick(source, "Takes", 1);
    XFileListView* list = source->List();
    // An ASSERT, because the editor is used just below. The unchanged path then shows that column
    // 1 edits a folder's name where column 0 would enter the folder.
    ASSERT_TRUE(list->IsEditing());
    EXPECT_EQ(std::string(source->PathParam()->Text()), "C:\\Audio");
    list->Editor()->SetText(QString("Keep"), true);
    // Ending the edit is what commits the new name; the disk and both lists are checked only after
    // draining.
    list->Editor()->EditFinished();
    Drain();
    EXPECT_TRUE(fs::is_directory(HostPath("C:\\Audio\\Keep")));
    EXPECT_GE(RowNamed(source, "Keep"), 0);
    EXPECT_GE(RowNamed(v->DestPane(), "Keep"), 0);
    // RowNamed gives -1 for a name that is not listed.
    EXPECT_EQ(RowNamed(v->DestPane(), "Takes"), -1);

    // A file's column 1 too.
    DoubleClick(source, "notes.txt", 1);
    EXPECT_TRUE(list->IsEditing());
}

TEST_F(FileManagers, CopyAndMoveButtonsTransferTheSelectionAndRelistBothPanes) {
    XFileManagerView* v = MakeInFolders("C:\\Audio", "C:\\Projects");
    XFileBrowser* source = v->SourcePane();
    XFileBrowser* dest = v->DestPane();

    SelectNamed(source, {"take1.wav"});
    Press(Button(v, "CopyToDestButton"));
    EXPECT_EQ(ReadFile("C:\\Projects\\take1.wav"), "take one");
    EXPECT_TRUE(Exists("C:\\Audio\\take1.wav"));
    EXPECT_EQ(RowNames(dest), (Names{"take1.wav"}));

    // A file and a folder go in one transfer, and the folder takes its contents along, as a.wav
    // shows.
    SelectNamed(source, {"notes.txt", "Takes"});
    Press(Button(v, "MoveToDestButton"));
    EXPECT_FALSE(Exists("C:\\Audio\\notes.txt"));
    EXPECT_TRUE(Exists("C:\\Projects\\notes.txt"));
    EXPECT_TRUE(Exists("C:\\Projects\\Takes\\a.wav"));
    // The expected order ignores case and does not put folders first: "take1.wav" and "Takes"
    // agree up to the fifth character, where '1' sorts before 's'.
    EXPECT_EQ(RowNames(dest), (Names{"notes.txt", "take1.wav", "Takes"}));
    // The move emptied the source: it is re-listed as well.
    EXPECT_EQ(RowNames(source), (Names{"take1.wav", "take2.wav"}));

    MakeFile("C:\\Projects\\mix.wav", "mix");
    // mix.wav was written straight to disk, so the pane must be re-listed before its row can be
    // selected.
    dest->Relist();
    SelectNamed(dest, {"mix.wav"});
    Press(Button(v, "CopyToSourceButton"));
    EXPECT_EQ(ReadFile("C:\\Audio\\mix.wav"), "mix");
    EXPECT_GE(RowNamed(source, "mix.wav"), 0);

    // Moving it back replaces the copy after asking.
    MakeFile("C:\\Projects\\mix.wav", "mix 2");
    // No re-listing is needed this time: the row is already there and only the file's content has
    // changed.
    SelectNamed(dest, {"mix.wav"});
    DialogSeen seen;
    // Armed before the press, because the overwrite question comes up while the move is being
    // handled.
    AnswerDialog("OKButton", &seen);
    Press(Button(v, "MoveToSourceButton"));
    EXPECT_EQ(seen.caption, "Overwrite?");
    // The new text "mix 2" proves that the file was replaced, not merely that a file of that name
    // exists.
    EXPECT_EQ(ReadFile("C:\\Audio\\mix.wav"), "mix 2");
    EXPECT_FALSE(Exists("C:\\Projects\\mix.wav"));
    EXPECT_EQ(RowNamed(dest, "mix.wav"), -1);
}

TEST_F(FileManagers, TransfersFromRootOrOntoTheSameFileChangeNothing) {
    // (A question or error box here would block the test.)
    XFileManagerView* v = MakeInFolders("C:\\Audio", "C:\\Audio");
    // With both panes in C:\Audio the file would be transferred onto itself. No answer is armed,
    // since neither a question nor an error box may come.
    SelectNamed(v->SourcePane(), {"take1.wav"});
    Press(Button(v, "CopyToDestButton"));
    // The move matters most here: removing the source after a transfer onto itself would lose the
    // only copy.
    Press(Button(v, "MoveToDestButton"));
    EXPECT_EQ(ReadFile("C:\\Audio\\take1.wav"), "take one");
    EXPECT_GE(RowNamed(v->DestPane(), "take1.wav"), 0);

    v->SourcePane()->ShowDriveList();
    SelectNamed(v->SourcePane(), {"C:"});
    Press(Button(v, "CopyToDestButton"));
    // Copying a drive row does nothing, so C:\Audio still shows its four entries: three files and
    // Takes.
    EXPECT_EQ(RowNames(v->DestPane()).size(), 4u);
}

TEST_F(FileManagers, DeletingInOnePaneRelistsTheOtherInAnotherFolder) {
    XFileManagerView* v = MakeInFolders("C:\\Audio", "C:\\Projects");
    // Written after the panes were filled, so the destination does not show it yet. It can appear
    // only when that pane is listed again.
    MakeFile("C:\\Projects\\late.txt");
    EXPECT_TRUE(RowNames(v->DestPane()).empty());
    SelectNamed(v->SourcePane(), {"notes.txt"});
    // Deleting asks first. The null argument means that what the box showed is not recorded.
    AnswerDialog("OKButton", nullptr);
    Press(dynamic_cast<XControl*>(v->SourcePane()->Child("DeleteButton")));
    EXPECT_FALSE(Exists("C:\\Audio\\notes.txt"));
    EXPECT_EQ(RowNamed(v->SourcePane(), "notes.txt"), -1);
    // late.txt turns up although the deletion took place in another folder, so the other pane is
    // re-listed whatever folder it shows.
    EXPECT_EQ(RowNames(v->DestPane()), (Names{"late.txt"}));
}

TEST_F(FileManagers, AFailedCopyIsReportedAfterTheRowsAreRelisted) {
    // The folder has to exist while the pane navigates into it; only afterwards is it removed.
    MakeFolder("C:\\Projects\\Gone");
    XFileManagerView* v = MakeInFolders("C:\\Audio", "C:\\Projects\\Gone");
    // The receiving folder vanishes behind the browser's back: the copy cannot be made.
    fs::remove_all(HostPath("C:\\Projects\\Gone"));
    SelectNamed(v->SourcePane(), {"take1.wav"});
    DialogSeen seen;
    AnswerDialog("OKButton", &seen);
    Press(Button(v, "CopyToDestButton"));
    // One failed copy brings exactly one box.
    EXPECT_EQ(seen.count, 1);
    EXPECT_EQ(seen.caption, "Error");
    EXPECT_EQ(seen.text, "Could not complete copy operation because of an error.");
    EXPECT_FALSE(Exists("C:\\Projects\\Gone\\take1.wav"));
    // Listing a folder that no longer exists gives an empty pane.
    EXPECT_TRUE(RowNames(v->DestPane()).empty());
    // The source keeps its file.
    EXPECT_TRUE(Exists("C:\\Audio\\take1.wav"));

    // The same through several items.
    SelectNamed(v->SourcePane(), {"take1.wav", "take2.wav"});
    // Reset first, so that the text checked below cannot be left over from the first copy.
    seen = DialogSeen();
    AnswerDialog("OKButton", &seen);
    Press(Button(v, "CopyToDestButton"));
    // The message names no file, so it reads the same for one item and for several.
    EXPECT_EQ(seen.text, "Could not complete copy operation because of an error.");
}

TEST_F(FileManagers, ExpandingAndRestoringTwiceChangesNothingTheSecondTime) {
    XFileManagerView* v = MakeInFolders("C:\\Audio", "C:\\Projects");
    XFileBrowser* source = v->SourcePane();
    XFileBrowser* dest = v->DestPane();
    // Taken before any widening; the restored panes and lists must come back to exactly these
    // rectangles.
    const XRect sourceFrame = source->Frame();
    const XRect destFrame = dest->Frame();
    const XRect sourceList = source->List()->Frame();
    const XRect destList = dest->List()->Frame();
    // True only when every centre control is hidden. A false result therefore says that at least
    // one is visible, not that all are.
    auto centreHidden = [v] {
        bool all = true;
        for (int i = 0; i < v->CentreControls().CountItems(); ++i)
            all = all && static_cast<XView*>(v->CentreControls().ItemAt(i))->IsHidden();
        return all;
    };

    // The same message is posted twice. The right edge must be 580 + 532 = 1112 after both rounds,
    // so a repeated expand must not add the 532 again.
    for (int round = 0; round < 2; ++round) {
        XMessage expand(kXMsgExpandSourcePane);
        Post(v, expand);
        EXPECT_TRUE(v->IsExpanded());
        EXPECT_EQ(v->ExpandedPane(), source);
        EXPECT_EQ(source->Frame(),
                  XRect(sourceFrame.left, sourceFrame.top, sourceFrame.right + 532, sourceFrame.bottom));
        // The list grows by as much as its pane, so its margins stay the same.
        EXPECT_EQ(source->List()->Frame(),
                  XRect(sourceList.left, sourceList.top, sourceList.right + 532, sourceList.bottom));
        EXPECT_TRUE(dest->IsHidden());
        EXPECT_TRUE(centreHidden());
    }
    // The other pane cannot be expanded over an expanded one.
    XMessage other(kXMsgExpandDestPane);
    Post(v, other);
    // The request is ignored while the source is expanded; a restore has to come first.
    EXPECT_EQ(v->ExpandedPane(), source);

    // While expanded only that pane is re-listed.
    MakeFile("C:\\Audio\\new.wav");
    MakeFile("C:\\Projects\\new.txt");
    v->RefreshPanes();
    EXPECT_GE(RowNamed(source, "new.wav"), 0);
    // new.txt is on disk, but the hidden pane keeps its old rows, so a hidden pane's list can be
    // out of date.
    EXPECT_EQ(RowNamed(dest, "new.txt"), -1);

    // The second restore finds nothing expanded and must not shrink the pane again.
    for (int round = 0; round < 2; ++round) {
        XMessage restore(kXMsgRestorePanes);
        Post(v, restore);
        EXPECT_FALSE(v->IsExpanded());
        EXPECT_EQ(source->Frame(), sourceFrame);
        EXPECT_EQ(source->List()->Frame(), sourceList);
        EXPECT_FALSE(dest->IsHidden());
        EXPECT_FALSE(centreHidden());
    }

    // The message that was ignored above works now that the panes are restored.
    Post(v, other);
    EXPECT_EQ(v->ExpandedPane(), dest);
    // This pane widens to the left: its left edge goes from 620 to 620 - 532 = 88, and its right
    // edge stays at 1200.
    EXPECT_EQ(dest->Frame(), XRect(destFrame.left - 532, destFrame.top, destFrame.right, destFrame.bottom));
    // The list's frame is relative to its pane, which has itself moved left. So the list keeps its
    // left edge and gains the 532 on the right, just as in the source pane.
    EXPECT_EQ(dest->List()->Frame(), XRect(destList.left, destList.top, destList.right + 532, destList.bottom));
    EXPECT_TRUE(source->IsHidden());
    XMessage restore(kXMsgRestorePanes);
    Post(v, restore);
    // Restoring must undo the shift of the left edge as well as the width.
    EXPECT_EQ(dest->Frame(), destFrame);
    EXPECT_EQ(dest->List()->Frame(), destList);
    EXPECT_FALSE(source->IsHidden());
}

}  // namespace
