// The skins' picture decoder on its own: GIFs (made here with giflib's encoder) decode to the
// pixels their colour tables give, at their place on the screen; every sound picture cut at
// every length or with any byte changed is refused or decoded whole, never read or written
// out of bounds; and a picture that declares more pixels than the cap allows is refused
// before anything is allocated for it, while large plain pictures, as skins have, decode
// however few bytes they take.
#include <gif_lib.h>
// jpeglib.h needs FILE and size_t declared before it.
#include <cstdio>
#include <jpeglib.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "FileSupport.h"
#include "TestRoot.h"
#include "juce/views/XImage.h"

// The largest allocation asked of operator new on this thread while a LargestAllocation is
// in scope (the decoders' pixel rows and buffers are vectors).
namespace {
thread_local size_t* tLargestAllocation = nullptr;
}  // namespace

void* operator new(size_t size) {
    if (tLargestAllocation && size > *tLargestAllocation) *tLargestAllocation = size;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
// Not inlined, so that the compiler does not take the free for a mismatch with new.
[[gnu::noinline]] void operator delete(void* p) noexcept {
    std::free(p);
}
[[gnu::noinline]] void operator delete(void* p, size_t) noexcept {
    std::free(p);
}

namespace {

namespace fs = std::filesystem;

class LargestAllocation {
public:
    LargestAllocation() { tLargestAllocation = &bytes_; }
    ~LargestAllocation() { tLargestAllocation = nullptr; }
    LargestAllocation(const LargestAllocation&) = delete;
    LargestAllocation& operator=(const LargestAllocation&) = delete;
    size_t Bytes() const { return bytes_; }

private:
    size_t bytes_ = 0;
};

// One frame of a GIF: its place, its colour indices row after row, and what goes with it.
struct Frame {
    Frame(int left, int top, int width, int height, std::vector<uint8> indices, std::vector<GifColorType> local = {},
          bool interlaced = false, int transparent = NO_TRANSPARENT_COLOR)
        : left(left),
          top(top),
          width(width),
          height(height),
          indices(std::move(indices)),
          localColours(std::move(local)),
          interlaced(interlaced),
          transparent(transparent) {}
    int left, top, width, height;
    std::vector<uint8> indices;
    std::vector<GifColorType> localColours;  // none: the global table
    bool interlaced;
    int transparent;
};

// JUCE's shared objects (made by the encoders) are made and freed as in the program.
class Pictures : public ::testing::Test {
protected:
    juce::ScopedJuceInitialiser_GUI gui_;
};

std::vector<uint8> Pattern(int width, int height, int count) {
    std::vector<uint8> indices;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) indices.push_back(uint8((x * 3 + y * 5 + x * y) % count));
    return indices;
}

std::vector<GifColorType> Colours(int count) {
    std::vector<GifColorType> colours;
    for (int i = 0; i < count; ++i) colours.push_back({uint8(i * 37), uint8(255 - i * 11), uint8(i * 5 + 3)});
    return colours;
}

int GifWrite(GifFileType* gif, const GifByteType* data, int n) {
    static_cast<std::string*>(gif->UserData)->append(reinterpret_cast<const char*>(data), size_t(n));
    return n;
}

// The GIF of the frame on a screen of the size given, written by giflib's encoder (lines in
// the order they are stored, so interlaced ones in their four passes).
std::string EncodeGif(int screenWidth, int screenHeight, const std::vector<GifColorType>& global, const Frame& frame) {
    std::string bytes;
    int error = 0;
    GifFileType* gif = EGifOpen(&bytes, GifWrite, &error);
    EXPECT_NE(gif, nullptr);
    auto map = [](const std::vector<GifColorType>& colours) {
        return colours.empty() ? nullptr : GifMakeMapObject(int(colours.size()), colours.data());
    };
    ColorMapObject* globalMap = map(global);
    ColorMapObject* localMap = map(frame.localColours);
    EGifSetGifVersion(gif, true);
    EXPECT_EQ(EGifPutScreenDesc(gif, screenWidth, screenHeight, 8, 0, globalMap), GIF_OK);
    if (frame.transparent != NO_TRANSPARENT_COLOR) {
        GraphicsControlBlock control{DISPOSAL_UNSPECIFIED, false, 0, frame.transparent};
        GifByteType block[4];
        const size_t length = EGifGCBToExtension(&control, block);
        EXPECT_EQ(EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, int(length), block), GIF_OK);
    }
    EXPECT_EQ(EGifPutImageDesc(gif, frame.left, frame.top, frame.width, frame.height, frame.interlaced, localMap),
              GIF_OK);
    std::vector<int> rows;
    if (frame.interlaced) {
        for (const auto& [start, step] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}})
            for (int y = start; y < frame.height; y += step) rows.push_back(y);
    } else {
        for (int y = 0; y < frame.height; ++y) rows.push_back(y);
    }
    std::vector<uint8> line(size_t(frame.width));
    for (const int y : rows) {
        std::copy_n(frame.indices.begin() + y * frame.width, frame.width, line.begin());
        EXPECT_EQ(EGifPutLine(gif, line.data(), frame.width), GIF_OK);
    }
    EXPECT_EQ(EGifCloseFile(gif, &error), GIF_OK);
    GifFreeMapObject(globalMap);
    GifFreeMapObject(localMap);
    return bytes;
}

