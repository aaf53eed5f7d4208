// The single-line text editor: typing, selecting, undo and its budget, password and numeric
// boxes, field stepping, commits and edit ends, scrolling, the entry request, drawing, and
// template attributes that are missing or out of range.
#include "qt/widgets/XTextEditView.h"

#include <gtest/gtest.h>

#include <QTest>

#include "ControlTestSupport.h"
#include "ParamTestSupport.h"
#include "core/XParam.h"
#include "core/XNumericParam.h"
#include "qt/views/XFont.h"

using th::test::CountColor;
using th::test::CountOther;
using th::test::HostImage;
using th::test::Recorder;

namespace {

const XColor kBack(255, 255, 255, 255);
const XColor kFore(0, 0, 0, 255);

XQtApplication& App() {
    return th::test::FrameworkApp("texteditor");
}

class TextEditor : public ::testing::Test {
protected:
    void SetUp() override {
        App();
        XView::ResetTemplateDefaults();
        SetInputSource(&input);
        host = th::test::ShowHost(400, 200);
        App().AddHandler(&recorder);
    }
    void TearDown() override {
        th::test::DeleteHost(host);
        App().RemoveHandler(&recorder);
        SetInputSource(nullptr);
    }

    // An editor of 200 x 24 at (10, 10), configured from the extra attributes, in the host;
    // its edit-end messages go to the recorder.
    XTextEditView* Make(XMessage attrs = XMessage(0), XTextEditView* editor = nullptr,
                        XRect frame = XRect(10, 10, 210, 34)) {
        if (!editor) editor = new XTextEditView();
        XRect given;
        if (attrs.FindRect("frame", &given) != kXOk) attrs.AddRect("frame", frame);
        attrs.AddColor("backcolor", kBack);
        attrs.AddColor("forecolor", kFore);
        editor->Configure(attrs);
        host->AddView(editor);
        EXPECT_EQ(kXOk, editor->SetTarget(&recorder, nullptr));
        return editor;
    }
    // A host point inside the editor's text at character index i.
    QPoint At(XTextEditView* e, int i) {
        XEditBox* box = e->EditBox();
        const int x = box->CharX(i) + (box->CharX(i + 1) - box->CharX(i)) / 2;
        XPoint p(x, box->Height() / 2);
        box->LocalToWindowPoint(p);
        return QPoint(p.x, p.y);
    }
    void Type(const char* text, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        for (const char* c = text; *c; ++c) {
            const char ch = *c;
            int key = ch;
            if (ch >= 'a' && ch <= 'z') key = Qt::Key_A + (ch - 'a');
            QTest::keyClick(host, static_cast<Qt::Key>(key), mods);
        }
    }
    void Key(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) { QTest::keyClick(host, key, mods); }
    void Focus(XTextEditView* e) {
        QTest::mouseClick(host, Qt::LeftButton, Qt::NoModifier, At(e, 0));
        ASSERT_EQ(XEditBox::FocusedBox(), e->EditBox());
    }

    th::test::FakeInput input;
    Recorder recorder;
    XQView* host = nullptr;
};

TEST_F(TextEditor, TypingBuildsTheChildrenAndUndoRemovesTheLastEdits) {
    XTextEditView* e = Make();
    XView* clip = e->FindView("clipping child", false);
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->Frame(), XRect(1, 1, 199, 23));
    EXPECT_EQ(e->EditBox()->Parent(), clip);
    EXPECT_EQ(e->EditBox()->Frame(), XRect(0, 0, 16000000, 24));

    Focus(e);
    Type("ab");
    EXPECT_EQ(e->Text(), "ab");
    EXPECT_EQ(e->EditBox()->Caret().x, 2);
    Key(Qt::Key_Backspace, Qt::ControlModifier);
    EXPECT_EQ(e->Text(), "a");
    Key(Qt::Key_Backspace, Qt::ControlModifier);
    EXPECT_EQ(e->Text(), "");
    Key(Qt::Key_Backspace, Qt::ControlModifier);
    EXPECT_EQ(e->Text(), "");

