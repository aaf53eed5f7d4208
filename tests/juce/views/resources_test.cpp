// The installer's resource manager: "System.rsc" (made here with JUCE's zip builder and
// with Info-ZIP zip), the skin folders on disk, "resFromDisk", the caches, cursors,
// templates, the colour and font tables read through it, and damaged or oversized input.
#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "JuceSkinSupport.h"
#include "LogSupport.h"
#include "TestRoot.h"
#include "core/XEdition.h"
#include "core/XMessage.h"
#include "core/XObjectList.h"
#include "juce/views/XJuce.h"
#include "models/XColorTable.h"
#include "juce/base/XRegistryValues.h"

namespace {

namespace fs = std::filesystem;
using th::test::PngBytes;
using th::test::WriteWindowsFile;
using th::test::WriteZip;

// A Windows-style path, as the code under test sees it. platform::ToHostPath turns it into the
// real folder before a test touches the disk.
constexpr const char* kSystem = "C:\\Tarnholt\\System";
// Also the registry key under which SetFromDisk writes "Prefs", so SetApplication must be given
// the same name for the setting to be seen.
constexpr const char* kApp = "ResTest";

// Members are built in the order declared and destroyed in reverse. The manager, with its pictures
// and cursors, therefore goes first, then the log capture and the machine root, and JUCE is shut
// down last. Keep `gui` at the top and `manager` at the bottom.
class Resources : public ::testing::Test {
protected:
    // Stops short of OpenArchive: each test first writes the files it needs and then opens the
    // archive itself.
    void SetUp() override {
        manager.SetApplication(kApp, kSystem);
        manager.AddSkin("Quellbay");
    }
    fs::path Archive() { return platform::ToHostPath(std::string(kSystem) + "\\System.rsc"); }
    // Tests call OpenArchive after each change of this setting. The ASSERT needs a void function
    // and returns from this helper alone: a failed write marks the test as failed, but the test's
    // body goes on.
    void SetFromDisk(bool on) {
        XRegistryPath prefs("Tarnholt", kApp);
        prefs.AppendSubKey("Prefs");
        ASSERT_EQ(prefs.WriteBool("resFromDisk", on), kXOk);
    }
    // The picture must not be null, so callers ASSERT that first. One pixel is enough because
    // these pictures are made from a single colour.
    static juce::Colour Pixel(const XImage* image) { return image->JuceImage().getPixelAt(0, 0); }

