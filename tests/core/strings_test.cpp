// Framework strings: storage, editing, readers, comparisons, parsers, paths, text files.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "TestRoot.h"
#include "core/XString.h"
#include "core/XStringList.h"
#include "core/XTextFile.h"
#include "core/XThreads.h"

namespace {

// Checks XString, XStringList and XTextFile against exact results, including the rules for missing
// storage, null pointers, positions past the end and numbers out of range. The XString under test
// is usually turned into a std::string here by its length, not up to the first NUL, so embedded
// zero bytes and wrong lengths show up in a comparison. Readers share a cursor that the caller
// owns and each call moves on, so their checks depend on order. Many edits in a test also build on
// the text left by the line before, so removing one changes the results expected later.
std::string S(const XString& s) {
    return std::string(s.CStr(), s.Length());
}

}  // namespace

TEST(StringStorageTest, EmptyStringsHaveNoStorageAndReadEmpty) {
    XString s;
    EXPECT_FALSE(s.HasStorage());
    EXPECT_STREQ(s.CStr(), "");
    EXPECT_EQ(s.Length(), 0u);
    EXPECT_EQ(s.StorageSize(), 0u);
    // Reading outside the text gives a space, not NUL, so this can't serve as an end test.
    EXPECT_EQ(s.CharAt(0), ' ');
    EXPECT_EQ(s.IntValue(), 0);
    EXPECT_EQ(s.FloatValue(), 0.0);
    // Equality takes a string without storage as empty, although Compare tells the two apart.
    EXPECT_TRUE(s == "");
    XString nullText(static_cast<const char*>(nullptr));
    EXPECT_EQ(nullText.Length(), 0u);
}

TEST(StringStorageTest, SizesRoundToThirtyTwoAndNeverShrink) {
    struct Case {
        uint32 request, size;
    };
    // Requests are rounded up to the next multiple of 32: 128 stays 128, while 129 becomes 160.
    for (const Case& c : {Case{1, 32}, {32, 32}, {33, 64}, {96, 96}, {128, 128}, {129, 160}, {1000, 1024}}) {
        XString s;
        s.Reserve(c.request);
        EXPECT_EQ(s.StorageSize(), c.size) << c.request;
    }
    XString s("a text of some forty characters or so ..");
    uint32 size = s.StorageSize();
    // 40 characters and the terminator need 41 bytes, which rounds to 64.
    EXPECT_EQ(size, 64u);
    s = "x";
    EXPECT_EQ(s.StorageSize(), size);
    s.SetLength(0);
    EXPECT_EQ(s.StorageSize(), size);
    s.Reserve(10);
    EXPECT_EQ(s.StorageSize(), size);
}

TEST(StringStorageTest, AppendingKeepsMultiplesOfThirtyTwo) {
    XString s;
    std::string model;
    for (int i = 0; i < 5000; ++i) {
        char c = char('a' + i % 26);
        s += c;
        model += c;
        ASSERT_EQ(s.StorageSize() % 32, 0u);
        // Strictly greater, as the terminator needs a byte beyond the length.
        ASSERT_GT(s.StorageSize(), s.Length());
    }
    EXPECT_EQ(S(s), model);
    // Small texts reallocate only every 32 characters.
    XString t;
    uint32 changes = 0, last = 0;
    // 127 characters and the terminator fill 128 bytes exactly. The storage changes at lengths 1,
    // 32, 64 and 96, giving sizes 32, 64, 96 and 128.
    for (int i = 0; i < 127; ++i) {
        t += 'x';
        if (t.StorageSize() != last) ++changes, last = t.StorageSize();
    }
    EXPECT_EQ(changes, 4u);
    EXPECT_EQ(t.StorageSize(), 128u);
}

