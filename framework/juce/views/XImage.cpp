// XImage and picture decoding.
//
// PNG, JPEG and GIF pictures are decoded here with libpng, libjpeg and giflib directly
// rather than through JUCE's loaders: with the system's libraries, JUCE's error handlers
// return into the decoder (libpng then jumps into a dead stack frame, libjpeg reads on in a
// broken state), and JUCE's own GIF reader writes out of bounds on cut or damaged files, so
// a damaged picture would crash the program. Here each library's error path ends in a frame
// that is still live, the message becomes the failure's reason, and the picture counts as
// missing. The pixels are those JUCE's loaders give a sound picture.
#include "juce/views/XImage.h"

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>
#include <setjmp.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/XFile.h"
#include "core/XLog.h"

inline namespace juce_edition {

namespace {

// The sizes a picture may declare, checked on the header before the decoder allocates
// anything for the pixels: a side of at most kMaxPictureSide and at most kMaxPicturePixels
// pixels (64 MB decoded). The file's size is no bound: at 1 to 8 bits a pixel one byte of
// deflate or one LZW code stands for thousands of plain pixels, and what the data leaves out
// of a cut picture the decoders fill, within the same bound.
constexpr uint32 kMaxPictureSide = 16384;
constexpr uint64 kMaxPicturePixels = uint64(1) << 24;

// Decoded pixels, 4 bytes a pixel (R, G, B, A), row after row.
struct RgbaPixels {
    uint32 width = 0;
    uint32 height = 0;
    bool alpha = false;
    std::vector<uint8> bytes;
    // The decoder's row pointers or scan line, kept out of the frames that a jump leaves.
    std::vector<uint8*> rows;
    std::vector<uint8> line;
};

// True when a picture may declare width x height pixels; else false with the reason in why.
bool SizeAllowed(uint64 width, uint64 height, char* why, size_t whySize) {
    const uint64 pixels = width * height;
    if (pixels == 0) {
        std::snprintf(why, whySize, "the picture has no pixels");
    } else if (width > kMaxPictureSide || height > kMaxPictureSide || pixels > kMaxPicturePixels) {
        std::snprintf(why, whySize, "the picture is too large (%llu x %llu pixels)",
                      static_cast<unsigned long long>(width), static_cast<unsigned long long>(height));
    } else {
        return true;
    }
    return false;
}

// The JUCE image of the pixels: ARGB (premultiplied) when the picture has alpha, else RGB.
juce::Image ToJuceImage(const RgbaPixels& pixels) {
    const int width = static_cast<int>(pixels.width);
    const int height = static_cast<int>(pixels.height);
    juce::Image image(pixels.alpha ? juce::Image::ARGB : juce::Image::RGB, width, height, pixels.alpha);
    image.getProperties()->set("originalImageHadAlpha", image.hasAlphaChannel());
    const bool alpha = image.hasAlphaChannel();
    const juce::Image::BitmapData dest(image, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < height; ++y) {
        const uint8* src = pixels.bytes.data() + size_t(y) * size_t(width) * 4;
        uint8* out = dest.getLinePointer(y);
        for (int x = 0; x < width; ++x, src += 4, out += dest.pixelStride) {
            if (alpha) {
                auto* p = reinterpret_cast<juce::PixelARGB*>(out);
                p->setARGB(src[3], src[0], src[1], src[2]);
                p->premultiply();
            } else {
                reinterpret_cast<juce::PixelRGB*>(out)->setARGB(0, src[0], src[1], src[2]);
            }
        }
    }
    return image;
}

// ---- PNG

struct PngSource {
    const uint8* data;
    size_t size;
    size_t at;
    char error[160];
};

void PngRead(png_structp png, png_bytep out, png_size_t n) {
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    if (n > source->size - source->at) png_error(png, "the file ends early");
    std::memcpy(out, source->data + source->at, n);
    source->at += n;
}

[[noreturn]] void PngError(png_structp png, png_const_charp message) {
    auto* source = static_cast<PngSource*>(png_get_error_ptr(png));
    std::snprintf(source->error, sizeof source->error, "%s", message ? message : "damaged");
    png_longjmp(png, 1);
}

void PngWarning(png_structp, png_const_charp) {}

// Reads the whole picture into out; false (the reason in the source's error) when libpng
// finds the data damaged. Nothing here outlives a jump back to the setjmp.
bool ReadPng(png_structp png, png_infop info, PngSource* source, RgbaPixels* out) {
    if (setjmp(png_jmpbuf(png)) != 0) return false;
    png_set_user_limits(png, kMaxPictureSide, kMaxPictureSide);
    // Only the chunks that make the pixels are read (IHDR, PLTE, tRNS, IDAT, IEND); every
    // other one, texts, compressed texts and colour profiles included, is passed over as it
    // is read, without a buffer. libpng would otherwise inflate each compressed text, and
    // allocate and clear as many bytes as a chunk's length says (up to 2 GB) before reading
    // it: a picture then costs its pixels and a pass over its bytes, whatever chunks it holds.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    png_set_read_fn(png, source, PngRead);
    png_read_info(png, info);
    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, colorType = 0;
    png_get_IHDR(png, info, &width, &height, &bitDepth, &colorType, nullptr, nullptr, nullptr);
    char refused[160];
    if (!SizeAllowed(width, height, refused, sizeof refused)) png_error(png, refused);
    const bool transparency = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    if (bitDepth == 16) png_set_strip_16(png);
    if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (bitDepth < 8) png_set_expand(png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    if (transparency) png_set_tRNS_to_alpha(png);
    png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != size_t(width) * 4) png_error(png, "unexpected row layout");
    out->width = width;
    out->height = height;
    out->alpha = (colorType & PNG_COLOR_MASK_ALPHA) != 0 || transparency;
    out->bytes.resize(size_t(width) * height * 4);
    out->rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y) out->rows[y] = out->bytes.data() + size_t(y) * width * 4;
    png_read_image(png, out->rows.data());
    png_read_end(png, nullptr);
    return true;
}

juce::Image DecodePng(const uint8* data, size_t size, std::string& why) {
    PngSource source{data, size, 0, "damaged"};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &source, PngError, PngWarning);
    if (!png) {
        why = "out of memory";
        return {};
    }
    png_infop info = png_create_info_struct(png);
    RgbaPixels pixels;
    const bool made = info != nullptr;
    const bool read = made && ReadPng(png, info, &source, &pixels);
    png_destroy_read_struct(&png, made ? &info : nullptr, nullptr);
    if (!read) {
        why = made ? source.error : "out of memory";
        return {};
    }
    return ToJuceImage(pixels);
}

