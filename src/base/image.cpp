/*
 * Manages pixel memory that an image either owns in storage or borrows through pixels; comparing
 * pixels with storage.data() tells the two apart. Copies, moves and resets must keep that pointer
 * in step with the buffer. Both kinds of reset go through Shape, which ends with an empty image
 * when memory cannot be had. The flip and alpha edits work through pixels, so they change borrowed
 * memory as well.
 */
#include "base/image.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>
#include <utility>

namespace {

// No picture of this program comes near this; a larger request is treated as an
// allocation failure rather than handed to the allocator.
constexpr uint64_t kMaxImageBytes = uint64_t(1) << 34;

} // namespace

bool ImageSizeAcceptable(int64_t w, int64_t h, int64_t bytesPerPixel)
{
    if (w <= 0 || h <= 0 || bytesPerPixel <= 0)
        return false;
    if (w > LRV_IMAGE_MAX_FILE_SIDE || h > LRV_IMAGE_MAX_FILE_SIDE)
        return false;
    // Dividing the limit avoids a large product. At 12 bytes per pixel it allows 44739242 pixels,
    // so 6688 x 6688 passes and 6689 x 6689 does not.
    return w * h <= LRV_IMAGE_MAX_FILE_BYTES / bytesPerPixel;
}

LRV_Image::LRV_Image(const LRV_Image& other)
{
    *this = other;
}

LRV_Image& LRV_Image::operator=(const LRV_Image& other)
{
    if (this == &other)
        return *this;
    const bool borrowed = other.pixels != nullptr && other.pixels != other.storage.data();
    CopyDescription(other);
    storage = other.storage;
    // A copy of a borrowing image borrows the same memory; a copy of an owning one must point into
    // its own storage, not the source's.
    pixels = borrowed ? other.pixels : (other.pixels ? storage.data() : nullptr);
    return *this;
}

LRV_Image::LRV_Image(LRV_Image&& other) noexcept
{
    *this = std::move(other);
}

LRV_Image& LRV_Image::operator=(LRV_Image&& other) noexcept
{
    if (this == &other)
        return *this;
    // Moving a vector keeps its buffer, so a pixel pointer into it stays valid.
    CopyDescription(other);
    storage = std::move(other.storage);
    pixels = other.pixels;
    other.storage.clear();
    // Comes last because it zeroes the fields copied above; it also drops the source's pointer to
    // the buffer that now belongs here.
    other.Clear();
    return *this;
}

void LRV_Image::CopyDescription(const LRV_Image& other)
{
    width = other.width;
    height = other.height;
    depth = other.depth;
    format = other.format;
    pixelCount = other.pixelCount;
    loadedPixelCount = other.loadedPixelCount;
    channels = other.channels;
    bitsPerChannel = other.bitsPerChannel;
    bytesPerChannel = other.bytesPerChannel;
    bytesPerPixel = other.bytesPerPixel;
}

// The sample-type flags play no part: 0x1F0202 gives 3 channels of 32 bits, hence 4 bytes per
// channel and 12 per pixel. Each result is at least 1 for any format word.
void LRV_Image::DeriveFromFormat()
{
    channels = (format & 0xFF) + 1;
    bitsPerChannel = ((format >> 16) & 0xFFFF) + 1;
    bytesPerChannel = (bitsPerChannel + 7) / 8;
    bytesPerPixel = channels * bytesPerChannel;
}

// The format and the fields derived from it stay, so emptiness shows in the pixel counts and not
// in the format.
void LRV_Image::Clear()
{
    width = 0;
    height = 0;
    depth = 0;
    pixels = nullptr;
    pixelCount = 0;
    loadedPixelCount = 0;
    storage.clear();
}

void LRV_Image::Reset(const int size[2], int newFormat, uint8_t* externalPixels)
{
    Shape(size, newFormat, externalPixels, true);
}

void LRV_Image::ResetUnfilled(int w, int h, int newFormat)
{
    const int size[2] = {w, h};
    Shape(size, newFormat, nullptr, false);
}

void LRV_Image::Shape(const int size[2], int newFormat, uint8_t* externalPixels, bool zero)
{
    // Going from borrowed to owned memory, or back, counts as a change even at equal size and
    // format.
    const bool sameSource = externalPixels ? externalPixels == pixels
                                           : (pixels != nullptr && pixels == storage.data());
    if (width == size[0] && height == size[1] && format == newFormat && sameSource)
        return;

    Clear();
    width = std::max(0, size[0]);
    height = std::max(0, size[1]);
    depth = 1;
    format = newFormat;
    DeriveFromFormat();
    pixelCount = int64_t(width) * height;
    loadedPixelCount = pixelCount * depth;

    if (externalPixels) {
        pixels = externalPixels;
        return;
    }

    const uint64_t count = uint64_t(loadedPixelCount);
    const uint64_t bpp = uint64_t(bytesPerPixel);
    // The division comes first, so count * bpp is evaluated only when it cannot overflow.
    if (count != 0 && (count > kMaxImageBytes / bpp || count * bpp > storage.max_size())) {
        Clear();
        return;
    }
    try {
        storage.resize(size_t(count * bpp));
    } catch (const std::bad_alloc&) {
        Clear();
        return;
    } catch (const std::length_error&) {
        Clear();
        return;
    }
    pixels = storage.data();
    if (!pixels)
        Clear();
    else if (zero)
        std::memset(pixels, 0, storage.size());
}

void LRV_Image::FlipVertical()
{
    if (!pixels || height < 2)
        return;
    const size_t rowBytes = size_t(RowBytes());
    // With an odd height the middle row stays where it is.
    for (int i = 0; i < height / 2; ++i)
        std::swap_ranges(Row(i), Row(i) + rowBytes, Row(height - 1 - i));
}

// Works on single bytes and takes the fourth byte of each pixel as its alpha.
void LRV_Image::FixAlpha(bool unpremultiply)
{
    if (!pixels || channels < 4)
        return;
    const int64_t step = bytesPerPixel;
    uint8_t* p = pixels;
    for (int64_t i = 0; i < loadedPixelCount; ++i, p += step) {
        if (!unpremultiply) {
            p[3] = 255;
            continue;
        }
        const int a = p[3];
        if (a == 0 || a == 255)
            continue;
        // The clamp matters where a colour exceeds its alpha: at alpha 128, 64 becomes 127, while
        // 200 would give 398 and becomes 255.
        for (int c = 0; c < 3; ++c)
            p[c] = uint8_t(std::min(255, p[c] * 255 / a));
    }
}
