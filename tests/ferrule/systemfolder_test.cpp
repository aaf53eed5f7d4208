// Ferrule's default System folder: its templates hold the views the program looks up by
// name, its tables read with the description-language tokenizer and define what the
// painters ask for, and its pictures are the ones the generator draws.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "FerruleTestSupport.h"
#include "TestRoot.h"
#include "core/XMemoryStream.h"
#include "models/XTemplateParser.h"
#include "core/XTokenizer.h"

using namespace ferrule_test;

namespace {

fs::path SystemFolder() {
    return th::test::SourceDir() / "apps" / "ferrule" / "System";
}

// The end token is not stored, so the table readers must compare their index with the size before
// they look ahead.
std::vector<XToken> Tokens(const std::string& text) {
    XMemoryStream stream(text.data(), uint32(text.size()));
    XTokenReader reader(&stream, false);
    std::vector<XToken> out;
    for (XToken t = reader.GetToken(); t.kind != kXTokEnd; t = reader.GetToken()) out.push_back(t);
    return out;
}

// "name = r,g,b" entries, read as the colour table reads them.
std::map<std::string, XColor> ReadColorTable(const std::string& text, std::string& error) {
    std::map<std::string, XColor> out;
    const std::vector<XToken> t = Tokens(text);
    // An entry takes three tokens, because the tokenizer gives "r,g,b" as a single colour token:
    // the name is at i, the colour at i + 2, the next entry at i + 3. A name that appears twice
    // keeps its last colour.
    size_t i = 0;
    while (i < t.size() && t[i].kind == kXTokIdent) {
        if (i + 2 >= t.size() || t[i + 2].kind != kXTokColor) {
            error = "no colour after " + std::string(t[i].text.CStr());
            break;
        }
        out[t[i].text.CStr()] = t[i + 2].color;
        i += 3;
    }
    // The loop also stops at a token that is not an identifier. Tokens left over then mean a
    // malformed table, unless an error was already noted.
    if (error.empty() && i != t.size()) error = "stray token " + std::string(t[i].text.CStr());
    return out;
}

// "font : alias { key = value ... }" entries: alias to its keys.
std::map<std::string, std::map<std::string, XToken>> ReadFontTable(const std::string& text, std::string& error) {
    std::map<std::string, std::map<std::string, XToken>> out;
    const std::vector<XToken> t = Tokens(text);
    size_t i = 0;
    while (i < t.size()) {
        // The head of an entry takes four tokens: "font" at i, ":" at i + 1, the alias at i + 2
        // and "{" at i + 3. The length is tested first, so a table cut short is reported and not
        // read past its end.
        if (i + 3 >= t.size() || std::string(t[i].text.CStr()) != "font" || t[i + 1].text.Compare(":", true) != 0 ||
            t[i + 3].text.Compare("{", true) != 0) {
            error = "malformed entry at token " + std::to_string(i);
            return out;
        }
        auto& keys = out[t[i + 2].text.CStr()];
        i += 4;
        while (i < t.size() && t[i].text.Compare("}", true) != 0) {
            if (i + 2 >= t.size() || t[i + 1].text.Compare("=", true) != 0) {
                error = "key without = at token " + std::to_string(i);
                return out;
            }
            // The whole token is kept, not just its text, so that the tests can check the kind of
            // a value as well.
            keys[t[i].text.CStr()] = t[i + 2];
            i += 3;
        }
        ++i;
    }
    return out;
}

// Builds nothing: records each view's keyword and name, and the colour names it resolves.
class TemplateCheck : public XTemplateParser {
public:
    // The attributes are registered here so that they are known before Build reads a template that
    // uses them.
    explicit TemplateCheck(std::map<std::string, XColor> colors) : colors_(std::move(colors)) {
        RegisterTemplateAttributes();
    }