// ---- JPEG

// The scans a progressive JPEG may hold. libjpeg decodes each scan over the whole picture, so
// a small file of thousands of scans costs as many full decodes; encoders write about ten.
constexpr int kMaxJpegScans = 256;

struct JpegErrors {
    jpeg_error_mgr manager;
    jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// Called by libjpeg as it reads: ends the decode once the scans pass the bound.
struct JpegProgress {
    jpeg_progress_mgr manager;
    JpegErrors* errors;
};

void JpegMonitor(j_common_ptr common) {
    if (!common->is_decompressor) return;
    const auto* info = reinterpret_cast<j_decompress_ptr>(common);
    if (info->input_scan_number <= kMaxJpegScans) return;
    JpegErrors* errors = reinterpret_cast<JpegProgress*>(common->progress)->errors;
    std::snprintf(errors->message, sizeof errors->message, "the picture has more than %d scans", kMaxJpegScans);
    longjmp(errors->jump, 1);
}

[[noreturn]] void JpegExit(j_common_ptr info) {
    auto* errors = reinterpret_cast<JpegErrors*>(info->err);
    (*info->err->format_message)(info, errors->message);
    longjmp(errors->jump, 1);
}

// Warnings (data that ends early, stray bytes) are decoded past, as viewers do.
void JpegMessage(j_common_ptr, int) {}

bool ReadJpeg(jpeg_decompress_struct* info, JpegErrors* errors, JpegProgress* progress, const uint8* data, size_t size,
              RgbaPixels* out) {
    if (setjmp(errors->jump) != 0) return false;
    jpeg_create_decompress(info);
    info->progress = &progress->manager;
    jpeg_mem_src(info, data, static_cast<unsigned long>(size));
    jpeg_read_header(info, TRUE);
    info->out_color_space = JCS_RGB;
    jpeg_calc_output_dimensions(info);
    if (!SizeAllowed(info->output_width, info->output_height, errors->message, sizeof errors->message)) return false;
    jpeg_start_decompress(info);
    if (info->output_components != 3) {
        std::snprintf(errors->message, sizeof errors->message, "unexpected colour layout");
        return false;
    }
    out->width = info->output_width;
    out->height = info->output_height;
    out->alpha = false;
    out->bytes.assign(size_t(out->width) * out->height * 4, 0xff);
    out->line.resize(size_t(out->width) * 3);
    while (info->output_scanline < info->output_height) {
        const size_t y = info->output_scanline;
        JSAMPROW row = out->line.data();
        if (jpeg_read_scanlines(info, &row, 1) != 1) break;
        uint8* dest = out->bytes.data() + y * out->width * 4;
        for (uint32 x = 0; x < out->width; ++x) std::memcpy(dest + x * 4, out->line.data() + x * 3, 3);
    }
    jpeg_finish_decompress(info);
    return true;
}

juce::Image DecodeJpeg(const uint8* data, size_t size, std::string& why) {
    jpeg_decompress_struct info;
    JpegErrors errors;
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = JpegExit;
    errors.manager.emit_message = JpegMessage;
    errors.message[0] = '\0';
    JpegProgress progress{};
    progress.manager.progress_monitor = JpegMonitor;
    progress.errors = &errors;
    RgbaPixels pixels;
    const bool read = ReadJpeg(&info, &errors, &progress, data, size, &pixels);
    jpeg_destroy_decompress(&info);
    if (!read) {
        why = errors.message[0] ? errors.message : "damaged";
        return {};
    }
    return ToJuceImage(pixels);
}

// ---- GIF

struct GifSource {
    const uint8* data;
    size_t size;
    size_t at;
};

int GifRead(GifFileType* gif, GifByteType* out, int n) {
    auto* source = static_cast<GifSource*>(gif->UserData);
    const size_t count = std::min(static_cast<size_t>(n > 0 ? n : 0), source->size - source->at);
    std::memcpy(out, source->data + source->at, count);
    source->at += count;
    return static_cast<int>(count);
}

// The reason of giflib's error. giflib also says "read failed" for a code size out of range.
std::string GifReason(int error, const GifSource& source) {
    if (error == D_GIF_ERR_READ_FAILED) return source.at < source.size ? "damaged GIF data" : "the file ends early";
    const char* text = GifErrorString(error);
    return text ? text : "damaged GIF data";
}

// The rows of a frame in the order its lines are stored: interlaced frames in four passes
// (every 8th row from 0, every 8th from 4, every 4th from 2, every 2nd from 1).
std::vector<uint32> GifRowOrder(uint32 height, bool interlaced) {
    std::vector<uint32> rows;
    rows.reserve(height);
    if (!interlaced) {
        for (uint32 y = 0; y < height; ++y) rows.push_back(y);
        return rows;
    }
    static const uint32 kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
        for (uint32 y = kStart[pass]; y < height; y += kStep[pass]) rows.push_back(y);
    return rows;
}

// The file's first picture on its logical screen (the frame's own extent when the screen
// is given as empty): the frame at its offset, cut to the screen, in its local colour table
// or else the global one. Its transparent colour, and the screen around a frame that does
// not cover it, are transparent; the picture then has alpha. A colour index beyond the table
// is black. Later frames of an animation are not read.
bool ReadGif(GifFileType* gif, RgbaPixels* out, std::string& why) {
    const auto failed = [&] {
        why = GifReason(gif->Error, *static_cast<const GifSource*>(gif->UserData));
        return false;
    };
    int transparent = NO_TRANSPARENT_COLOR;
    for (;;) {
        GifRecordType record = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif, &record) == GIF_ERROR) return failed();
        if (record == IMAGE_DESC_RECORD_TYPE) break;
        if (record == TERMINATE_RECORD_TYPE) {
            why = "the file holds no picture";
            return false;
        }
        if (record != EXTENSION_RECORD_TYPE) continue;
        int code = 0;
        GifByteType* block = nullptr;
        if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) return failed();
        // The graphics control block before the picture names its transparent colour.
        GraphicsControlBlock control;
        if (code == GRAPHICS_EXT_FUNC_CODE && block && DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK)
            transparent = control.TransparentColor;
        while (block)
            if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) return failed();
    }
    if (DGifGetImageDesc(gif) == GIF_ERROR) return failed();
    const GifImageDesc& frame = gif->Image;
    const uint32 left = static_cast<uint32>(frame.Left), top = static_cast<uint32>(frame.Top);
    const uint32 frameWidth = static_cast<uint32>(frame.Width), frameHeight = static_cast<uint32>(frame.Height);
    const uint32 width = gif->SWidth > 0 ? static_cast<uint32>(gif->SWidth) : left + frameWidth;
    const uint32 height = gif->SHeight > 0 ? static_cast<uint32>(gif->SHeight) : top + frameHeight;
    char refused[160];
    if (!SizeAllowed(width, height, refused, sizeof refused) ||
        !SizeAllowed(frameWidth, frameHeight, refused, sizeof refused)) {
        why = refused;
        return false;
    }
    const ColorMapObject* colours = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
    if (!colours || !colours->Colors) {
        why = "the picture has no colour table";
        return false;
    }
    out->width = width;
    out->height = height;
    out->alpha = transparent != NO_TRANSPARENT_COLOR || left > 0 || top > 0 || left + frameWidth < width ||
                 top + frameHeight < height;
    out->bytes.assign(size_t(width) * height * 4, 0);
    out->line.resize(frameWidth);
    for (const uint32 row : GifRowOrder(frameHeight, frame.Interlace)) {
        if (DGifGetLine(gif, out->line.data(), static_cast<int>(frameWidth)) == GIF_ERROR) return failed();
        const uint32 y = top + row;
        if (y >= height || left >= width) continue;
        uint8* dest = out->bytes.data() + (size_t(y) * width + left) * 4;
        const uint32 shown = std::min(frameWidth, width - left);
        for (uint32 x = 0; x < shown; ++x, dest += 4) {
            const int index = out->line[x];
            if (index == transparent) continue;
            if (index < colours->ColorCount) {
                const GifColorType& c = colours->Colors[index];
                dest[0] = c.Red;
                dest[1] = c.Green;
                dest[2] = c.Blue;
            }
            dest[3] = 0xff;
        }
    }
    return true;
}

