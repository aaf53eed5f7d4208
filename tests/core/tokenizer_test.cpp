// The tokenizer: token kinds, values and texts; comments, strings, keywords; bad input.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/XMemoryStream.h"
#include "core/XTokenizer.h"

namespace {

// Reads until the first end token and keeps it, which is why the expected kind strings end in 'a'.
// The limit bounds the loop should no end token arrive.
std::vector<XToken> Tokens(const std::string& text, bool whitespace = false, const XKeyword* properties = nullptr,
                           size_t limit = 64) {
    XMemoryStream stream(text.data(), uint32(text.size()));
    XTokenReader reader(&stream, whitespace);
    reader.SetPropertyTable(properties);
    std::vector<XToken> tokens;
    for (size_t i = 0; i < limit; ++i) {
        tokens.push_back(reader.GetToken());
        if (tokens.back().kind == kXTokEnd) break;
    }
    return tokens;
}

// Token kinds are character codes, so a whole sequence can be compared as one short string with a
// letter or mark per token.
std::string Kinds(const std::vector<XToken>& tokens) {
    std::string kinds;
    for (const XToken& t : tokens) kinds += char(t.kind);
    return kinds;
}

}  // namespace

TEST(Tokenizer, NumbersByTheirCommasAndPoints) {
    struct Case {
        const char* text;
        const char* kinds;
        const char* firstText;
    };
    // Commas choose the kind: none gives an int (c), one a point (o), two a colour (p), three or
    // more a rectangle (n). A decimal point makes it a float (q), even with a comma after it. A
    // minus is accepted after the first comma but not after the second, so "1,2,-3" splits into
    // the colour text "1,2," and the int -3. A second decimal point also ends the number: "1.2.3"
    // gives 1.2, a '.' token and 3.
    const Case cases[] = {
        {"12", "ca", "12"},        {"1.5", "qa", "1.5"},         {"1,2", "oa", "1,2"},
        {"1,2,3", "pa", "1,2,3"},  {"1,2,3,4", "na", "1,2,3,4"}, {"1,2,3,4,5", "na", "1,2,3,4,5"},
        {"-7", "ca", "7"},         {"-1,2", "oa", "1,2"},        {"1,-2", "oa", "1,-2"},
        {"1,2,-3", "pca", "1,2,"}, {"1.5,2", "qa", "1.5,2"},     {"1.2.3", "q.ca", "1.2"},
    };
    for (const Case& c : cases) {
        auto tokens = Tokens(c.text);
        EXPECT_EQ(Kinds(tokens), c.kinds) << c.text;
        EXPECT_STREQ(tokens[0].text.CStr(), c.firstText) << c.text;
    }

    EXPECT_EQ(Tokens("12")[0].intValue, 12);
    EXPECT_FLOAT_EQ(Tokens("1.5")[0].floatValue, 1.5f);
    EXPECT_EQ(Tokens("1,2")[0].point, XPoint(1, 2));
    // Three values leave the alpha open, and it is filled in as 255.
    EXPECT_EQ(Tokens("1,2,3")[0].color, XColor(1, 2, 3, 255));
    EXPECT_EQ(Tokens("1,2,3,4")[0].rect, XRect(1, 2, 3, 4));
    // The fifth value stays in the token's text but has no place in the rectangle.
    EXPECT_EQ(Tokens("1,2,3,4,5")[0].rect, XRect(1, 2, 3, 4));
    // The sign is in the value alone; the token's text, checked above, is "7".
    EXPECT_EQ(Tokens("-7")[0].intValue, -7);
    EXPECT_FLOAT_EQ(Tokens("-2.5")[0].floatValue, -2.5f);
    EXPECT_EQ(Tokens("-1,2")[0].point, XPoint(1, 2));
    EXPECT_EQ(Tokens("1,-2")[0].point, XPoint(1, -2));
    auto negThird = Tokens("1,2,-3");
    // The number ended before its third part, so blue is 0.
    EXPECT_EQ(negThird[0].color, XColor(1, 2, 0, 255));
    EXPECT_EQ(negThird[1].intValue, -3);
    EXPECT_FLOAT_EQ(Tokens("1.5,2")[0].floatValue, 1.5f);
    auto dotted = Tokens("1.2.3");
    EXPECT_FLOAT_EQ(dotted[0].floatValue, 1.2f);
    EXPECT_EQ(dotted[2].intValue, 3);
    // Colours in other tokens are opaque black.
    EXPECT_EQ(Tokens("12")[0].color, XColor(0, 0, 0, 255));
}

