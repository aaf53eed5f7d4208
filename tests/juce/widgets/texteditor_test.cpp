// The one-line text editor on JUCE, driven by synthetic JUCE key and mouse events: its inner views and
// keyword, typing and the key table, undo, numeric and password boxes, Caps Lock, presses,
// drags and scrolling, time fields and their stepping zones, what the owner and the bound
// parameter are told, and the caret, selection and dimmed text in pixels.
#include "juce/widgets/XTextEditView.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "EditTestSupport.h"
#include "FakeInput.h"
#include "JuceViewSupport.h"
#include "ParamTestSupport.h"
#include "models/XInputState.h"
#include "core/XLooper.h"
#include "core/XMessage.h"
#include "core/XParam.h"
#include "core/XNumericParam.h"
#include "juce/views/XControlRegistry.h"
#include "juce/widgets/XWidgetControls.h"

namespace {

const XColor kWhite(255, 255, 255, 255);
const XColor kBlack(0, 0, 0, 255);

using K = juce::KeyPress;

// An editor that notes what its box tells it and each edit end.
class Probe : public XTextEditView {
public:
    void MessageReceived(XMessage* m) override {
        if (m) told.push_back(m->What());
        XTextEditView::MessageReceived(m);
    }
    void NotifyEdited() override {
        ++edited;
        XTextEditView::NotifyEdited();
    }
    int Told(int32 what) const {
        int n = 0;
        for (int32 w : told) n += w == what;
        return n;
    }
    std::vector<int32> told;
    int edited = 0;
};

// Keeps a copy of every message delivered to it.
class Recorder : public XHandler {
public:
    Recorder() : XHandler("te-recorder") {}
    void MessageReceived(XMessage* m) override {
        if (m) messages.emplace_back(*m);
    }
    std::vector<XMessage> messages;
};

juce::MouseEvent Event(juce::Component& c, int x, int y, int clicks = 1) {
    return th::test::LeftButtonEvent(c, x, y, clicks);
}

XColor Pixel(const juce::Image& image, int x, int y) {
    const juce::Colour c = image.getPixelAt(x, y);
    return XColor(c.getRed(), c.getGreen(), c.getBlue(), 255);
}

class JuceTextEditor : public ::testing::Test {
protected:
    void SetUp() override {
        XView::ResetTemplateDefaults();
        SetInputSource(&input_);
        looper_.AddHandler(&recorder_);
        root_.SetFrame(XRect(0, 0, 420, 200));
        root_.SetBackColor(XColor(200, 200, 200, 255));
        root_.setVisible(true);
    }
    void TearDown() override {
        th::test::DeleteViewTree(root_);
        looper_.RemoveHandler(&recorder_);
        SetInputSource(nullptr);
        XView::ResetTemplateDefaults();
    }

    // An editor of 200 x 24 at (10, 10 + 30 * row) on a white ground, its invoker aimed at
    // the recorder.
    Probe* Make(XMessage attrs = XMessage(), int row = 0) {
        auto* e = new Probe();
        attrs.AddRect("frame", XRect(10, 10 + 30 * row, 210, 34 + 30 * row));
        attrs.AddColor("backcolor", kWhite);
        attrs.AddColor("forecolor", kBlack);
        e->Configure(attrs);
        root_.AddChild(e);
        EXPECT_EQ(kXOk, e->SetTarget(&recorder_, &looper_));
        return e;
    }
    Probe* MakeWith(const char* key, const char* value, int row = 0) {
        XMessage attrs;
        attrs.AddString(key, value);
        return Make(attrs, row);
    }
    // A press and release on the box at character boundary i (or at box x when pixel).
    void PressAt(XEditBox* box, int x, int clicks = 1, bool release = true) {
        const int y = box->Height() / 2;
        box->mouseDown(Event(*box, x, y, clicks));
        if (clicks > 1) box->mouseDoubleClick(Event(*box, x, y, clicks));
        if (release) box->mouseUp(Event(*box, x, y, clicks));
    }
    int XOf(XEditBox* box, int i) { return box->CharX(i) + box->ScrollOffset().x; }
    void Focus(XTextEditView* e) {
        PressAt(e->EditBox(), 1);
        ASSERT_EQ(XEditBox::FocusedBox(), e->EditBox());
    }
    bool Key(int code, int mods = 0, juce::juce_wchar text = 0) {
        return root_.keyPressed(K(code, juce::ModifierKeys(mods), text));
    }
    void Type(const char* text) {
        for (const char* c = text; *c; ++c) Key(*c, 0, static_cast<juce::juce_wchar>(*c));
    }
    void Pump() {
        for (int i = 0; i < 8; ++i) looper_.DispatchOnce(false);
    }
    juce::Image Snapshot() { return root_.createComponentSnapshot(root_.getLocalBounds(), false); }

