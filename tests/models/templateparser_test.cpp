// The layout-template parser: typing of values, rectangles and arrays, variables, macros,
// includes and their limits, parameter blocks, menu blocks, the message-text grammar and
// the formatting of values with the array index.
#include "models/XTemplateParser.h"

#include <gtest/gtest.h>

#include <ctime>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "FileSupport.h"
#include "LogSupport.h"
#include "core/XLog.h"
#include "platform/Paths.h"
#include "core/XMessage.h"
#include "core/XParam.h"

namespace {

// Records what the blocks build; templates come from a map.
class Recorder : public XTemplateParser {
public:
    struct Built {
        std::string keyword;
        XMessage attrs;
        int32 index;
    };
    std::map<std::string, std::string> templates;
    std::vector<Built> views;
    std::vector<std::string> events;
    int fetches = 0;

protected:
    bool FetchTemplate(const char* name, XString& out) override {
        ++fetches;
        auto it = templates.find(name);
        if (it == templates.end()) return false;
        out = it->second.c_str();
        return true;
    }
    bool LookupColor(const char* name, XColor& out) override {
        if (std::string(name) != "panelBlue") return false;
        out = XColor(1, 2, 3, 255);
        return true;
    }
    bool BuildView(const char* keyword, const XMessage& attrs, int32 index) override {
        views.push_back({keyword, attrs, index});
        events.push_back(std::string("view ") + keyword);
        return true;
    }
    bool PushParent() override {
        events.push_back("push");
        return true;
    }
    bool PopParent() override {
        events.push_back("pop");
        return true;
    }
    bool CreateWidget(const char* className, const char* properties, int32) override {
        events.push_back(std::string("widget ") + className + " {" + properties + "}");
        return true;
    }
    bool AddToView(const char* name) override {
        events.push_back(std::string("addtoview ") + name);
        return true;
    }
};

// The attributes of the last view a template builds, on its own (no previous rectangle);
// none when it builds no view.
std::optional<XMessage> LastViewBuilt(const char* text) {
    TemplateLastRect() = XRect(0, 0, 0, 0);
    Recorder rec;
    rec.templates["t"] = text;
    rec.Build("t");
    if (rec.views.empty()) return std::nullopt;
    return rec.views.back().attrs;
}

class TemplateParser : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterTemplateAttributes(); }
    void SetUp() override { TemplateLastRect() = XRect(0, 0, 0, 0); }

    // Builds text as the template "t" and answers the views.
    const std::vector<Recorder::Built>& Build(const std::string& text) {
        r.templates["t"] = text;
        r.Build("t");
        return r.views;
    }
    Recorder r;
};

XRect Frame(const XMessage& m) {
    return m.GetRect("frame");
}

TEST_F(TemplateParser, ABlockBuildsOneViewWithTypedFields) {
    const auto& v = Build("view:button\nname:OK\nframe:10,10,90,30\nlabel:OK\n");
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0].keyword, "button");
    EXPECT_STREQ(v[0].attrs.GetString("name"), "OK");
    EXPECT_EQ(Frame(v[0].attrs), XRect(10, 10, 90, 30));
    EXPECT_STREQ(v[0].attrs.GetString("label"), "OK");
    int32 arg = -1;
    EXPECT_EQ(v[0].attrs.FindInt32("labelArg", &arg), kXOk);
    EXPECT_EQ(arg, 0);
    EXPECT_EQ(v[0].attrs.FindInt32("currentArrayIndex", &arg), kXErrFailed);
}

