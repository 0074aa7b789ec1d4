/*
 * Turns voxel models into front-view pictures and lists of face corners, and pictures into models
 * one voxel thick. The front view reduces the voxel list to a depth map with one value per (x, z)
 * column while it paints the nearest colours, then spreads those colours over the blocks. Shading
 * and outlining follow in that order and take their shapes from the depth map, so neither is
 * misled by what the other painted. The way back shrinks a picture to at most 256 pixels a side,
 * matches each pixel to the palette and stands the result up with a quarter turn. Nothing is kept
 * between calls.
 */
#include "scene/model_convert.h"

#include "base/parallel_pieces.h"
#include "base/image.h"
#include "scene/model.h"
#include "scene/palette.h"
#include "scene/palette_model.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <new>
#include <vector>

namespace {

// An index outside the palette gives transparent black; a negative one becomes a huge size_t and
// fails the same test.
LRV_RGBA8 PaletteColour(const QD_Palette& palette, int index)
{
    return size_t(index) < palette.colours.size() ? palette.colours[size_t(index)] : LRV_RGBA8(0, 0, 0, 0);
}

// Depth of the front-most voxel of each column (x, z): 256 - y, 0 when empty.
class DepthMap {
public:
    DepthMap(int sx, int sz) : sx_(sx), sz_(sz), depth_(size_t(sx) * size_t(sz), 0) {}

    int& At(int x, int z) { return depth_[size_t(x) + size_t(z) * size_t(sx_)]; }
    // Coordinates clamped to the map: a missing neighbour is the column itself.
    int Clamped(int x, int z) const
    {
        x = std::clamp(x, 0, sx_ - 1);
        z = std::clamp(z, 0, sz_ - 1);
        return depth_[size_t(x) + size_t(z) * size_t(sx_)];
    }

private:
    int sx_, sz_;
    std::vector<int> depth_;
};

// Darkens one pixel by how many neighbouring columns are nearer than its own. Each block corner
// counts itself and the three columns around it that are not nearer, 1 to 4, and the pixel blends
// the four corner counts by its place in the block. With all open k is 55 and the colour stays; at
// the block's first pixel with all three neighbours nearer k is 13.75, so a channel of 100 becomes
// floor(58.75) = 58. Alpha becomes opaque whatever the palette held.
void ShadePixel(uint8_t* px, const DepthMap& depth, int cx, int cz, int g, float fx, float fz)
{
    auto open = [&](int dx, int dz) { return g >= depth.Clamped(cx + dx, cz + dz) ? 1 : 0; };
    const int l = open(-1, 0), r = open(1, 0), u = open(0, -1), d = open(0, 1);
    const float tl = float(1 + open(-1, -1) + u + l);
    const float tr = float(1 + open(1, -1) + u + r);
    const float bl = float(1 + open(-1, 1) + d + l);
    const float br = float(1 + open(1, 1) + d + r);
    const float top = tl + (tr - tl) * fx;
    const float bottom = bl + (br - bl) * fx;
    const float k = 55.0f * 0.25f * (top + (bottom - top) * fz);
    for (int c = 0; c < 3; ++c)
        px[c] = uint8_t(std::clamp(std::floor(float(px[c]) - 55.0f + k), 0.0f, 255.0f));
    px[3] = 255;
}

} // namespace