    // Deletions are undone too, and the caret edits in the middle.
    Type("hello");
    Key(Qt::Key_Left);
    Key(Qt::Key_Left);
    Key(Qt::Key_Backspace);
    EXPECT_EQ(e->Text(), "helo");
    Key(Qt::Key_Delete);
    EXPECT_EQ(e->Text(), "heo");
    Key(Qt::Key_Backspace, Qt::ControlModifier);
    Key(Qt::Key_Backspace, Qt::ControlModifier);
    EXPECT_EQ(e->Text(), "hello");
    Key(Qt::Key_Home);
    Type("x");
    EXPECT_EQ(e->Text(), "xhello");
    Key(Qt::Key_End);
    Type("y");
    EXPECT_EQ(e->Text(), "xhelloy");
}

TEST_F(TextEditor, UndoListKeepsItsBudget) {
    XTextEditView* e = Make();
    XEditBox* box = e->EditBox();
    const QString big(3000, QLatin1Char('x'));
    const int cost = 3000 + kXUndoRecordCost;
    for (int i = 1; i <= 8; ++i) {
        box->Insert(big, true);
        // Five records are always kept; beyond them the oldest goes once over the budget.
        EXPECT_EQ(box->UndoCount(), std::min(i, 5)) << i;
        EXPECT_EQ(box->UndoCost(), std::min(i, 5) * cost) << i;
    }
    // Small records are all kept while the budget holds.
    XTextEditView* small = Make(XMessage(0), nullptr, XRect(10, 40, 210, 64));
    for (int i = 0; i < 20; ++i) small->EditBox()->Insert("ab", true);
    EXPECT_EQ(small->EditBox()->UndoCount(), 20);
}

TEST_F(TextEditor, CharactersAreFilteredAndShifted) {
    XMessage numericAttrs(0);
    numericAttrs.AddString("style", "Numeric");
    XTextEditView* numeric = Make(numericAttrs);
    XTextEditView* plain = Make(XMessage(0), nullptr, XRect(10, 40, 210, 64));

    Focus(numeric);
    Type("a1b-2.3z");
    EXPECT_EQ(numeric->Text(), "1-2.3");
    // Keys with Control or Alt and keys outside 0x20..0x7E are not taken.
    QTest::keyClick(host, Qt::Key_4, Qt::AltModifier);
    QTest::keyClick(host, Qt::Key_F2);
    EXPECT_EQ(numeric->Text(), "1-2.3");

    Focus(plain);
    QTest::keyClick(host, Qt::Key_1, Qt::ShiftModifier);
    QTest::keyClick(host, Qt::Key_A, Qt::ShiftModifier);
    Type("b 9");
    EXPECT_EQ(plain->Text(), "!Ab 9");
    // Typing over a selection replaces it.
    Key(Qt::Key_Home, Qt::ShiftModifier);
    EXPECT_TRUE(plain->EditBox()->HasSelection());
    Type("q");
    EXPECT_EQ(plain->Text(), "q");
}

TEST_F(TextEditor, PasswordBoxShowsAsterisks) {
    XMessage attrs(0);
    attrs.AddString("style", "noframe, password");
    attrs.AddString("text", "abc");
    XTextEditView* secret = Make(attrs);
    XMessage starsAttrs(0);
    starsAttrs.AddString("style", "noframe");
    starsAttrs.AddString("text", "***");
    XTextEditView* stars = Make(starsAttrs, nullptr, XRect(10, 60, 210, 84));
    EXPECT_EQ(secret->Text(), "abc");
    XString latin;
    secret->GetText(latin);
    EXPECT_STREQ(latin.CStr(), "abc");
    EXPECT_EQ(secret->EditBox()->CharX(3), stars->EditBox()->CharX(3));

    // The two boxes draw the same pixels.
    const QImage image = HostImage(host);
    const QImage a = image.copy(10, 10, 200, 24);
    const QImage b = image.copy(10, 60, 200, 24);
    EXPECT_EQ(a, b);
    EXPECT_GT(CountOther(image, XRect(11, 11, 60, 33), QColor(255, 255, 255)), 0);

    // The caret goes behind the third character.
    Focus(secret);
    Key(Qt::Key_End);
    EXPECT_EQ(secret->EditBox()->Caret().x, 3);
    EXPECT_EQ(secret->EditBox()->CaretRect().left, stars->EditBox()->CharX(3));
}

