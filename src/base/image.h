#pragma once

// The pixel container: fonts, UI pictures, GL read-back, render results and
// imported or exported pictures all travel in an LRV_Image. Pixels are stored
// row by row from the top row, with no gap between rows.
//
// Format word: bits 0-7 channels - 1, bits 8-15 sample-type flags (0x200 marks
// floating-point samples), bits 16 and up bits per channel - 1.

#include <cstdint>

#include "base/no_init_allocator.h"
#include <memory>
#include <new>
#include <utility>
#include <vector>

enum : int {
    LRV_IMAGE_GREY8 = 0x70000,
    LRV_IMAGE_RGB8 = 0x70002,
    LRV_IMAGE_RGBA8 = 0x70003,
    LRV_IMAGE_GREY16 = 0xF0000,
    LRV_IMAGE_RGB16 = 0xF0002,
    LRV_IMAGE_RGBA16 = 0xF0003,
    LRV_IMAGE_RGB32F = 0x1F0202,
    LRV_IMAGE_FLOAT_FLAG = 0x200,
};

// Readers refuse pictures whose sides or pixel bytes exceed these before they
// allocate anything, whatever the file header claims.
constexpr int LRV_IMAGE_MAX_FILE_SIDE = 65535;
constexpr int64_t LRV_IMAGE_MAX_FILE_BYTES = int64_t(512) << 20;

// True when a picture of w x h pixels of bytesPerPixel bytes may be read from a file.
bool ImageSizeAcceptable(int64_t w, int64_t h, int64_t bytesPerPixel);

class LRV_Image {
public:
    int width = 0;
    int height = 0;
    int depth = 0;
    int format = 0;
    uint8_t* pixels = nullptr;
    // Grows without filling: whoever sizes it decides what the pixels start
    // as (Reset zeroes them, decoders write them).
    LRV_NoInitVector<uint8_t> storage;
    int64_t pixelCount = 0;
    int64_t loadedPixelCount = 0;
    int channels = 0;
    int bitsPerChannel = 0;
    int bytesPerChannel = 0;
    int bytesPerPixel = 0;

    LRV_Image() = default;
    LRV_Image(const LRV_Image& other);
    LRV_Image& operator=(const LRV_Image& other);
    LRV_Image(LRV_Image&& other) noexcept;
    LRV_Image& operator=(LRV_Image&& other) noexcept;

    // Gives the image a size and format. Nothing happens when size, format and
    // pixel source are unchanged (the contents stay). With externalPixels the
    // image borrows that memory (the caller keeps it alive); otherwise it owns
    // zero-filled storage. When the storage cannot be had the image is empty.
    void Reset(const int size[2], int format, uint8_t* externalPixels = nullptr);
    void Reset(int w, int h, int format, uint8_t* externalPixels = nullptr)
    {
        const int size[2] = {w, h};
        Reset(size, format, externalPixels);
    }
    // As Reset with the image's own storage, but the pixels are left as the
    // storage holds them: for decoders that write every pixel (or clear the
    // image when they cannot).
    void ResetUnfilled(int w, int h, int format);

    // Back to the empty image; the storage keeps its capacity.
    void Clear();

    bool IsLoaded() const { return loadedPixelCount != 0; }
    int64_t RowBytes() const { return int64_t(width) * bytesPerPixel; }
    uint8_t* Row(int y) { return pixels + RowBytes() * y; }
    const uint8_t* Row(int y) const { return pixels + RowBytes() * y; }

    // Swaps row i with row height-1-i, in place.
    void FlipVertical();

    // For images of four or more channels (8-bit RGBA). With unpremultiply,
    // colours of pixels with alpha 1..254 are divided by alpha; without, every
    // alpha byte becomes 255.
    void FixAlpha(bool unpremultiply);

private:
    void Shape(const int size[2], int format, uint8_t* externalPixels, bool zero);
    // Every member except the pixel storage and the pixel pointer.
    void CopyDescription(const LRV_Image& other);
    void DeriveFromFormat();
};
