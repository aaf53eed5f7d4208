// The text model of the edit boxes: edits and their undo records, the undo budget, fields and
// their stepping (typed numbers too long for the number type included), and typed characters.
#include <gtest/gtest.h>

#include <string>

#include "models/XEditText.h"
#include "editions/XJuceEdition.h"
#include "editions/XQtEdition.h"

namespace {

std::u32string U(const char* s) {
    return std::u32string(s, s + std::char_traits<char>::length(s));
}

// Keeps one char of each character, which is exact for the ASCII texts used here.
std::string Narrow(const std::u32string& s) {
    return std::string(s.begin(), s.end());
}

TEST(EditText, EditsRecordStepsThatUndoTakesBackNewestFirst) {
    XEditText t(kJuceEditBoxEdition);
    t.Insert(U("hello"), true);
    EXPECT_EQ(t.Caret().x, 5);
    t.SetCaret(XEditPos(2));
    t.Insert(U("XY"), true);
    EXPECT_EQ(Narrow(t.Text()), "heXYllo");
    EXPECT_EQ(t.Caret().x, 4);
    EXPECT_EQ(t.DeleteRange(XEditPos(6), XEditPos(1), true).x, 1);  // either order
    EXPECT_EQ(Narrow(t.Text()), "ho");
    EXPECT_FALSE(t.HasSelection());
    EXPECT_EQ(t.Caret().x, 1);
    // Positions past the end are held at the end.
    t.DeleteRange(XEditPos(1), XEditPos(99), false);
    EXPECT_EQ(Narrow(t.Text()), "h");
    // The last deletion passed false and left no record, so three remain: two insertions and the
    // recorded deletion.
    ASSERT_EQ(t.UndoCount(), 3);

    XEditRecord r;
    ASSERT_TRUE(t.PopUndo(r));
    EXPECT_EQ(r.kind, XEditRecord::kDeletion);
    // The deletion was asked for as 6 to 1; its record holds the range in order, 1 to 6, with the
    // removed text, which is what putting it back needs.
    EXPECT_EQ(r.start.x, 1);
    EXPECT_EQ(r.end.x, 6);
    EXPECT_EQ(Narrow(r.text), "eXYll");
    ASSERT_TRUE(t.PopUndo(r));
    EXPECT_EQ(r.kind, XEditRecord::kInsertion);
    EXPECT_EQ(r.start.x, 2);
    EXPECT_EQ(r.end.x, 4);
    EXPECT_TRUE(r.text.empty());  // an insertion keeps only its range here
    ASSERT_TRUE(t.PopUndo(r));
    EXPECT_FALSE(t.PopUndo(r));
    EXPECT_EQ(t.UndoCost(), 0);

    // An edition whose insertion records keep their text.
    XEditText keeping(kQtEditBoxEdition);
    keeping.Insert(U("abc"), true);
    // One unit per character kept plus a fixed cost per record. Where insertions keep no text, as
    // above, the fixed part is the whole cost.
    EXPECT_EQ(keeping.UndoCost(), 3 + kXUndoRecordCost);
    ASSERT_TRUE(keeping.PopUndo(r));
    EXPECT_EQ(Narrow(r.text), "abc");
}

TEST(EditText, TheBudgetDropsOnlyTheOldestRecordOncePastFiveRecords) {
    XEditText t(kJuceEditBoxEdition);
    // Six deletions of 2000 characters: the sixth makes 6 * 2036 > 10000 and drops one.
    t.Insert(std::u32string(12000, U'x'), false);
    for (int i = 1; i <= 6; ++i) {
        t.DeleteRange(XEditPos(0), XEditPos(2000), true);
        // Five records cost 5 * 2036 = 10180, already over 10000, and all stay: the budget is
        // applied once there are more than five. The sixth brings the cost to 12216, one goes, and
        // 10180 is left with no second drop.
        const int kept = i < 6 ? i : 5;
        EXPECT_EQ(t.UndoCount(), kept) << i;
        EXPECT_EQ(t.UndoCost(), kept * (2000 + kXUndoRecordCost)) << i;
    }
    // Cheap records are all kept while the budget holds; beyond it one goes per addition.
    XEditText small(kJuceEditBoxEdition);
    for (int i = 0; i < 277; ++i) small.Insert(U("a"), true);
    EXPECT_EQ(small.UndoCount(), 277);  // 277 * 36 = 9972
    // A 278th record would cost 278 * 36 = 10008, so the oldest goes and the total is back at
    // 9972; the next insertion repeats this.
    small.Insert(U("a"), true);
    small.Insert(U("a"), true);
    EXPECT_EQ(small.UndoCount(), 277);
    EXPECT_EQ(small.UndoCost(), 277 * kXUndoRecordCost);
}

// The caret at the end of a field belongs to it: 5 in "01:59:07" stands before the second colon
// and gives 3 to 5. Between two adjacent colons, caret 2 in "a::b", the field is empty.
TEST(EditText, FieldsLieBetweenSeparatorsAroundTheCaret) {
    struct Case {
        const char* text;
        int caret, start, end;
    } cases[] = {
        {"01:59:07", 0, 0, 2}, {"01:59:07", 3, 3, 5}, {"01:59:07", 5, 3, 5}, {"01:59:07", 8, 6, 8},
        {"1.5", 2, 2, 3},      {"abc", 1, 0, 3},      {"a::b", 2, 2, 2},     {"", 0, 0, 0},
    };
    for (const Case& c : cases) {
        XEditText t(kJuceEditBoxEdition);
        t.Insert(U(c.text), false);
        t.SetCaret(XEditPos(c.caret));
        int32 start = -1, end = -1;
        t.FieldAroundCaret(start, end);
        EXPECT_EQ(start, c.start) << c.text << " @" << c.caret;
        EXPECT_EQ(end, c.end) << c.text << " @" << c.caret;
    }
}

// A two-character field stays two wide, 09 to 08, while 100 goes to 99 and not 099. Results stop
// at 0 and at 2147483647: 5 less 10 is 0, and -3 plus 1, still below zero, becomes 00.
TEST(EditText, SteppingTheSelectedFieldKeepsItsWidthAndNeverOverflows) {
    struct Case {
        const char* text;
        int from, to;
        bool up;
        int amount;
        bool stepped;
        const char* after;
        int newLength;
    } cases[] = {
        {"01:59", 3, 5, true, 1, true, "01:60", 2},
        {"01:09", 3, 5, false, 1, true, "01:08", 2},
        {"01:00", 3, 5, false, 1, true, "01:00", 2},
        {"01:99", 3, 5, true, 1, true, "01:100", 3},
        {"100:00", 0, 3, false, 1, true, "99:00", 2},
        {"5", 0, 1, false, 10, true, "0", 1},
        {"-3", 0, 2, true, 1, true, "00", 2},
        {"12", 0, 2, true, 10, true, "22", 2},
        {"2147483647", 0, 10, true, 10, true, "2147483647", 10},
        // Typed numbers longer than the number type: no step, nothing changed.
        {"99999999999999999999", 0, 20, true, 1, false, "99999999999999999999", 0},
        {"4294967296", 0, 10, false, 1, false, "4294967296", 0},
        {"ab", 0, 2, true, 1, false, "ab", 0},
        {"-", 0, 1, true, 1, false, "-", 0},
        // The selection is not the field around the caret.
        {"01:59", 3, 4, true, 1, false, "01:59", 0},
        {"01:59", 0, 5, true, 1, false, "01:59", 0},
    };
    for (const Case& c : cases) {
        XEditText t(kJuceEditBoxEdition);
        t.Insert(U(c.text), false);
        t.SetRange(XEditPos(c.from), XEditPos(c.to));
        // The field is looked up around the caret and has to match the range exactly. With 0 to 5
        // selected in "01:59" and the caret at 0 the field is 0 to 2, so nothing is stepped.
        t.SetCaret(XEditPos(c.from));
        int32 length = 0;
        EXPECT_EQ(t.StepSelectedField(c.up, c.amount, &length), c.stepped) << c.text;
        EXPECT_EQ(Narrow(t.Text()), c.after) << c.text;
        if (c.stepped) {
            EXPECT_EQ(length, c.newLength) << c.text;
        }
        EXPECT_EQ(t.UndoCount(), 0) << c.text;
        // A field can shrink, as 100 does to 99, so the selection's end must not stay behind past
        // the shorter text.
        EXPECT_LE(t.SelectionStop().x, t.Length()) << c.text;
    }
}

// The key is not cut to its low byte here: 0x141 ends in 0x41, an "A", and still types nothing.
// The numeric box refuses letters but lets digits, "." and "-" through.
TEST(EditText, TypedKeysBecomeCharactersByTheBoxsRules) {
    struct Case {
        int key;
        bool shift, numeric, typed;
        char out;
    } cases[] = {
        {'a', false, false, true, 'a'},  {'a', true, false, true, 'A'},  {'1', true, false, true, '!'},
        {'0', true, false, true, ')'},   {' ', true, false, true, ' '},  {'a', false, true, false, 0},
        {'7', false, true, true, '7'},   {'.', false, true, true, '.'},  {'-', false, true, true, '-'},
        {'~', false, false, true, '~'},  {0x1F, false, false, false, 0}, {0x7F, false, false, false, 0},
        {0x141, false, false, false, 0},
    };
    for (const Case& c : cases) {
        char out = 0;
        EXPECT_EQ(XEditText::TypedChar(c.key, c.shift, c.numeric, out), c.typed) << c.key;
        if (c.typed) {
            EXPECT_EQ(out, c.out) << c.key;
        }
    }
}

}  // namespace
