// The installer's fonts: the registry's cache, face map and heights, aliases and the font
// table read through the resource manager once per process, with its defaults.
#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <cctype>
#include <string>

#include "JuceSkinSupport.h"
#include "LogSupport.h"
#include "TestRoot.h"
#include "juce/XJuce.h"

namespace {

// Checks how a requested face, size and style become a shared XFont, and how alias names lead to
// the same fonts. Direct requests go through XFontRegistry::GetFont. Alias lookups end in the same
// cache, so tests compare pointers to show that both routes meet. The global table arrives last,
// from a zip archive opened through XResourceManager, and adds aliases that FontByAlias then
// resolves. A fresh fixture gives each test its own JUCE session and log capture.
class Fonts : public ::testing::Test {
protected:
    // Declared first, so JUCE is up before the log capture starts and is shut down only after the
    // capture has gone.
    juce::ScopedJuceInitialiser_GUI gui;
    th::test::LogCapture log;
};

TEST_F(Fonts, RequestsAreCachedByFaceSizeAndStyle) {
    XFont* geneva = XFontRegistry::GetFont("geneva", 10, false, false, false);
    EXPECT_FLOAT_EQ(geneva->Height(), 12.0f);
    EXPECT_EQ(geneva->Face(), "arial");
    EXPECT_EQ(XFontRegistry::GetFont("geneva", 10, false, false, false), geneva);
    EXPECT_NE(XFontRegistry::GetFont("arial", 10, false, false, false), geneva) << "keyed by the face as asked";

    XFont* bold = XFontRegistry::GetFont("geneva", 10, true, false, false);
    XFont* italic = XFontRegistry::GetFont("geneva", 10, false, true, false);
    XFont* underlined = XFontRegistry::GetFont("geneva", 10, false, false, true);
    EXPECT_TRUE(bold->JuceFont().isBold());
    EXPECT_FALSE(bold->JuceFont().isItalic());
    EXPECT_TRUE(italic->JuceFont().isItalic());
    EXPECT_NE(underlined, geneva);
    // The underline flag separates cache entries but is not passed on to the JUCE font.
    EXPECT_FALSE(underlined->JuceFont().isUnderlined());

    // Heights are six fifths of the size with the fraction dropped: 13 gives 15.6, so 15, and 9
    // gives 10.8, so 10. The face map is case-sensitive: "geneva" becomes arial, while "Geneva"
    // passes through unchanged, as does the unmapped verdana.
    const struct {
        const char* face;
        const char* typeface;
        int32 size;
        float height;
    } cases[] = {{"espy", "tahoma", 13, 15.0f},     {"charcoal", "tahoma", 18, 21.0f},
                 {"lcd", "TarnholtLCD", 20, 24.0f}, {"arialblack", "arial black", 9, 10.0f},
                 {"Geneva", "Geneva", 10, 12.0f},   {"verdana", "verdana", 11, 13.0f}};
    for (const auto& c : cases) {
        XFont* font = XFontRegistry::GetFont(c.face, c.size, false, false, false);
        EXPECT_EQ(font->Face(), c.typeface) << c.face;
        EXPECT_FLOAT_EQ(font->Height(), c.height) << c.face;
    }
    // A font built without arguments has the height of size 10.
    EXPECT_FLOAT_EQ(XFont().Height(), 12.0f);
    EXPECT_EQ(geneva->TextWidth(""), 0.0f);
    EXPECT_GT(geneva->TextWidth("Install"), geneva->TextWidth("Inst"));
}

// Text is placed by the typeface's ascent and descent: a face that is not installed must
// not leave JUCE's empty stand-in (all ascent, no descent), whose centred text sits low.
TEST_F(Fonts, FacesTakeAnInstalledTypefaceWithItsOwnMetrics) {
    const juce::Font sans(juce::Font::getDefaultSansSerifFontName(), 15.0f, juce::Font::plain);
    ASSERT_GT(sans.getDescent(), 1.0f) << "the machine's default sans-serif face";
    // The default name is a JUCE placeholder, so the real family name is taken from the resolved
    // typeface.
    const std::string installed = sans.getTypefacePtr()->getName().toStdString();
    std::string shouted = installed;
    // The cast matters because toupper is undefined for negative char values, which non-ASCII
    // bytes in a font name can be.
    for (char& c : shouted) c = char(std::toupper(static_cast<unsigned char>(c)));
    // Unknown and empty names fall back to the default sans-serif; the installed name must match
    // in its own case and in capitals.
    for (const char* face : {"no such face", "", installed.c_str(), shouted.c_str()}) {
        const XFont font(face, 13, 40, false);
        const juce::Typeface::Ptr typeface = font.JuceFont().getTypefacePtr();
        ASSERT_NE(typeface, nullptr) << face;
        EXPECT_EQ(typeface->getName().toStdString(), installed) << face;
        EXPECT_NEAR(font.JuceFont().getDescent(), sans.getDescent(), 0.01f) << face;
        // Face() keeps the name asked for, even when another typeface stands in.
        EXPECT_EQ(font.Face(), face);
    }
    // A third argument of 70 selects bold, and the capitalised name must still find a face with a
    // real descent.
    const XFont bold(shouted.c_str(), 13, 70, false);
    EXPECT_TRUE(bold.JuceFont().isBold());
    EXPECT_GT(bold.JuceFont().getDescent(), 1.0f);
}

TEST_F(Fonts, SizesThatMakeNoFontGiveTheDefaultAndALogLine) {
    // 214748365 is the smallest size whose tenfold exceeds the int32 maximum, so it would catch a
    // height calculation that overflows before the range check. Each rejected size yields size 10,
    // hence height 12.
    for (int32 size : {0, -5, 0x7FFFFFFF, 214748365}) {
        XFont* font = XFontRegistry::GetFont("arial", size, false, false, false);
        ASSERT_NE(font, nullptr);
        EXPECT_FLOAT_EQ(font->Height(), 12.0f) << size;
    }
    EXPECT_TRUE(log.Has("ERROR: font arial size 0 is out of range (1 to 1000); size 10 is used"));
    EXPECT_TRUE(log.Has("ERROR: font arial size 2147483647 is out of range"));
}

TEST_F(Fonts, AliasesIgnoreCaseAndCreateAnswersTheNewFontAtOnce) {
    XFontAlias title;
    title.face = "tahoma";
    title.size = 14;
    title.bold = 1;
    XFontRegistry::AddAlias("Title", title);
    XFont* font = FontByAlias("TITLE", false);
    ASSERT_NE(font, nullptr);
    // The alias holds no font of its own: it resolves to the cache entry for the same face, size
    // and style.
    EXPECT_EQ(font, XFontRegistry::GetFont("tahoma", 14, true, false, false));
    EXPECT_FLOAT_EQ(font->Height(), 16.0f);

    EXPECT_EQ(FontByAlias("neverDefined", false), nullptr);
    // A lookup with false must not leave an entry behind.
    EXPECT_EQ(XFontRegistry::Aliases().Find("neverDefined"), nullptr);
    XFont* made = FontByAlias("madeOnUse", true);
    ASSERT_NE(made, nullptr) << "the first call answers the font it entered";
    // A created alias starts as plain arial 10.
    EXPECT_EQ(made, XFontRegistry::GetFont("arial", 10, false, false, false));
    EXPECT_EQ(FontByAlias("MADEONUSE", true), made);
}

// The table is read once per process: this is the only test that loads it.
TEST_F(Fonts, GlobalFontsLoadOnceFromTheArchiveKeepingTheFilesAliases) {
    th::test::ScopedMachineRoot root;
    XResourceManager& manager = XResourceManager::Global();
    manager.SetApplication("FontTest", "C:\\Sys");
    th::test::WriteZip(platform::ToHostPath("C:\\Sys\\System.rsc"),
                       {{"globalfonts.dat",
                         "font : Title { face = \"tahoma\" size = 14 bold = true }\n"
                         "FONT : Big { copy = title size = 20 }\n"
                         "font : medium { face = espy size = 11 }\n"
                         "font : broken { size 30 }\n"}});
    // The archive must be open before the load, since the single read per process would otherwise
    // be spent without this table.
    manager.OpenArchive();
    LoadGlobalFonts();

    // "copy = title" brings tahoma, bold and size 14, then "size = 20" replaces the size, so the
    // height is 24. Both the copied name and the lookup ignore case.
    XFont* big = FontByAlias("big", false);
    ASSERT_NE(big, nullptr);
    EXPECT_TRUE(big->JuceFont().isBold());
    EXPECT_EQ(big->Face(), "tahoma");
    EXPECT_FLOAT_EQ(big->Height(), 24.0f);
    EXPECT_EQ(FontByAlias("medium", false), XFontRegistry::GetFont("espy", 11, false, false, false))
        << "the defaults do not replace the file's medium";
    // The file defines neither small nor large, so these come from the defaults.
    EXPECT_EQ(FontByAlias("small", false), XFontRegistry::GetFont("arial", 12, false, false, false));
    EXPECT_EQ(FontByAlias("large", false), XFontRegistry::GetFont("arial", 18, false, false, false));
    // A bad key is logged, yet its alias stays defined.
    EXPECT_NE(XFontRegistry::Aliases().Find("broken"), nullptr);
    EXPECT_TRUE(log.Has("ERROR: font table C:\\Sys\\GlobalFonts.dat: a key without \"=\" at line 4"));

    // A second call reads nothing: a changed table has no effect.
    th::test::WriteZip(platform::ToHostPath("C:\\Sys\\System.rsc"), {{"globalfonts.dat", "font : late { }"}});
    // Reopening makes the new table reachable, so only the once-per-process rule can keep "late"
    // out.
    manager.OpenArchive();
    LoadGlobalFonts();
    EXPECT_EQ(XFontRegistry::Aliases().Find("late"), nullptr);

    // LoadFontFile itself reads again; a missing table defines nothing.
    const int32 before = XFontRegistry::Aliases().Count();
    EXPECT_EQ(XFontRegistry::LoadFontFile("C:\\Sys\\Missing.dat"), kXOk);
    EXPECT_EQ(XFontRegistry::Aliases().Count(), before);
    // Finding "late" now proves the replaced table was readable all along.
    EXPECT_EQ(XFontRegistry::LoadFontFile("C:\\Sys\\GlobalFonts.dat"), kXOk);
    EXPECT_NE(XFontRegistry::Aliases().Find("late"), nullptr);
}

}  // namespace