    juce::ScopedJuceInitialiser_GUI gui;
    th::test::ScopedMachineRoot root;
    th::test::LogCapture log;
    XResourceManager manager;
};

TEST_F(Resources, ArchiveEntriesMatchInLowerCaseBelowTheSystemFolder) {
    // Two entries differ only in the case of their names and are told apart by their size: 4 x 3
    // for the first, 1 x 1 for the last.
    WriteZip(Archive(), {{"Skins/Quellbay/Images/btn.png", PngBytes(4, 3, juce::Colours::red)},
                         {"other/Notes.TXT", "outside"},
                         {"skins/quellbay/images/BTN.png", PngBytes(1, 1, juce::Colours::blue)}});
    manager.OpenArchive();
    // Both spellings of btn.png count as entries, although a lookup reaches just the first.
    ASSERT_EQ(manager.CountArchiveEntries(), 3);
    struct Case {
        const char* path;
        const char* content;  // null: no entry
    } cases[] = {
        {"C:\\Tarnholt\\System\\Skins\\Quellbay\\Images\\Btn.PNG", "png"},  // the first of two matches
        {"c:/tarnholt/system/skins/quellbay/images/btn.png", "png"},
        {"/other/notes.txt", "outside"},  // outside the system folder: as given, less one "/"
        {"other\\NOTES.txt", "outside"},
        {"//other/notes.txt", nullptr},
        {"C:\\Tarnholt\\System\\nothing.png", nullptr},
    };
    for (const Case& c : cases) {
        // The caller owns the returned stream, so it is wrapped at once; null means that no entry
        // matched.
        std::unique_ptr<juce::InputStream> in(manager.FindArchiveEntry(c.path));
        EXPECT_EQ(in != nullptr, c.content != nullptr) << c.path;
        if (!in || !c.content) continue;
        juce::MemoryBlock bytes;
        in->readIntoMemoryBlock(bytes);
        // "png" is a marker here, not the expected bytes. A width of 4 proves that the first of
        // the two matching entries was read, since the other is 1 wide.
        if (std::string(c.content) == "png") {
            const juce::Image decoded = juce::ImageFileFormat::loadFrom(bytes.getData(), bytes.getSize());
            EXPECT_EQ(decoded.getWidth(), 4) << c.path;
        } else {
            EXPECT_EQ(bytes.toString(), juce::String(c.content)) << c.path;
        }
    }
    // The miss is logged with the system folder taken off the path, which is the form in which
    // entries are matched.
    EXPECT_TRUE(log.Has("ERROR: Could not find resource file path : nothing.png"));
}

// DecodeCount and pointer equality together show caching: a second request must return the same
// XImage without another decode.
TEST_F(Resources, PicturesDecodeOnceAndEveryCaseHitsTheCache) {
    WriteZip(Archive(), {{"skins/quellbay/images/knob.png", PngBytes(8, 8, juce::Colours::green)},
                         {"skins/quellbay/images/sub/frame1.png", PngBytes(2, 2, juce::Colours::white)},
                         {"skins/quellbay/images/sub/frame03.png", PngBytes(3, 3, juce::Colours::white)}});
    // disk.png is not in the archive and junk.png is not a picture, which gives one successful
    // fallback to the disk and one failed decode.
    WriteWindowsFile(std::string(kSystem) + "\\Skins\\Quellbay\\Images\\disk.png", PngBytes(5, 5, juce::Colours::blue));
    WriteWindowsFile(std::string(kSystem) + "\\Skins\\Quellbay\\Images\\junk.png", "no picture");
    manager.OpenArchive();

    XImage* knob = manager.ImageByName("Knob.png");
    ASSERT_NE(knob, nullptr);
    EXPECT_EQ(knob->Width(), 8);
    EXPECT_TRUE(knob->HasAlpha());
    EXPECT_EQ(Pixel(knob), juce::Colours::green);
    EXPECT_EQ(manager.DecodeCount(), 1);
    // Another spelling gives the same pointer, so the cache does not tell names apart by case.
    EXPECT_EQ(manager.ImageByName("KNOB.PNG"), knob);
    EXPECT_EQ(manager.DecodeCount(), 1);

    // A file on disk is found after the archive's miss, which is logged.
    XImage* disk = manager.ImageByName("disk.png");
    ASSERT_NE(disk, nullptr);
    EXPECT_EQ(Pixel(disk), juce::Colours::blue);
    EXPECT_TRUE(log.Has("ERROR: Could not find resource file path : skins/quellbay/images/disk.png"));

    EXPECT_EQ(manager.ImageByName("junk.png"), nullptr) << "a file that does not decode is missing";
    EXPECT_EQ(manager.ImageByName(""), nullptr);
    EXPECT_EQ(manager.ImageByName(nullptr), nullptr);
    // Only knob.png and disk.png are held. The junk file and the empty and null names leave
    // nothing in the cache.
    EXPECT_EQ(manager.CachedImageCount(), 2);

    // ":" reads as "\": "sub:frame1.png" is the picture in the sub folder.
    EXPECT_NE(manager.ImageByName("sub:frame1.png"), nullptr);
    XObjectList frames;
    // Asks for frames 1 to 3. A number may be written plainly or with a leading zero, as
    // frame1.png and frame03.png show, and a missing frame is left out instead of leaving a null
    // in the list.
    manager.LoadImageArray("sub\\frame", 3, frames);
    ASSERT_EQ(frames.CountItems(), 2) << "frame 2 is missing, frame 3 is found as frame03";
    // The list index is not the frame number: with frame 2 missing, item 1 is frame 3, known by
    // its width of 3.
    EXPECT_EQ(static_cast<XImage*>(frames.ItemAt(1))->Width(), 3);

    // Two values under one name: index 1 picks "KNOB.png", which must come back as the picture
    // already cached.
    XMessage desc;
    desc.AddString("imagename", "none.png");
    desc.AddString("imagename", "KNOB.png");
    EXPECT_EQ(manager.ImageFromDesc(desc, 1), knob);
    // The second form of description: the name sits as "imagePath" in a nested "imageDesc" message
    // instead of directly under "imagename".
    XMessage withSub;
    XMessage imageDesc;
    imageDesc.AddString("imagePath", "Sub\\Frame1.png");
    imageDesc.AddBool("transparent", true);
    withSub.AddMessage("imageDesc", imageDesc);
    XImage* fromDesc = manager.ImageFromDesc(withSub, 0);
    ASSERT_NE(fromDesc, nullptr);
    EXPECT_EQ(fromDesc->Width(), 2);

    // Kept to the end, as the picture pointers obtained above are not used after the flush.
    manager.FlushCaches();
    EXPECT_EQ(manager.CachedImageCount(), 0);
}

// Each picture exists in one place only, so whether it is found tells which source was searched.
TEST_F(Resources, ResFromDiskSkipsTheArchiveAndLogsNothing) {
    WriteZip(Archive(), {{"skins/quellbay/images/only.png", PngBytes(2, 2, juce::Colours::red)}});
    WriteWindowsFile(std::string(kSystem) + "\\Skins\\Quellbay\\Images\\loose.png",
                     PngBytes(2, 2, juce::Colours::blue));
    // Must be written before OpenArchive, which then leaves the archive closed although System.rsc
    // exists.
    SetFromDisk(true);
    manager.OpenArchive();
    EXPECT_FALSE(manager.HasArchive());
    EXPECT_EQ(manager.ImageByName("only.png"), nullptr);
    EXPECT_NE(manager.ImageByName("loose.png"), nullptr);
    EXPECT_FALSE(log.Has("Could not find resource"));

    // Turning the setting off and opening again brings the archive back. The earlier miss of
    // only.png must not be remembered, or this lookup would still fail.
    SetFromDisk(false);
    manager.OpenArchive();
    EXPECT_NE(manager.ImageByName("only.png"), nullptr);
}

TEST_F(Resources, CursorsComeFromTheArchiveOrDiskElseTheArrowEachTime) {
    WriteZip(Archive(), {{"cursors/hand.png", PngBytes(16, 16, juce::Colours::black)}});
    manager.OpenArchive();
    // JUCE compares cursors by their shared handle, not by their picture: two cursors made
    // separately from one image differ. Equality with `out` below thus proves a cached cursor, and
    // equality with this one proves the fallback.
    const juce::MouseCursor arrow(juce::MouseCursor::NormalCursor);

    juce::MouseCursor out;
    manager.CursorByName(out, "Hand.png", 3, 4);
    EXPECT_NE(out, arrow);
    EXPECT_EQ(manager.CachedCursorCount(), 1);
    juce::MouseCursor again;
    manager.CursorByName(again, "HAND.PNG", 3, 4);
    EXPECT_EQ(again, out) << "the cached cursor";

    // late.png does not exist yet. If the arrow were cached under its name, the request made after
    // the file is written would still give the arrow.
    manager.CursorByName(out, "late.png", 0, 0);
    EXPECT_EQ(out, arrow);
    EXPECT_EQ(manager.CachedCursorCount(), 1) << "the arrow is not cached";
    WriteWindowsFile(std::string(kSystem) + "\\Cursors\\late.png", PngBytes(16, 16, juce::Colours::white));
    manager.CursorByName(out, "late.png", 0, 0);
    EXPECT_NE(out, arrow) << "asked for again";
    EXPECT_EQ(manager.CachedCursorCount(), 2);
}

TEST_F(Resources, ViewsShowPictureCursorsFromTheCursorsFolder) {
    // Lets the test choose the id that CursorAt reports, whatever the point; getMouseCursor turns
    // that id into a cursor.
    struct Pointing : XView {
        int32 id = 0;
        int32 CursorAt(const XPoint&) override { return id; }
    };
    // Views take their cursors from the global manager, not from the fixture's, so that one is set
    // up here. It outlives the test, and whatever a test sets on it stays for later tests in the
    // same process.
    XResourceManager& global = XResourceManager::Global();
    global.SetApplication(kApp, kSystem);
    WriteWindowsFile(std::string(kSystem) + "\\Cursors\\pencil.png", PngBytes(16, 16, juce::Colours::black));
    const juce::MouseCursor arrow(juce::MouseCursor::NormalCursor);
    Pointing view;
    // Id 13 stands for pencil.png and id 6, used below, for eraser.png. An id such as 99 also ends
    // at the arrow.
    view.id = 13;
    const juce::MouseCursor pencil = view.getMouseCursor();
    EXPECT_NE(pencil, arrow);
    juce::MouseCursor cached;
    global.CursorByName(cached, "pencil.png", 0, 0);
    EXPECT_EQ(pencil, cached) << "the resource manager's cursor";
    view.id = 6;
    EXPECT_EQ(view.getMouseCursor(), arrow) << "eraser.png is missing";
    view.id = 99;
    EXPECT_EQ(view.getMouseCursor(), arrow);
}

TEST_F(Resources, TemplatesAndTablesReadThroughTheManager) {
    // main.txt exists only in this second skin, so finding it shows that the search goes on past
    // Quellbay.
    manager.AddSkin("Second");
    WriteZip(Archive(), {{"skins/second/main.txt", "from the second skin"},
                         {"GlobalColors.dat", "listBackColor = 10,20,30\nlistForeColor = 40,50,60\n"}});
    WriteWindowsFile(std::string(kSystem) + "\\Skins\\Quellbay\\Panel.txt", "from disk");
    manager.OpenArchive();

    XString text("unchanged");
    // A template that is not found leaves the string as it was, so a caller can preset a default.
    // ReadText below differs: a failed read empties the string.
    manager.TemplateText(text, "missing.txt");
    EXPECT_STREQ(text.CStr(), "unchanged");
    manager.TemplateText(text, "Main.txt");
    EXPECT_STREQ(text.CStr(), "from the second skin");
    manager.TemplateText(text, "panel.txt");
    EXPECT_STREQ(text.CStr(), "from disk");

    XString table;
    // The full path and the mixed case still reach the archive entry: the system folder is removed
    // and the rest compared without regard to case.
    EXPECT_EQ(manager.ReadText("C:\\Tarnholt\\System\\GlobalColors.dat", table), kXOk);
    EXPECT_NE(std::string(table.CStr()).find("listForeColor"), std::string::npos);
    EXPECT_NE(manager.ReadText("C:\\Tarnholt\\System\\none.dat", table), kXOk);
    EXPECT_TRUE(table.IsEmpty());
}

TEST_F(Resources, ViewsBuildTemplatesFromTheSkins) {
    XResourceManager& global = XResourceManager::Global();
    global.SetApplication(kApp, kSystem);
    global.AddSkin("Quellbay");
    // Blank lines separate the views. Of the three blocks only "row" and "tail" become children;
    // "panel" adds none, hence the count of 2 below.
    WriteWindowsFile(std::string(kSystem) + "\\Skins\\Quellbay\\resPanel.txt",
                     "view:basic\nname:panel\n\nview:basic\nname:row\nframe:1,2,30,40\n\nview:basic\nname:tail\n");
    InitGuiModule();
    // The root lives on the stack but its children are on the heap, and a juce::Component does not
    // delete its children. The loop at the end does so; each deletion detaches the child, so index
    // 0 is the next one until none is left.
    XView root(XRect(0, 0, 100, 100));
    root.ApplyTemplate("resPanel.txt");
    ASSERT_EQ(root.getNumChildComponents(), 2);
    XView* row = root.FindView("row", false);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->Frame(), XRect(1, 2, 30, 40));
    // A missing template must neither add views nor remove those already there.
    root.ApplyTemplate("missing.txt");
    EXPECT_EQ(root.getNumChildComponents(), 2);
    while (root.getNumChildComponents() > 0) delete root.getChildComponent(0);
}