bool RenderModelFront(const QD_Model& model, const QD_Palette& palette, LRV_Image& out, int scale, bool shade,
                      bool outline)
{
    out.Clear();
    const int sx = model.size[0], sz = model.size[2];
    if (model.voxels.count == 0 || scale < 1 || sx < 1 || sz < 1)
        return false;
    // Multiplied in 64 bits, so a huge scale runs into the side limit below instead of overflowing
    // int.
    const int64_t w = int64_t(scale) * sx, h = int64_t(scale) * sz;
    if (w > LRV_IMAGE_MAX_FILE_SIDE || h > LRV_IMAGE_MAX_FILE_SIDE)
        return false;
    out.Reset(int(w), int(h), LRV_IMAGE_RGBA8);
    if (!out.IsLoaded())
        return false;

    DepthMap depth(sx, sz);
    auto pixel = [&](int px, int py) { return out.pixels + (int64_t(py) * w + px) * 4; };

    for (uint32_t v : model.voxels) {
        const int x = VoxelX(v), y = VoxelY(v), z = VoxelZ(v);
        if (x >= sx || z >= sz)
            continue; // outside the model: not part of the picture
        const int d = 256 - y;
        // Voxels may come in any order: y = 3 stores 253 and a later y = 0 replaces it with 256.
        // Of two voxels at one position the first listed keeps its colour, as the test is strict.
        if (d > depth.At(x, z)) {
            depth.At(x, z) = d;
            const LRV_RGBA8 c = PaletteColour(palette, VoxelColour(v));
            uint8_t* p = pixel(scale * x, scale * z);
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
            p[3] = c.a;
        }
    }

    // Each column fills its block from the block's first pixel.
    for (int py = 0; py < h; ++py)
        for (int px = 0; px < w; ++px) {
            // The block's first pixel is skipped, so the copy source keeps the colour painted
            // above for the whole pass.
            const int ox = px - px % scale, oy = py - py % scale;
            if (ox != px || oy != py)
                std::copy_n(pixel(ox, oy), 4, pixel(px, py));
        }

    if (shade) {
        for (int py = 0; py < h; ++py)
            for (int px = 0; px < w; ++px) {
                const int cx = px / scale, cz = py / scale;
                const int g = depth.At(cx, cz);
                if (g == 0)
                    continue;
                const float fx = float(px % scale) / float(scale);
                const float fz = float(py % scale) / float(scale);
                ShadePixel(pixel(px, py), depth, cx, cz, g, fx, fz);
            }
    }

    if (outline) {
        for (int py = 0; py < h; ++py)
            for (int px = 0; px < w; ++px) {
                const int e = depth.At(px / scale, py / scale);
                if (e == 0)
                    continue;
                // The image border is settled first, and the loops below are then skipped; that
                // keeps px + dx and py + dy inside the picture, which matters because At checks no
                // range.
                bool black = px == 0 || py == 0 || px == w - 1 || py == h - 1;
                for (int dy = -1; dy <= 1 && !black; ++dy)
                    for (int dx = -1; dx <= 1 && !black; ++dx) {
                        if (dx == 0 && dy == 0)
                            continue;
                        const int n = depth.At((px + dx) / scale, (py + dy) / scale);
                        // Only the farther side of a step turns black, so a line is one pixel wide
                        // at any scale. Neighbours inside the same block have equal depth and draw
                        // nothing.
                        black = n == 0 || n > e;
                    }
                if (black) {
                    uint8_t* p = pixel(px, py);
                    p[0] = p[1] = p[2] = 0;
                    p[3] = 255;
                }
            }
    }
    return true;
}

void CountExposedFaces(LRV_Vec3i size, const LRV_Array<uint32_t>& voxels, LRV_Array<QD_FaceCorner>& out,
                       int counts[7])
{
    const QD_ExposedFaces faces(size, voxels);
    // Each face has four corners and the counts are handed out as int, so a larger total is
    // refused before anything is allocated.
    if (4 * faces.Total() > INT_MAX)
        throw std::bad_alloc();
    // Room for exactly the corners there are, each written once.
    out.Resize(0);
    out.ResizeForOverwrite(int(4 * faces.Total()));
    // Each piece starts writing at the number of corners before it, so pieces fill separate ranges
    // and need no lock between them.
    ForEachPiece(faces.Pieces(), [&](size_t piece, unsigned) {
        QD_FaceCorner* at = out.data + 4 * faces.Before(piece);
        faces.Corners(piece, [&](const QD_FaceCorner& c) { *at++ = c; });
    });
    // Relies on each of the six directions owning an equal, consecutive share of the pieces: with
    // 12 pieces direction 2 starts at piece 4. For k = 6 it is the total.
    for (int k = 0; k < 7; ++k)
        counts[k] = int(4 * faces.Before(size_t(k) * faces.Pieces() / 6));
}

