// The edit controller of the edit boxes: the key map under each edition's rules (caret keys,
// Shift selection, undo keys, Escape, typing), commits, presses and drags, field stepping
// and the step zones, driven through a box that records what the controller asks of it.
#include "models/XEditController.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/XHandler.h"
#include "core/XMessage.h"
#include "editions/XJuceEdition.h"
#include "editions/XQtEdition.h"

namespace {

// Widens byte by byte: one char becomes one code point. That fits plain ASCII literals; a
// multi-byte UTF-8 character would become several characters and shift the positions the cases
// count.
std::u32string U(const char* s) {
    return std::u32string(s, s + std::char_traits<char>::length(s));
}

// A box of fixed-width characters (10 pixels each) that records the owner's operations.
class FakeBox : public XEditOwner, public XHandler, public XEditController {
public:
    // The box passes itself as owner and as handler, so the controller's requests come back to the
    // overrides below. XEditOwner and XHandler stand before XEditController in the base list and
    // are constructed when their pointers are handed over; the recording members are not, so the
    // controller's constructor must not call back into them.
    explicit FakeBox(const XEditBoxEdition& edition) : XEditController(edition, this, this) {}

    std::string Text() const { return std::string(Model().Text().begin(), Model().Text().end()); }
    // Clears first, so the text is replaced, not added to. The insertion is one undo step of its
    // own, apart from what is typed later.
    void Load(const char* text) {
        Clear();
        InsertText(U(text), true);
    }
    int Count(int32 what) const {
        int n = 0;
        for (int32 m : told)
            if (m == what) ++n;
        return n;
    }

    std::vector<int32> told;
    std::vector<std::pair<bool, int32>> steps;
    std::string accepted;  // when not empty, the only characters the owner accepts
    int finished = 0;
    int focusGiven = 0;
    int focusTaken = 0;
    int tabs = 0;
    bool tabBackwards = false;
    bool disabled = false;
    bool doubleClick = false;
    bool repeating = false;

