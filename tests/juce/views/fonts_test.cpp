// The installer's fonts: the registry's cache, face map and heights, aliases and the font
// table read through the resource manager once per process, with its defaults.
#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "JuceSkinSupport.h"
#include "LogSupport.h"
#include "FileSupport.h"
#include "TestRoot.h"
#include "juce/views/XJuce.h"
#include "platform/Paths.h"

namespace {

class Fonts : public ::testing::Test {
protected:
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
    // Underlining makes a separate cache entry, but it is not passed on to the JUCE font.
    EXPECT_NE(underlined, geneva);
    EXPECT_FALSE(underlined->JuceFont().isUnderlined());

    // The height is 1.2 times the size with the fraction dropped: 13 gives 15.6 and so 15, 9 gives
    // 10.8 and so 10. The face map minds case: "geneva" turns into arial above, while "Geneva"
    // passes through as it is.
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
    EXPECT_FLOAT_EQ(XFont().Height(), 12.0f);
    EXPECT_EQ(geneva->TextWidth(""), 0.0f);
    EXPECT_GT(geneva->TextWidth("Install"), geneva->TextWidth("Inst"));
}

// Text is placed by the typeface's ascent and descent: a face that is not installed must
// not leave JUCE's empty stand-in (all ascent, no descent), whose centred text sits low.
TEST_F(Fonts, FacesTakeAnInstalledTypefaceWithItsOwnMetrics) {
    const juce::Font sans(juce::Font::getDefaultSansSerifFontName(), 15.0f, juce::Font::plain);
    // The faces below are compared with this font. If the machine's default were itself without a
    // descent, the comparison would prove nothing, so the test stops here.
    ASSERT_GT(sans.getDescent(), 1.0f) << "the machine's default sans-serif face";
    const std::string installed = sans.getTypefacePtr()->getName().toStdString();
    std::string shouted = installed;
    // The cast is needed because toupper is undefined for negative values, which a plain char can
    // hold.
    for (char& c : shouted) c = char(std::toupper(static_cast<unsigned char>(c)));
    // An unknown and an empty name both have to end at the default typeface, and the installed
    // name has to be found in its own spelling as well as in capitals.
    for (const char* face : {"no such face", "", installed.c_str(), shouted.c_str()}) {
        // Size 13 gives height 15, the height of the reference font, so the descents can be
        // compared directly. The weight 40 is plain; the 70 used further down comes out bold.
        const XFont font(face, 13, 40, false);
        const juce::Typeface::Ptr typeface = font.JuceFont().getTypefacePtr();
        ASSERT_NE(typeface, nullptr) << face;
        EXPECT_EQ(typeface->getName().toStdString(), installed) << face;
        EXPECT_NEAR(font.JuceFont().getDescent(), sans.getDescent(), 0.01f) << face;
        // Face still answers the name as asked, even when another typeface does the drawing.
        EXPECT_EQ(font.Face(), face);
    }
    const XFont bold(shouted.c_str(), 13, 70, false);
    EXPECT_TRUE(bold.JuceFont().isBold());
    EXPECT_GT(bold.JuceFont().getDescent(), 1.0f);
}

TEST_F(Fonts, SizesThatMakeNoFontGiveTheDefaultAndALogLine) {
    // Sizes outside 1 to 1000 are replaced by 10, which gives height 12. The list has zero, a
    // negative size and two huge ones, the first of them the largest int32.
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
    // An alias leads to the same cached font as a direct request with its face, size and style, so
    // the pointers are equal.
    EXPECT_EQ(font, XFontRegistry::GetFont("tahoma", 14, true, false, false));
    EXPECT_FLOAT_EQ(font->Height(), 16.0f);

    // With false an unknown name answers null and is not entered as an alias, as the next line
    // shows. With true it is entered on the spot as plain arial 10.
    EXPECT_EQ(FontByAlias("neverDefined", false), nullptr);
    EXPECT_EQ(XFontRegistry::Aliases().Find("neverDefined"), nullptr);
    XFont* made = FontByAlias("madeOnUse", true);
    ASSERT_NE(made, nullptr) << "the first call answers the font it entered";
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
    manager.OpenArchive();
    LoadGlobalFonts();

    // Big takes face and bold from Title, whose name it gives in another case, and replaces only
    // the size: 20 gives height 24.
    XFont* big = FontByAlias("big", false);
    ASSERT_NE(big, nullptr);
    EXPECT_TRUE(big->JuceFont().isBold());
    EXPECT_EQ(big->Face(), "tahoma");
    EXPECT_FLOAT_EQ(big->Height(), 24.0f);
    EXPECT_EQ(FontByAlias("medium", false), XFontRegistry::GetFont("arial", 13, false, false, false))
        << "the defaults replace the file's medium";
    EXPECT_NE(FontByAlias("title", false), nullptr) << "the file's other aliases stay";
    EXPECT_EQ(FontByAlias("small", false), XFontRegistry::GetFont("arial", 12, false, false, false));
    EXPECT_EQ(FontByAlias("large", false), XFontRegistry::GetFont("arial", 18, false, false, false));
    // The bad key costs a log line but not the alias, which is still defined.
    EXPECT_NE(XFontRegistry::Aliases().Find("broken"), nullptr);
    EXPECT_TRUE(log.Has("ERROR: font table C:\\Sys\\GlobalFonts.dat: a key without \"=\" at line 4"));

    // A second call reads nothing: a changed table has no effect.
    th::test::WriteZip(platform::ToHostPath("C:\\Sys\\System.rsc"), {{"globalfonts.dat", "font : late { }"}});
    // The archive is opened again so that the new table could be read. If "late" is still unknown,
    // it is because LoadGlobalFonts did not read, not because old contents were in use.
    manager.OpenArchive();
    LoadGlobalFonts();
    EXPECT_EQ(XFontRegistry::Aliases().Find("late"), nullptr);

    // LoadFontFile itself reads again; a missing table defines nothing.
    const int32 before = XFontRegistry::Aliases().Count();
    // A missing table is no error for the caller: the result is kXOk and the number of aliases
    // stays the same.
    EXPECT_EQ(XFontRegistry::LoadFontFile("C:\\Sys\\Missing.dat"), kXOk);
    EXPECT_EQ(XFontRegistry::Aliases().Count(), before);
    EXPECT_EQ(XFontRegistry::LoadFontFile("C:\\Sys\\GlobalFonts.dat"), kXOk);
    EXPECT_NE(XFontRegistry::Aliases().Find("late"), nullptr);
}

// A picture of the text drawn in the font, black on white.
juce::Image Drawn(const juce::Font& font, const char* text) {
    // The size and the text's place are fixed, so two pictures differ only through the font.
    juce::Image image(juce::Image::RGB, 160, 40, true);
    juce::Graphics g(image);
    g.fillAll(juce::Colours::white);
    g.setColour(juce::Colours::black);
    g.setFont(font);
    g.drawText(text, 0, 0, 160, 40, juce::Justification::centredLeft, false);
    return image;
}

// Walks the size of the first image only, so both are expected to be equally large, as the
// pictures from Drawn are.
bool SamePixels(const juce::Image& a, const juce::Image& b) {
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt(x, y) != b.getPixelAt(x, y)) return false;
    return true;
}