    juce::ScopedJuceInitialiser_GUI gui_;
    th::test::FakeInput input_;
    XLooper looper_{"te-gui"};
    Recorder recorder_;
    XView root_;
};

TEST_F(JuceTextEditor, BuildsItsInnerViewsAndIsTheEdittextKeyword) {
    RegisterWidgetControls();
    std::unique_ptr<XView> made(XView::CreateView("EditText"));
    auto* fresh = dynamic_cast<XTextEditView*>(made.get());
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->Frame(), XRect(0, 0, 100, 100));
    EXPECT_EQ(fresh->Text(), "");
    ASSERT_NE(fresh->ClippingChild(), nullptr);
    EXPECT_STREQ(fresh->ClippingChild()->Name(), "clipping child");
    EXPECT_EQ(fresh->ClippingChild()->Frame(), XRect(1, 1, 99, 99));
    EXPECT_STREQ(fresh->EditBox()->Name(), "edit_box");
    EXPECT_EQ(fresh->EditBox()->ParentView(), fresh->ClippingChild());
    EXPECT_EQ(fresh->EditBox()->Frame().Width(), 16000000);
    made.reset();  // the editor takes its inner views with it

    XMessage attrs;
    attrs.AddString("text", "hello");
    attrs.AddString("style", "readonly, Password,noframe, bogus");
    Probe* e = Make(attrs);
    EXPECT_EQ(e->Text(), "hello");
    EXPECT_EQ(e->ClippingChild()->Frame(), XRect(1, 1, 199, 23));
    EXPECT_EQ(e->EditBox()->Frame(), XRect(0, 0, 16000000, 24));
    EXPECT_TRUE(e->EditBox()->IsReadOnly());
    EXPECT_TRUE(e->EditBox()->IsPassword());
    EXPECT_FALSE(e->EditBox()->IsNumeric());
    // The highlight colours default to the editor's colours swapped.
    EXPECT_EQ(e->EditBox()->HighlightBackColor(), kBlack);
    EXPECT_EQ(e->EditBox()->HighlightForeColor(), kWhite);
    EXPECT_EQ(e->EditBox()->Model().UndoCount(), 1);  // the template's text is one step

    // A read-only box takes no keys and no presses.
    e->EditBox()->SetFocus(true);
    EXPECT_FALSE(e->EditBox()->KeyDown('x', 0));
    EXPECT_EQ(e->EditBox()->CursorAt(XPoint(2, 2)), 0);
    EXPECT_EQ(e->Text(), "hello");
}