    bool EditorDisabled() const override { return disabled; }
    bool EditorAcceptsChar(char c) override { return accepted.empty() || accepted.find(c) != std::string::npos; }
    // Records the request and then hands it back to the controller's StepField, so a step key runs
    // from HandleKey to the owner and back into the text. Without the second call "10:59" would
    // stay as it was.
    void EditorStep(bool up, int32 amount) override {
        steps.emplace_back(up, amount);
        StepField(up, amount);
    }
    void EditorFinished() override { ++finished; }
    void EditorTab(bool backwards) override {
        ++tabs;
        tabBackwards = backwards;
    }
    void MessageReceived(XMessage* m) override { told.push_back(m->What()); }

protected:
    void TakeFocus() override { ++focusTaken; }
    // Stands in for the focus loss a window would report: EditingEnded runs at once, inside
    // HandleKey. That is why Return leaves a commit in told by the time HandleKey returns.
    void GiveUpFocus() override {
        ++focusGiven;
        EditingEnded();
    }
    bool ScrollToCaret() override { return false; }
    void ScrollHome() override {}
    void RepaintAll() override {}
    void RepaintCaret() override {}
    void SelectionChanging(bool) override {}
    void SelectionChanged(bool) override {}
    bool CaretInField() const override { return true; }
    // Turns pixels into the two answers ZoneFor needs. With 3 to 5 selected the field covers x
    // from 30 to 51, the last two pixels being a margin past its final character, and y below 5 is
    // the upper half. So (35, 0) gives ZoneFor(true, true).
    int32 ZoneAt(const XPoint& p) override {
        return ZoneFor(p.x >= 10 * SelectionStart().x && p.x < 10 * SelectionStop().x + 2, p.y < 5);
    }
    // Integer division gives the index at the left edge of the character under the point: x = 35
    // is 3. Past the text the result is held at its length. There is no lower bound, so x must not
    // be negative.
    int32 IndexUnder(const XPoint& p) const override { return std::min(p.x / 10, Length()); }
    bool DoubleClickPending() const override { return doubleClick; }
    void StartStepRepeat() override { repeating = true; }
    void StopStepRepeat() override { repeating = false; }
};

enum Edition { kQt, kJuce };

const XEditBoxEdition& RulesOf(Edition e) {
    return e == kJuce ? kJuceEditBoxEdition : kQtEditBoxEdition;
}

// ---- caret keys and Shift selection ----

struct CaretCase {
    const char* name;
    Edition edition;
    int32 selA, selB;  // SetSelection before the key (a == b: caret only)
    int32 key;
    int32 mods;
    int32 caret, start, stop;  // afterwards
};

// Caret and selection are listed apart because they can differ. Under the Qt rules Home from 3
// puts the caret at 0 but leaves the empty selection at 3, 3, while the JUCE rules bring all three
// to 0. A key that cannot move, such as Right at 6, still counts as handled.
TEST(EditController, CaretKeysMoveAndSelectByEachEditionsRules) {
    const CaretCase cases[] = {
        {"qt home", kQt, 3, 3, kXKeyHome, 0, 0, 3, 3},
        {"juce home", kJuce, 3, 3, kXKeyHome, 0, 0, 0, 0},
        {"qt end from selection collapses at anchor first", kQt, 1, 3, kXKeyEnd, 0, 6, 1, 1},
        {"juce end from selection", kJuce, 1, 3, kXKeyEnd, 0, 6, 6, 6},
        {"qt shift home keeps the caret at the earlier point", kQt, 2, 4, kXKeyHome, kXModShift, 2, 0, 2},
        {"juce shift home: caret to the end that changed", kJuce, 2, 4, kXKeyHome, kXModShift, 0, 0, 2},
        {"qt shift end", kQt, 2, 2, kXKeyEnd, kXModShift, 2, 2, 6},
        {"juce shift end", kJuce, 2, 2, kXKeyEnd, kXModShift, 6, 2, 6},
        {"qt left collapses a selection at its start and moves on", kQt, 2, 4, kXKeyLeft, 0, 1, 2, 2},
        {"juce left collapses a selection at its start and moves on", kJuce, 2, 4, kXKeyLeft, 0, 1, 1, 1},
        {"right past the end stays at the end", kJuce, 6, 6, kXKeyRight, 0, 6, 6, 6},
        {"qt shift right moves the anchor", kQt, 2, 2, kXKeyRight, kXModShift, 3, 2, 3},
        {"juce shift right grows at the caret", kJuce, 2, 2, kXKeyRight, kXModShift, 3, 2, 3},
        {"juce shift left grows at the caret's end", kJuce, 2, 5, kXKeyLeft, kXModShift, 1, 1, 5},
        {"juce keys compare their low byte", kJuce, 3, 3, 0x1200 | kXKeyHome, 0, 0, 0, 0},
    };
    for (const CaretCase& c : cases) {
        FakeBox box(RulesOf(c.edition));
        box.Load("abcdef");
        box.SetSelection(XEditPos(c.selA), XEditPos(c.selB), true);
        EXPECT_TRUE(box.HandleKey(c.key, c.mods)) << c.name;
        EXPECT_EQ(box.Caret().x, c.caret) << c.name;
        EXPECT_EQ(box.SelectionStart().x, c.start) << c.name;
        EXPECT_EQ(box.SelectionStop().x, c.stop) << c.name;
    }
}

// ---- editing keys ----

struct EditCase {
    const char* name;
    Edition edition;
    int32 key;
    int32 mods;
    bool handled;
    const char* text;  // afterwards
    bool pending;
    int focusGiven;
};

// Handled is about the key, not its effect: Return answers false and yet commits and gives up the
// focus. On Escape, Qt keeps "abcd" and JUCE restores "abc". In both the pending flag must be gone
// by the time EditingEnded runs, since otherwise the focus loss would send a commit.
TEST(EditController, EditingKeysFollowEachEditionsUndoAndEscapeRules) {
    // Each box holds "abc" (one step), then "d" is typed (a second step).
    const EditCase cases[] = {
        {"backspace deletes before the caret", kQt, kXKeyBackspace, 0, true, "abc", true, 0},
        {"qt control+backspace undoes", kQt, kXKeyBackspace, kXModControl, true, "abc", true, 0},
        {"qt alt+backspace is not the undo key", kQt, kXKeyBackspace, kXModAlt, true, "abc", true, 0},
        {"juce alt+backspace undoes", kJuce, kXKeyBackspace, kXModAlt, true, "abc", true, 0},
        {"juce control+backspace deletes", kJuce, kXKeyBackspace, kXModControl, true, "abc", true, 0},
        {"qt escape drops the change, handled", kQt, kXKeyEscape, 0, true, "abcd", false, 1},
        {"juce escape takes the change back, not handled", kJuce, kXKeyEscape, 0, false, "abc", false, 1},
        {"return gives up the focus, not handled", kQt, kXKeyReturn, 0, false, "abcd", false, 1},
        {"typing with control is not handled", kQt, 'x', kXModControl, false, "abcd", true, 0},
        {"qt key that types nothing is not handled", kQt, 200, 0, false, "abcd", true, 0},
        {"juce key that types nothing is handled", kJuce, 200, 0, true, "abcd", true, 0},
        {"shift types the upper case", kJuce, 'x', kXModShift, true, "abcdX", true, 0},
    };
    for (const EditCase& c : cases) {
        FakeBox box(RulesOf(c.edition));
        box.Load("abc");
        box.SetCommitPending(false);
        box.SetSelection(XEditPos(3), XEditPos(3), true);
        ASSERT_TRUE(box.HandleKey('d', 0)) << c.name;
        ASSERT_EQ(box.Text(), "abcd");
        EXPECT_EQ(box.HandleKey(c.key, c.mods), c.handled) << c.name;
        EXPECT_EQ(box.Text(), c.text) << c.name;
        // A focus loss commits a pending change: the pending flag is gone then.
        EXPECT_EQ(box.IsCommitPending(), c.pending && c.focusGiven == 0) << c.name;
        EXPECT_EQ(box.focusGiven, c.focusGiven) << c.name;
        // Only a change still pending at the focus loss is committed.
        EXPECT_EQ(box.Count(kXMsgEditCommit), c.key == kXKeyReturn ? 1 : 0) << c.name;
    }
}

TEST(EditController, TypingReplacesTheSelectionAndHonoursOwnerAndNumericBox) {
    FakeBox box(kQtEditBoxEdition);
    box.Load("12:34");
    box.SetSelection(XEditPos(0), XEditPos(2), true);
    EXPECT_TRUE(box.HandleKey('7', 0));
    EXPECT_EQ(box.Text(), "7:34");
    EXPECT_FALSE(box.HasSelection());
    EXPECT_TRUE(box.IsCommitPending());

    box.SetNumeric(true);
    EXPECT_FALSE(box.HandleKey('a', 0));
    EXPECT_TRUE(box.HandleKey('.', 0));
    // The owner's filter works on top of the numeric one: 4 is a digit but the owner refuses it,
    // and 5 passes both. A refused character is reported as not handled and leaves the text alone.
    box.accepted = "5";
    EXPECT_FALSE(box.HandleKey('4', 0));
    EXPECT_TRUE(box.HandleKey('5', 0));
    EXPECT_EQ(box.Text(), "7.5:34");

    box.SetReadOnly(true);
    EXPECT_FALSE(box.HandleKey('5', 0));
    box.SetReadOnly(false);
    box.disabled = true;
    EXPECT_FALSE(box.HandleKey(kXKeyHome, 0));
    EXPECT_EQ(box.Text(), "7.5:34");
}

TEST(EditController, TabAndStepKeysGoToTheOwner) {
    FakeBox box(kJuceEditBoxEdition);
    box.Load("10:59");
    EXPECT_TRUE(box.HandleKey(kXKeyTab, kXModShift));
    EXPECT_EQ(box.tabs, 1);
    EXPECT_TRUE(box.tabBackwards);
    // The whole field must be selected, or StepField changes nothing. Up takes 59 to 60 by 1, Page
    // Down takes 60 to 50 by 10.
    box.SetSelection(XEditPos(3), XEditPos(5), true);
    EXPECT_TRUE(box.HandleKey(kXKeyUp, 0));
    EXPECT_TRUE(box.HandleKey(kXKeyPageDown, 0));
    ASSERT_EQ(box.steps.size(), 2u);
    EXPECT_EQ(box.steps[0], std::make_pair(true, 1));
    EXPECT_EQ(box.steps[1], std::make_pair(false, 10));
    EXPECT_EQ(box.Text(), "10:50");
    EXPECT_EQ(box.finished, 2);
}

// ---- fields and time fields ----

TEST(EditController, FieldStepKeepsTheGrownFieldSelected) {
    for (Edition e : {kQt, kJuce}) {
        FakeBox box(RulesOf(e));
        box.Load("1:99");
        box.SetSelection(XEditPos(2), XEditPos(4), true);
        // 99 grows to 100, so the field now ends at 5 instead of 4. The selection has to grow with
        // it; left at 2 to 4 it would no longer cover the whole field and the next step would do
        // nothing.
        box.StepField(true, 1);
        EXPECT_EQ(box.Text(), "1:100");
        EXPECT_EQ(box.SelectionStart().x, 2);
        EXPECT_EQ(box.SelectionStop().x, 5);
        EXPECT_TRUE(box.IsStepping());
        // Nothing unless the whole field is selected.
        box.SetSelection(XEditPos(2), XEditPos(3), true);
        box.StepField(true, 1);
        EXPECT_EQ(box.Text(), "1:100");
    }
}

TEST(EditController, TimeFieldCaretKeysCommitAChangedSelectedField) {
    for (Edition e : {kQt, kJuce}) {
        FakeBox box(RulesOf(e));
        box.SetTimeField(true);
        box.Load("01:02");
        box.SetSelection(XEditPos(3), XEditPos(5), true);
        // Marked pending by hand, since nothing was typed. With the whole field selected, Right
        // then sends the commit instead of moving the caret, and clears the flag.
        box.SetCommitPending(true);
        EXPECT_TRUE(box.HandleKey(kXKeyRight, 0));
        EXPECT_EQ(box.Count(kXMsgEditCommit), 1);
        EXPECT_FALSE(box.IsCommitPending());
        EXPECT_EQ(box.SelectionStart().x, 3);  // nothing else moved
        EXPECT_EQ(box.SelectionStop().x, 5);
    }
}

TEST(EditController, ZonesAndRepeatingStepsOfAPressedField) {
    FakeBox box(kJuceEditBoxEdition);
    box.SetTimeField(true);
    box.Load("01:02");
    EXPECT_EQ(box.ZoneFor(true, true), 1);  // nothing selected
    box.SetSelection(XEditPos(3), XEditPos(5), true);
    EXPECT_EQ(box.ZoneFor(true, true), kXCursorStepUp);
    EXPECT_EQ(box.ZoneFor(true, false), kXCursorStepDown);
    EXPECT_EQ(box.ZoneFor(false, true), 1);

    box.Press(XPoint(35, 0));  // the upper half of the field
    EXPECT_EQ(box.Text(), "01:03");
    EXPECT_TRUE(box.repeating);
    box.RepeatStep();
    EXPECT_EQ(box.Text(), "01:04");
    EXPECT_FALSE(box.Drag(XPoint(0, 0)));  // no drag selection while stepping
    EXPECT_TRUE(box.Release());
    EXPECT_FALSE(box.repeating);
    // A repeat arriving after the release must not step once more, so the text stays at 04.
    box.RepeatStep();
    EXPECT_EQ(box.Text(), "01:04");

    box.SetReadOnly(true);
    EXPECT_EQ(box.ZoneFor(true, true), 0);
}

// ---- presses and drags ----

TEST(EditController, PressCommitsThenPlacesTheCaretAndDragsSelect) {
    for (Edition e : {kQt, kJuce}) {
        FakeBox box(RulesOf(e));
        box.Load("abcdef");
        box.SetCommitPending(true);
        // x = 20 is index 2. The press commits the change pending from before, and the caret
        // placed at 2 becomes the anchor of the drags below: to 5 gives 2 to 5, back to 0 gives 0
        // to 2, with the ends put in order.
        box.Press(XPoint(20, 5));
        EXPECT_EQ(box.focusTaken, 1);
        EXPECT_EQ(box.Count(kXMsgEditCommit), 1);
        EXPECT_EQ(box.Caret().x, 2);
        EXPECT_FALSE(box.HasSelection());
        EXPECT_TRUE(box.Drag(XPoint(50, 5)));
        EXPECT_EQ(box.SelectionStart().x, 2);
        EXPECT_EQ(box.SelectionStop().x, 5);
        EXPECT_TRUE(box.Drag(XPoint(0, 5)));  // back past the anchor
        EXPECT_EQ(box.SelectionStart().x, 0);
        EXPECT_EQ(box.SelectionStop().x, 2);
        box.Release();
        EXPECT_FALSE(box.Drag(XPoint(40, 5)));
    }
}

TEST(EditController, DoubleClickSelectsTheFieldOfATimeFieldElseAll) {
    for (bool time : {false, true}) {
        FakeBox box(kQtEditBoxEdition);
        box.SetTimeField(time);
        box.Load("12:34.5");
        box.doubleClick = true;
        // x = 40 is index 4. In a time field that lies inside "34", between the colon at 2 and the
        // dot at 5, so 3 to 5 is selected; otherwise all 7 characters are.
        box.Press(XPoint(40, 5));
        EXPECT_EQ(box.SelectionStart().x, time ? 3 : 0) << time;
        EXPECT_EQ(box.SelectionStop().x, time ? 5 : 7) << time;
        EXPECT_EQ(box.IsCommitPending(), time) << time;
    }
}

TEST(EditController, FocusLossCommitsOncePendingAndAlwaysFinishes) {
    FakeBox box(kQtEditBoxEdition);
    box.Load("abc");
    box.EditingEnded();
    EXPECT_EQ(box.Count(kXMsgEditCommit), 0);  // setting the text is no change
    EXPECT_TRUE(box.HandleKey('d', 0));
    box.SelectAll();
    box.EditingEnded();
    EXPECT_EQ(box.Count(kXMsgEditCommit), 1);
    EXPECT_EQ(box.finished, 2);
    EXPECT_EQ(box.Caret().x, 0);
    EXPECT_FALSE(box.HasSelection());
    // The pending flag went with the first commit, so ending again sends none, but the owner is
    // still told that editing is finished.
    box.EditingEnded();
    EXPECT_EQ(box.Count(kXMsgEditCommit), 1);
    EXPECT_EQ(box.finished, 3);
}

TEST(EditController, OneFocusedBoxBlinksAndALaterOneTakesOver) {
    FakeBox a(kQtEditBoxEdition);
    FakeBox b(kJuceEditBoxEdition);
    a.Load("abc");
    b.Load("xyz");
    a.FocusGained();
    EXPECT_TRUE(a.IsFocused());
    EXPECT_TRUE(XEditController::CaretShown());
    EXPECT_EQ(a.SelectionStop().x, 3);  // all selected
    EXPECT_FALSE(a.BlinkCaret());       // no blinking over a selection
    a.SetSelection(XEditPos(1), XEditPos(1), true);
    // The caret has been shown since the focus came, so this first blink hides it.
    EXPECT_TRUE(a.BlinkCaret());
    EXPECT_FALSE(XEditController::CaretShown());

    // b takes the focus before a has lost it. The focused box is static, shared by all boxes, and
    // moves to b at once; the late FocusLost of a must neither clear it nor finish anything.
    b.FocusGained();
    EXPECT_EQ(XEditController::Focused(), &b);
    a.FocusLost();  // no longer the focused box: nothing ends
    EXPECT_EQ(a.finished, 0);
    EXPECT_FALSE(a.BlinkCaret());
    b.FocusLost();
    EXPECT_EQ(b.finished, 1);
    EXPECT_EQ(XEditController::Focused(), nullptr);
    {
        FakeBox c(kQtEditBoxEdition);
        // c goes out of scope while focused. Its destruction has to clear the shared pointer, or
        // Focused would return the address of a dead box.
        c.FocusGained();
    }
    EXPECT_EQ(XEditController::Focused(), nullptr);  // a destroyed box is not left focused
}

}  // namespace