// The test font: a real TrueType font of a family no machine has ("TarnholtLCD").
std::string TestFontBytes() {
    return th::test::ReadFileText(TH_TEST_FONT_FILE);
}

TEST_F(Fonts, AFontFileLoadedAtStartIsDrawnWhenAViewAsksForItsFamily) {
    th::test::ScopedMachineRoot root;
    th::test::WriteWindowsFile("C:\\Fonts\\lcd.ttf", TestFontBytes());
    const std::string bytes = TestFontBytes();
    // Made straight from the bytes, without the loader or the registry, so the expected picture
    // does not depend on the code under test.
    const juce::Typeface::Ptr reference = juce::Typeface::createSystemTypefaceFor(bytes.data(), bytes.size());
    ASSERT_TRUE(reference && reference->getName() == "TarnholtLCD");
    // On a machine that has the family, the picture taken before loading would already show it and
    // the comparison with the default face would fail.
    ASSERT_FALSE(juce::Font::findAllTypefaceNames().contains("TarnholtLCD")) << "the machine must lack the family";

    // Before the file is loaded the family is drawn in the default face.
    const char* text = "Wg 0123 lcd";
    XFont before("TarnholtLCD", 15, 40, false);
    // Size 15 gives height 18, so the default face is set to 18 for the pictures to match.
    const juce::Font sans(juce::Font::getDefaultSansSerifFontName(), 18.0f, juce::Font::plain);
    EXPECT_TRUE(SamePixels(Drawn(before.JuceFont(), text), Drawn(sans, text)));

    // Counted as a difference, so the check holds whatever was loaded in the process before.
    const int32 loaded = CountLoadedTypefaces();
    ASSERT_TRUE(LoadTypefaceFile("C:\\Fonts\\lcd.ttf"));
    EXPECT_EQ(CountLoadedTypefaces(), loaded + 1);
    // The skin's "lcd" face maps to the family; the font draws what the file's typeface draws.
    XFont* lcd = XFontRegistry::GetFont("lcd", 15, false, false, false);
    EXPECT_FLOAT_EQ(lcd->Height(), 18.0f);
    const juce::Image drawn = Drawn(lcd->JuceFont(), text);
    EXPECT_TRUE(SamePixels(drawn, Drawn(juce::Font(reference).withHeight(18.0f), text)));
    EXPECT_FALSE(SamePixels(drawn, Drawn(sans, text))) << "not the default face";
    // Any case of the name; a bold request without a bold file keeps the family's face.
    XFont anyCase("tarnholtlcd", 15, 70, false);
    EXPECT_TRUE(SamePixels(Drawn(anyCase.JuceFont(), text), drawn));
    // A JUCE font made by the family's name finds it through the look-and-feel.
    XLookAndFeel look;
    // Must be the very typeface the look-and-feel returns for a JUCE font with this name, not just
    // one that looks the same.
    const juce::Typeface::Ptr found = FindLoadedTypeface("TarnholtLCD", false, false);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(look.getTypefaceForFont(juce::Font("TarnholtLCD", 18.0f, juce::Font::plain)), found);
}