TEST_F(Resources, ColourTableComesFromTheArchive) {
    XResourceManager& global = XResourceManager::Global();
    global.SetApplication(kApp, kSystem);
    WriteZip(Archive(), {{"globalcolors.dat", "listBackColor = 10,20,30\nbad = 1,2\nlater = 1,1,1\n"}});
    // The core's edition table is InstallJuceEdition's alone: opening the archive leaves it
    // as it was, and the colour table is handed the archive's reader where it is loaded.
    const XCoreEdition before = CoreEdition();
    global.OpenArchive();
    EXPECT_TRUE(CoreEdition() == before);
    XColorTable table;
    // The table gets a bare function and no manager object, which is why the archive was opened on
    // the global manager and not on the fixture's.
    EXPECT_EQ(table.LoadFile("C:\\Tarnholt\\System\\GlobalColors.dat", &XResourceManager::ReadTableText), kXOk);
    XColor c;
    EXPECT_EQ(table.GetColor("LISTBACKCOLOR", c), kXOk);
    // Three numbers in the table give an opaque colour: alpha is filled in as 255.
    EXPECT_EQ(c, XColor(10, 20, 30, 255));
    EXPECT_EQ(table.CountColors(), 1);
    EXPECT_TRUE(log.Has("ERROR: colour table C:\\Tarnholt\\System\\GlobalColors.dat: bad entry at line 2"));

    XColorTable missing;
    EXPECT_EQ(missing.LoadFile("C:\\Tarnholt\\System\\NoColors.dat", &XResourceManager::ReadTableText), kXErrFailed);
    EXPECT_EQ(missing.CountColors(), 0);
    EXPECT_EQ(missing.GetColor("listBackColor", c), kXErrFailed);
    // A failed lookup still writes its output: `c` held 10,20,30 and is now opaque red, so callers
    // must check the result to tell a real red from a missing name.
    EXPECT_EQ(c, XColor(255, 0, 0, 255));
}