struct GifCase {
    const char* name;
    int screenWidth, screenHeight;
    std::vector<GifColorType> global;
    Frame frame;
    int width, height;  // of the picture
    bool alpha;
    size_t globalKept = 0;  // when set, the global table is cut to so many colours after encoding

    std::string Bytes() const {
        std::string bytes = EncodeGif(screenWidth, screenHeight, global, frame);
        if (globalKept) {
            int bits = 0;
            while ((size_t(2) << bits) < globalKept) ++bits;
            bytes[10] = char((uint8(bytes[10]) & ~7) | bits);
            bytes.erase(13 + globalKept * 3, (global.size() - globalKept) * 3);
        }
        return bytes;
    }
    std::vector<GifColorType> Global() const {
        return {global.begin(), global.begin() + std::ptrdiff_t(globalKept ? globalKept : global.size())};
    }
};

std::vector<GifCase> GifCases() {
    return {
        {"a global table", 8, 6, Colours(4), {0, 0, 8, 6, Pattern(8, 6, 4)}, 8, 6, false},
        {"interlaced rows", 9, 19, Colours(32), {0, 0, 9, 19, Pattern(9, 19, 32), {}, true}, 9, 19, false},
        {"a transparent colour", 7, 5, Colours(4), {0, 0, 7, 5, Pattern(7, 5, 4), {}, false, 1}, 7, 5, true},
        {"a local table on a frame inside its screen",
         10,
         8,
         Colours(2),
         {2, 1, 6, 5, Pattern(6, 5, 16), Colours(16)},
         10,
         8,
         true},
        {"a frame reaching past its screen, interlaced",
         5,
         4,
         Colours(8),
         {2, 2, 6, 5, Pattern(6, 5, 8), {}, true},
         5,
         4,
         true},
        {"an empty screen, sized by the frame", 0, 0, Colours(4), {1, 1, 4, 3, Pattern(4, 3, 4)}, 5, 4, true},
        {"indices beyond a table of two", 6, 3, Colours(4), {0, 0, 6, 3, Pattern(6, 3, 4)}, 6, 3, false, 2},
    };
}

// The colour the picture should have at (x, y): the frame's table's colour, black for an
// index beyond it, clear for the transparent colour and outside the frame.
juce::Colour Expected(const GifCase& c, int x, int y) {
    const Frame& f = c.frame;
    if (x < f.left || y < f.top || x >= f.left + f.width || y >= f.top + f.height) return juce::Colour(0u);
    const int index = f.indices[size_t((y - f.top) * f.width + (x - f.left))];
    if (index == f.transparent) return juce::Colour(0u);
    const std::vector<GifColorType> table = f.localColours.empty() ? c.Global() : f.localColours;
    if (index >= int(table.size())) return juce::Colour(0, 0, 0);
    return juce::Colour(table[size_t(index)].Red, table[size_t(index)].Green, table[size_t(index)].Blue);
}