TEST_F(TemplateParser, ValuesTakeTheFirstTypeThatFits) {
    ASSERT_EQ(DefineTemplateConstant("MY_CONST", 42), kXOk);
    EXPECT_EQ(DefineTemplateConstant("MY_CONST", 43), kXErrFailed);
    XMessage m;
    r.AddValue(m, "k1", "MY_CONST", 0);
    r.AddValue(m, "k2", "-17", 0);
    r.AddValue(m, "k3", "2.5", 0);
    r.AddValue(m, "k4", "TRUE", 0);
    r.AddValue(m, "k5", "false", 0);
    r.AddValue(m, "label", "5", 0);
    r.AddValue(m, "Label", " 5", 3);
    r.AddValue(m, "location", "3,4", 0);
    r.AddValue(m, "forecolor", "panelBlue", 0);
    r.AddValue(m, "backcolor", "10,20,30,40", 0);
    r.AddValue(m, "style", "transparent,hidden", 0);
    r.AddValue(m, "k6", " 7", 0);
    r.AddValue(m, "my_const", "my_const", 0);
    EXPECT_EQ(m.GetInt32("k1"), 42);
    EXPECT_EQ(m.GetInt32("k2"), -17);
    EXPECT_FLOAT_EQ(m.GetFloat("k3"), 2.5f);
    EXPECT_TRUE(m.GetBool("k4"));
    bool b = true;
    EXPECT_EQ(m.FindBool("k5", &b), kXOk);
    EXPECT_FALSE(b);
    // label:5 is a number; label: 5 (with a space) is a text, with the index as argument.
    EXPECT_EQ(m.GetInt32("label"), 5);
    EXPECT_STREQ(m.GetString("label"), " 5");
    EXPECT_EQ(m.GetInt32("labelArg"), 3);
    XPoint p;
    EXPECT_EQ(m.FindPoint("location", &p), kXOk);
    EXPECT_EQ(p, XPoint(3, 4));
    EXPECT_EQ(m.GetColor("forecolor"), XColor(1, 2, 3, 255));
    EXPECT_EQ(m.GetColor("backcolor"), XColor(10, 20, 30, 40));
    EXPECT_STREQ(m.GetString("style"), "transparent,hidden");
    EXPECT_STREQ(m.GetString("k6"), " 7");
    // Constants compare with exact case.
    EXPECT_STREQ(m.GetString("my_const"), "my_const");
}

TEST_F(TemplateParser, OtherKeysGetATypedFieldBesideTheirText) {
    XMessage m;
    r.AddValue(m, "hotspot", "-5,6", 0);
    r.AddValue(m, "area", "1,2,3,4", 0);
    r.AddValue(m, "shade", "9,8,7", 0);
    XPoint p;
    ASSERT_EQ(m.FindPoint("hotspot", &p), kXOk);
    EXPECT_EQ(p, XPoint(-5, 6));
    EXPECT_STREQ(m.GetString("hotspot"), "-5,6");
    XRect rect;
    ASSERT_EQ(m.FindRect("area", &rect), kXOk);
    EXPECT_EQ(rect, XRect(1, 2, 3, 4));
    EXPECT_EQ(m.GetColor("shade"), XColor(9, 8, 7, 255));
    EXPECT_STREQ(m.GetString("shade"), "9,8,7");
}

TEST_F(TemplateParser, RectanglesFollowTheLastRectangleAndTheArrayStep) {
    struct Case {
        const char* text;
        XRect frame;
    };
    const Case cases[] = {
        {"view:a\nframewh:10,10,80,20\n", XRect(10, 10, 90, 30)},
        {"view:a\nframe:10,10,90,30\n\nview:b\nframe:next\n", XRect(110, 10, 190, 30)},
        {"view:a\narraywidth:50\nframe:10,10,90,30\n\nview:b\nframe:next\n", XRect(60, 10, 140, 30)},
        {"view:a\nframe:10,10,90,30\n\nview:b\nframe:down,25\n", XRect(10, 35, 90, 55)},
        {"view:a\nframe:10,10,90,30\n\nview:b\nframe:NEXT,-10\n", XRect(0, 10, 80, 30)},
        {"view:a\nframe:Client\n", XRect(0, 0, 0, 0)},
    };
    for (const Case& c : cases) {
        const std::optional<XMessage> attrs = LastViewBuilt(c.text);
        ASSERT_TRUE(attrs.has_value()) << c.text;
        EXPECT_EQ(Frame(*attrs), c.frame) << c.text;
    }
}