TEST(StringStorageTest, CopiesMovesAndSelfAssignment) {
    XString a("hello");
    XString b(a);
    // Changing the copy must leave the original alone, so the two can't share text.
    b += " world";
    EXPECT_EQ(S(a), "hello");
    EXPECT_EQ(S(b), "hello world");
    a = a;
    EXPECT_EQ(S(a), "hello");
    // The source points into the string's own storage, so that storage mustn't be released or
    // overwritten before the tail is copied.
    a = a.CStr() + 2;  // a tail of its own text
    EXPECT_EQ(S(a), "llo");
    XString moved(std::move(b));
    EXPECT_EQ(S(moved), "hello world");
    XString c;
    c = std::move(moved);
    EXPECT_EQ(S(c), "hello world");
    XString empty;
    c = empty;
    EXPECT_EQ(S(c), "");
    c = 'Q';
    EXPECT_EQ(S(c), "Q");
    EXPECT_GE(c.StorageSize(), 32u);
    // Assigning null empties the text but keeps the storage, so the string isn't back in its
    // initial state.
    c.Assign(nullptr);
    EXPECT_EQ(c.Length(), 0u);
    EXPECT_TRUE(c.HasStorage());
    EXPECT_EQ(S(XString("ab") + XString("cd")), "abcd");
}

TEST(StringStorageTest, SetLengthAndCopyTo) {
    XString s("ab");
    // One above the largest accepted length, 100000: the call is ignored without an error and the
    // text stays as it was.
    s.SetLength(100001);
    EXPECT_EQ(s.Length(), 2u);
    s.SetLength(5);
    EXPECT_EQ(s.Length(), 5u);
    // Six bytes cover the two letters, the three zero bytes added by lengthening, and the
    // terminator.
    EXPECT_EQ(std::memcmp(s.CStr(), "ab\0\0\0", 6), 0);
    s.SetLength(100000);
    EXPECT_EQ(s.Length(), 100000u);
    s.SetLength(1);
    EXPECT_EQ(S(s), "a");

    XString t("abcdef");
    char buffer[8];
    std::memset(buffer, 'Z', sizeof buffer);
    // The second argument is the size of the buffer with the terminator included, so 4 leaves room
    // for three characters.
    t.CopyTo(buffer, 4);
    EXPECT_STREQ(buffer, "abc");
    t.CopyTo(buffer, 8);
    EXPECT_STREQ(buffer, "abcdef");
    buffer[0] = 'Z';
    // Size 0 still writes a NUL to the first byte, so the buffer must have at least one.
    t.CopyTo(buffer, 0);
    EXPECT_EQ(buffer[0], '\0');
    t.CopyTo(nullptr, 4);
}

TEST(StringEditTest, AppendInsertRemove) {
    XString s;
    // Appending null or an empty text does nothing and doesn't even allocate.
    s += static_cast<const char*>(nullptr);
    s += "";
    EXPECT_FALSE(s.HasStorage());
    s += "abc";
    // The appended text lies in the storage that may have to grow, so it must survive a
    // reallocation.
    s += s;  // its own text
    EXPECT_EQ(S(s), "abcabc");
    // The count is an upper limit: 2 takes "de" from "defgh", and 10 in the next call stops at the
    // end of "xy".
    EXPECT_EQ(s.AppendN("defgh", 2), kXOk);
    EXPECT_EQ(s.AppendN("xy", 10), kXOk);
    // A null text or a count of 0 is refused and leaves the string unchanged.
    EXPECT_EQ(s.AppendN(nullptr, 3), kXErrFailed);
    EXPECT_EQ(s.AppendN("q", 0), kXErrFailed);
    EXPECT_EQ(S(s), "abcabcdexy");
    s.AppendInt(-42);
    s.AppendFloat(0.5);
    EXPECT_EQ(S(s), "abcabcdexy-420.500000");
    s.SetInt(7);
    EXPECT_EQ(S(s), "7");
    s.SetFloat(1.25);
    EXPECT_EQ(S(s), "1.250000");

    XString t("ace");
    t.InsertChar(1, 'b');
    // Position 4 is the length of "abce", so this appends; 9 in the next call lies past the end
    // and is ignored.
    t.InsertChar(4, 'f');
    t.InsertChar(9, 'z');
    EXPECT_EQ(S(t), "abcef");
    t.Insert(3, XString("d"));
    // Inserting a string into itself must use the text as it was before the gap is opened.
    t.Insert(0, t);
    t.Insert(99, XString("no"));
    t.Insert(0, XString());
    EXPECT_EQ(S(t), "abcdefabcdef");
    // "abcdefabcdef" becomes "abcabcdef", then "abcabc" as the count of 100 is cut at the end. A
    // count of 0 and a start of 7, past the length 6, change nothing.
    t.Remove(3, 3);
    t.Remove(6, 100);
    t.Remove(1, 0);
    t.Remove(7, 1);
    EXPECT_EQ(S(t), "abcabc");
    t.Remove(4, 100);
    EXPECT_EQ(S(t), "abca");
    // Both occurrences go, the first and the last character of "abca".
    t.RemoveChar('a');
    EXPECT_EQ(S(t), "bc");
    t.ReplaceChar('b', 'x');
    EXPECT_EQ(S(t), "xc");

    XString u;
    // On an empty string index 0 equals the length, and the character is added.
    u.SetCharAt(0, 'k');
    EXPECT_EQ(S(u), "k");
    u.SetCharAt(5, 'z');  // beyond the text: nothing
    EXPECT_EQ(S(u), "k");

    // The byte past ASCII must come through both conversions unchanged.
    XString mixed("Hello, World 123 \xC4");
    mixed.ToUpper();
    EXPECT_EQ(S(mixed), "HELLO, WORLD 123 \xC4");
    mixed.ToLower();
    EXPECT_EQ(S(mixed), "hello, world 123 \xC4");
    XString beside("@Az[`aZ{\xC9\xE9");  // only A to Z change case
    beside.ToUpper();
    EXPECT_EQ(S(beside), "@AZ[`AZ{\xC9\xE9");
    beside.ToLower();
    EXPECT_EQ(S(beside), "@az[`az{\xC9\xE9");

    XString out;
    // The whole run of trailing separators is dropped, and the result goes to the output argument.
    XString("path\\\\\\").TrimRight('\\', out);
    EXPECT_EQ(S(out), "path");
    XString("\\\\").TrimRight('\\', out);
    EXPECT_EQ(S(out), "");
}