TEST_F(Pictures, GifsDecodeToTheirTablesColoursAtTheirPlaceOnTheScreen) {
    for (const GifCase& c : GifCases()) {
        SCOPED_TRACE(c.name);
        const std::string bytes = c.Bytes();
        std::string why = "unset";
        const juce::Image image = DecodePicture(bytes.data(), bytes.size(), &why);
        ASSERT_TRUE(image.isValid()) << why;
        EXPECT_EQ(why, "");
        ASSERT_EQ(image.getWidth(), c.width);
        ASSERT_EQ(image.getHeight(), c.height);
        EXPECT_EQ(image.hasAlphaChannel(), c.alpha);
        int differ = 0;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                const juce::Colour want = Expected(c, x, y), got = image.getPixelAt(x, y);
                const bool same = want.getAlpha() == 0 ? got.getAlpha() == 0 : got == want;
                if (!same && ++differ <= 3)
                    ADD_FAILURE() << "at " << x << "," << y << ": " << got.toString() << " for " << want.toString();
            }
        EXPECT_EQ(differ, 0);
    }
}

// Every sound picture of the fuzzer's seeds and of the GIF cases.
std::vector<std::pair<std::string, std::string>> SoundPictures() {
    std::vector<std::pair<std::string, std::string>> pictures;
    for (const auto& entry : fs::directory_iterator(th::test::SourceDir() / "tests" / "fuzz-seeds" / "picture_fuzz"))
        pictures.emplace_back(entry.path().filename().string(), th::test::ReadFileText(entry.path()));
    for (const GifCase& c : GifCases()) pictures.emplace_back(c.name, c.Bytes());
    return pictures;
}

// Decodes a copy of exactly the bytes (so that a read past them is caught): refused with a
// reason, or a picture whose every pixel is there, of the size given when one is.
void ExpectRefusedOrWhole(const std::string& bytes, size_t length, int width = 0, int height = 0) {
    const std::vector<uint8> copy(bytes.begin(), bytes.begin() + std::ptrdiff_t(length));
    std::string why;
    const juce::Image image = DecodePicture(copy.data(), copy.size(), &why);
    EXPECT_EQ(image.isValid(), why.empty()) << why;
    if (!image.isValid()) return;
    (void)image.getPixelAt(image.getWidth() - 1, image.getHeight() - 1);
    if (width == 0) return;
    EXPECT_EQ(image.getWidth(), width);
    EXPECT_EQ(image.getHeight(), height);
}

TEST_F(Pictures, EveryCutAndEveryChangedByteIsRefusedOrDecodedWhole) {
    const auto pictures = SoundPictures();
    ASSERT_GE(pictures.size(), 15u);
    int whole = 0;
    for (const auto& [name, bytes] : pictures) {
        SCOPED_TRACE(name);
        const juce::Image image = DecodePicture(bytes.data(), bytes.size());
        whole += image.isValid();
        for (size_t length = 0; length < bytes.size(); ++length)
            ExpectRefusedOrWhole(bytes, length, image.getWidth(), image.getHeight());
        // Sizes and offsets may change with a byte: any size then.
        for (size_t at = 0; at < bytes.size(); ++at)
            for (const char value : {'\0', '\xff', char(bytes[at] ^ 0x10)}) {
                std::string changed = bytes;
                changed[at] = value;
                ExpectRefusedOrWhole(changed, changed.size());
            }
    }
    // All but the seed of a PNG cut short, the PNG whose text chunk's length runs past its
    // end and the JPEG of more scans than the decoder takes are whole pictures.
    EXPECT_EQ(whole, int(pictures.size()) - 3);
}

void PutBigEndian(std::string& b, size_t at, uint32 v, int bytes = 4) {
    for (int i = 0; i < bytes; ++i) b[at + size_t(i)] = char(v >> (8 * (bytes - 1 - i)));
}

void PutLittleEndian16(std::string& b, size_t at, uint32 v) {
    b[at] = char(v & 0xff);
    b[at + 1] = char(v >> 8);
}