TEST_F(Fonts, AFontFileThatIsNoFontLoadsNothing) {
    th::test::ScopedMachineRoot root;
    const std::string font = TestFontBytes();
    // An empty file, bytes that are no font at all, and the first 200 bytes of the real one, which
    // starts correctly and then breaks off.
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {{"empty.ttf", ""}, {"garbage.ttf", std::string(4096, 'x')}, {"truncated.ttf", font.substr(0, 200)}};
    const int32 before = CountLoadedTypefaces();
    for (const auto& c : cases) {
        const std::string path = std::string("C:\\Fonts\\") + c.name;
        th::test::WriteWindowsFile(path, c.bytes);
        EXPECT_FALSE(LoadTypefaceFile(path.c_str())) << c.name;
    }
    EXPECT_FALSE(LoadTypefaceFile("C:\\Fonts\\missing.ttf"));
    EXPECT_FALSE(LoadTypefaceFile(nullptr));
    EXPECT_EQ(CountLoadedTypefaces(), before);
    XFont plain("garbage", 10, 40, false);
    // The failed file left nothing behind under its name, so a request for it gets the default
    // face.
    EXPECT_EQ(plain.JuceFont().getTypefaceName(), juce::Font::getDefaultSansSerifFontName());
}

// A font file a package names is read only when it is a regular file within the bound: a
// FIFO, a device and a file one byte past the bound each end at once with a line, holding
// little memory; a font at the bound's size is still read.
TEST_F(Fonts, AFontFileThatIsNoRegularFileOrPastItsBoundEndsAtOnceWithALine) {
    th::test::ScopedMachineRoot root;
    const std::filesystem::path fonts = platform::ToHostPath("C:\\Fonts");
    std::filesystem::create_directories(fonts);
    // Nothing writes to this FIFO, so an ordinary open for reading would wait without end.
    ASSERT_EQ(::mkfifo((fonts / "fifo.ttf").c_str(), 0600), 0);
    // Sets the length without writing any data, so even the file of 1 GiB takes next to no disk
    // space on file systems with sparse files.
    auto sparse = [&](const char* name, off_t size) {
        std::FILE* f = std::fopen((fonts / name).c_str(), "w");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(::ftruncate(::fileno(f), size), 0);
        std::fclose(f);
    };
    // One byte over the limit of 16777216, the smallest length that has to be refused.
    sparse("past.ttf", off_t(kLongestFontFile) + 1);
    sparse("huge.ttf", off_t(1) << 30);
    std::string atBound = TestFontBytes();
    // The real font is padded with zeros to exactly the limit, which checks that the limit itself
    // is still allowed.
    atBound.resize(kLongestFontFile, '\0');
    th::test::WriteWindowsFile("C:\\Fonts\\at.ttf", atBound);
    std::error_code ec;
    // Reading this device never comes to an end, so a reader without a bound would go on filling
    // memory. The error code keeps a failed link from throwing.
    std::filesystem::create_symlink("/dev/zero", fonts / "device.ttf", ec);

    struct Case {
        const char* path;
        const char* logged;
    } cases[] = {
        {"C:\\Fonts\\fifo.ttf", "Font C:\\Fonts\\fifo.ttf is not loaded: it is not a regular file"},
        {"C:\\Fonts\\device.ttf", "Font C:\\Fonts\\device.ttf is not loaded: it is not a regular file"},
        {"C:\\Fonts\\past.ttf", "Font C:\\Fonts\\past.ttf is not loaded: it is longer than 16777216 bytes"},
        {"C:\\Fonts\\huge.ttf", "Font C:\\Fonts\\huge.ttf is not loaded: it is longer than 16777216 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        struct rusage before {};
        ::getrusage(RUSAGE_SELF, &before);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(LoadTypefaceFile(c.path));
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
        struct rusage after {};
        ::getrusage(RUSAGE_SELF, &after);
        // The figure is the highest memory use so far and can only grow, so the difference is what
        // this call added to the peak. The 8 MiB allowed are half the file limit, less than it
        // takes to hold one of the long files.
        EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 8 * 1024) << "kilobytes more held";
        EXPECT_TRUE(log.Has(c.logged)) << log.Text();
    }
    const int32 loaded = CountLoadedTypefaces();
    EXPECT_TRUE(LoadTypefaceFile("C:\\Fonts\\at.ttf")) << log.Text();
    EXPECT_EQ(CountLoadedTypefaces(), loaded + 1);
}

}  // namespace