TEST(StringEditTest, FormatShortAndLong) {
    XString s;
    s.Format("%s=%d (%.2f)", "x", 5, 0.25);
    EXPECT_EQ(S(s), "x=5 (0.25)");
    // Long enough to show that formatted text isn't cut at a few thousand characters: 5000 and the
    // two brackets make 5002.
    std::string big(5000, 'q');
    s.Format("[%s]", big.c_str());
    EXPECT_EQ(s.Length(), 5002u);
    EXPECT_EQ(S(s), "[" + big + "]");
}

TEST(StringReadTest, CharactersLinesAndTokens) {
    // A CR and LF pair reads as one newline, the lone CR before 'c' is skipped, and the CR at the
    // very end reads as a newline.
    XString text("a\r\nb\rc\r");
    uint32 cursor = 0;
    std::string got;
    // NUL marks the end, so a text with an embedded NUL would stop this loop early.
    for (char c; (c = text.ReadChar(cursor)) != 0;) got += c;
    EXPECT_EQ(got, "a\nbc\n");
    EXPECT_EQ(cursor, text.Length());
    // Reading on at the end gives NUL again and doesn't move the cursor.
    EXPECT_EQ(text.ReadChar(cursor), '\0');
    EXPECT_EQ(cursor, text.Length());

    XString lines("x\r\ny");
    cursor = 0;
    EXPECT_EQ(S(lines.ReadLine(cursor)), "x");
    EXPECT_EQ(cursor, 3u);
    EXPECT_EQ(S(lines.ReadLine(cursor)), "y");
    // After the last line the cursor is one past the length, 4 + 1. This tells a finished text
    // from one whose last line is still to be read.
    EXPECT_EQ(cursor, 5u);
    EXPECT_EQ(S(lines.ReadLine(cursor)), "");

    XString more("one\ra\ntwo\r\n\nlast\r");
    cursor = 0;
    // A CR inside a line is kept; only LF ends the line, and a CR just before it or at the end of
    // the text is dropped.
    EXPECT_EQ(S(more.ReadLine(cursor)), "one\ra");
    EXPECT_EQ(S(more.ReadLine(cursor)), "two");
    EXPECT_EQ(S(more.ReadLine(cursor)), "");
    EXPECT_EQ(S(more.ReadLine(cursor)), "last");
    EXPECT_EQ(cursor, more.Length() + 1);
    cursor = 0;
    EXPECT_EQ(S(XString().ReadLine(cursor)), "");

    XString csv("a,,b");
    cursor = 0;
    EXPECT_EQ(S(csv.Tokenize(cursor, ',')), "a");
    // Neighbouring separators enclose an empty field, which is reported and not skipped.
    EXPECT_EQ(S(csv.Tokenize(cursor, ',')), "");
    EXPECT_EQ(S(csv.Tokenize(cursor, ',')), "b");
    // Unlike ReadLine, Tokenize stops at the length itself and stays there on further calls.
    EXPECT_EQ(cursor, 4u);
    EXPECT_EQ(S(csv.Tokenize(cursor, ',')), "");
    EXPECT_EQ(cursor, 4u);
    XString trailing("a,");
    cursor = 0;
    EXPECT_EQ(S(trailing.Tokenize(cursor, ',')), "a");
    // The cursor is already at the length, so a loop ending there doesn't see an empty field after
    // the last separator.
    EXPECT_EQ(cursor, 2u);
    cursor = 0;
    EXPECT_EQ(S(lines.Tokenize(cursor, 0)), "x");  // separator 0 reads lines
    EXPECT_EQ(cursor, 3u);

    XString out;
    XString("abcdef").Mid(2, 3, out);
    EXPECT_EQ(S(out), "cde");
    // The count is cut to what is left: from index 4 only "ef" remains.
    XString("abcdef").Mid(4, 99, out);
    EXPECT_EQ(S(out), "ef");
    XString("abcdef").Mid(6, 1, out);
    EXPECT_EQ(S(out), "");
    XString("abcdef").Mid(1, 0, out);
    EXPECT_EQ(S(out), "");
    EXPECT_TRUE(XString("ab").EndsWith('b'));
    // An empty string ends with nothing, not even the space CharAt gives for a missing character.
    EXPECT_FALSE(XString().EndsWith(' '));
    EXPECT_EQ(XString("ab").CharAt(2), ' ');
}