std::string Seed(const char* name) {
    return th::test::ReadFileText(th::test::SourceDir() / "tests" / "fuzz-seeds" / "picture_fuzz" / name);
}

// The PNG with its header declaring the size (its CRC made right).
std::string PngSized(uint32 width, uint32 height) {
    std::string png = Seed("closebox.png");
    PutBigEndian(png, 16, width);
    PutBigEndian(png, 20, height);
    const auto* type = reinterpret_cast<const Bytef*>(png.data() + 12);
    PutBigEndian(png, 29, uint32(crc32(0, type, 17)));
    return png;
}

// The JPEG with its frame header declaring the size.
std::string JpegSized(uint32 width, uint32 height) {
    std::string jpeg = Seed("grey.jpg");
    const size_t frame = jpeg.find("\xff\xc0");
    EXPECT_NE(frame, std::string::npos);
    PutBigEndian(jpeg, frame + 5, height, 2);
    PutBigEndian(jpeg, frame + 7, width, 2);
    return jpeg;
}

// The GIF with its screen, or its frame, declaring the size.
std::string GifSized(bool frame, uint32 width, uint32 height) {
    std::string gif = Seed("static.gif");
    const size_t at = frame ? gif.find(',') + 5 : 6;
    PutLittleEndian16(gif, at, width);
    PutLittleEndian16(gif, at + 2, height);
    return gif;
}

long PeakResidentKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

TEST_F(Pictures, DeclaredSizesBeyondTheCapAreRefusedCheaply) {
    struct Case {
        const char* name;
        std::string bytes;
        std::string reason;
    };
    const Case cases[] = {
        // 176 bytes that declare 64 Mpx.
        {"a JPEG of 4096 x 16384", JpegSized(4096, 16384), "too large (4096 x 16384 pixels)"},
        {"a JPEG of 8000 x 8000", JpegSized(8000, 8000), "too large (8000 x 8000 pixels)"},
        {"a JPEG of 16385 x 8", JpegSized(16385, 8), "too large (16385 x 8 pixels)"},
        {"a GIF screen of 4097 x 4096", GifSized(false, 4097, 4096), "too large (4097 x 4096 pixels)"},
        {"a GIF frame of 65535 x 65535", GifSized(true, 65535, 65535), "too large (65535 x 65535 pixels)"},
        {"a PNG wider than 16384", PngSized(20000, 10), "IHDR"},
        {"a PNG of no width", PngSized(0, 10), "IHDR"},
    };
    const long peakBefore = PeakResidentKb();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string why;
        size_t largest = 0;
        {
            const LargestAllocation watch;
            EXPECT_FALSE(DecodePicture(c.bytes.data(), c.bytes.size(), &why).isValid());
            largest = watch.Bytes();
        }
        EXPECT_NE(why.find(c.reason), std::string::npos) << why;
        // Refused from the header: no buffer for the declared pixels or their rows was made.
        EXPECT_LT(largest, 16384u) << "bytes in the largest allocation";
    }
    EXPECT_LT(PeakResidentKb() - peakBefore, 16 * 1024) << "kB more at the peak";
}

// A few hundred bytes that declare as much as the cap allows are decoded, or refused as
// damaged, within the memory of one picture of that size: the file's size is no bound.
TEST_F(Pictures, SmallFilesDeclaringUpToTheCapCostNoMoreThanItAllows) {
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"a JPEG of 4096 x 4096", JpegSized(4096, 4096)},
        {"a PNG of 4096 x 4096", PngSized(4096, 4096)},
        {"a GIF screen of 4096 x 4096", GifSized(false, 4096, 4096)},
        {"a GIF frame of 4096 x 4096", GifSized(true, 4096, 4096)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const long peakBefore = PeakResidentKb();
        std::string why;
        const juce::Image image = DecodePicture(c.bytes.data(), c.bytes.size(), &why);
        EXPECT_EQ(why.find("too large"), std::string::npos) << why;
        EXPECT_TRUE(image.isValid() || !why.empty());
        // The decoded pixels (64 MB at 4 bytes a pixel) and the image made of them.
        EXPECT_LT(PeakResidentKb() - peakBefore, 144 * 1024) << "kB more at the peak (" << c.bytes.size() << " bytes)";
    }
}