TEST_F(JuceTextEditor, FocusSelectsAllTypingReplacesItAndEscapeUndoesOneStep) {
    Probe* e = MakeWith("text", "old");
    Focus(e);
    XEditBox* box = e->EditBox();
    // The press after the focus collapsed the select-all; focus again by key.
    box->SetFocus(false);
    e->SetFocus(true);
    EXPECT_EQ(box->SelectionStart().x, 0);
    EXPECT_EQ(box->SelectionStop().x, 3);
    EXPECT_GT(e->Told(kXMsgEditSelection), 0);
    e->told.clear();
    e->edited = 0;

    Type("abc");
    EXPECT_EQ(e->Text(), "abc");
    EXPECT_TRUE(box->IsModified());
    // Escape takes back the c, leaves the field unhandled and commits nothing.
    EXPECT_FALSE(Key(K::escapeKey));
    EXPECT_EQ(e->Text(), "ab");
    EXPECT_EQ(XEditBox::FocusedBox(), nullptr);
    EXPECT_EQ(e->Told(kXMsgEditCommit), 0);
    EXPECT_EQ(e->edited, 1);
    EXPECT_EQ(box->Caret().x, 0);

    // The edit end reached the invoker's target with the editor and its root.
    Pump();
    ASSERT_FALSE(recorder_.messages.empty());
    const XMessage& end = recorder_.messages.back();
    EXPECT_EQ(end.What(), kXMsgEditFinished);
    EXPECT_EQ(end.GetPointer("texteditview"), static_cast<XView*>(e));
    EXPECT_EQ(end.GetPointer("pView"), static_cast<XView*>(&root_));

    // Alt+Backspace undoes one step each; with none left it does nothing.
    e->SetFocus(true);
    Key(K::endKey);
    Type("d");
    EXPECT_EQ(e->Text(), "abd");
    EXPECT_TRUE(Key(K::backspaceKey, juce::ModifierKeys::altModifier));
    EXPECT_EQ(e->Text(), "ab");
    while (box->Model().UndoCount() > 0) box->Undo();
    const std::string before = e->Text().CStr();
    EXPECT_TRUE(Key(K::backspaceKey, juce::ModifierKeys::altModifier));
    EXPECT_EQ(e->Text(), before.c_str());

    // Leaving with a change made commits it first.
    Type("z");
    e->told.clear();
    e->SetFocus(false);
    EXPECT_EQ(e->Told(kXMsgEditCommit), 1);
    EXPECT_FALSE(box->IsModified());
}

TEST_F(JuceTextEditor, TabMovesTheFocusToTheNextFieldAndEscapeKeepsAnUneditedText) {
    Probe* first = MakeWith("text", "one");
    Probe* second = MakeWith("text", "two", 1);
    Focus(first);
    Type("x");
    EXPECT_TRUE(Key(K::tabKey));
    EXPECT_EQ(XEditBox::FocusedBox(), second->EditBox());
    EXPECT_EQ(first->Told(kXMsgEditCommit), 1);
    EXPECT_EQ(second->EditBox()->SelectionStop().x, 3);
    EXPECT_TRUE(Key(K::tabKey, juce::ModifierKeys::shiftModifier));
    EXPECT_EQ(XEditBox::FocusedBox(), first->EditBox());

    // Escape without an edit leaves the text that was put in.
    EXPECT_FALSE(Key(K::escapeKey));
    EXPECT_EQ(first->Text(), "xone");
    second->SetFocus(true);
    EXPECT_FALSE(Key(K::escapeKey));
    EXPECT_EQ(second->Text(), "two");
}

