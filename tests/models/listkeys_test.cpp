// The rows' keys of a list model: which keys the rows take, how Up, Down, Page Up and Page
// Down move the range from each starting state, Shift and single selection, and the one
// rule the two editions differ in (when the range starts again at the first row).
#include <gtest/gtest.h>

#include "core/XKeyCodes.h"
#include "models/XListModel.h"
#include "models/XListRow.h"
#include "editions/XJuceEdition.h"
#include "editions/XQtEdition.h"

namespace {

// A model of n text rows with multiple selection.
struct Rows {
    XListModel model;
    Rows(int n, const XListViewEdition& edition) : model(edition) {
        for (int i = 0; i < n; ++i) model.AddRow(new XListStringRow(i));
        model.SetMultipleSelection(true);
    }
};

struct KeyCase {
    const char* what;
    int32 key;
    int32 modifiers;
    int anchor, cursor;  // before
    int first, last;     // current row and remembered last row
    bool rowSelected;    // row 2 selected before the key
    XListKeyStep step;
    int wantAnchor, wantCursor;
};

TEST(ListKeys, KeysMoveTheRangeFromEachState) {
    constexpr int kPage = 4;
    const KeyCase cases[] = {
        {"down one", kXKeyDown, 0, 2, 2, 2, 2, true, XListKeyStep::kMoved, 3, 3},
        {"up one", kXKeyUp, 0, 2, 2, 2, 2, true, XListKeyStep::kMoved, 1, 1},
        {"up stops at the top", kXKeyUp, 0, 0, 0, 0, 0, true, XListKeyStep::kMoved, 0, 0},
        {"page down", kXKeyPageDown, 0, 2, 2, 2, 2, true, XListKeyStep::kMoved, 6, 6},
        {"page down stops at the last row", kXKeyPageDown, 0, 8, 8, 8, 8, true, XListKeyStep::kMoved, 9, 9},
        {"page up not below 0", kXKeyPageUp, 0, 2, 2, 2, 2, true, XListKeyStep::kMoved, 0, 0},
        {"shift extends", kXKeyDown, kXModShift, 2, 3, 2, 2, true, XListKeyStep::kMoved, 2, 4},
        {"shift (one bit) extends up", kXKeyUp, 0x01, 5, 5, 5, 5, true, XListKeyStep::kMoved, 5, 4},
        {"unset end takes the start", kXKeyDown, 0, 6, -1, 2, 2, true, XListKeyStep::kMoved, 6, 6},
        {"unset ends take the current row going down", kXKeyDown, 0, -1, -1, 2, 7, true, XListKeyStep::kMoved, 2, 2},
        {"unset ends take the last row going up", kXKeyUp, 0, -1, -1, 2, 7, true, XListKeyStep::kMoved, 7, 7},
        {"nothing selected starts at the top", kXKeyDown, 0, 5, 5, 5, 5, false, XListKeyStep::kMoved, 0, 0},
        {"delete", kXKeyDelete, 0, 2, 2, 2, 2, true, XListKeyStep::kRemoveRow, 2, 2},
        {"return passes on", kXKeyReturn, 0, 2, 2, 2, 2, true, XListKeyStep::kNotTaken, 2, 2},
        {"home passes on", kXKeyHome, 0, 2, 2, 2, 2, true, XListKeyStep::kNotTaken, 2, 2},
        {"a letter passes on", 'a', 0, 2, 2, 2, 2, true, XListKeyStep::kNotTaken, 2, 2},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.what);
        Rows rows(10, kQtListViewEdition);
        if (c.rowSelected) rows.model.SetRowSelected(2, true, false);
        rows.model.SetAnchorCursor(c.anchor, c.cursor);
        rows.model.SetSelectionBounds(c.first, c.last);
        EXPECT_EQ(rows.model.KeyStep(c.key, c.modifiers, kPage), c.step);
        EXPECT_EQ(rows.model.Anchor(), c.wantAnchor);
        EXPECT_EQ(rows.model.Cursor(), c.wantCursor);
    }
}

TEST(ListKeys, NoRowsTakeNoKeyAndSingleSelectionNeverExtends) {
    Rows empty(0, kQtListViewEdition);
    for (int32 key : {kXKeyUp, kXKeyDown, kXKeyPageUp, kXKeyPageDown, kXKeyDelete})
        EXPECT_EQ(empty.model.KeyStep(key, 0, 4), XListKeyStep::kNotTaken) << key;

    Rows single(5, kQtListViewEdition);
    single.model.SetMultipleSelection(false);
    single.model.SetRowSelected(1, true, false);
    single.model.SetAnchorCursor(1, 1);
    EXPECT_EQ(single.model.KeyStep(kXKeyDown, kXModShift, 4), XListKeyStep::kMoved);
    EXPECT_EQ(single.model.Anchor(), 2);
    EXPECT_EQ(single.model.Cursor(), 2);

    // A page of no whole rows still moves by one.
    Rows tall(5, kQtListViewEdition);
    tall.model.SetRowSelected(1, true, false);
    tall.model.SetAnchorCursor(1, 1);
    EXPECT_EQ(tall.model.KeyStep(kXKeyPageDown, 0, 0), XListKeyStep::kMoved);
    EXPECT_EQ(tall.model.Cursor(), 2);
}

TEST(ListKeys, TheEditionsRuleForStartingAgainAtTheTop) {
    // Rows selected but no current row: the Qt edition moves on, the installer's starts again.
    for (bool fromCurrentRow : {false, true}) {
        SCOPED_TRACE(fromCurrentRow);
        Rows rows(6, fromCurrentRow ? kJuceListViewEdition : kQtListViewEdition);
        rows.model.SetRowSelected(3, true, false);
        rows.model.SetAnchorCursor(3, 3);
        rows.model.SetSelectionBounds(-1, -1);
        EXPECT_EQ(rows.model.KeyStep(kXKeyDown, 0, 4), XListKeyStep::kMoved);
        EXPECT_EQ(rows.model.Cursor(), fromCurrentRow ? 0 : 4);
    }
    // A current row but nothing selected: the other way round.
    for (bool fromCurrentRow : {false, true}) {
        SCOPED_TRACE(fromCurrentRow);
        Rows rows(6, fromCurrentRow ? kJuceListViewEdition : kQtListViewEdition);
        rows.model.SetAnchorCursor(3, 3);
        rows.model.SetSelectionBounds(3, 3);
        EXPECT_EQ(rows.model.KeyStep(kXKeyDown, 0, 4), XListKeyStep::kMoved);
        EXPECT_EQ(rows.model.Cursor(), fromCurrentRow ? 4 : 0);
    }
}

}  // namespace