TEST_F(Resources, InfoZipArchivesAreRead) {
    const fs::path work = th::test::MakeTempDir("zip");
    th::test::WriteFileTextMakingFolders(work / "Skins/Quellbay/Images/Logo.png", PngBytes(6, 2, juce::Colours::red));
    th::test::WriteFileTextMakingFolders(work / "Skins/Quellbay/Main.txt", "template text");
    // zip does not create the folder it writes its archive to, so it has to exist first.
    fs::create_directories(Archive().parent_path());
    // Changing to the work folder first makes the entry names start at "Skins/". The quotes keep
    // paths with spaces whole.
    const std::string command = "cd '" + work.string() + "' && zip -q -r '" + Archive().string() + "' Skins";
    // Needs the zip program on the PATH; without it the test fails here.
    ASSERT_EQ(std::system(command.c_str()), 0);
    manager.OpenArchive();
    // At least 2, not exactly 2, because zip -r also stores entries for the folders.
    EXPECT_GE(manager.CountArchiveEntries(), 2);
    XImage* logo = manager.ImageByName("logo.png");
    ASSERT_NE(logo, nullptr);
    EXPECT_EQ(logo->Width(), 6);
    EXPECT_EQ(Pixel(logo), juce::Colours::red);
    XString text;
    manager.TemplateText(text, "main.txt");
    EXPECT_STREQ(text.CStr(), "template text");
}