TEST_F(JuceTextEditor, KeysMoveSelectDeleteAndPassOnAsTheTableSays) {
    struct Case {
        int from, to;  // the caret ends at `to`
        int code, mods;
        const char* text;
        int start, stop, caret;
        bool handled;
    } cases[] = {
        {2, 2, K::homeKey, 0, "hello", 0, 0, 0, true},
        {1, 3, K::homeKey, 0, "hello", 0, 0, 0, true},
        {1, 3, K::homeKey, juce::ModifierKeys::shiftModifier, "hello", 0, 1, 0, true},
        {2, 2, K::homeKey, juce::ModifierKeys::shiftModifier, "hello", 0, 2, 0, true},
        {2, 2, K::endKey, 0, "hello", 5, 5, 5, true},
        {3, 1, K::endKey, juce::ModifierKeys::shiftModifier, "hello", 1, 5, 5, true},
        {2, 2, K::leftKey, 0, "hello", 1, 1, 1, true},
        {0, 0, K::leftKey, 0, "hello", 0, 0, 0, true},
        {1, 3, K::leftKey, 0, "hello", 0, 0, 0, true},
        {1, 3, K::rightKey, 0, "hello", 4, 4, 4, true},
        {2, 2, K::leftKey, juce::ModifierKeys::shiftModifier, "hello", 1, 2, 1, true},
        {1, 3, K::leftKey, juce::ModifierKeys::shiftModifier, "hello", 1, 2, 2, true},
        {3, 1, K::rightKey, juce::ModifierKeys::shiftModifier, "hello", 2, 3, 2, true},
        {5, 5, K::rightKey, juce::ModifierKeys::shiftModifier, "hello", 5, 5, 5, true},
        {0, 0, K::backspaceKey, 0, "hello", 0, 0, 0, true},
        {2, 2, K::backspaceKey, 0, "hllo", 1, 1, 1, true},
        {2, 2, K::deleteKey, 0, "helo", 2, 2, 2, true},
        {1, 3, K::deleteKey, 0, "hlo", 1, 1, 1, true},
        {4, 1, K::backspaceKey, 0, "ho", 1, 1, 1, true},
        {2, 2, 'a', juce::ModifierKeys::ctrlModifier, "hello", 2, 2, 2, false},
        {2, 2, 'x', juce::ModifierKeys::altModifier, "hello", 2, 2, 2, false},
        {2, 2, K::F2Key, 0, "hello", 2, 2, 2, true},
        {1, 3, 'Q', 0, "hqlo", 2, 2, 2, true},
    };
    Probe* e = MakeWith("text", "hello");
    XEditBox* box = e->EditBox();
    for (const Case& c : cases) {
        e->SetText("hello", false);
        e->SetFocus(true);
        box->SetSelection(XEditPos(c.from), XEditPos(c.from), true);
        box->SetSelection(XEditPos(c.from), XEditPos(c.to), true);
        ASSERT_EQ(box->Caret().x, c.to);
        const std::string label =
            std::to_string(c.code) + " from " + std::to_string(c.from) + ".." + std::to_string(c.to);
        EXPECT_EQ(Key(c.code, c.mods, c.code == 'Q' ? 'q' : 0), c.handled) << label;
        EXPECT_EQ(e->Text(), c.text) << label;
        EXPECT_EQ(box->SelectionStart().x, c.start) << label;
        EXPECT_EQ(box->SelectionStop().x, c.stop) << label;
        EXPECT_EQ(box->Caret().x, c.caret) << label;
    }
}

TEST_F(JuceTextEditor, NumericBoxesCapsLockAndShiftShapeTypedCharacters) {
    Probe* numeric = MakeWith("style", "Numeric");
    Focus(numeric);
    Type("a1b-2.3z");
    EXPECT_EQ(numeric->Text(), "1-2.3");

    Probe* plain = Make(XMessage(), 1);
    Focus(plain);
    Key('1', juce::ModifierKeys::shiftModifier, '!');
    Key('A', juce::ModifierKeys::shiftModifier, 'A');
    Type("b 9");
    EXPECT_EQ(plain->Text(), "!Ab 9");

    // Caps Lock (the parameter "keyboard\caps" at 1) shifts letters and digits alike.
    XParamDesc row = th::test::ParamRow("caps", 0, 0, 1, 0, 2);
    std::unique_ptr<XNumericParam> ownCaps;
    XParam* caps = FindParam("keyboard\\caps");
    if (!caps) {
        ownCaps = std::make_unique<XNumericParam>(&row);
        ASSERT_TRUE(ownCaps->Register("keyboard\\caps"));
        caps = ownCaps.get();
    }
    caps->SetValue(1, false);
    Probe* capped = Make(XMessage(), 2);
    Focus(capped);
    Type("a1");
    caps->SetValue(0, false);
    EXPECT_EQ(capped->Text(), "A!");
}