TEST(StringReadTest, FindWithAndWithoutCase) {
    XString s("Hello hello HELLO");
    // Find begins at the start whatever pos holds: 99 doesn't hinder this search, nor does 6 the
    // next one.
    uint32 pos = 99;
    EXPECT_TRUE(s.Find("hello", pos, false));
    EXPECT_EQ(pos, 6u);
    EXPECT_TRUE(s.Find("hello", pos, true));
    EXPECT_EQ(pos, 0u);
    // FindNext starts at pos, so 1 steps over the match at 0 and the next is at 6.
    pos = 1;
    EXPECT_TRUE(s.FindNext("HELLO", pos, true));
    EXPECT_EQ(pos, 6u);
    pos = 7;
    EXPECT_TRUE(s.FindNext("HELLO", pos, false));
    EXPECT_EQ(pos, 12u);
    // Only "ELLO" remains from 13, too short for a match.
    pos = 13;
    EXPECT_FALSE(s.FindNext("hello", pos, true));
    // 17 is the length, so there is nothing left to search.
    pos = 17;
    EXPECT_FALSE(s.FindNext("o", pos, false));
    pos = 0;
    EXPECT_FALSE(s.FindNext(nullptr, pos, false));
    EXPECT_FALSE(XString().Find("a", pos, false));
    EXPECT_FALSE(XString("ab").Find("abc", pos, false));
    EXPECT_TRUE(XString("xaB").Find("Ab", pos, true));
    EXPECT_EQ(pos, 1u);
}

