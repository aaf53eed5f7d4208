// XImage and picture decoding.
//
// PNG and JPEG pictures are decoded here with libpng and libjpeg directly rather than
// through JUCE's loaders: with the system's libraries, JUCE's error handlers return into
// the decoder (libpng then jumps into a dead stack frame, libjpeg reads on in a broken
// state), so a damaged picture would crash the program. Here each library's error path
// jumps back to a frame that is still live, the message becomes the failure's reason, and
// the picture counts as missing. The pixels are those JUCE's loaders give a sound picture.
#include "juce/views/XImage.h"

#include <jpeglib.h>
#include <png.h>
#include <setjmp.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/XFile.h"
#include "core/XLog.h"

inline namespace juce_edition {

namespace {

// The largest picture decoded: no skin picture comes near it, and a few bytes of a damaged
// or hostile file cannot make the decoder ask for gigabytes.
constexpr uint32 kMaxPictureSide = 16384;
constexpr uint64 kMaxPicturePixels = uint64(1) << 26;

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

bool SizeAllowed(uint64 width, uint64 height) {
    return width > 0 && height > 0 && width <= kMaxPictureSide && height <= kMaxPictureSide &&
           width * height <= kMaxPicturePixels;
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
    png_set_read_fn(png, source, PngRead);
    png_read_info(png, info);
    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, colorType = 0;
    png_get_IHDR(png, info, &width, &height, &bitDepth, &colorType, nullptr, nullptr, nullptr);
    if (!SizeAllowed(width, height)) png_error(png, "the picture is too large");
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

struct JpegErrors {
    jpeg_error_mgr manager;
    jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void JpegExit(j_common_ptr info) {
    auto* errors = reinterpret_cast<JpegErrors*>(info->err);
    (*info->err->format_message)(info, errors->message);
    longjmp(errors->jump, 1);
}

// Warnings (data that ends early, stray bytes) are decoded past, as viewers do.
void JpegMessage(j_common_ptr, int) {}

bool ReadJpeg(jpeg_decompress_struct* info, JpegErrors* errors, const uint8* data, size_t size, RgbaPixels* out) {
    if (setjmp(errors->jump) != 0) return false;
    jpeg_create_decompress(info);
    jpeg_mem_src(info, data, static_cast<unsigned long>(size));
    jpeg_read_header(info, TRUE);
    info->out_color_space = JCS_RGB;
    jpeg_calc_output_dimensions(info);
    if (!SizeAllowed(info->output_width, info->output_height)) {
        std::snprintf(errors->message, sizeof errors->message, "the picture is too large");
        return false;
    }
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
    RgbaPixels pixels;
    const bool read = ReadJpeg(&info, &errors, data, size, &pixels);
    jpeg_destroy_decompress(&info);
    if (!read) {
        why = errors.message[0] ? errors.message : "damaged";
        return {};
    }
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
    } else {
        juce::GIFImageFormat gif;
        juce::MemoryInputStream in(data, size, false);
        if (gif.canUnderstand(in)) {
            in.setPosition(0);
            image = gif.decodeImage(in);
            if (!image.isValid()) reason = "damaged GIF data";
        } else {
            reason = "not a PNG, JPEG or GIF picture";
        }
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
