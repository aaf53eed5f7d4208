// The edit box's shared base: the owner's operations and messages, the focus changes and
// the caret and field-step pulses, driven through a box and an editor that record them.
#include "models/XEditBoxBase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "core/XHandler.h"
#include "core/XMessage.h"
#include "core/XMessageCodes.h"
#include "core/XParam.h"
#include "core/XNumericParam.h"
#include "core/XString.h"
#include "editions/XQtEdition.h"

namespace {

// The editor: records what the box asks of it and the messages it is told.
class FakeEditor : public XHandler, public XEditOwner {
public:
    // Only the code is kept; the message itself is not held after the call.
    void MessageReceived(XMessage* m) override { told.push_back(m->What()); }
    bool EditorDisabled() const override { return disabled; }
    // Refuses a single character, so the key tests can provoke both a refusal and an acceptance.
    bool EditorAcceptsChar(char c) override { return c != 'x'; }
    void EditorStep(bool up, int32 amount) override { steps.emplace_back(up, amount); }
    void EditorFinished() override { ++finished; }
    void EditorTab(bool backwards) override { tabs.push_back(backwards); }

    bool disabled = false;
    int finished = 0;
    std::vector<int32> told;
    std::vector<std::pair<bool, int32>> steps;
    std::vector<bool> tabs;
};

// A box of 10-pixel characters that records its pulses and focus repaints.
class FakeBox : public XEditBoxBase {
public:
    FakeBox(XEditOwner* owner, XHandler* handler) : XEditBoxBase(kQtEditBoxEdition, owner, handler) {}
    // Editing is ended here and not left to the base, because it calls StopBoxPulse, and a base
    // destructor can no longer reach this class's overrides. The editor must still exist at this
    // point, so tests declare it before the box.
    ~FakeBox() override { EndEditing(); }

    std::vector<std::pair<int32, int32>> started;  // code, period
    std::vector<int32> stopped;
    int shown = 0;
    int caretRepaints = 0;

    using XEditBoxBase::FocusChange;
    using XEditBoxBase::HandleBoxPulse;

protected:
    // Pulses are only recorded and no timer runs. A test that wants a tick calls HandleBoxPulse
    // itself.
    void StartBoxPulse(int32 code, int32 periodMs) override { started.emplace_back(code, periodMs); }
    void StopBoxPulse(int32 code) override { stopped.push_back(code); }
    void FocusShown() override { ++shown; }
    // The focus change is reported at once from inside the request, so no event loop is needed.
    void TakeFocus() override { FocusChange(true); }
    void GiveUpFocus() override { FocusChange(false); }
    bool ScrollToCaret() override { return false; }
    void ScrollHome() override {}
    void RepaintAll() override {}
    void RepaintCaret() override { ++caretRepaints; }
    void SelectionChanging(bool) override {}
    void SelectionChanged(bool) override {}
    bool CaretInField() const override { return true; }
    int32 ZoneAt(const XPoint&) override { return 1; }
    // An x of 25 gives index 2. The index is not held to the length of the text.
    int32 IndexUnder(const XPoint& p) const override { return p.x / 10; }
    bool DoubleClickPending() const override { return false; }
};

std::u32string U(const char* s) {
    // Each char becomes one code point, so this suits plain ASCII only; UTF-8 text would come out
    // as separate bytes.
    return std::u32string(s, s + std::char_traits<char>::length(s));
}

}  // namespace

TEST(EditBoxBase, AsksAndTellsItsEditor) {
    FakeEditor editor;
    FakeBox box(&editor, &editor);
    box.FocusChange(true);

    EXPECT_FALSE(box.HandleKey('x', 0)) << "the editor refuses 'x'";
    EXPECT_TRUE(box.HandleKey('a', 0));
    // Only the 'a' is in the text: the refused 'x' was neither inserted nor reported as handled.
    EXPECT_EQ(box.Length(), 1);
    EXPECT_TRUE(box.HandleKey(kXKeyTab, kXModShift));
    // Shift turns the tab around, which reaches the editor as backwards being true.
    EXPECT_EQ(editor.tabs, std::vector<bool>{true});

    box.Clear();
    box.InsertText(U("12:30"), false);
    // Positions 0 to 2 cover the "12" before the colon, the field that the Up key is to step.
    box.SetSelection(XEditPos(0), XEditPos(2), true);
    box.SetTimeField(true);
    EXPECT_TRUE(box.HandleKey(kXKeyUp, 0));
    // The box does not change the digits itself but asks the editor for one step up.
    EXPECT_EQ(editor.steps, (std::vector<std::pair<bool, int32>>{{true, 1}}));

    // The box asks the editor each time and keeps no copy, so changing the field takes effect at
    // once. It is set back before the commit part below.
    editor.disabled = true;
    EXPECT_FALSE(box.TakesInput());
    editor.disabled = false;

    // A focus loss with a change pending commits it: 20000012 reaches the editor at once,
    // then editing finishes.
    box.SetCommitPending(true);
    // The steps above may already have finished an edit, so the growth is checked and not the
    // total.
    const int finishedBefore = editor.finished;
    box.FocusChange(false);
    // Other messages may have been told before the commit, so it is searched for rather than
    // expected at a fixed place.
    EXPECT_NE(std::find(editor.told.begin(), editor.told.end(), kXMsgEditCommit), editor.told.end());
    EXPECT_EQ(editor.finished, finishedBefore + 1);
}