TEST_F(TextEditor, TimeFieldsStepByDoubleClickKeysAndZones) {
    XTextEditView* e = Make();
    XEditBox* box = e->EditBox();
    box->SetTimeMode(true);
    e->SetText("00:09:59:00", false);

    Focus(e);
    QTest::mouseDClick(host, Qt::LeftButton, Qt::NoModifier, At(e, 4));
    EXPECT_EQ(box->SelectionStart().x, 3);
    EXPECT_EQ(box->SelectionStop().x, 5);
    Key(Qt::Key_Up);
    EXPECT_EQ(e->Text(), "00:10:59:00");
    Key(Qt::Key_PageDown);
    EXPECT_EQ(e->Text(), "00:00:59:00");
    Key(Qt::Key_Down);  // never below 0
    EXPECT_EQ(e->Text(), "00:00:59:00");

    // 99 up is 100 and the selection grows by one character.
    e->SetText("00:99", false);
    box->SetSelection(XEditPos(3), XEditPos(5), true);
    box->StepField(true, 1);
    EXPECT_EQ(e->Text(), "00:100");
    EXPECT_EQ(box->SelectionStart().x, 3);
    EXPECT_EQ(box->SelectionStop().x, 6);
    // 100 down is 99 and the selection shrinks with it (it never reaches past the field).
    box->StepField(false, 1);
    EXPECT_EQ(e->Text(), "00:99");
    EXPECT_EQ(box->SelectionStop().x, 5);

    // A one-character field 0 stepped down stays 0, without a leading zero.
    e->SetText("0:5", false);
    box->SetSelection(XEditPos(0), XEditPos(1), true);
    box->StepField(false, 1);
    EXPECT_EQ(e->Text(), "0:5");
    box->StepField(true, 1);
    EXPECT_EQ(e->Text(), "1:5");

    // Without the field selected nothing steps.
    box->SetSelection(XEditPos(0), XEditPos(3), true);
    box->StepField(true, 1);
    EXPECT_EQ(e->Text(), "1:5");

    // Pressing the upper or lower half of the selected field steps it (cursor zones 23, 22).
    e->SetText("00:09:59:00", false);
    box->SetSelection(XEditPos(3), XEditPos(5), true);
    XPoint inField(box->CharX(4), 2);
    EXPECT_EQ(box->CursorAt(inField), kXCursorStepUp);
    EXPECT_EQ(box->CursorAt(XPoint(inField.x, box->Height() - 2)), kXCursorStepDown);
    EXPECT_EQ(box->CursorAt(XPoint(box->CharX(7), 2)), 1);
    box->LocalToWindowPoint(inField);
    QTest::mousePress(host, Qt::LeftButton, Qt::NoModifier, QPoint(inField.x, inField.y));
    EXPECT_EQ(e->Text(), "00:10:59:00");
    EXPECT_TRUE(box->IsStepping());
    // Held, the step repeats on the pulse 'txID'.
    box->HandlePulse(kXPulseFieldStep);
    EXPECT_EQ(e->Text(), "00:11:59:00");
    QTest::mouseRelease(host, Qt::LeftButton, Qt::NoModifier, QPoint(inField.x, inField.y));
    EXPECT_FALSE(box->IsStepping());
    box->HandlePulse(kXPulseFieldStep);
    EXPECT_EQ(e->Text(), "00:11:59:00");
}

