// The skin tables read as text: the font alias table with its defaults, and the colour
// table's reading through the edition's table reader with the line where it stopped.
#include <gtest/gtest.h>

#include <string>

#include "LogSupport.h"
#include "models/XColorTable.h"
#include "models/XFontTable.h"
#include "core/XString.h"

namespace {

// Feeds skin tables as text to the font and colour readers and compares what they entered with the
// expected values. For fonts, Read passes the text by pointer and length, the reader fills the
// given table, and ExpectAlias looks an alias up by name. For colours, Serve takes the place of
// the file reader and hands out the fixture's shared text, which must therefore be set before
// LoadFile is called.
XFontTableResult Read(const std::string& text, XFontAliasTable& table) {
    return ReadFontTable(text.data(), uint32(text.size()), table);
}

struct Expected {
    const char* name;
    const char* face;
    int32 size;
    int bold, italic, underline;
};

// The null check leaves only this helper, so a missing alias is reported without being
// dereferenced and the caller goes on to the next one.
void ExpectAlias(const XFontAliasTable& table, const Expected& e) {
    const XFontAlias* a = table.Find(e.name);
    ASSERT_NE(a, nullptr) << e.name;
    EXPECT_STREQ(a->face.CStr(), e.face) << e.name;
    EXPECT_EQ(a->size, e.size) << e.name;
    EXPECT_EQ(a->bold, e.bold) << e.name;
    EXPECT_EQ(a->italic, e.italic) << e.name;
    EXPECT_EQ(a->underline, e.underline) << e.name;
}

TEST(FontTable, EntriesKeysAndCopies) {
    XFontAliasTable table;
    // Names match in any case: "copy = title" finds Title. Big takes tahoma, 14 and bold from it,
    // then its own size 20 replaces the 14. An unknown copy source changes nothing, and an unknown
    // key such as colour is passed over together with its value.
    const XFontTableResult r = Read(
        "// the skin's fonts\n"
        "font : Title { face = \"tahoma\" size = 14 bold = true }\n"
        "FONT : Big { copy = title size = 20 }\n"
        "Font : pts { pt = 9 ITALIC = true underline = true }\n"
        "font : pnt { point = 11 fa = geneva colour = 1,2,3 }\n"
        "font : dupe { dup = \"PTS\" bo = true }\n"
        "font : unknowncopy { size = 30 copy = nothing }\n"
        "font : \"quoted name\" { }\n",
        table);
    EXPECT_EQ(r.result, kXOk);
    EXPECT_EQ(r.stopLine, 0);
    const Expected want[] = {
        {"title", "tahoma", 14, 1, 0, 0},      {"BIG", "tahoma", 20, 1, 0, 0}, {"pts", "arial", 9, 0, 1, 1},
        {"pnt", "geneva", 11, 0, 0, 0},        {"dupe", "arial", 9, 1, 1, 1},  {"unknowncopy", "arial", 30, 0, 0, 0},
        {"quoted name", "arial", 12, 0, 0, 0},
    };
    for (const Expected& e : want) ExpectAlias(table, e);
    EXPECT_EQ(table.Count(), 7);
}

TEST(FontTable, WhereReadingEnds) {
    struct Case {
        const char* text;
        XResult result;
        int32 stopLine;
        int count;  // aliases entered
    };
    // Lines count from 1. Reading can break off and still give kXOk, so stopLine has to be checked
    // too; here just a key without its "=" gives kXErrBadFile. An alias counts even when its entry
    // breaks off: b is entered although "size 15" fails, which makes 2.
    const Case cases[] = {
        {"fonts : a { }", kXOk, 1, 0},                                         // the first token is not "font"
        {"12 font : a { }", kXOk, 1, 0},                                       // nor is a number
        {"font a { }", kXOk, 1, 0},                                            // ":" missing
        {"font : a size = 3", kXOk, 1, 0},                                     // "{" missing
        {"font :", kXOk, 1, 0},                                                // the text ends at the name
        {"font : a { size = 14 }\nfont : b { size 15 }", kXErrBadFile, 2, 2},  // key without "="
        {"font : a { size }", kXErrBadFile, 1, 1},                             // the text ends after a key
        {"font : a { size = 14", kXOk, 0, 1},                                  // the text ends inside an entry
        {"font : a { size = big bold = true }", kXOk, 1, 1},                   // a bad value ends the entry
        {"font : a { } font : a { size = 20 }", kXOk, 0, 1},                   // later entries replace
        {"", kXOk, 0, 0},
    };
    for (const Case& c : cases) {
        XFontAliasTable table;
        const XFontTableResult r = Read(c.text, table);
        EXPECT_EQ(r.result, c.result) << c.text;
        EXPECT_EQ(r.stopLine, c.stopLine) << c.text;
        EXPECT_EQ(table.Count(), c.count) << c.text;
    }
    // The value that ended the entry is read; the entry is kept with what it had.
    XFontAliasTable table;
    // The reader does not take 1 as a value for bold, so italic after it is not reached and both
    // stay 0.
    Read("font : a { size = 14 bold = 1 italic = true }", table);
    ExpectAlias(table, {"a", "arial", 14, 0, 0, 0});
}

TEST(FontTable, SizesThatMakeNoFontAreRefused) {
    XFontAliasTable table;
    const XFontTableResult r = Read(
        "font : zero { size = 0 }\nfont : neg { size = -4 bold = true }\n"
        "font : huge { size = 2147483647 }\nfont : ok { size = 1000 }\n",
        table);
    EXPECT_EQ(r.result, kXOk);
    EXPECT_EQ(r.badSizes, 3);
    EXPECT_EQ(r.badSizeLine, 3);
    ExpectAlias(table, {"zero", "arial", 12, 0, 0, 0});
    ExpectAlias(table, {"neg", "arial", 12, 1, 0, 0});
    ExpectAlias(table, {"huge", "arial", 12, 0, 0, 0});
    ExpectAlias(table, {"ok", "arial", 1000, 0, 0, 0});
    EXPECT_EQ(FontPixelHeight(10), 12);
    EXPECT_EQ(FontPixelHeight(13), 15);
    EXPECT_EQ(FontPixelHeight(18), 21);
    // A size of zero, below zero or too large to scale gives 0, not a wrapped height.
    EXPECT_EQ(FontPixelHeight(0), 0);
    EXPECT_EQ(FontPixelHeight(-1), 0);
    EXPECT_EQ(FontPixelHeight(0x7FFFFFFF), 0);
}

TEST(FontTable, DefaultsReplaceTheirAliasesAndKeepTheOthers) {
    XFontAliasTable table;
    const XFontTableResult r = Read(
        "font : medium { face = tahoma size = 16 }\nfont : title { face = tahoma bold = true }\nfont : x { size 3 }",
        table);
    ASSERT_EQ(r.result, kXErrBadFile);
    // The missing "=" in x made reading fail, yet the aliases before it stay in the table. The
    // defaults then go on top: medium turns from tahoma 16 into arial 13, while title keeps its
    // face and bold.
    AddDefaultFontAliases(table);
    ExpectAlias(table, {"small", "arial", 12, 0, 0, 0});
    ExpectAlias(table, {"medium", "arial", 13, 0, 0, 0});
    ExpectAlias(table, {"large", "arial", 18, 0, 0, 0});
    ExpectAlias(table, {"title", "tahoma", 12, 1, 0, 0});
}

class ColorTableFile : public ::testing::Test {
protected:
    // Static, so that it can be passed without an object; the text it reads has to be static as
    // well. Clearing out first means a failed read leaves no earlier content behind.
    static XResult Serve(const char* path, XString& out) {
        out = "";
        if (std::string(path) != "C:\\Skin\\GlobalColors.dat" || text.empty()) return kXErrFailed;
        out = text.c_str();
        return kXOk;
    }
    static inline std::string text;
};

TEST_F(ColorTableFile, ReadsThroughTheEditionAndSaysWhereItStopped) {
    th::test::LogCapture log;
    XColorTable table;
    text = "";
    EXPECT_EQ(table.LoadFile("C:\\Skin\\GlobalColors.dat", &Serve), kXErrFailed);
    EXPECT_EQ(table.CountColors(), 0);

    // "broken" has two numbers instead of three, so reading stops there and "after" is not
    // entered, which leaves 2 colours. The result is still kXOk; the log line is what tells of the
    // stop.
    text = "listBackColor = 1,2,3\nlistForeColor = 4,5,6\nbroken = 7,8\nafter = 9,9,9\n";
    EXPECT_EQ(table.LoadFile("C:\\Skin\\GlobalColors.dat", &Serve), kXOk);
    EXPECT_EQ(table.CountColors(), 2);
    XColor c;
    EXPECT_EQ(table.GetColor("LISTBACKCOLOR", c), kXOk);
    EXPECT_EQ(c, XColor(1, 2, 3, 255));
    EXPECT_TRUE(log.Has("ERROR: colour table C:\\Skin\\GlobalColors.dat: bad entry at line 3"));

    text = "a = 1,2,3\nb = 4,5,6";
    // The capture still holds the error from the load before, so the counts are compared instead
    // of expecting none.
    const int before = log.Count("ERROR: colour table");
    EXPECT_EQ(table.LoadFile("C:\\Skin\\GlobalColors.dat", &Serve), kXOk);
    EXPECT_EQ(log.Count("ERROR: colour table"), before) << "a table read to its end logs nothing";
}

}  // namespace