std::string Encode(const juce::Image& image, juce::ImageFileFormat&& format) {
    juce::MemoryOutputStream out;
    format.writeImageToStream(image, out);
    return std::string(static_cast<const char*>(out.getData()), out.getDataSize());
}

// Large plain pictures from standard encoders, made by ImageMagick 6.9 and kept in
// tests/juce/views/large-pictures:
//   convert -size 1600x1200 xc:white -fill black -draw "rectangle 0,0,1599,599" -type bilevel -strip two-level.png
//   convert -size 1920x1080 xc:'#204060' -fill '#e0c020' -draw "rectangle 0,540,1919,1079" -strip
//     -define png:bit-depth=1 -define png:color-type=3 palette-2colour.png   (one command)
//   convert -size 1600x1200 xc:black -strip -type bilevel grey-1bit.png
//   convert -size 4096x4096 xc:'#336699' flat-4096.gif
// At 1 to 8 bits a pixel each holds far fewer bytes than a thousandth of its pixels.
TEST_F(Pictures, LargePlainPicturesAsSkinsHaveThemDecode) {
    juce::Image plain(juce::Image::RGB, 1600, 1200, true);
    plain.clear(plain.getBounds(), juce::Colour(20, 30, 40));
    juce::Image clear(juce::Image::ARGB, 2048, 1024, true);
    const fs::path kept = th::test::SourceDir() / "tests" / "juce" / "views" / "large-pictures";
    struct Case {
        const char* name;
        std::string bytes;
        int width, height;
        juce::Colour first, last;  // the pixels at the top left and the bottom right corners
    };
    const Case pictures[] = {
        {"a plain PNG of 1600 x 1200", Encode(plain, juce::PNGImageFormat()), 1600, 1200, juce::Colour(20, 30, 40),
         juce::Colour(20, 30, 40)},
        {"a clear PNG of 2048 x 1024", Encode(clear, juce::PNGImageFormat()), 2048, 1024,
         juce::Colours::transparentBlack, juce::Colours::transparentBlack},
        {"a plain JPEG of 1600 x 1200", Encode(plain, juce::JPEGImageFormat()), 1600, 1200, juce::Colour(20, 30, 40),
         juce::Colour(20, 30, 40)},
        {"a two-level PNG of 1600 x 1200", th::test::ReadFileText(kept / "two-level.png"), 1600, 1200,
         juce::Colours::black, juce::Colours::white},
        {"a two-colour palette PNG of 1920 x 1080", th::test::ReadFileText(kept / "palette-2colour.png"), 1920, 1080,
         juce::Colour(0x20, 0x40, 0x60), juce::Colour(0xe0, 0xc0, 0x20)},
        {"a 1-bit grey PNG of 1600 x 1200", th::test::ReadFileText(kept / "grey-1bit.png"), 1600, 1200,
         juce::Colours::black, juce::Colours::black},
        {"a flat GIF of 4096 x 4096", th::test::ReadFileText(kept / "flat-4096.gif"), 4096, 4096,
         juce::Colour(0x33, 0x66, 0x99), juce::Colour(0x33, 0x66, 0x99)},
    };
    for (const Case& c : pictures) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.bytes.empty());
        std::string why;
        const juce::Image image = DecodePicture(c.bytes.data(), c.bytes.size(), &why);
        EXPECT_TRUE(image.isValid()) << why << " (" << c.bytes.size() << " bytes)";
        if (!image.isValid()) continue;
        EXPECT_EQ(image.getWidth(), c.width);
        EXPECT_EQ(image.getHeight(), c.height);
        // JPEG is lossy: its plain colour comes back within a step or two.
        const auto near = [](juce::Colour a, juce::Colour b) {
            return std::abs(a.getRed() - b.getRed()) <= 2 && std::abs(a.getGreen() - b.getGreen()) <= 2 &&
                   std::abs(a.getBlue() - b.getBlue()) <= 2 && a.getAlpha() == b.getAlpha();
        };
        EXPECT_TRUE(near(image.getPixelAt(0, 0), c.first)) << image.getPixelAt(0, 0).toDisplayString(true);
        EXPECT_TRUE(near(image.getPixelAt(c.width - 1, c.height - 1), c.last))
            << image.getPixelAt(c.width - 1, c.height - 1).toDisplayString(true);
    }
    // A plain GIF of the size of a screen, from giflib's encoder.
    Frame frame{0, 0, 1600, 1200, std::vector<uint8>(1600 * 1200, 1)};
    const std::string gif = EncodeGif(1600, 1200, Colours(4), frame);
    std::string why;
    const juce::Image image = DecodePicture(gif.data(), gif.size(), &why);
    ASSERT_TRUE(image.isValid()) << why << " (" << gif.size() << " bytes)";
    EXPECT_EQ(image.getPixelAt(1599, 1199), juce::Colour(37, 244, 8));
}