    // A list of pairs and not a map, since a name used twice in one template must stay visible to
    // the test that counts names.
    std::vector<std::pair<std::string, std::string>> views;  // keyword, name
    std::set<std::string> unknownColors;
    std::map<std::string, std::string> params;  // view name to parameter path

protected:
    // Template names use backslashes, which are turned into slashes for the host:
    // "Dialogs\OKDialog.txt" is read from Dialogs/OKDialog.txt in the Quellbay skin. A missing
    // file and an empty one both count as not found.
    bool FetchTemplate(const char* name, XString& out) override {
        std::string path(name);
        for (char& c : path)
            if (c == '\\') c = '/';
        const std::string text = ReadHost(SystemFolder() / "Skins" / "Quellbay" / path);
        if (text.empty()) return false;
        out = text.c_str();
        return true;
    }
    bool LookupColor(const char* name, XColor& out) override {
        auto it = colors_.find(name);
        if (it != colors_.end()) {
            out = it->second;
            return true;
        }
        // Numbers are colours of their own; anything else must be a named colour.
        if (!(*name >= '0' && *name <= '9')) unknownColors.insert(name);
        return false;
    }
    // Answers true for each view, so none is refused. A parameter path is recorded only if the
    // view has one, and under its view's name, so a second view of that name would replace the
    // first.
    bool BuildView(const char* keyword, const XMessage& attrs, int32) override {
        views.emplace_back(keyword, attrs.GetString("name"));
        if (*attrs.GetString("param")) params[attrs.GetString("name")] = attrs.GetString("param");
        return true;
    }

private:
    std::map<std::string, XColor> colors_;
};

// The error text is dropped here because the colour table test reads the same file and checks it.
std::map<std::string, XColor> Colors() {
    std::string error;
    return ReadColorTable(ReadHost(SystemFolder() / "GlobalColors.dat"), error);
}

TEST(SystemFolder, ColorTableDefinesThePaintersColours) {
    std::string error;
    const auto colors = ReadColorTable(ReadHost(SystemFolder() / "GlobalColors.dat"), error);
    EXPECT_EQ(error, "");
    for (const char* name :
         {"windowTitleText", "buttonDim", "buttonLit", "buttonText", "buttonTextLit", "listBackColor", "listForeColor",
          "listSelectedRowBack", "listSelectedRowFore", "ListArrowColor"})
        EXPECT_EQ(colors.count(name), 1u) << name;
}

TEST(SystemFolder, FontTableDefinesTheAliasesInUse) {
    std::string error;
    const auto fonts = ReadFontTable(ReadHost(SystemFolder() / "GlobalFonts.dat"), error);
    EXPECT_EQ(error, "");
    for (const char* alias : {"small", "medium", "large", "windowTitle"}) {
        // These two counts are asserted, not merely expected: at() throws for a missing key, so
        // the lines after them need the alias and its "size" to be there.
        ASSERT_EQ(fonts.count(alias), 1u) << alias;
        const auto& keys = fonts.at(alias);
        ASSERT_EQ(keys.count("size"), 1u) << alias;
        EXPECT_EQ(keys.at("size").kind, kXTokInt) << alias;
        EXPECT_GT(keys.at("size").intValue, 0) << alias;
    }
    EXPECT_EQ(fonts.at("windowTitle").at("bold").kind, kXTokBool);
}

// Each template with the views the program looks up in it by name.
TEST(SystemFolder, TemplatesHoldTheNamedViews) {
    struct Case {
        const char* name;
        std::vector<std::string> views;
    };
    const std::vector<std::string> message = {"WindowFrame", "DialogText", "OKButton"};
    // Takes its list by value and appends the three views of a plain message dialog, so a row
    // names only what its dialog adds.
    auto with = [&](std::vector<std::string> more) {
        more.insert(more.end(), message.begin(), message.end());
        return more;
    };
    const Case cases[] = {
        {"QuellbayWindow.txt", {"Package List", "CloseBox", "Install", "Install 2", "Settings", "Restart"}},
        {"Dialogs\\OKDialog.txt", message},
        {"Dialogs\\okcanceldialog.txt", with({"CancelButton"})},
        {"Dialogs\\GetTextDialog.txt", with({"CancelButton", "TextField"})},
        {"Dialogs\\InstructionsDialog.txt", with({"CancelButton"})},
        {"Dialogs\\SettingsDialog.txt", with({"CancelButton", "IPTextField", "UserTextField", "PasswordTextField"})},
        {"Dialogs\\ProgressDialog.txt", with({"ProgressBar", "ProgressText"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new checker for each template, as views and unknown colours pile up in it.
        TemplateCheck check(Colors());
        ASSERT_TRUE(check.Build(c.name));
        EXPECT_FALSE(check.LimitReached());
        // Counts how often each name occurs. A missing view gives 0 and a doubled one 2; both
        // fail, because a lookup by name needs exactly one match.
        std::map<std::string, int> names;
        for (const auto& [keyword, name] : check.views) ++names[name];
        for (const std::string& view : c.views) EXPECT_EQ(names[view], 1) << view;
        // The text after << is evaluated only when the check fails, so begin() is not dereferenced
        // on an empty set.
        EXPECT_TRUE(check.unknownColors.empty()) << *check.unknownColors.begin();
    }
    // The frame draws a dialog's caption in its title strip; a "Title" text as well would
    // show it twice (the views have no hidden style to keep one out of sight).
    for (const char* name :
         {"Dialogs\\OKDialog.txt", "Dialogs\\okcanceldialog.txt", "Dialogs\\GetTextDialog.txt",
          "Dialogs\\InstructionsDialog.txt", "Dialogs\\ProgressDialog.txt", "Dialogs\\SettingsDialog.txt"}) {
        TemplateCheck check(Colors());
        ASSERT_TRUE(check.Build(name));
        for (const auto& [keyword, view] : check.views) EXPECT_NE(view, "Title") << name;
    }
}

TEST(SystemFolder, MainWindowKindsAndProgressBindings) {
    TemplateCheck check(Colors());
    ASSERT_TRUE(check.Build("QuellbayWindow.txt"));
    std::map<std::string, std::string> kinds;
    for (const auto& [keyword, name] : check.views) kinds[name] = keyword;
    EXPECT_EQ(kinds["Package List"], "list");
    EXPECT_EQ(kinds["CloseBox"], "closebox");
    EXPECT_EQ(kinds["WindowFrame"], "installerwindowframe");
    for (const char* button : {"Install", "Install 2", "Settings", "Restart"}) EXPECT_EQ(kinds[button], "button");
    // The whole set is compared, so a binding too many fails just like a missing one. Two views
    // bound to the same parameter count once.
    std::set<std::string> bound;
    for (const auto& [view, param] : check.params) bound.insert(param);
    EXPECT_EQ(bound, (std::set<std::string>{"quellbay\\progressparam", "quellbay\\progresstextparam"}));
}

// The pictures the installer's painters load, and the generator drawing them again.
TEST(SystemFolder, SkinPicturesAreTheGeneratorsPngs) {
    const fs::path images = SystemFolder() / "Skins" / "Quellbay" / "Images";
    const char* names[] = {
        "Widgets/windowBg/StripTexture.png",
        "Widgets/windowBg/titleBarLeft.png",
        "Widgets/windowBg/titleBarMid.png",
        "Widgets/windowBg/titleBarRight.png",
        "Widgets/genericButton/gigaButtonLeftDown.png",
        "Widgets/genericButton/gigaButtonMidDown.png",
        "Widgets/genericButton/gigaButtonRightDown.png",
        "Widgets/genericButton/gigaButtonLeftUp.png",
        "Widgets/genericButton/gigaButtonMidUp.png",
        "Widgets/genericButton/gigaButtonRightUp.png",
        "Widgets/genericButton/closeBoxDim.png",
        "Widgets/genericButton/closeBoxLit.png",
    };
    for (const char* name : names) {
        const std::string png = ReadHost(images / name);
        ASSERT_GT(png.size(), 24u) << name;
        // The first eight bytes are the PNG signature. It holds both a "\r\n" and a lone "\n", so
        // a file whose line ends were converted on the way is caught here.
        EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8)) << name;
    }
    // The checks above have run by now, so without Python only the comparison with freshly drawn
    // pictures is left out.
    if (!HaveTool("python3")) GTEST_SKIP() << "python3 is not installed";
    const fs::path again = th::test::MakeTempDir("skin");
    const fs::path script = th::test::SourceDir() / "tools" / "quellbay-skin" / "make-quellbay-skin.py";
    // The generator writes to a temporary folder, which leaves the source tree as it was. Its
    // normal output is dropped, but its errors stay visible.
    ASSERT_EQ(RunShell("python3 " + Quote(script) + " " + Quote(again) + " >/dev/null"), 0);
    // The files are compared byte for byte, so the script must give the same bytes on each run.
    // After a change to it the stored pictures have to be drawn again.
    for (const char* name : names)
        EXPECT_EQ(ReadHost(again / "Skins" / "Quellbay" / "Images" / name), ReadHost(images / name)) << name;
}

}  // namespace