TEST(Tokenizer, IdentifiersKeywordsAndBooleans) {
    auto tokens = Tokens("True true false Define END set_x _a1 Color");
    // Booleans must be lower case: "True" is a plain identifier (e), while "true" and "false" are
    // booleans (m). Type keywords ignore case, so "Define" and "END" both match (h). "Color" is an
    // identifier here because no property table is set.
    ASSERT_EQ(Kinds(tokens), "emmhheeea");
    EXPECT_EQ(tokens[1].boolValue, 1);
    EXPECT_EQ(tokens[2].boolValue, 0);
    EXPECT_EQ(tokens[3].keywordId, 3);
    EXPECT_EQ(tokens[4].keywordId, 2);
    EXPECT_STREQ(tokens[5].text.CStr(), "set_x");

    // The END_TABLE entry marks the end of a table and must come last, since the table is passed
    // without a length. It is not a keyword itself, so looking up its name finds nothing.
    static const XKeyword props[] = {{"color", 7}, {"frame", 8}, {"END_TABLE", 0}};
    auto withProps = Tokens("Color FRAME other", false, props);
    ASSERT_EQ(Kinds(withProps), "ffea");
    EXPECT_EQ(withProps[0].keywordId, 7);
    EXPECT_EQ(withProps[1].keywordId, 8);

    static const XKeyword empty[] = {{"END_TABLE", 0}};
    EXPECT_EQ(Kinds(Tokens("color", false, empty)), "ea");
    EXPECT_EQ(FindKeyword(kXDefaultTypeKeywords, "CREATE")->id, 5);
    EXPECT_EQ(FindKeyword(kXDefaultTypeKeywords, "END_TABLE"), nullptr);
    EXPECT_EQ(FindKeyword(empty, "x"), nullptr);
}

TEST(Tokenizer, CommentsStringsAndPunctuation) {
    auto slash = Tokens("a/b");
    // A slash that starts no comment is skipped without a token; it merely separates the two
    // identifiers.
    ASSERT_EQ(Kinds(slash), "eea");
    EXPECT_STREQ(slash[1].text.CStr(), "b");
    EXPECT_EQ(Kinds(Tokens("a//x\nb")), "eea");
    auto block = Tokens("/* x **/ y */ z");
    ASSERT_EQ(Kinds(block), "ea");
    EXPECT_STREQ(block[0].text.CStr(), "z");

    auto strings = Tokens("\"hello world\" \"\" x");
    // An empty string still yields a token, with empty text.
    ASSERT_EQ(Kinds(strings), "ddea");
    EXPECT_STREQ(strings[0].text.CStr(), "hello world");
    EXPECT_STREQ(strings[1].text.CStr(), "");

    // These marks are their own kind codes, so the kinds repeat the input, followed by the end
    // token.
    EXPECT_EQ(Kinds(Tokens("*=+&[]();:,.#{}")), "*=+&[]();:,.#{}a");
    auto other = Tokens("@");
    ASSERT_EQ(Kinds(other), "ja");
    EXPECT_STREQ(other[0].text.CStr(), "@");
}

TEST(Tokenizer, WhitespaceWhenSignificant) {
    auto tokens = Tokens("a  b", true);
    // A run of blanks is a single token (l) that holds the exact characters.
    ASSERT_EQ(Kinds(tokens), "elea");
    EXPECT_STREQ(tokens[1].text.CStr(), "  ");
    auto trailing = Tokens("a \t", true);
    // Blanks before the end get no token of their own; the end token carries them as its text.
    ASSERT_EQ(Kinds(trailing), "ea");
    EXPECT_STREQ(trailing[1].text.CStr(), " \t");
}