TEST_F(JuceTextEditor, PressesPlaceTheCaretUnderThePointerScrolledOrNot) {
    Probe* e = MakeWith("text", "abcdefgh");
    XEditBox* box = e->EditBox();
    Focus(e);
    // The nearer boundary of the character under the pointer.
    PressAt(box, XOf(box, 3) + 1);
    EXPECT_EQ(box->Caret().x, 3);
    EXPECT_FALSE(box->HasSelection());
    PressAt(box, XOf(box, 4) - 1);
    EXPECT_EQ(box->Caret().x, 4);
    PressAt(box, 150);
    EXPECT_EQ(box->Caret().x, 8);

    // A drag selects from the press; a Shift press moves the nearer end.
    box->mouseDown(Event(*box, XOf(box, 2), 5));
    box->mouseDrag(Event(*box, XOf(box, 6), 5));
    box->mouseUp(Event(*box, XOf(box, 6), 5));
    EXPECT_EQ(box->SelectionStart().x, 2);
    EXPECT_EQ(box->SelectionStop().x, 6);
    input_.shift = true;
    PressAt(box, XOf(box, 5));
    EXPECT_EQ(box->SelectionStart().x, 2);
    EXPECT_EQ(box->SelectionStop().x, 5);
    PressAt(box, XOf(box, 3));
    EXPECT_EQ(box->SelectionStart().x, 3);
    EXPECT_EQ(box->SelectionStop().x, 5);
    PressAt(box, XOf(box, 1));
    EXPECT_EQ(box->SelectionStart().x, 1);
    EXPECT_EQ(box->SelectionStop().x, 5);
    input_.shift = false;
    // A double click selects everything in a plain box.
    PressAt(box, XOf(box, 4), 2);
    EXPECT_EQ(box->SelectionStart().x, 0);
    EXPECT_EQ(box->SelectionStop().x, 8);

    // A long text scrolls the caret into view, and a press still lands under the pointer.
    Key(K::endKey);
    Type("ijklmnopqrstuvwxyz0123456789ijklmnopqrstuvwxyz0123456789");
    const int clipWidth = e->ClippingChild()->Width();
    EXPECT_LT(box->ScrollOffset().x, 0);
    EXPECT_GE(XOf(box, box->Caret().x), 0);
    EXPECT_LT(XOf(box, box->Caret().x), clipWidth);
    const int target = box->Length() - 10;
    ASSERT_GT(XOf(box, target), 0);
    PressAt(box, XOf(box, target) + 1);
    EXPECT_EQ(box->Caret().x, target);
    Key(K::homeKey);
    EXPECT_EQ(box->ScrollOffset().x, 0);
}

TEST_F(JuceTextEditor, TimeFieldsSelectStepAndRepeatTheirFields) {
    Probe* e = MakeWith("text", "01:59");
    XEditBox* box = e->EditBox();
    box->SetTimeField(true);
    Focus(e);
    // A double click selects the field under the pointer and marks the box changed.
    PressAt(box, XOf(box, 4), 2);
    EXPECT_EQ(box->SelectionStart().x, 3);
    EXPECT_EQ(box->SelectionStop().x, 5);
    EXPECT_TRUE(box->IsModified());

    e->edited = 0;
    EXPECT_TRUE(Key(K::upKey));
    EXPECT_EQ(e->Text(), "01:60");
    EXPECT_EQ(e->edited, 1);
    EXPECT_TRUE(Key(K::pageDownKey));
    EXPECT_EQ(e->Text(), "01:50");
    // Home on the selected field of a changed box only commits.
    e->told.clear();
    EXPECT_TRUE(Key(K::homeKey));
    EXPECT_EQ(e->Told(kXMsgEditCommit), 1);
    EXPECT_EQ(box->SelectionStart().x, 3);
    EXPECT_FALSE(box->IsModified());

    // The upper half of the selected field steps up, the lower half down, repeating while
    // held.
    const int mid = XOf(box, 4);
    EXPECT_EQ(box->CursorAt(XPoint(mid, 2)), kXCursorStepUp);
    EXPECT_EQ(box->CursorAt(XPoint(mid, box->Height() - 2)), kXCursorStepDown);
    EXPECT_EQ(box->CursorAt(XPoint(XOf(box, 1), 2)), 1);
    box->mouseDown(Event(*box, mid, 2));
    EXPECT_EQ(e->Text(), "01:51");
    EXPECT_TRUE(box->IsStepping());
    box->HandlePulse(kXPulseFieldStep);
    EXPECT_EQ(e->Text(), "01:52");
    box->mouseUp(Event(*box, mid, 2));
    EXPECT_FALSE(box->IsStepping());
    box->HandlePulse(kXPulseFieldStep);
    EXPECT_EQ(e->Text(), "01:52");
    box->mouseDown(Event(*box, mid, box->Height() - 2));
    box->mouseUp(Event(*box, mid, box->Height() - 2));
    EXPECT_EQ(e->Text(), "01:51");

    // Two-digit fields keep their zero; nothing goes below 0.
    struct Case {
        const char* text;
        int key;
        const char* after;
    } cases[] = {{"09", K::downKey, "08"}, {"00", K::downKey, "00"}, {"99", K::upKey, "100"}};
    for (const Case& c : cases) {
        e->SetText(c.text, false);
        box->SetSelection(XEditPos(0), XEditPos(2), true);
        Key(c.key);
        EXPECT_EQ(e->Text(), c.after) << c.text;
        EXPECT_EQ(box->SelectionStop().x, box->Length()) << c.text;  // the whole field stays selected
    }
}

