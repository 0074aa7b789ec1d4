#include "base/hdr.h"

#include "base/file.h"
#include "base/image.h"
#include "base/lexer.h"
#include "base/log.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// Header lines are short; a longer one means the file is not a Radiance picture.
constexpr size_t kMaxHeaderLine = 1 << 16;

// Pictures up to this many pixels are allocated without comparing their size
// with the file's, so a cut-short file keeps the rows it has, as callers of
// the reader expect. Larger ones must fit the bytes that remain.
constexpr int64_t kSmallImagePixels = int64_t(1) << 20;

// Collects one line up to, not including, '\n'; NUL bytes are dropped. False at
// the end of the file before a '\n', or for an absurdly long line.
bool ReadLine(FILE* file, std::string* line)
{
    line->clear();
    for (;;) {
        int c = std::fgetc(file);
        if (c == EOF)
            return false;
        if (c == '\n')
            return true;
        if (c == 0)
            continue;
        if (line->size() >= kMaxHeaderLine)
            return false;
        line->push_back(char(c));
    }
}

bool IsPunct(const LRV_Token& t, const char* text)
{
    return (t.flags & LRV_TOKEN_PUNCT) && t.Equals(text);
}

// One header line: false when it does not have the shape of a header entry.
bool ParseHeaderLine(const std::string& line, float gammaExposure[2])
{
    if (line[0] == '#')
        return true;
    LRV_Lexer lexer(line.c_str(), 0);
    LRV_Token name;
    if (!lexer.NextToken(&name) || !(name.flags & LRV_TOKEN_NAME))
        return false;
    int slot;
    if (name.EqualsNoCase("FORMAT"))
        slot = -1;
    else if (name.EqualsNoCase("GAMMA"))
        slot = 0;
    else if (name.EqualsNoCase("EXPOSURE"))
        slot = 1;
    else
        return true; // VIEW, SOFTWARE, PRIMARIES and the like
    LRV_Token equals;
    if (!lexer.NextToken(&equals) || (equals.flags & (LRV_TOKEN_STRING | LRV_TOKEN_LITERAL)) || !equals.Equals("="))
        return false;
    if (slot < 0)
        return true;
    double value;
    if (!lexer.ReadFloat(&value))
        return false;
    gammaExposure[slot] = float(value);
    return true;
}

// A non-negative integer with an optional sign token before it, computed in 64
// bits and saturated far above any sane size.
bool ReadDimension(LRV_Lexer& lexer, int64_t* out)
{
    LRV_Token t;
    if (!lexer.NextToken(&t))
        return false;
    bool negative = false;
    if (t.flags & LRV_TOKEN_PUNCT) {
        if (t.Equals("-"))
            negative = true;
        else if (!t.Equals("+"))
            return false;
        if (!lexer.NextToken(&t))
            return false;
    }
    if (!(t.flags & LRV_TOKEN_INTEGER))
        return false;
    const int radix = (t.flags & LRV_TOKEN_HEX) ? 16 : (t.flags & LRV_TOKEN_OCTAL) ? 8 : (t.flags & LRV_TOKEN_BINARY) ? 2 : 10;
    const int64_t limit = int64_t(1) << 40;
    int64_t value = 0;
    for (int i = 0; i < t.length; ++i) {
        char c = t.text[i];
        int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'z' ? c - 'a' + 10 : c - 'A' + 10;
        value = value * radix + digit;
        if (value > limit)
            value = limit;
    }
    if (negative && value != 0)
        return false;
    *out = value;
    return true;
}

// "-Y 2 +X 2" or "+X 4 -Y 3": the signs and the axis order are not interpreted.
bool ParseResolution(const std::string& line, int64_t* width, int64_t* height)
{
    LRV_Lexer lexer(line.c_str(), 0);
    bool haveX = false, haveY = false;
    for (int axis = 0; axis < 2; ++axis) {
        LRV_Token sign, name;
        if (!lexer.NextToken(&sign) || !(IsPunct(sign, "-") || IsPunct(sign, "+")))
            return false;
        if (!lexer.NextToken(&name) || !(name.flags & LRV_TOKEN_NAME))
            return false;
        int64_t value;
        if (!ReadDimension(lexer, &value))
            return false;
        if (name.EqualsNoCase("X") && !haveX) {
            *width = value;
            haveX = true;
        } else if (name.EqualsNoCase("Y") && !haveY) {
            *height = value;
            haveY = true;
        } else {
            return false;
        }
    }
    return true;
}

void DecodeRGBE(const uint8_t rgbe[4], float* rgb)
{
    if (rgbe[3] == 0) {
        rgb[0] = rgb[1] = rgb[2] = 0.0f;
        return;
    }
    const float f = std::ldexp(1.0f, int(rgbe[3]) - 136);
    rgb[0] = float(rgbe[0]) * f;
    rgb[1] = float(rgbe[1]) * f;
    rgb[2] = float(rgbe[2]) * f;
}

float* PixelRow(LRV_Image* out, int y)
{
    return reinterpret_cast<float*>(out->Row(y));
}

bool ReadFlat(FILE* file, LRV_Image* out)
{
    const size_t rowBytes = size_t(out->width) * 4;
    std::vector<uint8_t> row(rowBytes);
    for (int y = 0; y < out->height; ++y) {
        if (std::fread(row.data(), 1, rowBytes, file) != rowBytes)
            return false;
        float* dst = PixelRow(out, y);
        for (int x = 0; x < out->width; ++x)
            DecodeRGBE(&row[size_t(x) * 4], dst + x * 3);
    }
    return true;
}