TEST_F(Resources, DamagedArchivesAndOversizedEntriesAreRefusedCleanly) {
    const std::string picture = PngBytes(64, 64, juce::Colours::red);
    WriteZip(Archive(),
             {{"skins/quellbay/images/a.png", picture}, {"skins/quellbay/big.txt", std::string(2 << 20, 'x')}});
    // The intact archive is read into memory now, since the cases below are cut from it and
    // overwrite the file.
    const std::string whole = th::test::ReadFileText(Archive());

    // Oversized text: logged with its name, read as empty.
    manager.OpenArchive();
    XString text("kept");
    // Oversized text empties the string, whereas a missing template would have left "kept".
    manager.TemplateText(text, "big.txt");
    EXPECT_STREQ(text.CStr(), "");
    EXPECT_TRUE(log.Has("ERROR: resource text C:\\Tarnholt\\System\\Skins\\Quellbay\\big.txt is larger than"));

    // A file on disk that is too large is refused the same way.
    WriteWindowsFile(std::string(kSystem) + "\\huge.dat", std::string(kXMaxResourceText + 1, 'y'));
    EXPECT_NE(manager.ReadText("C:\\Tarnholt\\System\\huge.dat", text), kXOk);
    EXPECT_TRUE(text.IsEmpty());

    // Cut archives, garbage and damaged entry data: no entries or no picture, never a crash.
    const std::string cases[] = {
        whole.substr(0, whole.size() / 2),
        whole.substr(0, 30),
        std::string("PK\x05\x06", 4) + std::string(18, '\xff'),
        "not a zip archive at all",
        [&] {
            // Overwrites a stretch half as long as the picture, from byte 60 on. A zip keeps its
            // directory at the end, so entries can still be listed while their data is wrong.
            std::string damaged = whole;
            for (size_t i = 60; i < 60 + picture.size() / 2 && i < damaged.size(); ++i) damaged[i] = char(i * 7);
            return damaged;
        }(),
    };
    for (const std::string& bytes : cases) {
        th::test::WriteFileText(Archive(), bytes);
        // A new manager for each case, so that no picture or entry from the previous archive can
        // answer.
        XResourceManager fresh;
        fresh.SetApplication(kApp, kSystem);
        fresh.AddSkin("Quellbay");
        fresh.OpenArchive();
        XImage* image = fresh.ImageByName("a.png");
        // Damage may or may not hide the picture. Both results are accepted, but a picture that is
        // returned must have its full width of 64.
        if (image) {
            EXPECT_EQ(image->Width(), 64);
        }
        XString t;
        fresh.TemplateText(t, "big.txt");
        EXPECT_LE(t.Length(), uint32(kXMaxResourceText));
    }
}