// Coordinates enter held within +/- kXTemplateMaxCoordinate, wherever a template gives them
// (frames, sizes added to their corner, array and next steps, points, rectangle-like values
// of any key, widget properties), so that no width, move or offset a view or the toolkit
// takes of them leaves the int32 range.
TEST_F(TemplateParser, CoordinatesAreHeldWhereTheTemplateGivesThem) {
    const int32 m = kXTemplateMaxCoordinate;
    struct Case {
        const char* text;
        const char* key;
        XRect rect;
    };
    const Case cases[] = {
        {"view:a\nframe:2147483647,-2147483648,-2147483639,2147483647\n", "frame", XRect(m, -m, -m, m)},
        {"view:a\nframewh:2147483600,-2147483648,2147483647,2147483647\n", "frame", XRect(m, -m, m, 0)},
        {"view:a\nframewh:16777000,0,1000,10\n", "frame", XRect(16777000, 0, m, 10)},
        {"view:a\nframe:0,0,10,10\n\nview:b\nframe:next,2147483647\n", "frame", XRect(m, 0, m, 10)},
        {"view:a\narraysize:3\narraywidth:2147483647\nframe:0,0,10,10\n", "frame", XRect(m, 0, m, 10)},
        {"view:a\ntextrect:-99999999,0,99999999,5\n", "textrect", XRect(-m, 0, m, 5)},
        {"view:a\nother:3000000000,1,2,-3000000000\n", "other", XRect(m, 1, 2, -m)},
    };
    for (const Case& c : cases) {
        const std::optional<XMessage> attrs = LastViewBuilt(c.text);
        ASSERT_TRUE(attrs.has_value()) << c.text;
        EXPECT_EQ(attrs->GetRect(c.key), c.rect) << c.text;
    }
    // The "next" after a held frame starts from the held frame.
    TemplateLastRect() = XRect(2147483000, 0, 2147483647, 10);
    const auto& v = Build("view:a\nlocation:2147483647,-2147483648\ncenter:-3000000000,5\nframe:next,1\n");
    ASSERT_EQ(v.size(), 1u);
    XPoint location, center;
    ASSERT_EQ(v[0].attrs.FindPoint("location", &location, 0), kXOk);
    ASSERT_EQ(v[0].attrs.FindPoint("center", &center, 0), kXOk);
    EXPECT_EQ(location, XPoint(m, -m));
    EXPECT_EQ(center, XPoint(-m, 5));
    EXPECT_EQ(Frame(v[0].attrs), XRect(m, 0, m, 10));

    std::vector<XTemplateProperty> properties;
    ReadTemplateProperties("at=2147483647,99999999 frame=2147483647,0,99999999,10", properties);
    ASSERT_EQ(properties.size(), 2u);
    EXPECT_EQ(properties[0].value.point, XPoint(m, m));
    EXPECT_EQ(properties[1].value.rect, XRect(m, 0, m, 10));
}

TEST_F(TemplateParser, ArraysRepeatTheBlockWithTheIndex) {
    const auto& v =
        Build("view:slider\narraysize:3\nframe:0,0,40,20\nparam:mixer\\ch%d\\vol\nlabel:Ch %i\n\nview:text\n");
    ASSERT_EQ(v.size(), 4u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(v[i].index, i);
        EXPECT_EQ(std::string(v[i].attrs.GetString("param")), "mixer\\ch" + std::to_string(i) + "\\vol");
        EXPECT_EQ(v[i].attrs.GetInt32("currentArrayIndex"), i + 1);
        EXPECT_EQ(Frame(v[i].attrs), XRect(100 * i, 0, 100 * i + 40, 20));
        EXPECT_EQ(v[i].attrs.GetInt32("labelArg"), i);
    }
    // The array ends with its block.
    int32 dummy;
    EXPECT_EQ(v[3].attrs.FindInt32("currentArrayIndex", &dummy), kXErrFailed);
}