TEST(EditBoxBase, WithoutAnEditorTheBoxTakesEverythingAndTellsNobody) {
    FakeEditor editor;
    FakeBox box(&editor, &editor);
    // The box is built with an editor and then loses it, as happens when the editor goes first.
    // Keys the editor would refuse are now accepted, and a pending commit is dropped without a
    // message.
    box.ForgetOwner();
    EXPECT_EQ(box.EditOwner(), nullptr);
    box.FocusChange(true);
    EXPECT_TRUE(box.TakesInput());
    EXPECT_TRUE(box.HandleKey('x', 0));
    box.SetCommitPending(true);
    box.FocusChange(false);
    EXPECT_TRUE(editor.told.empty());
    EXPECT_EQ(editor.finished, 0);
}

TEST(EditBoxBase, FocusRunsTheCaretPulseAndEndEditingStopsBothPulses) {
    FakeEditor editor;
    FakeBox box(&editor, &editor);
    box.FocusChange(true);
    ASSERT_EQ(box.started.size(), 1u);
    EXPECT_EQ(box.started[0], std::make_pair(kXPulseCaret, int32{kXCaretPeriodMs}));
    EXPECT_EQ(box.shown, 1);
    EXPECT_TRUE(box.IsFocused());
    // Called without a box: the caret's blink state belongs to the class and is shared by all
    // boxes.
    EXPECT_TRUE(XEditBoxBase::CaretVisible());

    // Another box's focus loss leaves this one focused.
    FakeBox other(&editor, &editor);
    // This box never had the focus, so its loss must neither clear the other box's focus nor stop
    // a pulse.
    other.FocusChange(false);
    EXPECT_TRUE(box.IsFocused());
    EXPECT_TRUE(other.stopped.empty());

    box.EndEditing();
    EXPECT_FALSE(box.IsFocused());
    // The caret pulse is stopped twice, and the field-step pulse is stopped without having been
    // started. An implementation of StopBoxPulse therefore has to accept a pulse that is not
    // running.
    EXPECT_EQ(box.stopped, (std::vector<int32>{kXPulseCaret, kXPulseCaret, kXPulseFieldStep}));
    EXPECT_EQ(editor.finished, 1);
}

TEST(EditBoxBase, HandlesItsOwnPulsesOnly) {
    FakeEditor editor;
    FakeBox box(&editor, &editor);
    box.InsertText(U("ab"), false);
    box.FocusChange(true);
    box.SetSelection(XEditPos(1), XEditPos(1), false);
    // Read after the focus and selection calls, so that only the pulses below can account for a
    // difference.
    const bool shown = XEditBoxBase::CaretVisible();

    struct Case {
        int32 code;
        bool handled;
    };
    // A false result leaves the pulse to the caller. The caret code is sent just once, because a
    // second tick would blink the caret back and hide the change.
    for (const Case& c : {Case{kXPulseCaret, true}, Case{kXPulseFieldStep, true}, Case{kXPulseTextAutoShow, false}})
        EXPECT_EQ(box.HandleBoxPulse(c.code), c.handled) << c.code;
    EXPECT_NE(XEditBoxBase::CaretVisible(), shown) << "the caret pulse blinks the caret";
    // One repaint in all: neither the field-step pulse nor the unknown one may add another.
    EXPECT_EQ(box.caretRepaints, 1);
}

TEST(EditBoxBase, TakesTheEditorsTemplateAndBuildsItsEntryRequest) {
    // Built with no owner and no handler, so this also shows that setting up a box needs neither.
    FakeBox box(nullptr, nullptr);
    const XColor fore(1, 2, 3, 255), back(200, 201, 202, 255), given(9, 8, 7, 255);

    // A missing highlight colour is the editor's other colour.
    for (const bool withFore : {false, true}) {
        SCOPED_TRACE(withFore);
        XMessage attrs;
        if (withFore) attrs.AddColor("hiliteforecolor", given);
        box.ConfigureHighlight(attrs, fore, back);
        // Without a given colour the selection is the editor's pair swapped: text in (200, 201,
        // 202) on a background of (1, 2, 3).
        EXPECT_EQ(box.HighlightForeColor(), withFore ? given : back);
        EXPECT_EQ(box.HighlightBackColor(), fore);
    }
    XMessage both;
    both.AddColor("hiliteforecolor", given);
    both.AddColor("hilitebackcolor", given);
    box.ConfigureHighlight(both, fore, back);
    EXPECT_EQ(box.HighlightBackColor(), given);

    struct Word {
        const char* word;
        bool taken;
    };
    // Words match whatever their case. Unknown, empty and null words give false, so the caller can
    // tell which ones the box did not take.
    for (const Word& w :
         {Word{"NUMERIC", true}, Word{"readonly", true}, Word{"InSpinner", true}, Word{"password", true},
          Word{"noframe", false}, Word{"hackTabFocus", false}, Word{"", false}, Word{nullptr, false}})
        EXPECT_EQ(box.ApplyStyleWord(w.word), w.taken) << (w.word ? w.word : "(null)");
    // All four flags hold together, so a later word does not clear an earlier one.
    EXPECT_TRUE(box.IsNumeric());
    EXPECT_TRUE(box.IsReadOnly());
    EXPECT_TRUE(box.IsInSpinner());
    EXPECT_TRUE(box.IsPassword());

    box.SetTimeField(true);
    // Plain integers do as window and editor because only their addresses are handed on and
    // compared.
    int window = 0, editor = 0;
    XParamDesc desc;
    XNumericParam param(&desc);
    const XEntryRequest r = box.EntryRequest(&window, &editor, &param);
    EXPECT_STREQ(r.windowField, "pWidget");
    EXPECT_EQ(r.window, &window);
    EXPECT_EQ(r.editor, &editor);
    EXPECT_EQ(r.param, &param);
    EXPECT_TRUE(r.numeric && r.inSpinner && r.timeField);
    FakeBox plain(nullptr, nullptr);
    int* none = nullptr;
    const XEntryRequest p = plain.EntryRequest(none, none, nullptr);
    EXPECT_FALSE(p.numeric || p.inSpinner || p.timeField);
}