// One component of one scanline: exactly `width` bytes of run-length packets.
bool ReadRunLengthStream(FILE* file, uint8_t* dst, int width)
{
    int pos = 0;
    while (pos < width) {
        uint8_t packet[2];
        if (std::fread(packet, 1, 2, file) != 2) {
            LogInfo("RGBE : Failed to read rle packet");
            return false;
        }
        const int count = packet[0];
        const bool run = count > 128;
        const int length = run ? count - 128 : count;
        const int missing = width - pos;
        if (count == 0 || length > missing) {
            LogInfo("RGBE : rle : run : invalid count : %d %d", length, missing);
            return false;
        }
        if (run) {
            for (int i = 0; i < length; ++i)
                dst[pos + i] = packet[1];
        } else {
            dst[pos] = packet[1];
            if (length > 1 && std::fread(dst + pos + 1, 1, size_t(length - 1), file) != size_t(length - 1)) {
                LogInfo("RGBE : rle : failed to read non-run");
                return false;
            }
        }
        pos += length;
    }
    return true;
}

bool ReadRunLength(FILE* file, LRV_Image* out)
{
    const int width = out->width;
    std::vector<uint8_t> components(size_t(width) * 4);
    for (int y = 0; y < out->height; ++y) {
        uint8_t header[4];
        if (std::fread(header, 1, 4, file) != 4) {
            LogInfo("RGBE : rle : failed to read header");
            return false;
        }
        const int declared = header[2] << 8 | header[3];
        if (declared != width) {
            LogInfo("RGBE : rle : width : %d", declared);
            return false;
        }
        for (int c = 0; c < 4; ++c)
            if (!ReadRunLengthStream(file, &components[size_t(c) * width], width))
                return false;
        float* dst = PixelRow(out, y);
        for (int x = 0; x < width; ++x) {
            const uint8_t rgbe[4] = {components[x], components[size_t(width) + x], components[size_t(width) * 2 + x],
                                     components[size_t(width) * 3 + x]};
            DecodeRGBE(rgbe, dst + x * 3);
        }
    }
    return true;
}

// Bytes from the read position to the end of the file, -1 when unknown.
int64_t BytesLeft(FILE* file)
{
    const long here = std::ftell(file);
    if (here < 0 || std::fseek(file, 0, SEEK_END) != 0)
        return -1;
    const long end = std::ftell(file);
    if (end < 0 || std::fseek(file, here, SEEK_SET) != 0)
        return -1;
    return int64_t(end) - here;
}

} // namespace

bool ReadHDRStream(FILE* file, LRV_Image* out, float gammaExposure[2])
{
    out->Clear();
    gammaExposure[0] = 1.0f;
    gammaExposure[1] = 0.0f;
    if (!file)
        return false;

    std::string line;
    for (;;) {
        if (!ReadLine(file, &line))
            return false;
        if (line.empty())
            break;
        if (!ParseHeaderLine(line, gammaExposure))
            return false;
    }
    int64_t width = 0, height = 0;
    if (!ReadLine(file, &line) || !ParseResolution(line, &width, &height))
        return false;
    if (width == 0 || height == 0)
        return false;

    // Decide the scanline layout before anything is allocated, so a large
    // claimed size can be held against what the file can possibly contain.
    bool runLength = false;
    if (width >= 8 && width <= 32767) {
        uint8_t head[4];
        if (std::fread(head, 1, 4, file) != 4 || std::fseek(file, -4, SEEK_CUR) != 0)
            return false;
        runLength = head[0] == 2 && head[1] == 2 && (head[2] & 0x80) == 0;
    }
    // Fewest bytes a valid file of this size needs: 4 per pixel when flat; per
    // row a 4-byte header and, per component, one 2-byte packet per 127 bytes.
    const int64_t perRow = runLength ? 4 + 4 * 2 * ((width + 126) / 127) : width * 4;
    const int64_t left = BytesLeft(file);
    const bool small = width <= kSmallImagePixels && height <= kSmallImagePixels &&
                       width * height <= kSmallImagePixels;
    const bool fits = width <= LRV_IMAGE_MAX_FILE_SIDE && height <= LRV_IMAGE_MAX_FILE_SIDE &&
                      (small || left < 0 || height <= left / perRow);
    if (!fits || !ImageSizeAcceptable(width, height, 12)) {
        LogInfo("RGBE : size does not fit the file : w %lld : h %lld", static_cast<long long>(width),
                static_cast<long long>(height));
        return false;
    }

    out->Reset(int(width), int(height), LRV_IMAGE_RGB32F);
    if (!out->IsLoaded())
        return false;

    if (!(runLength ? ReadRunLength(file, out) : ReadFlat(file, out)))
        return false;
    LogInfo("RGBE : w %d : h %d : gamma %g : exposure %g", out->width, out->height, double(gammaExposure[0]),
            double(gammaExposure[1]));
    return true;
}

bool ReadHDR(const char* utf8Path, LRV_Image* out, float gammaExposure[2])
{
    out->Clear();
    gammaExposure[0] = 1.0f;
    gammaExposure[1] = 0.0f;
    return ReadFileWith(utf8Path, [&](FILE* file) { return ReadHDRStream(file, out, gammaExposure); });
}