// A grey progressive JPEG of side x side pixels from libjpeg's encoder (its standard script of
// scans), with its last scan repeated until the picture holds the number of scans given.
std::string ProgressiveJpeg(int side, int scans) {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(side);
    info.image_height = JDIMENSION(side);
    info.input_components = 1;
    info.in_color_space = JCS_GRAYSCALE;
    jpeg_set_defaults(&info);
    jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    std::vector<JSAMPLE> row(static_cast<size_t>(side));
    while (info.next_scanline < info.image_height) {
        for (int x = 0; x < side; ++x) row[size_t(x)] = JSAMPLE(((x + int(info.next_scanline)) * 2) & 0xff);
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::string jpeg(reinterpret_cast<const char*>(buffer), size);
    std::free(buffer);
    // A scan runs from its SOS marker to the next marker of the file (its entropy-coded data
    // holds no 0xFF 0xDA); the last one runs up to the EOI marker.
    int count = 0;
    for (size_t at = jpeg.find("\xff\xda"); at != std::string::npos; at = jpeg.find("\xff\xda", at + 2)) ++count;
    const size_t last = jpeg.rfind("\xff\xda");
    EXPECT_EQ(jpeg.substr(jpeg.size() - 2), "\xff\xd9");
    const std::string scan = jpeg.substr(last, jpeg.size() - 2 - last);
    EXPECT_LE(count, scans);
    std::string out = jpeg.substr(0, jpeg.size() - 2);
    for (; count < scans; ++count) out += scan;
    return out + "\xff\xd9";
}

double ThreadProcessorSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// libjpeg decodes each scan of a progressive JPEG over the whole picture: a small file of
// thousands of scans held the program for a minute. Up to 256 scans decode; past them the
// picture is refused with the reason, as soon as the 257th begins.
TEST_F(Pictures, ProgressiveJpegsOfMoreThan256ScansAreRefusedAtTheBound) {
    struct Case {
        int scans;
        bool decodes;
    };
    for (const Case& c : {Case{10, true}, Case{256, true}, Case{257, false}, Case{2560, false}}) {
        SCOPED_TRACE(c.scans);
        const std::string jpeg = ProgressiveJpeg(64, c.scans);
        std::string why;
        const juce::Image image = DecodePicture(jpeg.data(), jpeg.size(), &why);
        EXPECT_EQ(image.isValid(), c.decodes) << why;
        if (c.decodes) {
            EXPECT_EQ(image.getWidth(), 64);
            // The repeated scans refine nothing further: the picture is the encoded one.
            EXPECT_NEAR(image.getPixelAt(10, 20).getRed(), 60, 8);
        } else {
            EXPECT_EQ(why, "the picture has more than 256 scans");
        }
    }
    // Ten times the bound costs what the bound does, not ten times as much (least of three).
    const std::string atBound = ProgressiveJpeg(1024, 256);
    const std::string past = ProgressiveJpeg(1024, 2560);
    double bound = 1e9, tenfold = 1e9;
    for (int run = 0; run < 3; ++run) {
        double start = ThreadProcessorSeconds();
        EXPECT_TRUE(DecodePicture(atBound.data(), atBound.size(), nullptr).isValid());
        bound = std::min(bound, ThreadProcessorSeconds() - start);
        start = ThreadProcessorSeconds();
        EXPECT_FALSE(DecodePicture(past.data(), past.size(), nullptr).isValid());
        tenfold = std::min(tenfold, ThreadProcessorSeconds() - start);
    }
    RecordProperty("seconds to decode 256 scans of 1024 x 1024", std::to_string(bound));
    RecordProperty("seconds to refuse 2560 scans of 1024 x 1024", std::to_string(tenfold));
    EXPECT_LT(tenfold, 3 * std::max(bound, 1e-3)) << bound << " s, " << tenfold << " s";
}

// ---- PNG chunks beside the pixels

std::string PngChunk(const char* kind, const std::string& data) {
    std::string chunk(4, '\0');
    PutBigEndian(chunk, 0, uint32(data.size()));
    chunk += std::string(kind, 4) + data;
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(chunk.data() + 4), uInt(chunk.size() - 4));
    std::string tail(4, '\0');
    PutBigEndian(tail, 0, uint32(crc));
    return chunk + tail;
}