TEST(EditBoxBase, StepAndCommitMessagesActOnTheEditorsParameter) {
    XParamDesc desc;
    desc.max = 10;
    desc.steps = 11;
    XNumericParam param(&desc);
    struct Case {
        const char* what;
        int32 message;
        bool withParam, disabled;
        const char* text;
        XEditParamOutcome outcome;
        double value;  // the parameter's value after, from 5
        // The text is passed as a function so that it is fetched only when a commit will use it:
        // steps, a disabled editor and a missing parameter ask for it zero times.
        int asked;     // how often the text was asked for
    } cases[] = {
        {"step up", kXMsgStepUp, true, false, "", XEditParamOutcome::kDone, 6, 0},
        {"step down", kXMsgStepDown, true, false, "", XEditParamOutcome::kDone, 4, 0},
        {"step without a parameter", kXMsgStepUp, false, false, "", XEditParamOutcome::kDone, 5, 0},
        {"commit", kXMsgEditCommit, true, false, "7", XEditParamOutcome::kDone, 7, 1},
        {"refused commit", kXMsgEditCommit, true, false, "seven", XEditParamOutcome::kRefused, 5, 1},
        {"commit of a disabled editor", kXMsgEditCommit, true, true, "7", XEditParamOutcome::kDone, 5, 0},
        {"commit without a parameter", kXMsgEditCommit, false, false, "7", XEditParamOutcome::kDone, 5, 0},
        {"another message", kXMsgEditSelection, true, false, "7", XEditParamOutcome::kOther, 5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Setting 5 again may report no change after a case that left the value at 5, so already
        // having it is accepted as well.
        ASSERT_TRUE(param.SetValue(5, false) || param.Value() == 5);
        int asked = 0;
        const auto text = [&] {
            ++asked;
            return std::string(c.text);
        };
        // From 5, a commit of "7" gives 7, while "seven" cannot be read, leaves 5 and answers
        // kRefused. A step or commit with nothing to act on still counts as done; kOther is kept
        // for messages that are not its own.
        EXPECT_EQ(XApplyEditParamMessage(c.message, c.withParam ? &param : nullptr, c.disabled, text), c.outcome);
        EXPECT_EQ(param.Value(), c.value);
        EXPECT_EQ(asked, c.asked);
    }
}

TEST(EditBoxBase, ShowsOnlyChangesOfItsOwnParameter) {
    XParamDesc desc;
    desc.max = 10;
    desc.steps = 11;
    XNumericParam bound(&desc), other(&desc);
    // Gives the parameter a short text of its own, so that the two forms can be told apart.
    bound.SetShortTextCallback([](XParam*, double, void*, void*) -> const char* { return "short"; }, nullptr, nullptr);
    ASSERT_TRUE(bound.SetValue(3, false));
    const std::string full = bound.Text();
    // If both texts were equal, the cases below could not show which one was asked for.
    ASSERT_NE(full, "short");

    struct Case {
        const char* what;
        int32 code;
        XParam* source;
        bool shortText;
        bool shown;
        std::string text;
    } cases[] = {
        {"a change, short text", kXParamChanged, &bound, true, true, "short"},
        {"an approved change, text", kXParamChangedApproved, &bound, false, true, full},
        {"another parameter", kXParamChanged, &other, false, false, "before"},
        {"no parameter", kXParamChanged, nullptr, false, false, "before"},
        {"another report", kXParamChanged + 6, &bound, false, false, "before"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Filled beforehand, so a report that is not shown must leave the caller's text as it was,
        // not empty it.
        XString text("before");
        EXPECT_EQ(XEditParamText(c.code, c.source, &bound, c.shortText, text), c.shown);
        EXPECT_EQ(std::string(text.CStr()), c.text);
    }
}