TEST_F(TextEditor, EnterCommitsEscapeDoesNotAndEveryFocusLossEndsTheEdit) {
    XParamDesc row = th::test::ParamRow("Level", kXUnitInteger, 0, 100, 5, 101);
    XNumericParam level(&row);
    XMessage attrs(0);
    attrs.AddPointer("param", &level);
    XTextEditView* e = Make(attrs);
    EXPECT_EQ(e->Text(), QString::fromLatin1(level.Text()));

    Focus(e);
    EXPECT_EQ(e->EditBox()->SelectionStop().x, 0);  // the click collapsed the select-all
    Key(Qt::Key_End);
    Key(Qt::Key_Backspace);
    Type("42");
    Key(Qt::Key_Return);
    EXPECT_EQ(XEditBox::FocusedBox(), nullptr);
    EXPECT_EQ(level.Value(), 42.0);
    ASSERT_TRUE(th::test::DispatchUntil(App(), [&] { return recorder.Count(kXMsgEditFinished) >= 1; }));
    const XMessage* end = recorder.Last(kXMsgEditFinished);
    EXPECT_EQ(end->GetPointer("texteditview"), e);

    Focus(e);
    Key(Qt::Key_End);
    Type("7");
    Key(Qt::Key_Escape);
    EXPECT_EQ(XEditBox::FocusedBox(), nullptr);
    EXPECT_EQ(level.Value(), 42.0);
    EXPECT_EQ(e->Text(), "427");  // the text stays as typed until the parameter changes
    ASSERT_TRUE(th::test::DispatchUntil(App(), [&] { return recorder.Count(kXMsgEditFinished) >= 2; }));

    // A parameter change brings the text up to date; a rejected text leaves the parameter.
    level.SetValue(13, true);
    EXPECT_EQ(e->Text(), "13");
    Focus(e);
    e->SelectAll();
    Type("zz");
    e->EditBox()->SetCommitPending(true);
    e->SetText("abc", true);
    Key(Qt::Key_Return);
    EXPECT_EQ(level.Value(), 13.0);

    // Steps from the spinner's buttons, and the 'text' message.
    XMessage up(kXMsgStepUp);
    e->MessageReceived(&up);
    EXPECT_EQ(level.Value(), 14.0);
    XMessage down(kXMsgStepDown);
    e->MessageReceived(&down);
    e->MessageReceived(&down);
    EXPECT_EQ(level.Value(), 12.0);
    XMessage set(kXMsgSetEditText);
    set.AddString("text", "new text");
    set.AddBool("selectAll", true);
    e->MessageReceived(&set);
    EXPECT_EQ(e->Text(), "new text");
    EXPECT_EQ(e->EditBox()->SelectionStop().x, 8);

    // A commit while the parameter's disable rule holds changes nothing.
    XParamDesc lockRow = th::test::ParamRow("Lock", kXUnitOnOff, 0, 1, 1);
    XNumericParam lock(&lockRow);
    e->SetDisableParam(&lock);
    e->AddDisableValue(1);
    e->SetText("77", false);
    XMessage commit(kXMsgEditCommit);
    e->MessageReceived(&commit);
    EXPECT_EQ(level.Value(), 12.0);
    // ... and the box refuses keys and presses.
    int mods = 0;
    EXPECT_FALSE(e->EditBox()->KeyDown('5', &mods));
    EXPECT_EQ(e->EditBox()->CursorAt(XPoint(2, 2)), 0);
    e->SetDisableParam(nullptr);
    host->RemoveView(e);
    delete e;
}