std::string Deflated(const std::string& text) {
    std::vector<Bytef> out(compressBound(uLong(text.size())));
    uLongf length = uLongf(out.size());
    EXPECT_EQ(compress2(out.data(), &length, reinterpret_cast<const Bytef*>(text.data()), uLong(text.size()), 9), Z_OK);
    return std::string(reinterpret_cast<const char*>(out.data()), length);
}

// The PNG with the chunks put in just before its first IDAT.
std::string WithChunksBeforePixels(const std::string& png, const std::string& chunks) {
    const size_t idat = png.find("IDAT");
    EXPECT_NE(idat, std::string::npos);
    return png.substr(0, idat - 4) + chunks + png.substr(idat - 4);
}

// A zTXt "Comment" of so many zeros: about a thousandth of their number in bytes.
std::string ZeroText(size_t zeros) {
    return PngChunk("zTXt", std::string("Comment\0\0", 9) + Deflated(std::string(zeros, '\0')));
}

// What decoding the bytes cost in a process of its own: the processor time and how far the
// process grew at its peak (kB of resident memory).
struct DecodeCost {
    bool valid = false;
    char why[160] = {};
    double seconds = 0;
    long peakGrowthKb = 0;
};

long ResidentKbNow() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

DecodeCost DecodeInChild(const std::string& bytes) {
    int pipeFds[2];
    EXPECT_EQ(pipe(pipeFds), 0);
    const pid_t child = fork();
    if (child == 0) {
        // A forked child starts its peak afresh at what it holds now.
        DecodeCost cost;
        const long startKb = ResidentKbNow();
        timespec start{}, end{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &start);
        std::string why;
        cost.valid = DecodePicture(bytes.data(), bytes.size(), &why).isValid();
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &end);
        std::snprintf(cost.why, sizeof cost.why, "%s", why.c_str());
        cost.seconds = double(end.tv_sec - start.tv_sec) + double(end.tv_nsec - start.tv_nsec) * 1e-9;
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        cost.peakGrowthKb = usage.ru_maxrss - startKb;
        const ssize_t written = write(pipeFds[1], &cost, sizeof cost);
        _exit(written == ssize_t(sizeof cost) ? 0 : 1);
    }
    close(pipeFds[1]);
    DecodeCost cost;
    const ssize_t got = read(pipeFds[0], &cost, sizeof cost);
    close(pipeFds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_EQ(got, ssize_t(sizeof cost)) << "the child ended with status " << status;
    return cost;
}