juce::Image DecodeGif(const uint8* data, size_t size, std::string& why) {
    GifSource source{data, size, 0};
    int error = 0;
    GifFileType* gif = DGifOpen(&source, GifRead, &error);
    if (!gif) {
        why = GifReason(error, source);
        return {};
    }
    RgbaPixels pixels;
    const bool read = ReadGif(gif, &pixels, why);
    DGifCloseFile(gif, &error);
    if (!read) return {};
    return ToJuceImage(pixels);
}

}  // namespace

juce::Image DecodePicture(const void* data, size_t size, std::string* why) {
    std::string reason;
    juce::Image image;
    const auto* bytes = static_cast<const uint8*>(data);
    static const uint8 kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (!data || size == 0) {
        reason = "the file is empty";
    } else if (size >= 8 && std::memcmp(bytes, kPngSignature, 8) == 0) {
        image = DecodePng(bytes, size, reason);
    } else if (size >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF) {
        image = DecodeJpeg(bytes, size, reason);
    } else if (size >= 4 && std::memcmp(bytes, "GIF8", 4) == 0) {
        image = DecodeGif(bytes, size, reason);
    } else {
        reason = "not a PNG, JPEG or GIF picture";
    }
    if (why) *why = image.isValid() ? std::string() : reason;
    return image;
}

juce::Image DecodePictureFile(const char* path) {
    if (!path || !*path) return {};
    XFile file(path);
    errno = 0;
    if (file.Open(kXFileRead) != kXOk) {
        const int error = errno;
        LogPrintf("ERROR: Could not read picture %s: %s", path, error ? std::strerror(error) : "cannot be opened");
        return {};
    }
    const int64 size = file.Size();
    if (size > kXMaxPictureBytes) {
        LogPrintf("ERROR: picture %s is larger than %lld bytes; not loaded", path,
                  static_cast<long long>(kXMaxPictureBytes));
        return {};
    }
    std::vector<char> bytes(static_cast<size_t>(size > 0 ? size : 0));
    const uint32 got = bytes.empty() ? 0 : file.Read(bytes.data(), static_cast<uint32>(size));
    std::string why;
    juce::Image image = DecodePicture(bytes.data(), got, &why);
    if (!image.isValid()) LogPrintf("ERROR: Could not decode picture %s: %s; treated as missing", path, why.c_str());
    return image;
}

XResult XImage::LoadFromFile(const char* path) {
    image_ = DecodePictureFile(path);
    return image_.isValid() ? kXOk : kXErrFailed;
}

}  // namespace juce_edition