TEST_F(TextEditor, MouseSelectionAndShiftKeys) {
    XTextEditView* e = Make();
    XEditBox* box = e->EditBox();
    e->SetText("abcdefgh", false);
    Focus(e);
    // Drag from c to f selects c..f.
    QTest::mousePress(host, Qt::LeftButton, Qt::NoModifier, At(e, 2));
    QTest::mouseMove(host, At(e, 5));
    box->MouseMoved(XPoint(box->CharX(5) + 1, 2), 1);
    QTest::mouseRelease(host, Qt::LeftButton, Qt::NoModifier, At(e, 5));
    EXPECT_EQ(box->SelectionStart().x, 2);
    EXPECT_EQ(box->SelectionStop().x, 5);
    ASSERT_TRUE(th::test::DispatchUntil(App(), [] { return true; }));

    // Shift+Left grows the selection on the caret's side, Shift+Right shrinks it.
    box->SetSelection(XEditPos(4), XEditPos(4), true);
    Key(Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(box->SelectionStart().x, 3);
    EXPECT_EQ(box->SelectionStop().x, 4);
    Key(Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(box->SelectionStart().x, 2);
    Key(Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(box->SelectionStart().x, 3);
    // Shift+End selects to the end; Shift+Home from the earlier point to the start.
    Key(Qt::Key_End, Qt::ShiftModifier);
    EXPECT_EQ(box->SelectionStart().x, 3);
    EXPECT_EQ(box->SelectionStop().x, 8);
    Key(Qt::Key_Home, Qt::ShiftModifier);
    EXPECT_EQ(box->SelectionStart().x, 0);
    EXPECT_EQ(box->SelectionStop().x, 3);
    // A Shift press extends the selection.
    input.shift = true;
    QTest::mouseClick(host, Qt::LeftButton, Qt::ShiftModifier, At(e, 6));
    input.shift = false;
    EXPECT_EQ(box->SelectionStart().x, 0);
    EXPECT_EQ(box->SelectionStop().x, 6);
    // A double click outside time mode selects all; a plain click collapses.
    QTest::mouseDClick(host, Qt::LeftButton, Qt::NoModifier, At(e, 1));
    EXPECT_EQ(box->SelectionStop().x, 8);
    EXPECT_EQ(box->SelectionStart().x, 0);
    QTest::mouseClick(host, Qt::LeftButton, Qt::NoModifier, At(e, 1));
    EXPECT_FALSE(box->HasSelection());
    EXPECT_EQ(box->Caret().x, 1);
}

TEST_F(TextEditor, LongTextScrollsToTheCaretAndBackOnFocusLoss) {
    XTextEditView* e = Make(XMessage(0), nullptr, XRect(10, 10, 70, 34));
    XEditBox* box = e->EditBox();
    Focus(e);
    Type("abcdefghijklmnopqrstuvwxyzabcdefghijklmnop");
    EXPECT_LT(box->ScrollOffset().x, 0);
    // The caret stays inside the clipping child.
    const int32 caretLeft = box->CharX(box->Caret().x) + box->ScrollOffset().x;
    EXPECT_GE(caretLeft, 0);
    EXPECT_LT(caretLeft, e->ClippingChild()->Width());
    Key(Qt::Key_Home);
    EXPECT_EQ(box->ScrollOffset().x, 0);
    Key(Qt::Key_End);
    EXPECT_LT(box->ScrollOffset().x, 0);
    Key(Qt::Key_Tab);  // the host has no tab order: the focus stays
    box->SetFocus(false);
    EXPECT_EQ(box->ScrollOffset().x, 0);
    EXPECT_EQ(box->Caret().x, 0);
}

TEST_F(TextEditor, CaretBlinksAndSelectionIsHighlighted) {
    XMessage attrs(0);
    attrs.AddString("style", "noframe");
    attrs.AddColor("hilitebackcolor", XColor(0, 0, 255, 255));
    XTextEditView* e = Make(attrs);
    XEditBox* box = e->EditBox();
    Focus(e);
    XRect caret = box->CaretRect();
    box->LocalToWindowRect(caret);
    // The caret shows where the clipping child lets it.
    XRect clip = e->ClippingChild()->Bounds(false);
    e->ClippingChild()->LocalToWindowRect(clip);
    caret.top = std::max(caret.top, clip.top);
    caret.bottom = std::min(caret.bottom, clip.bottom);
    QImage image = HostImage(host);
    EXPECT_TRUE(XEditBox::CaretVisible());
    EXPECT_EQ(CountColor(image, caret, QColor(0, 0, 0)), caret.Height());
    box->HandlePulse(kXPulseCaret);
    EXPECT_FALSE(XEditBox::CaretVisible());
    image = HostImage(host);
    EXPECT_EQ(CountColor(image, caret, QColor(0, 0, 0)), 0);
    box->HandlePulse(kXPulseCaret);
    EXPECT_TRUE(XEditBox::CaretVisible());

    // A selection is covered half-way in the highlight colour; no caret shows with it.
    e->SetText("wwww", false);
    box->SetSelection(XEditPos(0), XEditPos(4), true);
    image = HostImage(host);
    XRect sel = box->SelectionRect();
    box->LocalToWindowRect(sel);
    const QColor blend(127, 127, 255);
    int tinted = 0;
    for (int x = sel.left; x < sel.right; ++x) {
        const QColor c = image.pixelColor(x, sel.top + 1);
        if (c.blue() > 200 && c.red() > 100 && c.red() < 160) ++tinted;
    }
    EXPECT_GT(tinted, sel.Width() / 2);
    (void)blend;
    // The unselected rest stays white.
    EXPECT_EQ(CountOther(image, XRect(sel.right + 2, sel.top + 1, 205, sel.top + 2), QColor(255, 255, 255)), 0);
}

TEST_F(TextEditor, FrameIsDrawnUnlessNoFrame) {
    XTextEditView* framed = Make();
    XMessage simple(0);
    simple.AddString("style", "simpleframe");
    XTextEditView* flat = Make(simple, nullptr, XRect(10, 50, 210, 74));
    XMessage none(0);
    none.AddString("style", "NOFRAME");
    XTextEditView* bare = Make(none, nullptr, XRect(10, 90, 210, 114));
    EXPECT_TRUE(framed->HasFrame());
    EXPECT_TRUE(flat->HasSimpleFrame());
    EXPECT_FALSE(bare->HasFrame());
    const QImage image = HostImage(host);
    // The outer pixel row of a framed editor is not the white background.
    EXPECT_GT(CountOther(image, XRect(10, 10, 210, 11), QColor(255, 255, 255)), 100);
    EXPECT_GT(CountOther(image, XRect(10, 50, 210, 51), QColor(255, 255, 255)), 100);
    EXPECT_EQ(CountOther(image, XRect(10, 90, 210, 91), QColor(255, 255, 255)), 0);
}

TEST_F(TextEditor, TapAsksForAnOnScreenEntry) {
    Recorder entry;
    App().AddHandler(&entry);
    App().AddObserver(kXMsgEntryRequest, &entry);
    XParamDesc row = th::test::ParamRow("Pos", kXUnitInteger, 0, 10);
    XNumericParam pos(&row);
    ASSERT_TRUE(pos.Register("time\\EditPos"));
    XMessage attrs(0);
    attrs.AddPointer("param", &pos);
    attrs.AddString("style", "numeric,inspinner");
    XTextEditView* e = Make(attrs);
    QTest::mouseClick(host, Qt::MiddleButton, Qt::NoModifier, At(e, 0));
    ASSERT_TRUE(th::test::DispatchUntil(App(), [&] { return entry.Count(kXMsgEntryRequest) >= 1; }));
    const XMessage* m = entry.Last(kXMsgEntryRequest);
    EXPECT_EQ(m->GetPointer("textview"), e);
    EXPECT_EQ(m->GetPointer("param"), &pos);
    EXPECT_EQ(m->GetPointer("pWidget"), static_cast<void*>(host));
    EXPECT_TRUE(m->GetBool("isNumeric"));
    EXPECT_TRUE(m->GetBool("isInSpinner"));
    EXPECT_FALSE(m->GetBool("isTimeEdit"));
    EXPECT_TRUE(m->GetBool("isDateSpinner"));

    // "notouch" clears the request.
    XMessage quiet(0);
    quiet.AddString("style", "notouch");
    XTextEditView* q = Make(quiet, nullptr, XRect(10, 60, 210, 84));
    QTest::mouseClick(host, Qt::MiddleButton, Qt::NoModifier, At(q, 0));
    th::test::DispatchRounds(App());
    EXPECT_EQ(entry.Count(kXMsgEntryRequest), 1);
    host->RemoveView(e);
    delete e;
    App().RemoveObserver(kXMsgEntryRequest, &entry);
    App().RemoveHandler(&entry);
}

TEST_F(TextEditor, DestroyingTheFocusedEditorEndsEditingSafely) {
    XTextEditView* e = Make();
    Focus(e);
    Type("12");
    host->RemoveView(e);
    delete e;
    EXPECT_EQ(XEditBox::FocusedBox(), nullptr);
    // A later editor still works.
    XTextEditView* next = Make();
    Focus(next);
    Type("3");
    EXPECT_EQ(next->Text(), "3");
}

// Template attributes that are missing, empty or out of range give defaults, never a crash.
TEST_F(TextEditor, TemplateAttributesTable) {
    struct Case {
        const char* name;
        std::function<void(XMessage&)> fill;
        std::function<void(XTextEditView*)> check;
    };
    const Case cases[] = {
        {"nothing", [](XMessage&) {},
         [](XTextEditView* e) {
             EXPECT_EQ(e->Text(), "");
             EXPECT_TRUE(e->HasFrame());
             EXPECT_EQ(e->EditBox()->HighlightForeColor(), kBack);
             EXPECT_EQ(e->EditBox()->HighlightBackColor(), kFore);
         }},
        {"empty text and style",
         [](XMessage& m) {
             m.AddString("text", "");
             m.AddString("style", "");
             m.AddString("style", " , ,,");
         },
         [](XTextEditView* e) {
             EXPECT_EQ(e->Text(), "");
             EXPECT_FALSE(e->EditBox()->IsNumeric());
         }},
        {"unknown words", [](XMessage& m) { m.AddString("style", "sparkly, %s%s%n, numeric"); },
         [](XTextEditView* e) { EXPECT_TRUE(e->EditBox()->IsNumeric()); }},
        {"format text", [](XMessage& m) { m.AddString("text", "%s%s%s%n"); },
         [](XTextEditView* e) { EXPECT_EQ(e->Text(), "%s%s%s%n"); }},
        {"inverted frame", [](XMessage& m) { m.AddRect("frame", XRect(50, 50, 10, 10)); },
         [](XTextEditView* e) {
             EXPECT_GE(e->Width(), 0);
             EXPECT_EQ(e->EditBox()->Height(), e->Height());
         }},
        {"zero frame", [](XMessage& m) { m.AddRect("frame", XRect(5, 5, 5, 5)); },
         [](XTextEditView* e) {
             e->SetText("abc", true);
             EXPECT_EQ(e->Text(), "abc");
         }},
        {"readonly", [](XMessage& m) { m.AddString("style", "readonly"); },
         [](XTextEditView* e) {
             int mods = 0;
             EXPECT_FALSE(e->EditBox()->KeyDown('a', &mods));
             EXPECT_EQ(e->Text(), "");
         }},
        {"text param by missing path", [](XMessage& m) { m.AddString("param", "no\\such\\param"); },
         [](XTextEditView* e) { EXPECT_EQ(e->Param(), nullptr); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XMessage attrs(0);
        c.fill(attrs);
        XTextEditView* e = Make(attrs);
        c.check(e);
        host->RemoveView(e);
        delete e;
    }
}

}  // namespace