// libpng inflated every compressed text chunk the program never reads, and allocated and
// cleared as many bytes as a chunk's length field said before reading it: a 1.5 KB picture
// took 1.4 GB, a 7.7 MB one of a thousand text chunks 40 s. Only the chunks that make the
// pixels are read; a picture costs the memory and time of its pixels whatever else it holds.
TEST_F(Pictures, PngTextAndProfileChunksCostNothingBesideThePixels) {
    const std::string png = Seed("text-chunk.png");
    const std::string plain = png.substr(0, 33) + png.substr(png.find("IDAT") - 4);
    std::string thousand;
    const std::string oneText = ZeroText(7900000);
    for (int i = 0; i < 1000; ++i) thousand += oneText;
    std::string iccp(132, '\0');
    PutBigEndian(iccp, 0, 100u << 20);  // the profile's length in its header: 100 MB
    iccp += std::string(1 << 20, '\0');
    struct Case {
        const char* name;
        std::string bytes;
        bool decodes;
    };
    const Case cases[] = {
        {"a zTXt whose length says 1,445 MB (the fuzzer's find)", Seed("text-chunk-long-length.png"), false},
        {"a zTXt of a megabyte of zeros", png, true},
        {"a thousand zTXt of 7.9 MB each", WithChunksBeforePixels(plain, thousand), true},
        {"an iTXt of 7.9 MB, compressed",
         WithChunksBeforePixels(
             plain, PngChunk("iTXt", std::string("Comment\0\1\0\0\0", 12) + Deflated(std::string(7900000, 'a')))),
         true},
        {"an iCCP saying 100 MB",
         WithChunksBeforePixels(plain, PngChunk("iCCP", "icc" + std::string("\0\0", 2) + Deflated(iccp))), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DecodeCost cost = DecodeInChild(c.bytes);
        EXPECT_EQ(cost.valid, c.decodes) << cost.why;
        if (!c.decodes) {
            EXPECT_STREQ(cost.why, "the file ends early");
        }
        RecordProperty(std::string(c.name) + ": seconds", std::to_string(cost.seconds));
        RecordProperty(std::string(c.name) + ": peak kB", std::to_string(cost.peakGrowthKb));
        EXPECT_LT(cost.seconds, 0.25) << c.bytes.size() << " bytes";
        EXPECT_LT(cost.peakGrowthKb, 8 * 1024) << c.bytes.size() << " bytes";
    }
}

// The chunks passed over change no pixel: a picture with a transparent palette colour and
// every kind of chunk libpng knows beside its pixels decodes as it does without them.
TEST_F(Pictures, PngChunksPassedOverChangeNoPixel) {
    std::string chunks;
    auto be = [](uint32 v) {
        std::string s(4, '\0');
        PutBigEndian(s, 0, v);
        return s;
    };
    chunks += PngChunk("gAMA", be(100000));
    chunks +=
        PngChunk("cHRM", be(31270) + be(32900) + be(64000) + be(33000) + be(30000) + be(60000) + be(15000) + be(6000));
    chunks += PngChunk("sBIT", std::string("\4\4\4", 3));
    chunks += PngChunk("pHYs", be(2835) + be(2835) + std::string(1, '\1'));
    chunks += PngChunk("tIME", std::string("\x07\xea\x0c\x11\x17\x00\x00", 7));
    chunks += PngChunk("tEXt", std::string("Title\0Skin", 10));
    chunks += PngChunk("zTXt", std::string("Comment\0\0", 9) + Deflated("a comment"));
    chunks += PngChunk("iTXt", std::string("Author\0\0\0\0\0", 11) + "someone");
    chunks += PngChunk("prIv", "a chunk of nobody's");
    for (const char* name : {"palette-interlaced.png", "closebox.png", "text-chunk.png"}) {
        SCOPED_TRACE(name);
        const std::string png = Seed(name);
        std::string why;
        const juce::Image plain = DecodePicture(png.data(), png.size(), &why);
        const std::string dressed = WithChunksBeforePixels(png, chunks);
        const juce::Image image = DecodePicture(dressed.data(), dressed.size(), &why);
        ASSERT_EQ(plain.isValid(), image.isValid()) << why;
        if (!plain.isValid()) continue;
        ASSERT_EQ(image.getBounds(), plain.getBounds());
        EXPECT_EQ(image.hasAlphaChannel(), plain.hasAlphaChannel());
        int differ = 0;
        for (int y = 0; y < plain.getHeight(); ++y)
            for (int x = 0; x < plain.getWidth(); ++x) differ += image.getPixelAt(x, y) != plain.getPixelAt(x, y);
        EXPECT_EQ(differ, 0);
    }
}

}  // namespace
