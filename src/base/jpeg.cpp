#include "base/jpeg.h"

#include "base/file.h"
#include "base/image.h"
#include "base/log.h"

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstring>

#include <jpeglib.h>

// Library errors leave the library's frames by longjmp back to the call that
// set the jump point. No C++ object with a destructor lives between setjmp and
// the library calls, so nothing is skipped; after an error the codec object is
// only destroyed, never finished.

namespace {

// Progressive files with absurd scan counts cost time out of all proportion to
// their size; no real encoder writes anywhere near this many.
constexpr int kMaxScans = 500;

// Working memory the library may take for one picture (coefficient buffers of
// progressive files and the like); beyond it the read fails cleanly.
constexpr long kMaxLibraryMemory = 256L << 20;

struct ErrorManager {
    jpeg_error_mgr pub;
    jmp_buf jump;
};

[[noreturn]] void OnLibraryError(j_common_ptr cinfo)
{
    (*cinfo->err->output_message)(cinfo);
    std::longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1);
}

void OnProgress(j_common_ptr cinfo)
{
    if (!cinfo->is_decompressor)
        return;
    auto* dinfo = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (dinfo->input_scan_number > kMaxScans) {
        LogError("JPEG : more than %d scans", kMaxScans);
        std::longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1);
    }
}

// The fewest 8 x 8 blocks one component of the frame holds: every scan that
// codes a block spends at least one bit on it with Huffman codes. Adaptive
// arithmetic codes may spend as little as one bit per 2^15 decisions, two
// decisions per block.
bool DeclaresMoreThanTheBytesHold(const jpeg_decompress_struct& cinfo, int64_t bytesLeft)
{
    if (bytesLeft < 0 || cinfo.num_components <= 0 || !cinfo.comp_info)
        return false;
    uint64_t fewest = UINT64_MAX;
    for (int i = 0; i < cinfo.num_components; ++i) {
        const jpeg_component_info& c = cinfo.comp_info[i];
        fewest = std::min(fewest, uint64_t(c.width_in_blocks) * uint64_t(c.height_in_blocks));
    }
    const uint64_t blocksPerBit = cinfo.arith_code ? (uint64_t(1) << 14) : 1;
    return fewest > (uint64_t(bytesLeft) + 1) * 8 * blocksPerBit;
}

} // namespace

bool ReadJPEGStream(FILE* file, LRV_Image* out)
{
    out->Clear();
    if (!file)
        return false;

    jpeg_decompress_struct cinfo;
    std::memset(&cinfo, 0, sizeof cinfo);
    ErrorManager err;
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = OnLibraryError;
    jpeg_progress_mgr progress;
    std::memset(&progress, 0, sizeof progress);
    progress.progress_monitor = OnProgress;

    // Set once every row has been delivered: a library complaint while finishing
    // after that does not take the picture away.
    volatile bool complete = false;

    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        if (!complete)
            out->Clear();
        return out->loadedPixelCount != 0;
    }

    const int64_t bytesLeft = StreamBytesLeft(file);
    jpeg_create_decompress(&cinfo);
    cinfo.mem->max_memory_to_use = kMaxLibraryMemory;
    cinfo.progress = &progress;
    jpeg_stdio_src(&cinfo, file);
    jpeg_read_header(&cinfo, TRUE);
    jpeg_calc_output_dimensions(&cinfo);

    const int components = cinfo.output_components;
    if (components < 1 || components > 4 ||
        !ImageSizeAcceptable(cinfo.output_width, cinfo.output_height, components)) {
        LogError("JPEG : unsupported picture : w %u : h %u : samples %d", cinfo.output_width,
                 cinfo.output_height, components);
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    if (DeclaresMoreThanTheBytesHold(cinfo, bytesLeft)) {
        LogError("JPEG : too little data for %u x %u", cinfo.image_width, cinfo.image_height);
        jpeg_destroy_decompress(&cinfo);
        return false;
    }

    jpeg_start_decompress(&cinfo);
    LogInfo("JPEG : w %d : h %d : samples %d", int(cinfo.output_width), int(cinfo.output_height),
            cinfo.output_components);

    // Every row is written by the decoder, or the image is cleared.
    out->ResetUnfilled(int(cinfo.output_width), int(cinfo.output_height), (cinfo.output_components - 1) | 0x70000);
    if (!out->IsLoaded() || out->channels != cinfo.output_components) {
        out->Clear();
        jpeg_destroy_decompress(&cinfo);
        return false;
    }

    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = out->Row(int(cinfo.output_scanline));
        if (jpeg_read_scanlines(&cinfo, &row, 1) != 1) {
            out->Clear();
            break;
        }
    }

    if (out->IsLoaded()) {
        complete = true;
        jpeg_finish_decompress(&cinfo);
    }
    jpeg_destroy_decompress(&cinfo);
    return out->loadedPixelCount != 0;
}

bool ReadJPEG(const char* path, LRV_Image* out)
{
    out->Clear();
    return ReadFileWith(path, [&](FILE* file) { return ReadJPEGStream(file, out); });
}

namespace {

// Compresses the image into an open file; false after any library error or a
// row that was not written.
bool CompressInto(FILE* file, const LRV_Image& image)
{
    jpeg_compress_struct cinfo;
    std::memset(&cinfo, 0, sizeof cinfo);
    ErrorManager err;
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = OnLibraryError;

    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        return false;
    }

    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, file);
    cinfo.image_width = JDIMENSION(image.width);
    cinfo.image_height = JDIMENSION(image.height);
    cinfo.input_components = image.channels;
    cinfo.in_color_space = image.channels == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&cinfo);
    // Scale factor 0 makes every quantiser 1: the highest quality.
    jpeg_set_linear_quality(&cinfo, 0, TRUE);
    jpeg_start_compress(&cinfo, TRUE);

    bool allRows = true;
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(image.Row(int(cinfo.next_scanline)));
        if (jpeg_write_scanlines(&cinfo, &row, 1) != 1) {
            allRows = false;
            break;
        }
    }
    if (allRows)
        jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return allRows;
}

bool CanWriteJPEG(const LRV_Image& image)
{
    if (!image.IsLoaded() || !image.pixels || image.width <= 0 || image.height <= 0)
        return false;
    if (image.format < 0x70000 || image.format > 0x700FF)
        return false;
    return image.channels == 1 || image.channels == 3;
}

} // namespace

bool WriteJPEGStream(FILE* file, const LRV_Image& image)
{
    if (!file || !CanWriteJPEG(image))
        return false;
    return CompressInto(file, image) && !std::ferror(file);
}

bool WriteJPEG(const char* path, const LRV_Image& image)
{
    // A refused picture leaves an existing file untouched.
    if (!CanWriteJPEG(image))
        return false;
    return ReplaceFileWith(path, [&](FILE* file) { return WriteJPEGStream(file, image); });
}