namespace {

// Nearest palette entry by squared RGB distance; the lowest index wins ties,
// 0 when the palette has no colour besides the empty one.
int NearestIndex(const QD_Palette& palette, const uint8_t* rgb)
{
    int best = 0;
    // Above the largest possible distance, 3 * 255 * 255 = 195075, so the first entry looked at
    // always replaces it.
    float bestDistance = 1000000.0f;
    for (size_t j = 1; j < palette.colours.size(); ++j) {
        const LRV_RGBA8& c = palette.colours[j];
        const float dr = float(c.r) - float(rgb[0]), dg = float(c.g) - float(rgb[1]), db = float(c.b) - float(rgb[2]);
        const float d = dr * dr + dg * dg + db * db;
        if (d < bestDistance) {
            bestDistance = d;
            best = int(j);
        }
    }
    return best;
}

} // namespace

void ImageToModel(const LRV_Image& image, QD_Model& model, const QD_Palette& palette)
{
    model.voxels.Free();
    model.ReleasePacked();
    model.size = LRV_Vec3i(0, 0, 0);

    if ((image.format != LRV_IMAGE_RGB8 && image.format != LRV_IMAGE_RGBA8) || !image.IsLoaded() || !image.pixels)
        return;

    const LRV_Image* source = &image;
    LRV_Image scaled;
    int w = std::clamp(image.width, 1, 256), h = std::clamp(image.height, 1, 256);
    if (w != image.width || h != image.height) {
        // One factor for both sides keeps the proportions: 512 x 300 gives min(0.5, 0.853) = 0.5
        // and so 256 x 150.
        float s = std::min(float(w) / float(image.width), float(h) / float(image.height));
        if (s <= 0.0f)
            s = 1.0f;
        w = std::clamp(int(float(image.width) * s), 1, 256);
        h = std::clamp(int(float(image.height) * s), 1, 256);
        scaled.Reset(w, h, image.format);
        if (!scaled.IsLoaded())
            return;
        const int bpp = image.bytesPerPixel;
        for (int l = 0; l < h; ++l)
            for (int m = 0; m < w; ++m) {
                // Samples at the middle of the target pixel: at s = 0.5 column 0 reads source
                // column 1 and column 255 reads 511.
                const int sxp = int((float(m) + 0.5f) / s), syp = int((float(l) + 0.5f) / s);
                if (sxp < image.width && syp < image.height)
                    std::copy_n(image.Row(syp) + int64_t(sxp) * bpp, bpp, scaled.Row(l) + int64_t(m) * bpp);
            }
        source = &scaled;
    }

    model.size = LRV_Vec3i(w, h, 1);
    model.voxels.Reserve(w * h);
    const bool alpha = source->format == LRV_IMAGE_RGBA8;
    const int bpp = source->bytesPerPixel;
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) {
            const uint8_t* px = source->Row(r) + int64_t(c) * bpp;
            if (alpha && px[3] == 0)
                continue;
            model.voxels.Push(PackVoxel(c, r, 0, NearestIndex(palette, px)));
        }
    // The pixels were laid flat as (c, r, 0); the quarter turn about x moves the rows onto z.
    model.TurnAboutAxis(0, 1);
}

bool RenderModelFront(const QD_PaletteModel& m, LRV_Image& out, int scale, bool shade, bool outline)
{
    return RenderModelFront(m.model, m.palette, out, scale, shade, outline);
}

// The palette is only matched against; the picture adds no colours to it.
void ImageToModel(const LRV_Image& image, QD_PaletteModel& m)
{
    ImageToModel(image, m.model, m.palette);
}