TEST_F(TemplateParser, ArraysStepDownwardAndFromTheirBaseIndex) {
    const auto& v = Build(
        "view:knob\narraysize:2\narrayheight:30\narrayBaseIndex:4\nframe:5,5,25,25\nbasepath:strip%02d\nitem:row%d\n"
        "paramscratchstr:bus\\%d\\pan\nparam:%s\n");
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(Frame(v[1].attrs), XRect(5, 35, 25, 55));
    EXPECT_STREQ(v[0].attrs.GetString("basepath"), "strip04");
    EXPECT_STREQ(v[1].attrs.GetString("basepath"), "strip05");
    EXPECT_STREQ(v[1].attrs.GetString("item"), "row1");
    EXPECT_STREQ(v[1].attrs.GetString("param"), "bus\\5\\pan");
    EXPECT_EQ(r.ArrayHeight(), 0);
}

TEST_F(TemplateParser, TemplateTextIsNeverAPrintfFormat) {
    struct Case {
        const char* format;
        int32 value;
        const char* out;
    };
    const Case cases[] = {
        {"ch%d", 7, "ch7"},
        {"%03i", 5, "005"},
        {"%x-%X", 255, "ff-%X"},
        {"%s%n%p", 1, "%s%n%p"},
        {"100%", 3, "100%"},
        {"50%% %d", 2, "50% 2"},
        {"%ld", -4, "-4"},
        {"%9999999d", 1, "%9999999d"},
        {"%c", 65, "A"},
        {"%.3f|%d", 9, "%.3f|9"},
        {"", 1, ""},
    };
    for (const Case& c : cases) {
        XString out;
        SCOPED_TRACE(c.format);
        FormatTemplateValue(c.format, c.value, out);
        EXPECT_STREQ(out.CStr(), c.out) << c.format;
    }
    // Through a template: a %s in a style value stays text.
    const auto& v = Build("view:a\nstyle:%s%s%s%n\nparam:%s\n");
    ASSERT_EQ(v.size(), 1u);
    EXPECT_STREQ(v[0].attrs.GetString("style"), "%s%s%s%n");
}

TEST_F(TemplateParser, ImageDescriptions) {
    XMessage m;
    // A number directly followed by a comma reads as a point, so integers come last.
    r.AddValue(m, "imagename", "\"Knob.png\", transparent = true, mask = \"k.png\", frames = 32;", 0);
    XMessage desc;
    ASSERT_EQ(m.FindMessage("imageDesc", &desc), kXOk);
    EXPECT_STREQ(desc.GetString("imagePath"), "Knob.png");
    EXPECT_EQ(desc.GetInt32("frames"), 32);
    EXPECT_TRUE(desc.GetBool("transparent"));
    EXPECT_STREQ(desc.GetString("mask"), "k.png");

    XMessage bad;
    r.AddValue(bad, "imagename", "\"Knob.png\" frames", 0);
    r.AddValue(bad, "imagename", "\"unterminated", 0);
    EXPECT_EQ(bad.CountFields(), 0);
    XMessage plain;
    r.AddValue(plain, "imagename", "Knob.png", 0);
    EXPECT_STREQ(plain.GetString("imagename"), "Knob.png");
}

TEST_F(TemplateParser, VariablesRewriteWholeValuesOnly) {
    const auto& v = Build("var:W=10,10,90,30\nvar:Kind=button\nview:Kind\nframe:W\nname: W\nlabel:Wx\n");
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0].keyword, "button");
    EXPECT_EQ(Frame(v[0].attrs), XRect(10, 10, 90, 30));
    EXPECT_STREQ(v[0].attrs.GetString("name"), " W");
    EXPECT_STREQ(v[0].attrs.GetString("label"), "Wx");

    Recorder extra;
    extra.SetExtraDefinitions("var:W=1,2,3,4\n");
    extra.templates["t"] = "view:a\nframe:W\n";
    extra.Build("t");
    ASSERT_EQ(extra.views.size(), 1u);
    EXPECT_EQ(Frame(extra.views[0].attrs), XRect(1, 2, 3, 4));
}

TEST_F(TemplateParser, CommentsAndMenuBlocksNeverReachAView) {
    const auto& v = Build(
        "/* a comment\nview:hidden\n*/\ncomment: not a view\n// nor this\nview:a\nname:first\n\n"
        "menu:File\nitem:Open\nview:b\n\nMENUBAR:Main\nview:c\n\nview:d\n");
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[0].keyword, "a");
    EXPECT_STREQ(v[0].attrs.GetString("name"), "first");
    EXPECT_EQ(v[1].keyword, "d");
}