TEST_F(JuceTextEditor, TheBoundParameterTakesCommitsAndShowsItsValueAgainWhenItRefuses) {
    XParamDesc row = th::test::ParamRow("level", 0, 0, 99, 40, 100);
    XNumericParam level(&row);
    ASSERT_TRUE(level.Register("te\\level"));
    Probe* e = MakeWith("param", "te\\level");
    const std::string shown = e->Text().CStr();
    EXPECT_EQ(shown, level.Text());

    Focus(e);
    e->SetFocus(false);
    e->SetFocus(true);
    Type("42");
    e->SetFocus(false);
    EXPECT_DOUBLE_EQ(level.Value(), 42);
    EXPECT_STREQ(e->Text().CStr(), level.Text());

    // A text the parameter refuses: the value stays, and the editor shows it again.
    e->SetFocus(true);
    Type("zz");
    e->SetFocus(false);
    EXPECT_DOUBLE_EQ(level.Value(), 42);
    EXPECT_STREQ(e->Text().CStr(), level.Text());

    // The step messages step the parameter; a change of the parameter shows its text.
    XMessage up(kXMsgStepUp);
    e->MessageReceived(&up);
    EXPECT_DOUBLE_EQ(level.Value(), 43);
    level.SetValue(7, true);
    EXPECT_STREQ(e->Text().CStr(), level.Text());

    // 'text' sets the text (an undo step) and may select all; 'selA' selects all.
    XMessage set(kXMsgSetEditText);
    set.AddString("text", "hello");
    set.AddBool("selectAll", true);
    e->MessageReceived(&set);
    EXPECT_EQ(e->Text(), "hello");
    EXPECT_EQ(e->EditBox()->SelectionStop().x, 5);
    e->EditBox()->SetSelection(XEditPos(1), XEditPos(1), true);
    XMessage selA(kXMsgEditSelectAll);
    e->MessageReceived(&selA);
    EXPECT_EQ(e->EditBox()->SelectionStop().x, 5);
    EXPECT_EQ(XEditBox::FocusedBox(), e->EditBox());
    e->SetFocus(false);
}

TEST_F(JuceTextEditor, ADisablingParameterStopsKeysPressesAndSteppingAndDimsTheText) {
    XParamDesc row = th::test::ParamRow("lock", 0, 0, 1, 0, 2);
    XNumericParam lock(&row);
    ASSERT_TRUE(lock.Register("te\\lock"));
    XMessage attrs;
    attrs.AddString("text", "12:34");
    attrs.AddString("disableparam", "te\\lock");
    attrs.AddInt32("disableVals", 1);
    Probe* e = Make(attrs);
    Probe* normal = MakeWith("text", "12:34", 1);
    XEditBox* box = e->EditBox();
    lock.SetValue(1, true);
    ASSERT_TRUE(e->IsDisabledByParam());
    EXPECT_FALSE(box->KeyDown('x', 0));
    box->SetSelection(XEditPos(0), XEditPos(2), true);
    e->Step(true, 1);
    EXPECT_EQ(e->Text(), "12:34");
    EXPECT_EQ(box->CursorAt(XPoint(2, 2)), 0);
    PressAt(box, 3);
    EXPECT_NE(XEditBox::FocusedBox(), box);
    box->SetSelection(XEditPos(0), XEditPos(0), true);

    // The disabled text is drawn in dark grey where the other box draws black.
    const juce::Image shot = Snapshot();
    XColor darkest(255, 255, 255, 255);
    XColor darkestNormal(255, 255, 255, 255);
    for (int y = 11; y < 33; ++y) {
        for (int x = 11; x < 60; ++x) {
            const XColor a = Pixel(shot, x, y);
            const XColor b = Pixel(shot, x, y + 30);
            if (a.red + a.green + a.blue < darkest.red + darkest.green + darkest.blue) darkest = a;
            if (b.red + b.green + b.blue < darkestNormal.red + darkestNormal.green + darkestNormal.blue)
                darkestNormal = b;
        }
    }
    EXPECT_LT(darkestNormal.red, 40);
    EXPECT_GE(darkest.red, 70);
    EXPECT_LE(darkest.red, 120);
    (void)normal;
    lock.SetValue(0, true);
}