TEST(Tokenizer, MalformedInputEndsCleanly) {
    // Unterminated strings and comments, lone punctuation, a dangling minus.
    auto unterminated = Tokens("x \"abc");
    // Without its closing quote the string becomes an invalid token (j) that keeps the characters
    // read, minus the opening quote.
    ASSERT_EQ(Kinds(unterminated), "eja");
    EXPECT_STREQ(unterminated[1].text.CStr(), "abc");
    EXPECT_EQ(Kinds(Tokens("x /* never closed")), "ea");
    EXPECT_EQ(Kinds(Tokens("x /* ends in star *")), "ea");
    EXPECT_EQ(Kinds(Tokens("x // no newline")), "ea");
    EXPECT_EQ(Kinds(Tokens("/")), "a");
    auto minus = Tokens("-x");
    // A minus with no digit after it takes the following word along into one invalid token;
    // reading resumes after that word.
    ASSERT_EQ(Kinds(minus), "ja");
    EXPECT_STREQ(minus[0].text.CStr(), "-x");
    auto minusWord = Tokens("-abc def");
    ASSERT_EQ(Kinds(minusWord), "jea");
    EXPECT_STREQ(minusWord[0].text.CStr(), "-abc");
    EXPECT_EQ(Kinds(Tokens("-")), "ja");

    // Huge numbers saturate instead of overflowing.
    auto huge = Tokens("99999999999999999999 -99999999999999999999 1" + std::string(400, '0') + ".5");
    // Ints stop at 2147483647, and the negative limit is that number negated, not one lower. The
    // float has 401 digits before its point, far beyond the float range, and becomes infinity.
    ASSERT_EQ(Kinds(huge), "ccqa");
    EXPECT_EQ(huge[0].intValue, 2147483647);
    EXPECT_EQ(huge[1].intValue, -2147483647);
    EXPECT_TRUE(std::isinf(huge[2].floatValue));

    // A NUL byte is an invalid token; a 0xFF byte is an end of input.
    const std::string withNul("a\0b", 3);
    // The explicit length 3 keeps the NUL inside the string; without it the text would end after
    // "a".
    EXPECT_EQ(Kinds(Tokens(withNul)),
              "eje"
              "a");
    const std::string withFF("a \xff b", 5);
    auto ff = Tokens(withFF, false, nullptr, 3);
    EXPECT_EQ(ff[0].kind, kXTokIdent);
    EXPECT_EQ(ff[1].kind, kXTokEnd);
    // Inside a string the 0xFF byte acts as a missing closing quote. The reader then goes on
    // behind it and finds x.
    EXPECT_EQ(Kinds(Tokens("\"ab\xff"
                           "x")),
              "jea");
}

TEST(Tokenizer, EndRepeatsAndPushBack) {
    const std::string text = "a 1";
    XMemoryStream stream(text.data(), uint32(text.size()));
    XTokenReader reader(&stream, false);
    // Expect consumes the token it checks, so the next read delivers the 1.
    EXPECT_TRUE(reader.Expect(kXTokIdent));
    XToken one = reader.GetToken();
    EXPECT_EQ(one.kind, kXTokInt);
    EXPECT_EQ(reader.PreviousToken().kind, kXTokIdent);
    // The pushed-back token is handed out again before anything more is read from the stream.
    reader.PushBack(one);
    EXPECT_EQ(reader.GetToken().intValue, 1);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(reader.GetToken().kind, kXTokEnd);
    EXPECT_EQ(reader.CurrentToken().kind, kXTokEnd);

    // A reader without a stream behaves like one at the end of its input.
    XTokenReader nothing(nullptr, false);
    EXPECT_EQ(nothing.GetToken().kind, kXTokEnd);
    XMemoryStream empty("", 0);
    XTokenReader emptyReader(&empty, true);
    EXPECT_EQ(emptyReader.GetToken().kind, kXTokEnd);
}

TEST(Tokenizer, KindNames) {
    // Not each kind has a name: '.', '{' and strings get this text although the tokenizer produces
    // them, so it does not prove that a token is bad.
    EXPECT_STREQ(XToken::KindName('.'), "invalid XToken");
    EXPECT_STREQ(XToken::KindName('{'), "invalid XToken");
    EXPECT_STREQ(XToken::KindName('d'), "invalid XToken");
    EXPECT_STREQ(XToken::KindName('#'), "#");
    EXPECT_STREQ(XToken::KindName('a'), "end of input");
    EXPECT_STREQ(XToken::KindName('c'), "int constant");
    EXPECT_STREQ(XToken::KindName('h'), "type keyword");
    EXPECT_STREQ(XToken::KindName('i'), "const");
}

// A bound on quoted strings keeps a string's first characters one past the bound, reads on
// to its closing quote and goes on with the next token; strings at the bound are whole.
TEST(Tokenizer, AStringPastTheBoundKeepsOneCharacterPastItAndReadsOn) {
    const std::string text = "\"abcde\" \"abcdef\" \"" + std::string(1 << 20, 'x') + "\" ; 7";
    XMemoryStream stream(text.data(), uint32(text.size()));
    XTokenReader reader(&stream, false);
    // With a bound of 5, "abcde" is whole and longer strings keep 6 characters. That extra
    // character lets a caller tell a string that is too long from one that just fits.
    reader.SetLongestString(5);
    const char* expected[] = {"abcde", "abcdef", "xxxxxx"};
    for (const char* e : expected) {
        const XToken t = reader.GetToken();
        EXPECT_EQ(t.kind, kXTokString);
        EXPECT_STREQ(t.text.CStr(), e);
    }
    // Finding ';' and then the int shows that the rest of the long string was read up to its quote
    // and not taken for further tokens.
    EXPECT_EQ(reader.GetToken().kind, ';');
    EXPECT_EQ(reader.GetToken().kind, kXTokInt);
}