TEST_F(TemplateParser, AnOpenCommentEndsThePreprocessing) {
    const auto& v = Build("view:a\n\n/* open\nview:b\n");
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0].keyword, "a");
}

TEST_F(TemplateParser, IncludesAndMacros) {
    r.templates["Dialogs\\Row.txt"] = "view:row\nname:[Name]\nframe:[Frame]\n";
    r.templates["Parts"] = "view:part\n";
    const auto& v = Build(
        "view:top\n\naddfile:Parts\n\nmacro:\"Dialogs\\Row.txt\" Name=Volume Frame=\"-5,0,10,10\"\n\n"
        "AddFile:Missing\nview:after\n");
    ASSERT_EQ(v.size(), 4u);
    EXPECT_EQ(v[1].keyword, "part");
    EXPECT_EQ(v[2].keyword, "row");
    EXPECT_STREQ(v[2].attrs.GetString("name"), "Volume");
    EXPECT_EQ(Frame(v[2].attrs), XRect(-5, 0, 10, 10));
    EXPECT_EQ(v[3].keyword, "after");
}

TEST_F(TemplateParser, SubstitutionKeepsTextAroundTheNames) {
    r.Substitutions().Insert("Who", "World");
    std::string text = "label:Hello [Who] [Nobody]\nframe:-1,-2,3,4\nname:a-b c\n";
    r.Substitute(text);
    EXPECT_EQ(text, "label:Hello World [Nobody]\nframe:-1,-2,3,4\nname:a-b c\n");
}

TEST_F(TemplateParser, RecursiveIncludesAndMacrosEndWithALogLine) {
    // A template that includes itself, two that include each other and a macro that names
    // its own template: each include is dropped with a log line and the rest is built.
    r.templates["self"] = "view:s\n\naddfile:self\n";
    r.templates["a"] = "view:a\n\naddfile:b\n";
    r.templates["b"] = "view:b\n\naddfile:a\n";
    r.templates["m"] = "view:m\n\nmacro:m k=v\n";
    XLog* log = OpenFrameworkLog();
    ASSERT_NE(log, nullptr);
    const std::string logPath = platform::ToHostPath("log.txt").string();
    for (const char* name : {"self", "a", "m"}) {
        log->WriteOut();
        const size_t logStart = th::test::ReadFileText(logPath).size();
        Recorder rec;
        rec.templates = r.templates;
        EXPECT_TRUE(rec.Build(name));
        EXPECT_LE(rec.views.size(), 2u) << name;
        EXPECT_LT(rec.fetches, 5) << name;
        log->WriteOut();
        const std::string lines = th::test::ReadFileText(logPath).substr(logStart);
        EXPECT_NE(lines.find("includes itself in template"), std::string::npos) << name << ": " << lines;
    }
    CloseFrameworkLog();

    // A deep chain stops at the depth limit.
    Recorder deep;
    for (int i = 0; i < 40; ++i)
        deep.templates["d" + std::to_string(i)] = "view:d\n\naddfile:d" + std::to_string(i + 1) + "\n";
    EXPECT_TRUE(deep.Build("d0"));
    EXPECT_EQ(deep.views.size(), kXTemplateMaxIncludeDepth);

    // A fan-out that would grow without end stops at the text limit.
    Recorder wide;
    std::string twice;
    for (int i = 0; i < 30; ++i) {
        const std::string next = "w" + std::to_string(i + 1);
        wide.templates["w" + std::to_string(i)] = "view:w\nlabel:" + std::string(200, 'x') + "\n\naddfile:" + next +
                                                  "\naddfile:" + next + "\naddfile:" + next + "\n";
    }
    EXPECT_TRUE(wide.Build("w0"));
    EXPECT_TRUE(wide.LimitReached());
}

