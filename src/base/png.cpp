#include "base/png.h"

#include "base/file.h"
#include "base/image.h"
#include "base/log.h"

#include <png.h>

#include <cstring>

namespace {

int Flag(png_uint_32 format, png_uint_32 flag)
{
    return (format & flag) ? 1 : 0;
}

void LogFormat(const char* what, const png_image& record)
{
    const png_uint_32 f = record.format;
    LogInfo("%s : w %d : h %d : samples %d : alpha %d : bits %d : map %d : bgr %d : a1 %d", what,
            int(record.width), int(record.height), int((f & PNG_FORMAT_FLAG_COLOR) | 1),
            Flag(f, PNG_FORMAT_FLAG_ALPHA), (f & PNG_FORMAT_FLAG_LINEAR) ? 16 : 8,
            Flag(f, PNG_FORMAT_FLAG_COLORMAP), Flag(f, PNG_FORMAT_FLAG_BGR), Flag(f, PNG_FORMAT_FLAG_AFIRST));
}

// Deflate codes at best 258 repeated bytes in two bits: no stream expands to
// more than about 1032 times its size.
constexpr uint64_t kMaxDeflateRatio = 1032;

uint32_t BigEndian32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

// True when the header at the stream's position declares a picture whose
// filtered rows the bytes left could not hold even at deflate's best ratio.
// A stream that cannot be measured or does not start with a header is left
// to the decoder.
bool DeclaresMoreThanTheBytesHold(FILE* file, uint32_t& width, uint32_t& height)
{
    const int64_t left = StreamBytesLeft(file);
    const off_t start = ftello(file);
    if (left < 0 || start < 0)
        return false;
    uint8_t head[29];
    const size_t got = std::fread(head, 1, sizeof head, file);
    fseeko(file, start, SEEK_SET);
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (got != sizeof head || std::memcmp(head, kSignature, 8) != 0 || std::memcmp(head + 12, "IHDR", 4) != 0)
        return false;
    width = BigEndian32(head + 16);
    height = BigEndian32(head + 20);
    const int depth = head[24];
    int samples = 0;
    switch (head[25]) {
    case 0: samples = 1; break; // grey
    case 2: samples = 3; break; // RGB
    case 3: samples = 1; break; // palette index
    case 4: samples = 2; break; // grey and alpha
    case 6: samples = 4; break; // RGBA
    default: return false;
    }
    // Every row is a filter byte and its packed samples; interlaced files
    // only add filter bytes.
    const uint64_t rowBytes = (uint64_t(width) * uint64_t(samples * depth) + 7) / 8;
    const uint64_t raw = uint64_t(height) * (rowBytes + 1);
    return raw > (uint64_t(left) + 1) * kMaxDeflateRatio;
}

} // namespace

bool ReadPNGStream(FILE* file, LRV_Image* out)
{
    out->Clear();
    if (!file)
        return false;

    uint32_t declaredWidth = 0, declaredHeight = 0;
    if (DeclaresMoreThanTheBytesHold(file, declaredWidth, declaredHeight)) {
        LogError("PNG read : too little data for %u x %u", declaredWidth, declaredHeight);
        return false;
    }

    png_image record;
    std::memset(&record, 0, sizeof record);
    record.version = PNG_IMAGE_VERSION;

    if (png_image_begin_read_from_stdio(&record, file)) {
        LogFormat("PNG read", record);

        const bool colour = (record.format & PNG_FORMAT_FLAG_COLOR) != 0;
        const bool alpha = (record.format & PNG_FORMAT_FLAG_ALPHA) != 0;
        const bool wide = (record.format & PNG_FORMAT_FLAG_LINEAR) != 0;
        const int channels = colour ? (alpha ? 4 : 3) : 1;
        const int bytesPerPixel = channels * (wide ? 2 : 1);

        if (!ImageSizeAcceptable(record.width, record.height, bytesPerPixel)) {
            LogError("PNG read : image too large : %u x %u", record.width, record.height);
        } else {
            png_uint_32 want = colour ? (alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB) : PNG_FORMAT_GRAY;
            if (wide)
                want |= PNG_FORMAT_FLAG_LINEAR;
            // Every pixel is written by the decoder, or the image is cleared.
            out->ResetUnfilled(int(record.width), int(record.height), (channels - 1) | (wide ? 0xF0000 : 0x70000));
            record.format = want;
            if (out->IsLoaded() && !png_image_finish_read(&record, nullptr, out->pixels, 0, nullptr)) {
                LogError("PNG read : %s", record.message);
                out->Clear();
            }
        }
    } else {
        LogError("PNG read : %s", record.message);
    }
    png_image_free(&record);
    return out->loadedPixelCount != 0;
}

bool ReadPNG(const char* utf8Path, LRV_Image* out)
{
    out->Clear();
    return ReadFileWith(utf8Path, [&](FILE* file) { return ReadPNGStream(file, out); });
}

namespace {

// Everything that can refuse the image, checked before any file is touched.
bool CanWritePNG(const LRV_Image& image)
{
    if ((image.format & 0x300) != 0)
        return false;
    if (image.channels < 1 || image.channels > 4)
        return false;
    if (image.bitsPerChannel != 8 && image.bitsPerChannel != 16)
        return false;
    return image.pixels && image.width > 0 && image.height > 0;
}

} // namespace

bool WritePNGStream(FILE* file, const LRV_Image& image)
{
    if (!file || !CanWritePNG(image))
        return false;
    png_image record;
    std::memset(&record, 0, sizeof record);
    record.version = PNG_IMAGE_VERSION;
    record.width = png_uint_32(image.width);
    record.height = png_uint_32(image.height);
    static const png_uint_32 kFormats[4] = {PNG_FORMAT_GRAY, PNG_FORMAT_GA, PNG_FORMAT_RGB, PNG_FORMAT_RGBA};
    record.format = kFormats[image.channels - 1];
    if (image.bitsPerChannel == 16)
        record.format |= PNG_FORMAT_FLAG_LINEAR;

    LogFormat("PNG write", record);
    const bool ok = png_image_write_to_stdio(&record, file, 0, image.pixels, 0, nullptr) != 0;
    if (!ok)
        LogError("PNG write : %s", record.message);
    png_image_free(&record);
    return ok && !std::ferror(file);
}

bool WritePNG(const char* utf8Path, const LRV_Image& image)
{
    // A refused picture leaves an existing file untouched.
    if (!CanWritePNG(image))
        return false;
    return ReplaceFileWith(utf8Path, [&](FILE* file) { return WritePNGStream(file, image); });
}
