// The resource manager: pack records, normalised names, skin folders searched in order
// with names matched without regard to case, picture arrays and templates. Fixtures are
// built in the test's machine root.
#include "qt/views/XResourceManager.h"

#include <QBuffer>
#include <QImage>
#include <QPixmap>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "FileSupport.h"
#include "QtTestApp.h"
#include "TestRoot.h"
#include "core/XLog.h"
#include "core/XMessage.h"
#include "core/XObjectList.h"
#include "core/XTextFile.h"
#include "platform/Paths.h"

namespace fs = std::filesystem;

namespace {

using th::test::WriteFileTextMakingFolders;

const char* kSystem = "C:\\Tarnholt\\System";

// Makes a 4 x 4 picture of one colour in memory, in whichever format is named. The bytes contain
// zeros, so the string is built with an explicit length.
std::string Png(QColor colour, const char* format = "PNG") {
    QImage img(4, 4, QImage::Format_RGB32);
    img.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, format);
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

// One pack record: name, line end, data size in decimal, line end, a zero byte, then the data.
// Record("one.txt", "first") gives one.txt, 5, the zero byte and first; the size does not count
// the zero byte.
std::string Record(const std::string& name, const std::string& data, const char* eol = "\n") {
    return name + eol + std::to_string(data.size()) + eol + std::string(1, '\0') + data;
}

fs::path Host(const std::string& windowsPath) {
    return platform::ToHostPath(windowsPath);
}

// A missing picture gives 0, which differs from every qRgb value because those have full alpha.
// The comparison then fails instead of reading through a null pointer.
QRgb Colour(QPixmap* p) {
    return p ? p->toImage().pixel(1, 1) : 0;
}

class Resources : public ::testing::Test {
protected:
    void SetUp() override {
        th::test::QtApp();
        // Set again for each test, because one test below points the system folder elsewhere. The
        // folder is then emptied, so packs and skins of an earlier test cannot answer.
        SetSystemFolder(kSystem);
        fs::remove_all(Host(kSystem));
        fs::create_directories(Host(kSystem));
    }
    // Writes both packs at once; an empty string gives an empty pack file.
    void WritePacks(const std::string& images, const std::string& templates) {
        WriteFileTextMakingFolders(Host(std::string(kSystem) + "\\Resources") / "Images.rsc", images);
        WriteFileTextMakingFolders(Host(std::string(kSystem) + "\\Resources") / "templates.rsc", templates);
    }
    fs::path SkinImages(const char* skin) { return Host(std::string(kSystem) + "\\Skins\\" + skin + "\\Images"); }
    fs::path Skin(const char* skin) { return Host(std::string(kSystem) + "\\Skins\\" + skin); }
};

TEST_F(Resources, SkinFolders) {
    XResourceManager m;
    m.AddSkin("Skin1");
    // An empty name is not added, so the count stays at 1.
    m.AddSkin("");
    EXPECT_EQ(m.CountSkins(), 1);
    XString out;
    m.SkinFolder(0, out, true);
    EXPECT_STREQ(out.CStr(), "C:\\Tarnholt\\System\\Skins\\Skin1\\Images\\");
    m.SkinFolder(0, out, false);
    EXPECT_STREQ(out.CStr(), "C:\\Tarnholt\\System\\Skins\\Skin1\\");
    // An index outside the list, above or below, gives the system folder itself, and the images
    // flag then makes no difference.
    m.SkinFolder(3, out, true);
    EXPECT_STREQ(out.CStr(), "C:\\Tarnholt\\System\\");
    m.SkinFolder(-1, out, false);
    EXPECT_STREQ(out.CStr(), "C:\\Tarnholt\\System\\");
}

TEST_F(Resources, PackRecordsAnswerNormalisedNames) {
    // The second record uses CR LF line ends, so both kinds must be readable within one pack.
    WritePacks(Record("Buttons:OK.png", Png(Qt::red)) + Record("knob.png", Png(Qt::blue), "\r\n"),
               Record("Dialogs:Main.txt", "view:panel\nframe:0,0,10,10\n"));
    XResourceManager m;
    m.LoadResourcePacks();
    EXPECT_EQ(m.CachedImageCount(), 2);
    EXPECT_EQ(m.CachedTemplateCount(), 1);
    // Asked for in lower case with a backslash where the pack has a colon: names are normalised
    // before they are compared. The same pointer for another spelling shows that there is one
    // cached picture.
    QPixmap* ok = m.ImageByName("buttons\\ok.png");
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(m.ImageByName("BUTTONS:OK.PNG"), ok);
    EXPECT_EQ(Colour(ok), qRgb(255, 0, 0));
    EXPECT_EQ(Colour(m.ImageByName("Knob.png")), qRgb(0, 0, 255));
    EXPECT_EQ(m.ImageByName(""), nullptr);
    EXPECT_EQ(m.ImageByName(nullptr), nullptr);
    EXPECT_EQ(m.ImageByName("missing.png"), nullptr);  // no skins: only the packs

    XTextFile text;
    m.FindTemplate(text, "dialogs\\main.txt");
    EXPECT_STREQ(text.CStr(), "view:panel\nframe:0,0,10,10\n");

    // Flushing drops the pictures and the pack is not read again on a later lookup, so the name is
    // gone until the packs are loaded anew.
    m.FlushCaches();
    EXPECT_EQ(m.CachedImageCount(), 0);
    EXPECT_EQ(m.ImageByName("buttons\\ok.png"), nullptr);
}

TEST_F(Resources, MalformedRecordsEndThePackAndTheFirstOfANameWins) {
    // The size text "12x" is not a number. Reading stops at this record, so c.png after it is not
    // found although it is well formed.
    const std::string bad = std::string("broken.png\n12x\n") + '\0' + "abcdefghijkl";
    // The last template is cut to 15 characters: 9 for the name line, 3 for the size line and 1
    // for the zero byte leave 2 of its 10 data bytes.
    WritePacks(Record("a.png", Png(Qt::red)) + Record("A.PNG", Png(Qt::green)) + bad + Record("c.png", Png(Qt::blue)),
               Record("one.txt", "first") + Record("ONE.txt", "second") +
                   Record("long.txt", "0123456789").substr(0, 15));  // data cut short
    XResourceManager m;
    m.LoadResourcePacks();
    EXPECT_EQ(Colour(m.ImageByName("a.png")), qRgb(255, 0, 0));
    EXPECT_EQ(m.ImageByName("c.png"), nullptr);
    XTextFile text;
    m.FindTemplate(text, "one.txt");
    EXPECT_STREQ(text.CStr(), "first");
    m.FindTemplate(text, "long.txt");
    EXPECT_TRUE(text.IsEmpty());
    // Only one.txt counts: the second record of that name is dropped, and the shortened one is not
    // stored at all.
    EXPECT_EQ(m.CachedTemplateCount(), 1);
}

// A record's size text is read by its value: leading zeros are no part of it, and a value past
// the pack limit ends the pack however few characters it takes. A text of ten characters or
// more ended the pack, leading zeros or not.
TEST_F(Resources, RecordSizesAreReadByTheirValue) {
    struct Case {
        const char* sizeText;
        bool read;
    } cases[] = {
        {"3", true},           {"0000000003", true},  {"000000000000000000000003", true}, {"100000000", false},
        {"0100000000", false}, {"1000000000", false}, {"99999999999999999999", false},    {"-0000000003", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sizeText);
        // The middle record is put together by hand, because Record would write the true size. Its
        // three data bytes match only the texts whose value is 3.
        WritePacks("", Record("one.txt", "first") + "two.txt\n" + c.sizeText + "\n" + std::string(1, '\0') + "abc" +
                           Record("three.txt", "last"));
        XResourceManager m;
        m.LoadResourcePacks();
        XTextFile text;
        m.FindTemplate(text, "one.txt");
        EXPECT_STREQ(text.CStr(), "first");
        m.FindTemplate(text, "two.txt");
        EXPECT_STREQ(text.CStr(), c.read ? "abc" : "");
        m.FindTemplate(text, "three.txt");
        // The record behind it shows whether reading went on: a refused size loses both it and
        // three.txt, leaving one template instead of three.
        EXPECT_STREQ(text.CStr(), c.read ? "last" : "");
        EXPECT_EQ(m.CachedTemplateCount(), c.read ? 3 : 1);
    }
}

TEST_F(Resources, AnOversizedPackIsIgnoredWhole) {
    WritePacks(Record("a.png", Png(Qt::red)), "");
    // Extends the file to 100,000,000 bytes. The good record at its start is not loaded either, so
    // the size is judged before any record is taken.
    fs::resize_file(Host(std::string(kSystem) + "\\Resources") / "Images.rsc", 100000000);  // sparse
    XResourceManager m;
    m.LoadResourcePacks();
    EXPECT_EQ(m.CachedImageCount(), 0);
}

TEST_F(Resources, PacksComeBeforeSkinFoldersAndSkinsInListOrder) {
    WritePacks(Record("shared.png", Png(Qt::red)), Record("shared.txt", "from the pack"));
    WriteFileTextMakingFolders(SkinImages("Skin1") / "shared.png", Png(Qt::green));
    WriteFileTextMakingFolders(Skin("Skin1") / "shared.txt", "from the skin");
    WriteFileTextMakingFolders(SkinImages("Skin2") / "Only2.PNG", Png(Qt::blue));
    WriteFileTextMakingFolders(SkinImages("Skin1") / "both.png", Png(Qt::green));
    WriteFileTextMakingFolders(SkinImages("Skin2") / "both.png", Png(Qt::blue));
    XResourceManager m;
    m.LoadResourcePacks();
    m.AddSkin("Skin1");
    // The folder on disk is Skin2, so the skin's own name is matched without regard to case too.
    m.AddSkin("skin2");
    EXPECT_EQ(Colour(m.ImageByName("shared.png")), qRgb(255, 0, 0));
    XTextFile text;
    m.FindTemplate(text, "shared.txt");
    EXPECT_STREQ(text.CStr(), "from the pack");
    // Both skins have this picture; Skin1 was added first, so its green one is taken.
    EXPECT_EQ(Colour(m.ImageByName("both.png")), qRgb(0, 255, 0));
    QPixmap* only2 = m.ImageByName("only2.png");  // file name matched without regard to case
    ASSERT_NE(only2, nullptr);
    EXPECT_EQ(Colour(only2), qRgb(0, 0, 255));
    EXPECT_EQ(m.ImageByName("ONLY2.png"), only2);  // decoded once, then cached
}

TEST_F(Resources, TemplatesFromSkinFoldersAreReadEachTime) {
    WriteFileTextMakingFolders(Skin("Skin1") / "Dialogs" / "OKDialog.txt", "version one");
    XResourceManager m;
    m.AddSkin("Skin1");
    XTextFile text;
    m.FindTemplate(text, "Dialogs\\okdialog.txt");
    EXPECT_STREQ(text.CStr(), "version one");
    // Changes the file between two lookups. The second must give the new text, so skin templates
    // are not kept, unlike pictures.
    WriteFileTextMakingFolders(Skin("Skin1") / "Dialogs" / "OKDialog.txt", "version two");
    m.FindTemplate(text, "dialogs:OKDIALOG.TXT");
    EXPECT_STREQ(text.CStr(), "version two");
    m.FindTemplate(text, "nothing.txt");
    // A name that is not found clears the text left from the previous lookup.
    EXPECT_TRUE(text.IsEmpty());
    EXPECT_EQ(m.CachedTemplateCount(), 0);
}

TEST_F(Resources, ImageArraysTakeTheFirstFormFound) {
    // Three spellings of a numbered picture: plain number, two digits, and the BMP extension.
    // Numbering starts at 1, and each number is looked for in each form.
    WriteFileTextMakingFolders(SkinImages("Skin1") / "knob1.png", Png(Qt::red));
    WriteFileTextMakingFolders(SkinImages("Skin1") / "knob02.png", Png(Qt::green));
    WriteFileTextMakingFolders(SkinImages("Skin1") / "knob3.bmp", Png(Qt::blue, "BMP"));
    WriteFileTextMakingFolders(SkinImages("Skin1") / "led1.png", Png(Qt::red));
    WriteFileTextMakingFolders(SkinImages("Skin1") / "led3.png", Png(Qt::blue));
    XResourceManager m;
    m.AddSkin("Skin1");
    XObjectList list;
    m.LoadImageArray("knob", 3, list);
    ASSERT_EQ(list.CountItems(), 3);
    EXPECT_EQ(Colour(static_cast<QPixmap*>(list.ItemAt(0))), qRgb(255, 0, 0));
    EXPECT_EQ(Colour(static_cast<QPixmap*>(list.ItemAt(1))), qRgb(0, 255, 0));
    EXPECT_EQ(Colour(static_cast<QPixmap*>(list.ItemAt(2))), qRgb(0, 0, 255));
    // There is no led2, so the list holds two pictures without a placeholder for the missing one.
    // The three knobs from the call before are gone as well: the list is refilled, not extended.
    m.LoadImageArray("led", 3, list);
    EXPECT_EQ(list.CountItems(), 2);
    // An empty name finds nothing but still empties the list.
    m.LoadImageArray("", 3, list);
    EXPECT_EQ(list.CountItems(), 0);
}

TEST_F(Resources, ASystemFolderGivenAsAHostPath) {
    // The application's system folder is the current folder plus "\System".
    const fs::path base = th::test::MakeTempDir("cwd");
    WriteFileTextMakingFolders(base / "System" / "Skins" / "Skin1" / "Images" / "Lamp.png", Png(Qt::green));
    // Only the templates pack exists here; the missing picture pack must not keep it from loading.
    WriteFileTextMakingFolders(base / "System" / "Resources" / "templates.rsc", Record("main.txt", "host path"));
    // The path mixes the host's own form with a Windows separator before the last part, and both
    // skins and packs must still be found under it.
    SetSystemFolder((base.string() + "\\System").c_str());
    XResourceManager m;
    m.AddSkin("Skin1");
    m.LoadResourcePacks();
    EXPECT_EQ(Colour(m.ImageByName("lamp.png")), qRgb(0, 255, 0));
    XTextFile text;
    m.FindTemplate(text, "MAIN.TXT");
    EXPECT_STREQ(text.CStr(), "host path");
}

TEST_F(Resources, ImageFromDescriptions) {
    WriteFileTextMakingFolders(SkinImages("Skin1") / "fader.png", Png(Qt::red));
    WriteFileTextMakingFolders(SkinImages("Skin1") / "thumb.png", Png(Qt::green));
    XResourceManager m;
    m.AddSkin("Skin1");
    QPixmap* fader = m.ImageByName("fader.png");
    ASSERT_NE(fader, nullptr);

    XMessage desc;
    desc.AddString("imagePath", "Fader.png");
    desc.AddBool("transparent", true);
    desc.AddColor("colorKey", XColor(255, 0, 255));
    XMessage attrs;
    attrs.AddMessage("imageDesc", desc);
    // The path inside the nested description goes through the same lookup as ImageByName, so the
    // cached picture itself comes back.
    EXPECT_EQ(m.ImageFromDesc(attrs, 0), fader);  // unchanged: no transparency applied
    EXPECT_EQ(Colour(fader), qRgb(255, 0, 0));

    XMessage named;
    // Adding twice under one name makes a list of values, and the index passed to ImageFromDesc
    // picks one: 0 is the fader and 1 the thumb.
    named.AddString("imagename", "fader.png");
    named.AddString("imagename", "thumb.png");
    EXPECT_EQ(m.ImageFromDesc(named, 1), m.ImageByName("thumb.png"));
    // An index past the last value gives null, as does a message without any picture fields.
    EXPECT_EQ(m.ImageFromDesc(named, 2), nullptr);
    EXPECT_EQ(m.ImageFromDesc(XMessage(), 0), nullptr);
}

}  // namespace