// A picture whose pixels all differ (colour and alpha), so that a decoder's slips show.
juce::Image Gradient(int w, int h, bool alpha) {
    // The casts wrap large values: x = 39 gives 351, stored as 95. Alpha starts at 40 and stays
    // above zero, since a fully transparent pixel would lose its colour in JUCE's premultiplied
    // ARGB format.
    juce::Image image(alpha ? juce::Image::ARGB : juce::Image::RGB, w, h, true);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixelAt(x, y,
                             juce::Colour(uint8(x * 9), uint8(y * 7), uint8(x ^ y), uint8(alpha ? 40 + x + y : 255)));
    return image;
}

std::string Encode(const juce::Image& image, juce::ImageFileFormat&& format) {
    juce::MemoryOutputStream out;
    format.writeImageToStream(image, out);
    // The length is passed explicitly because encoded pictures contain zero bytes.
    return std::string(static_cast<const char*>(out.getData()), out.getDataSize());
}

uint32 BigEndian(const std::string& b, size_t at) {
    // Each byte goes through uint8 first: where char is signed, 0xFF would otherwise widen to
    // 0xFFFFFFFF and spoil the higher bytes. The caller makes sure that four bytes are there.
    return uint32(uint8(b[at])) << 24 | uint32(uint8(b[at + 1])) << 16 | uint32(uint8(b[at + 2])) << 8 |
           uint32(uint8(b[at + 3]));
}

void PutBigEndian(std::string& b, size_t at, uint32 v) {
    // Highest byte first, with shifts of 24, 16, 8 and 0: 200000 is 0x00030D40 and becomes 00 03
    // 0D 40.
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = char(v >> (24 - 8 * i));
}

// The PNG with every chunk's CRC made right again (after a change to its data).
std::string WithRightCrcs(std::string png) {
    // Chunks start after the 8-byte signature. Each takes 12 bytes besides its data: 4 of length,
    // 4 of type and 4 of CRC. The header chunk has 13 bytes of data, so its CRC lies at 29 and the
    // next chunk at 33.
    for (size_t at = 8; at + 12 <= png.size();) {
        const uint32 length = BigEndian(png, at);
        // A chunk that claims more than is left ends the walk, so the CRC is never written past
        // the end.
        if (at + 12 + length > png.size()) break;
        const auto* type = reinterpret_cast<const Bytef*>(png.data() + at + 4);
        // A PNG chunk's CRC covers the type and the data but not the length field, hence length +
        // 4 bytes starting at the type.
        PutBigEndian(png, at + 8 + length, uint32(crc32(0, type, uInt(length + 4))));
        at += 12 + length;
    }
    return png;
}