TEST(StringCompareTest, NullRulesAndOrder) {
    XString none;
    XString empty("");
    XString b("b");
    // A string without storage ranks as null here: after "" and equal to a null pointer. The
    // operator == further down doesn't make this difference.
    EXPECT_EQ(none.Compare("", true), 1);
    EXPECT_EQ(none.Compare(static_cast<const char*>(nullptr), true), 0);
    EXPECT_EQ(empty.Compare(static_cast<const char*>(nullptr), true), -1);
    EXPECT_EQ(empty.Compare("", true), 0);
    EXPECT_EQ(b.Compare("a", true), 1);
    EXPECT_EQ(b.Compare("c", true), -1);
    // With case respected 'b' (0x62) comes after 'B' (0x42); passing false ignores case.
    EXPECT_EQ(b.Compare("B", true), 1);
    EXPECT_EQ(b.Compare("B", false), 0);
    EXPECT_LT(XString("Apple").Compare("banana", false), 0);
    EXPECT_EQ(b.Compare(none, true), 1);  // the other without storage reads ""
    // Only the first 3 characters count; a fourth would compare 'd' with 'X'.
    EXPECT_EQ(XString("ABCdef").CompareNoCaseN("abcXYZ", 3), 0);
    EXPECT_NE(XString("ABCdef").CompareNoCaseN("abcXYZ", 4), 0);
    EXPECT_EQ(none.CompareNoCaseN("a", 1), 1);
    // The order ignoring case lowers A to Z only, then compares the bytes as unsigned: '_',
    // '[' and '@' before every letter, '{' after, bytes past ASCII last and by their value.
    const struct {
        const char* a;
        const char* b;
        int order;
    } kNoCase[] = {
        {"abc", "ABC", 0},    {"ab", "ABC", -1}, {"_", "a", -1},        {"_", "A", -1},
        {"[", "a", -1},       {"{", "Z", 1},     {"@", "`", -1},        {"A", "`", 1},
        {"\xC9", "\xE9", -1}, {"\xE9", "Z", 1},  {"x\xC9", "X\xC9", 0}, {"", "a", -1},
    };
    for (const auto& c : kNoCase) {
        // The result must be exactly -1, 0 or 1, not merely have the right sign.
        EXPECT_EQ(XString::CompareNoCase(c.a, uint32(std::strlen(c.a)), c.b, uint32(std::strlen(c.b))), c.order)
            << c.a << " / " << c.b;
        // Swapping the two sides must negate the result, as a sort needs.
        EXPECT_EQ(XString::CompareNoCase(c.b, uint32(std::strlen(c.b)), c.a, uint32(std::strlen(c.a))), -c.order)
            << c.b << " / " << c.a;
    }
    EXPECT_TRUE(none == empty);
    EXPECT_TRUE(b == "b");
    EXPECT_TRUE(b != "B");
    EXPECT_TRUE(XString("a") != XString("ab"));
}