TEST_F(JuceTextEditor, PixelsShowTheCaretTheTintedSelectionAndAsterisksForPasswords) {
    XMessage secretAttrs;
    secretAttrs.AddString("text", "abc");
    secretAttrs.AddString("style", "password");
    Probe* secret = Make(secretAttrs);
    Probe* stars = MakeWith("text", "***", 1);
    XMessage hiliteAttrs;
    hiliteAttrs.AddString("text", "abcdef");
    hiliteAttrs.AddColor("hilitebackcolor", XColor(255, 0, 0, 255));
    Probe* tinted = Make(hiliteAttrs, 2);

    EXPECT_EQ(secret->EditBox()->CharX(3), stars->EditBox()->CharX(3));
    juce::Image shot = Snapshot();
    for (int y = 10; y < 34; ++y)
        for (int x = 10; x < 210; ++x) ASSERT_EQ(Pixel(shot, x, y), Pixel(shot, x, y + 30)) << x << "," << y;
    EXPECT_EQ(secret->Text(), "abc");

    // The focused password box puts its caret behind the third asterisk.
    Focus(secret);
    Key(K::endKey);
    XEditBox* box = secret->EditBox();
    ASSERT_TRUE(XEditBox::CaretVisible());
    shot = Snapshot();
    const int caretX = 10 + 1 + box->CaretRect().left;  // editor + clipping child + box
    int caretInk = 0;
    for (int y = 12; y < 32; ++y) caretInk += Pixel(shot, caretX, y) == kBlack;
    EXPECT_GE(caretInk, 18);
    // The caret blinks off with the next pulse.
    box->HandlePulse(kXPulseCaret);
    EXPECT_FALSE(XEditBox::CaretVisible());
    shot = Snapshot();
    EXPECT_EQ(Pixel(shot, caretX, 30), kWhite);

    // A selection is tinted with the highlight colour at half strength, text and all.
    tinted->SetFocus(true);
    tinted->EditBox()->SetSelection(XEditPos(0), XEditPos(3), true);
    shot = Snapshot();
    const XRect sel = tinted->EditBox()->SelectionRect();
    const int top = 10 + 60 + 1;
    EXPECT_EQ(sel.left, 0);
    const XColor tint = Pixel(shot, 11 + sel.right - 1, top + 1);
    EXPECT_EQ(tint.red, 255);
    EXPECT_NEAR(tint.green, 127, 2);
    EXPECT_NEAR(tint.blue, 127, 2);
    EXPECT_EQ(Pixel(shot, 11 + sel.right + 1, top + 1), kWhite);
    tinted->SetFocus(false);
}

TEST_F(JuceTextEditor, RemovingAFocusedEditorEndsItsEditing) {
    Probe* e = MakeWith("text", "abc");
    Focus(e);
    Type("x");
    root_.RemoveChild(e);
    EXPECT_EQ(root_.Container().FocusView(), nullptr);
    delete e;
    EXPECT_EQ(XEditBox::FocusedBox(), nullptr);
    // Keys after it went reach no one.
    EXPECT_FALSE(Key('y', 0, 'y'));
}

}  // namespace