// Where the first IDAT chunk's data begins.
size_t IdatData(const std::string& png) {
    // The four type letters are skipped. The picture must contain an IDAT chunk, as those made by
    // Encode do.
    return png.find("IDAT") + 4;
}

TEST_F(Resources, DamagedPicturesAreLoggedByNameAndCountAsMissing) {
    const std::string sound = Encode(Gradient(40, 30, true), juce::PNGImageFormat());
    const std::string jpeg = Encode(Gradient(40, 30, false), juce::JPEGImageFormat());
    std::string huge = sound;
    PutBigEndian(huge, 16, 200000);  // the width, CRC right: a few bytes asking for gigabytes
    // With the header's old CRC the picture would be refused for that alone, and the size would
    // never be put to the test.
    huge = WithRightCrcs(huge);
    struct Case {
        const char* name;
        std::string bytes;
        const char* reason;  // in the log line
    };
    // The cuts follow the PNG layout: 33 bytes end exactly after the header chunk (8 + 12 + 13),
    // and 8 bytes are just the signature.
    const Case cases[] = {
        {"cut after its header", sound.substr(0, 33), "ends early"},
        {"cut inside its data", sound.substr(0, IdatData(sound) + 20), "ends early"},
        {"a bad header CRC",
         [&] {
             std::string b = sound;
             // Byte 29 is the first of the header's stored CRC (8 + 4 + 4 + 13), so the header's
             // data stays right and only the check fails.
             b[29] = char(b[29] ^ 0x5A);
             return b;
         }(),
         "CRC"},
        {"bad compressed data",
         [&] {
             std::string b = sound;
             // The first two bytes, the zlib header, are kept, so that decompression starts and
             // then meets 38 wrong bytes. The CRCs are put right afterwards to get the data that
             // far.
             for (size_t i = IdatData(sound) + 2; i < IdatData(sound) + 40; ++i) b[i] = char(0xFF - i);
             return WithRightCrcs(b);
         }(),
         ""},
        {"a size of gigabytes", huge, ""},
        {"a JPEG without its frame", jpeg.substr(0, 20), ""},
        {"a PNG signature alone", sound.substr(0, 8), "ends early"},
        {"no picture at all", "GIF89a but not one", ""},
        {"an empty file", "", "empty"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The log and the picture cache carry over between cases, so each case gets its own name:
        // bad0.png, bad1.png and so on.
        const std::string name = "bad" + std::to_string(n++) + ".png";
        // From the disk, and from an archive entry.
        WriteWindowsFile(std::string(kSystem) + "\\Skins\\Quellbay\\Images\\" + name, c.bytes);
        WriteZip(Archive(), {{"skins/quellbay/images/in" + name, c.bytes}});
        // The archive was just rewritten, so it has to be opened again to make the new entry
        // visible.
        manager.OpenArchive();
        EXPECT_EQ(manager.ImageByName(name.c_str()), nullptr);
        EXPECT_EQ(manager.ImageByName(("in" + name).c_str()), nullptr);
        const std::string text = log.Text();
        const size_t line =
            text.find("ERROR: Could not decode picture C:/Tarnholt/System/Skins/Quellbay/Images/" + name);
        // Stops the test before `line` serves as a position: with npos, the substr in the next
        // message would throw. The whole log is printed instead.
        ASSERT_NE(line, std::string::npos) << text;
        // The search starts at this picture's own line, so a reason logged for an earlier case
        // cannot match.
        EXPECT_NE(text.find(c.reason, line), std::string::npos) << text.substr(line, 200);
        EXPECT_NE(text.find("ERROR: Could not decode picture C:/Tarnholt/System/Skins/Quellbay/Images/in" + name +
                            " in System.rsc"),
                  std::string::npos);
    }
}

TEST_F(Resources, AMissingSystemFolderOrTemplateIsNamedWithTheReason) {
    // Nothing has been written yet, so the system folder itself does not exist.
    manager.OpenArchive();
    EXPECT_TRUE(log.Has("ERROR: The System folder C:\\Tarnholt\\System cannot be read: No such file or directory"));
    XString text("kept");
    manager.TemplateText(text, "Dialogs\\OKDialog.txt");
    EXPECT_STREQ(text.CStr(), "kept");
    EXPECT_TRUE(
        log.Has("ERROR: Could not read the template C:\\Tarnholt\\System\\Skins\\Quellbay\\dialogs\\okdialog.txt: "
                "No such file or directory"));
    // A folder where the template should be.
    std::filesystem::create_directories(
        platform::ToHostPath(std::string(kSystem) + "\\Skins\\Quellbay\\dialogs\\okdialog.txt"));
    // The path now exists but cannot be read as text, and the log gives a reason of its own for
    // that.
    manager.TemplateText(text, "Dialogs\\OKDialog.txt");
    EXPECT_TRUE(log.Has("okdialog.txt: it is a folder"));
    // This manager never gets AddSkin, so there is no folder to look in, and the log names the
    // template alone without a path.
    XResourceManager none;
    none.SetApplication(kApp, kSystem);
    none.TemplateText(text, "Window.txt");
    EXPECT_TRUE(log.Has("ERROR: Could not find the template window.txt: no skin is set"));
}

TEST_F(Resources, SoundPicturesDecodeToTheSamePixelsAsJuceReadsThem) {
    const std::pair<const char*, std::string> pictures[] = {
        {"alpha.png", Encode(Gradient(33, 17, true), juce::PNGImageFormat())},
        {"opaque.png", Encode(Gradient(33, 17, false), juce::PNGImageFormat())},
        {"photo.jpg", Encode(Gradient(33, 17, false), juce::JPEGImageFormat())},
    };
    for (const auto& [name, bytes] : pictures) {
        SCOPED_TRACE(name);
        WriteWindowsFile(std::string(kSystem) + "\\Skins\\Quellbay\\Images\\" + name, bytes);
        XImage* ours = manager.ImageByName(name);
        ASSERT_NE(ours, nullptr);
        // `false` means that the stream reads the bytes in place, so they must outlive it; they
        // belong to `pictures`, which does.
        juce::MemoryInputStream in(bytes.data(), bytes.size(), false);
        // JUCE's decoder is called directly for the format, which gives a reference independent of
        // the resource manager.
        const juce::Image theirs = std::string(name).find(".png") != std::string::npos
                                       ? juce::PNGImageFormat().decodeImage(in)
                                       : juce::JPEGImageFormat().decodeImage(in);
        ASSERT_TRUE(theirs.isValid());
        const juce::Image& image = ours->JuceImage();
        // Equal bounds are required before the pixel loop, which reads both pictures at the same
        // coordinates.
        ASSERT_EQ(image.getBounds(), theirs.getBounds());
        EXPECT_EQ(image.hasAlphaChannel(), theirs.hasAlphaChannel());
        // Differences are counted so that a wrong decoder gives one failure, not up to 561 (33 x
        // 17).
        int differ = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x) differ += image.getPixelAt(x, y) != theirs.getPixelAt(x, y);
        EXPECT_EQ(differ, 0);
    }
    // A JPEG cut short decodes as far as it goes (the rest grey), as viewers show it.
    WriteWindowsFile(std::string(kSystem) + "\\Skins\\Quellbay\\Images\\cut.jpg",
                     Encode(Gradient(33, 17, false), juce::JPEGImageFormat()).substr(0, 400));
    XImage* cut = manager.ImageByName("cut.jpg");
    ASSERT_NE(cut, nullptr);
    // The size comes from the JPEG's frame header near the start, so the picture keeps its full 33
    // x 17 although its data ends early.
    EXPECT_EQ(cut->Bounds(), XRect(0, 0, 33, 17));
}

}  // namespace