// Applies templates to the views it builds, as the readers do, with a parser of its own.
class Applier : public Recorder {
public:
    size_t nestedViews = 0;

protected:
    bool AddToView(const char* name) override {
        Applier nested;
        nested.templates = templates;
        nested.Build(name);
        nestedViews += nested.views.size() + nested.nestedViews;
        return !nested.LimitReached();
    }
};

// Templates of a few hundred KB that would make ten times the text one application may go
// through, each in its own way: applied to a thousand views each, expanded by a macro or a
// variable, or repeated by an array. Each stops at the budget with a log line, at once;
// without the budget each took a minute or more and gigabytes. Text within the budget, even
// applied to thousands of views, is built whole.
TEST_F(TemplateParser, TextPastItsBudgetStopsWithALogLine) {
    const std::string longText(100000, 'x');
    // Each would go through 10 times the budget.
    const size_t times = 10 * kXTemplateMaxTextWork / longText.size() + 1;
    const auto repeated = [](const std::string& piece, size_t n) {
        std::string out;
        for (size_t i = 0; i < n; ++i) out += piece;
        return out;
    };
    struct Case {
        const char* what;
        std::map<std::string, std::string> templates;
    };
    const Case cases[] = {
        {"applied to views",
         {{"t", repeated("arraysize:1024\nview:v\naddtoview:n\n\n", times / 1024 + 1)},
          {"n", "view:w\nlabel:" + longText + "\n"}}},
        {"a macro", {{"t", "macro:n N=" + longText + "\n"}, {"n", "view:w\nlabel:" + repeated("[N]", times) + "\n"}}},
        {"a variable", {{"t", "var:v=" + longText + "\nview:w\n" + repeated("label:v\n", times) + "\n"}}},
        {"an array", {{"t", repeated("arraysize:1024\nview:v\nlabel:" + longText + "\n\n", times / 1024 + 1)}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const th::test::LogCapture log;
        Applier applier;
        applier.templates = c.templates;
        timespec start{}, end{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &start);
        applier.Build("t");
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &end);
        EXPECT_EQ(log.Count("over 64 MB of template text"), 1) << log.Text();
        EXPECT_LT(applier.views.size() + applier.nestedViews, times);
        RecordProperty(std::string("seconds for ") + c.what,
                       std::to_string(double(end.tv_sec - start.tv_sec) + double(end.tv_nsec - start.tv_nsec) * 1e-9));
    }

    // A skin's worth: a 1 KB template applied to 8,192 views, and a variable and a macro of
    // 1 KB named a thousand times.
    const std::string kilobyte(1000, 'y');
    const th::test::LogCapture log;
    Applier applier;
    applier.templates = {
        {"t", "var:v=" + kilobyte + "\nview:w\n" + repeated("label:v\n", 1000) + "\n" + "macro:n N=" + kilobyte +
                  "\n\n" + repeated("arraysize:1024\nview:v\naddtoview:k\n\n", 8)},
        {"n", "view:w\nlabel:" + repeated("[N]", 1000) + "\n"},
        {"k", "view:w\nlabel:" + kilobyte + "\n"},
    };
    applier.Build("t");
    EXPECT_FALSE(applier.LimitReached()) << log.Text();
    EXPECT_EQ(applier.views.size(), 1u + 1u + 8 * 1024u);
    EXPECT_EQ(applier.nestedViews, 8 * 1024u);
    EXPECT_EQ(applier.views.front().attrs.GetString("label"), std::string(kilobyte));
    EXPECT_EQ(std::string(applier.views[1].attrs.GetString("label")).size(), 1000 * kilobyte.size());
}

TEST_F(TemplateParser, HugeArraysAndBlocksAreCut) {
    const auto& v = Build("view:a\narraysize:2000000000\n");
    EXPECT_EQ(v.size(), size_t(kXTemplateMaxArraySize));
}

TEST_F(TemplateParser, WidgetsParentsAndAddToViewInBlockOrder) {
    // The view of a block is built at its end, so "pushparent" in the block of "a" pushes
    // what was built before "a".
    Build(
        "view:a\npushparent:\nwidget:QLabel\n{\ntext = \"hi\"\nframe = 1,2,3,4\n}\npushparent:\n\n"
        "view:b\naddtoview:Inner\npopparent:\n");
    const std::vector<std::string> expected = {
        "push", "widget QLabel {text = \"hi\"\nframe = 1,2,3,4\n}", "push", "view a", "view b", "addtoview Inner",
        "pop",
    };
    EXPECT_EQ(r.events, expected);
}

TEST_F(TemplateParser, ParameterBlocksDefineParameters) {
    Build(
        "createparam:tmpl\\gain\nmin:0.0\nmax:10.0\nmaxsteps:0\ndefault:3\nunits:integer\n\n"
        "createparam:tmpl\\whole\nmin:0\nmax:10\n\n"
        "createparam:tmpl\\onoff\nmax:1.0\nunits:boolean\n\n"
        "createparam:tmpl\\huge\nmax:99999999999999999999.0\n");
    XParam* gain = FindParam("%s", "tmpl\\gain");
    ASSERT_NE(gain, nullptr);
    EXPECT_EQ(gain->StepCount(), 11u);
    EXPECT_DOUBLE_EQ(gain->Max(), 10.0);
    EXPECT_DOUBLE_EQ(gain->DefaultValue(), 3.0);
    EXPECT_EQ(gain->Unit(), kXUnitInteger);
    // An integer written without a point is no float: max 0, one step.
    XParam* whole = FindParam("%s", "tmpl\\whole");
    ASSERT_NE(whole, nullptr);
    EXPECT_DOUBLE_EQ(whole->Max(), 0.0);
    EXPECT_EQ(whole->StepCount(), 1u);
    XParam* onoff = FindParam("%s", "tmpl\\onoff");
    ASSERT_NE(onoff, nullptr);
    EXPECT_EQ(onoff->Unit(), kXUnitOnOff);
    EXPECT_NE(FindParam("%s", "tmpl\\huge"), nullptr);
    // A path already taken keeps its parameter; the new one is not leaked (ASan build).
    Recorder again;
    again.templates["t"] = "createparam:tmpl\\gain\nmax:5.0\n";
    again.Build("t");
    EXPECT_EQ(FindParam("%s", "tmpl\\gain"), gain);
    EXPECT_DOUBLE_EQ(gain->Max(), 10.0);
}

TEST_F(TemplateParser, MessageTextGrammar) {
    struct Case {
        const char* text;
        const char* name;
        int32 type;
        int32 intValue;
        const char* textValue;
    };
    const Case cases[] = {
        {"a=1", "a", kXTypeInt32, 1, nullptr},     {"c=ff", "c", kXTypeInt32, 255, nullptr},
        {"c=0x1F", "c", kXTypeInt32, 31, nullptr}, {"b=true", "b", kXTypeBool, 1, nullptr},
        {"b=FALSE", "b", kXTypeBool, 0, nullptr},  {"c=x", "c", kXTypeString, 0, "x"},
        {"d=-12", "d", kXTypeInt32, -12, nullptr}, {"e=1.5", "e", kXTypeString, 0, "1.5"},
    };
    for (const Case& c : cases) {
        XMessage m;
        ParseMessageText(c.text, &m);
        ASSERT_EQ(m.CountFields(), 1) << c.text;
        EXPECT_EQ(m.CountItems(c.type, c.name), 1) << c.text;
        if (c.type == kXTypeInt32) {
            EXPECT_EQ(m.GetInt32(c.name), c.intValue) << c.text;
        } else if (c.type == kXTypeBool) {
            EXPECT_EQ(m.GetBool(c.name), c.intValue != 0) << c.text;
        } else {
            EXPECT_STREQ(m.GetString(c.name), c.textValue) << c.text;
        }
    }
    XMessage m;
    ParseMessageText("a=1,b=true,c=x,=stop,d=2", &m);
    EXPECT_EQ(m.CountFields(), 3);
    EXPECT_EQ(m.GetInt32("a"), 1);
    EXPECT_TRUE(m.GetBool("b"));
    EXPECT_STREQ(m.GetString("c"), "x");
}

}  // namespace