TEST(StringNumberTest, Classification) {
    struct Case {
        const char* text;
        bool integer, hex, isFloat;
    };
    // The three tests look at the form only and overlap: "12" is both integer and hex, and "1e5"
    // is hex since e is a hex digit. A float needs a point, so "12" isn't one. The hex prefix is
    // accepted with a small x only, and a sign rules hex out.
    const Case cases[] = {
        {"", false, false, false},    {"-", true, false, false},    {"12", true, true, false},
        {"-12", true, false, false},  {"1-2", false, false, false}, {"0x", false, true, false},
        {"0x1F", false, true, false}, {"0X1", false, false, false}, {"ff", false, true, false},
        {"5", true, true, false},     {"1.5", false, false, true},  {".", false, false, true},
        {"-.5", false, false, true},  {"+1.", false, false, true},  {"1.2.3", false, false, false},
        {"1e5", false, true, false},  {" 1", false, false, false},  {"1.5f", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        XString s(c.text);
        EXPECT_EQ(s.IsInteger(), c.integer);
        EXPECT_EQ(s.IsHexNumber(), c.hex);
        EXPECT_EQ(s.IsFloat(), c.isFloat);
    }
}

TEST(StringNumberTest, ValuesIncludingMalformedAndHuge) {
    struct Case {
        const char* text;
        int32 value, hex;
        double real;
    };
    // Leading blanks are skipped and reading stops at the first character that doesn't fit, so "
    // -7xyz" gives -7. Values out of range stop at the int32 limits: hex FFFFFFFF gives INT32_MAX,
    // not -1. FloatValue understands the 0x prefix, while IntValue reads only the 0 before it.
    const Case cases[] = {
        {"42", 42, 0x42, 42.0},
        {"  -7xyz", -7, -7, -7.0},
        {"abc", 0, 0xABC, 0.0},
        {"", 0, 0, 0.0},
        {"0x1F", 0, 0x1F, 31.0},
        {"2.75", 2, 2, 2.75},
        {"99999999999999999999", INT32_MAX, INT32_MAX, 1e20},
        {"-99999999999999999999", INT32_MIN, INT32_MIN, -1e20},
        {"FFFFFFFF", 0, INT32_MAX, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        XString s(c.text);
        EXPECT_EQ(s.IntValue(), c.value);
        EXPECT_EQ(s.HexValue(), c.hex);
        // Compares with a tolerance of a few units in the last place, as the decimal inputs may
        // round.
        EXPECT_DOUBLE_EQ(s.FloatValue(), c.real);
    }
}

TEST(StringParseTest, RectanglesAndPoints) {
    struct Case {
        const char* text;
        XRect rect;
        XPoint point;
    };
    // Missing or unreadable numbers count as 0, a fifth one is ignored, and reading ends with the
    // first line. Too large a number stops at INT32_MAX, and the other fields are still read.
    const Case cases[] = {
        {"1, 2 ,3,4", XRect(1, 2, 3, 4), XPoint(1, 2)},
        {"1,2,3,4,5", XRect(1, 2, 3, 4), XPoint(1, 2)},
        {"10,20", XRect(10, 20, 0, 0), XPoint(10, 20)},
        {"", XRect(0, 0, 0, 0), XPoint(0, 0)},
        {",,,", XRect(0, 0, 0, 0), XPoint(0, 0)},
        {"a,b,c,d", XRect(0, 0, 0, 0), XPoint(0, 0)},
        {"-5,-6,-7,-8\r\nrest", XRect(-5, -6, -7, -8), XPoint(-5, -6)},
        {"99999999999,1,2,3", XRect(INT32_MAX, 1, 2, 3), XPoint(INT32_MAX, 1)},
        {"3", XRect(3, 0, 0, 0), XPoint(3, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        XString s(c.text);
        EXPECT_EQ(s.ToRect(), c.rect);
        EXPECT_EQ(s.ToPoint(), c.point);
    }
    EXPECT_EQ(XString().ToRect(), XRect(0, 0, 0, 0));
    // A very long run of separators has to end in the same zeros, not in an overrun.
    std::string huge(200000, ',');
    EXPECT_EQ(XString(huge.c_str()).ToRect(), XRect(0, 0, 0, 0));
}

TEST(StringParseTest, Colours) {
    struct Case {
        const char* text;
        XColor colour;
    };
    // Each number keeps its low 8 bits, so 256, 257, -1 become 0, 1, 255. 99999999999 is first
    // held to INT32_MAX, whose low byte is 255. Alpha is taken only from a readable fourth number
    // with no fifth after it; otherwise it is 255. Names are matched without regard to case, and
    // an unknown one gives opaque black.
    const Case cases[] = {
        {"255, 0, 0", XColor(255, 0, 0, 255)},
        {"10,20,30,40", XColor(10, 20, 30, 40)},
        {"10,20,30,x", XColor(10, 20, 30, 255)},
        {"10,20,30,40,50", XColor(10, 20, 30, 255)},
        {"256,257,-1", XColor(0, 1, 255, 255)},
        {"7", XColor(7, 0, 0, 255)},
        {"-", XColor(0, 0, 0, 255)},
        {"black", XColor(0, 0, 0, 255)},
        {"Blue", XColor(0, 0, 255, 255)},
        {"bright", XColor(0, 0, 0, 255)},
        {"dark", XColor(50, 50, 50, 255)},
        {"green", XColor(0, 255, 0, 255)},
        {"grey", XColor(0, 255, 0, 255)},
        {"GRAY", XColor(100, 100, 100, 255)},
        {"go", XColor(0, 0, 0, 255)},
        {"light", XColor(190, 190, 190, 255)},
        {"offwhite", XColor(230, 230, 230, 255)},
        {"red, 1, 2", XColor(255, 0, 0, 255)},
        {"white", XColor(255, 255, 255, 255)},
        {"yellow", XColor(255, 255, 0, 255)},
        {"purple", XColor(0, 0, 0, 255)},
        {"b", XColor(0, 0, 0, 255)},
        {"", XColor(0, 0, 0, 255)},
        {",,,", XColor(0, 0, 0, 255)},
        {"99999999999,0,0", XColor(255, 0, 0, 255)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(XString(c.text).ToColor(), c.colour);
    }
    EXPECT_EQ(XString().ToColor(), XColor(0, 0, 0, 255));
    std::string huge(100000, '9');
    // The digits run past int32 as in the last row above, so red is again 255.
    EXPECT_EQ(XString(huge.c_str()).ToColor(), XColor(255, 0, 0, 255));
}

TEST(StringPathTest, FileNamesAndComponents) {
    XString path("c:/x/y.txt");
    XString out;
    path.FileName(out);
    EXPECT_EQ(S(out), "y.txt");
    // FileName also changes the string it is called on: its forward slashes have become
    // backslashes.
    EXPECT_EQ(S(path), "c:\\x\\y.txt");

    struct Case {
        const char* text;
        const char* fileName;
        const char* last;
        const char* parent;
        const char* extension;
    };
    // One trailing backslash is disregarded by LastPathComponent and ParentPath but not by
    // FileName, so "C:\\a\\b\\" gives "b", "C:\\a" and "". Without a separator ParentPath answers
    // the whole text. FileName doesn't split at a backslash in first place, so "\\a" stays whole.
    // Extension looks for a dot without regard to separators, and a dot at the very end doesn't
    // start one.
    const Case cases[] = {
        {"C:\\a\\b.txt", "b.txt", "b.txt", "C:\\a", "txt"},
        {"C:\\a\\b\\", "", "b", "C:\\a", ""},
        {"C:\\", "", "C:", "C:", ""},
        {"\\a", "\\a", "a", "", ""},
        {"name", "name", "name", "name", ""},
        {"", "", "", "", ""},
        {"a.b.", "a.b.", "a.b.", "a.b.", "b"},
        {"abc.", "abc.", "abc.", "abc.", ""},
        {"dir.d\\file", "file", "file", "dir.d", "d\\file"},
        {"C:\\a\\\\\\", "", "", "C:", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        XString s(c.text);
        // The same output string serves all four calls, so an expected empty result also shows
        // that the earlier value was cleared.
        s.LastPathComponent(out);
        EXPECT_EQ(S(out), c.last);
        s.ParentPath(out);
        EXPECT_EQ(S(out), c.parent);
        s.Extension(out);
        EXPECT_EQ(S(out), c.extension);
        s.FileName(out);
        EXPECT_EQ(S(out), c.fileName);
    }
    XString self("C:\\dir\\file");
    // Source and output are the same object, so the result must be worked out before the text is
    // overwritten.
    self.FileName(self);
    EXPECT_EQ(S(self), "file");
    XString parent("C:\\dir\\file");
    parent.ParentPath(parent);
    EXPECT_EQ(S(parent), "C:\\dir");
}

TEST(StringPathTest, ExtensionsBackslashesDrivesAndSplitting) {
    XString s("C:\\my.dir\\file");
    s.StripExtension();
    // The cut is made at the last dot even if it belongs to a folder, so the file name goes with
    // it.
    EXPECT_EQ(S(s), "C:\\my");
    XString t("noext");
    t.StripExtension();
    EXPECT_EQ(S(t), "noext");

    XString e;
    e.AddTrailingBackslash();
    EXPECT_EQ(S(e), "\\");
    // A second call adds nothing, so callers needn't check first.
    e.AddTrailingBackslash();
    EXPECT_EQ(S(e), "\\");
    XString d("C:");
    d.AddTrailingBackslash();
    EXPECT_EQ(S(d), "C:\\");

    EXPECT_EQ(XString("C:\\x").DriveLetter(), 'C');
    EXPECT_EQ(XString("z:\\").DriveLetter(), 'z');
    // Letter, colon and backslash are all required; a bare "C:" gives NUL.
    EXPECT_EQ(XString("C:").DriveLetter(), '\0');
    EXPECT_EQ(XString("1:\\").DriveLetter(), '\0');
    EXPECT_EQ(XString("C/\\").DriveLetter(), '\0');

    XStringList parts;
    // An old entry shows that SplitPath clears the list before filling it.
    parts.AddString("stale");
    // True puts "Root" in front. The empty parts made by the doubled and the trailing backslash
    // are left out, which leaves four entries.
    XString("C:\\\\a\\b\\").SplitPath(parts, true);
    ASSERT_EQ(parts.CountItems(), 4);
    EXPECT_STREQ(parts.StringAt(0), "Root");
    EXPECT_STREQ(parts.StringAt(1), "C:");
    EXPECT_STREQ(parts.StringAt(2), "a");
    EXPECT_STREQ(parts.StringAt(3), "b");
    XString("\\x").SplitPath(parts, false);
    ASSERT_EQ(parts.CountItems(), 1);
    EXPECT_STREQ(parts.StringAt(0), "x");
    XString().SplitPath(parts, false);
    EXPECT_EQ(parts.CountItems(), 0);
}

TEST(StringFreeFunctionsTest, DigitsAndShiftedDigits) {
    // Indexed by digit, so the string must start with the character for 0, not for 1.
    const char* shifted = ")!@#$%^&*(";
    for (char c = '0'; c <= '9'; ++c) {
        EXPECT_TRUE(IsDigitChar(c));
        EXPECT_EQ(ShiftedDigitChar(c), shifted[c - '0']);
    }
    EXPECT_FALSE(IsDigitChar('a'));
    // '/' comes directly before '0' in ASCII and so checks the lower bound.
    EXPECT_FALSE(IsDigitChar('/'));
    EXPECT_EQ(ShiftedDigitChar('a'), 'a');
    EXPECT_EQ(ShiftedDigitChar('\0'), '\0');
}

TEST(StringPoolsTest, StringsDestroyedWhileQuittingAreHarmless) {
    // This flag outlives the test, so it must be cleared below or later tests in the same process
    // would run as if the program were quitting.
    SetQuitting(true);
    {
        // The inner block makes both destructors run while the flag is still set; the two lengths
        // need storage of different sizes.
        XString a("short");
        XString b(std::string(200, 'x').c_str());
    }
    SetQuitting(false);
    XString c("after");
    EXPECT_EQ(S(c), "after");
}

TEST(TextFileTest, SaveLoadAndEdges) {
    namespace fs = std::filesystem;
    fs::path dir = th::test::MakeTempDir("text");
    std::string path = (dir / "note.txt").string();
    // The text is taken as a C string, so it stops at the NUL and "hidden" never gets in.
    XTextFile file("line one\r\nline two\0hidden");
    ASSERT_EQ(file.SaveToFile(path.c_str()), kXOk);
    // 8 + 2 + 8 bytes: the line end is written as it stands, with no terminator after the text.
    EXPECT_EQ(fs::file_size(path), 18u);
    EXPECT_EQ(S(file), "line one\r\nline two");

    XTextFile loaded;
    ASSERT_EQ(loaded.LoadFromFile(path.c_str()), kXOk);
    EXPECT_EQ(S(loaded), "line one\r\nline two");

    // Bytes with NULs load whole.
    {
        // The block closes the file, and so flushes it, before it is loaded.
        std::ofstream raw(dir / "bin.dat", std::ios::binary);
        raw.write("a\0b", 3);
    }
    ASSERT_EQ(loaded.LoadFromFile((dir / "bin.dat").string().c_str()), kXOk);
    // The length shows that loading goes by the file size and not up to the first NUL.
    EXPECT_EQ(loaded.Length(), 3u);

    // An empty file keeps the text.
    { std::ofstream empty(dir / "empty.txt"); }
    XTextFile kept("keep me");
    EXPECT_EQ(kept.LoadFromFile((dir / "empty.txt").string().c_str()), kXOk);
    EXPECT_EQ(S(kept), "keep me");

    // A missing file empties the text and answers the open error.
    XTextFile missing("old");
    EXPECT_EQ(missing.LoadFromFile((dir / "nope.txt").string().c_str()), kXErrNoFile);
    EXPECT_EQ(S(missing), "");

    // Saving an empty text leaves an empty file; saving rewrites a longer one whole.
    XTextFile none;
    // The path still holds the 18 bytes saved first, so size 0 shows that the old content was cut
    // off.
    ASSERT_EQ(none.SaveToFile(path.c_str()), kXOk);
    EXPECT_EQ(fs::file_size(path), 0u);

    XTextFile copy(file);
    XTextFile fromString(XString("abc"));
    EXPECT_EQ(S(copy), S(file));
    EXPECT_EQ(S(fromString), "abc");
}
