/*
 * Draws a voxel model as isometric pixel art and writes the result as a picture. ReadOptions fills
 * the sizes, factors and switches that Draw later reads; ExportModel runs Draw on a local image
 * and saves it only if that succeeds. Draw shades the palette once, sizes the picture for all
 * views, then paints cube by cube from back to front, so nearer cubes simply overwrite farther
 * ones. Between views it turns its own copy of the model by a quarter. Pixel writes go through
 * CubePainter, and row 0 is the bottom of the picture throughout.
 */
#include "io/iso_plugin.h"

#include "base/colour.h"
#include "base/image.h"
#include "base/text.h"
#include "base/tree_document.h"
#include "editor/config_value.h"
#include "io/export_file.h"
#include "io/palette_image.h"
#include "scene/palette_model.h"
#include "scene/volume.h"

#include <algorithm>
#include <cstring>

namespace {

void ReadColourFactors(const LRV_TreeNode& section, const char* key, LRV_Vec3f* out)
{
    // The child is not tested before use, so an absent key has to come through as empty text,
    // which keeps the default in out.
    const std::string text = section.FindChild(key).GetText();
    if (!text.empty())
        ParseVec3(text, out);
}

// The colours of one palette index: faces towards +z, -x and -y, the
// highlighted edges, and the outline.
struct IsoColours {
    LRV_RGBA8 top, left, right, bevel;
};

// Works on channels in the range 0 to 1. Multiplying keeps black black, while adding lightens it
// too: a channel of 200 with factor 0.3 becomes 60, and a channel of 0 with addend 0.12 becomes
// about 31.
LRV_RGBA8 Scaled(const LRV_RGBA8& c, const LRV_Vec3f& f, bool add)
{
    const float r = float(c.r) / 255.0f, g = float(c.g) / 255.0f, b = float(c.b) / 255.0f;
    const float rgb[3] = {add ? r + f[0] : r * f[0], add ? g + f[1] : g * f[1], add ? b + f[2] : b * f[2]};
    return FloatToRGBA8(rgb);
}

// One opaque black serves all palette indices, so it is kept out of the per-index table.
const LRV_RGBA8 kOutline(0, 0, 0, 255);

// Pixel writes relative to a cube's anchor, dropped outside the picture.
class CubePainter {
public:
    explicit CubePainter(LRV_Image& picture) : m_picture(picture) {}

    void SetAnchor(int column, int row)
    {
        m_column = column;
        m_row = row;
    }
    // dy counts upwards, since row 0 is the bottom one. The four bytes per pixel match the
    // LRV_IMAGE_RGBA8 format that Draw requests.
    void Put(int dx, int dy, const LRV_RGBA8& c)
    {
        const int px = m_column + dx, py = m_row + dy;
        if (px < 0 || py < 0 || px >= m_picture.width || py >= m_picture.height)
            return;
        uint8_t* p = m_picture.Row(py) + int64_t(px) * 4;
        p[0] = c.r;
        p[1] = c.g;
        p[2] = c.b;
        p[3] = c.a;
    }

private:
    LRV_Image& m_picture;
    int m_column = 0, m_row = 0;
};

} // namespace

void QD_IsoOptions::ReadOptions(const LRV_TreeNode& section)
{
    if (GetConfigInt(section.FindChild("view"), &m_views))
        m_views = std::clamp(m_views, 1, 4);
    // Must run before "height" is read, because it overwrites m_height. A size of 4 gives step 8
    // and height 12; a "height" of 10 then replaces the 12, whereas the reverse order would lose
    // it.
    if (GetConfigInt(section.FindChild("size"), &m_size)) {
        m_size = std::clamp(m_size, 1, 8);
        m_step = 2 * m_size;
        m_height = 12;
    }
    if (GetConfigInt(section.FindChild("height"), &m_height))
        m_height = std::clamp(m_height, 1, 24);
    if (GetConfigInt(section.FindChild("outline"), &m_outline))
        m_outline = m_outline != 0 ? 1 : 0;
    ReadColourFactors(section, "top", &m_top);
    ReadColourFactors(section, "left", &m_left);
    ReadColourFactors(section, "right", &m_right);
    ReadColourFactors(section, "bevel", &m_bevel);
}

bool QD_Plugin_Iso::Draw(const QD_PaletteModel& m, LRV_Image& picture) const
{
    picture.Clear();
    const int s = m_size, w = m_step, h = m_height;
    // The options are public members and can be set without ReadOptions, so their lower limits are
    // checked again here.
    if (m.model.voxels.count == 0 || s < 1 || w < 1 || h < 1 || m_views < 1)
        return false;

    // The turns work on a copy, so the caller's model stays as it is.
    QD_Model turned(m.model);

    // Shaded once per index rather than per voxel; the voxel loop then only looks colours up.
    IsoColours colours[256];
    for (int c = 0; c < 256; ++c) {
        const LRV_RGBA8 base = PaletteColour(m.palette, c);
        colours[c] = {Scaled(base, m_top, false), Scaled(base, m_left, false), Scaled(base, m_right, false),
                      Scaled(base, m_bevel, true)};
    }

    const QD_IntBox bounds = turned.GetBounds();
    const int ex = bounds.max[0] - bounds.min[0], ey = bounds.max[1] - bounds.min[1],
              ez = bounds.max[2] - bounds.min[2];
    const int outline = m_outline != 0 ? 1 : 0;
    // A quarter turn about z swaps ex and ey, and only their sum is used, so one view size fits
    // all turns. With size 3, step 6, height 6, outline on and extents of 1, a view is 6 * 4 + 1 =
    // 25 columns wide, and the picture is 25 rows high. The 64-bit sums keep large models from
    // overflowing before the size check.
    const int64_t view = int64_t(w) * (ex + ey + 2) + outline;
    const int64_t width = view * m_views;
    const int64_t height = 2 * int64_t(w) + 1 + int64_t(ez) * h + int64_t(ex + ey) * s;
    if (!ImageSizeAcceptable(width, height, 4)) {
        LogError("isometric picture too large : %lld x %lld", static_cast<long long>(width),
                 static_cast<long long>(height));
        return false;
    }
    picture.Reset(int(width), int(height), LRV_IMAGE_RGBA8);
    if (!picture.IsLoaded())
        return false;
    // Pixels that no cube covers keep alpha 0, so the background is transparent.
    std::memset(picture.pixels, 0, size_t(picture.RowBytes()) * size_t(picture.height));

    CubePainter paint(picture);
    QD_Volume grid;
    for (int v = 0; v < m_views; ++v) {
        // Rebuilt for each view from the turned voxels. The border of one empty cell lets the
        // loops below run from 1 to size - 2 and still look at neighbours one step away in every
        // direction.
        QD_Model::ToTrimmedVolume(turned.voxels, grid, 1);
        const int X = grid.size[0], Y = grid.size[1], Z = grid.size[2];
        const int ox = int(v * view) + (Y - 1) * w;
        const int oy = w - 2 * s - h;
        auto filled = [&](int x, int y, int z) { return grid.Get(LRV_Vec3i(x, y, z)) != 0; };
        // Back to front for a viewer on the -x, -y, +z side: z rises while x and y fall. Changing
        // a direction would let hidden cubes cover visible ones.
        for (int z = 1; z <= Z - 2; ++z)
            for (int x = X - 2; x >= 1; --x)
                for (int y = Y - 2; y >= 1; --y) {
                    const int c = grid.At(x, y, z);
                    if (c == 0)
                        continue;
                    const IsoColours& k = colours[c];
                    // One step in x goes right by w and up by s, one in y goes left by w and up by
                    // s, and one in z goes up by h. A lone voxel at (1, 1, 1) with the default
                    // sizes gets anchor (12, 6) in the first view, and its outlined cube covers
                    // columns 6 to 18 and rows 6 to 18.
                    paint.SetAnchor((x - y) * w + ox, (x + y) * s + h * z + oy);
                    const bool A = filled(x - 1, y, z), B = filled(x, y - 1, z), C = filled(x, y, z + 1);
                    // The faces towards -y, -x and +z. Outlined cubes are one
                    // column wider (-w .. w instead of -w .. w - 1).
                    const int first = outline ? 0 : 1;
                    // The i / 2 raises the face by one row every two columns. At i = w this
                    // reaches s when the step is twice the size, so adjoining cubes line up.
                    if (!B)
                        for (int i = first; i <= w; ++i)
                            for (int j = 0; j < h; ++j)
                                paint.Put(i - first, i / 2 + j, k.right);
                    if (!A)
                        for (int i = first; i <= w; ++i)
                            for (int j = 0; j < h; ++j)
                                paint.Put(-i, i / 2 + j, k.left);
                    // For each column the rows run from i / 2 to w - i / 2, which makes a diamond:
                    // with w = 6, seven rows in the middle and one at the tip.
                    if (!C)
                        for (int i = first; i <= w; ++i)
                            for (int j = i / 2; j <= w - i / 2; ++j) {
                                paint.Put(i - first, h + j, k.top);
                                paint.Put(-i, h + j, k.top);
                            }
                    if (!outline || (A && B && C))
                        continue;
                    // These neighbours decide whether a face runs on flush into the next cube,
                    // which needs no line, or ends at a gap or at a cube standing in front, which
                    // does.
                    const bool D = filled(x + 1, y, z), E = filled(x, y + 1, z), F = filled(x, y, z - 1),
                               G = filled(x + 1, y + 1, z), H = filled(x - 1, y - 1, z - 1),
                               I = filled(x + 1, y - 1, z), J = filled(x - 1, y + 1, z),
                               K = filled(x, y + 1, z + 1), L = filled(x, y - 1, z - 1),
                               M = filled(x + 1, y, z + 1), N = filled(x - 1, y, z - 1),
                               P = filled(x + 1, y - 1, z - 1), Q = filled(x - 1, y + 1, z - 1),
                               R = filled(x + 1, y, z - 1), S = filled(x, y + 1, z - 1);
                    if (!A && !B)
                        for (int j = 0; j < h; ++j)
                            paint.Put(0, j, k.bevel);
                    // With a step of twice the size, the back corner of that lower, nearer cube's
                    // top lands exactly on this anchor, so the contact is marked here.
                    if (H)
                        for (int i = -1; i <= 1; ++i)
                            paint.Put(i, 0, kOutline);
                    if (!B) {
                        // The right edge stays unlined only if the cube at +x continues the face
                        // and nothing stands in front of that cube.
                        if (!D || I)
                            for (int j = 0; j < h; ++j)
                                paint.Put(w, s + j, kOutline);
                        if (!F || L)
                            for (int i = 0; i <= w; ++i)
                                paint.Put(i, i / 2, kOutline);
                        if (P || !R)
                            paint.Put(w, s, kOutline);
                    }
                    // Mirror image of the -y case, with x and y exchanged and columns negated.
                    if (!A) {
                        if (!E || J)
                            for (int j = 0; j < h; ++j)
                                paint.Put(-w, s + j, kOutline);
                        if (!F || N)
                            for (int i = 0; i <= w; ++i)
                                paint.Put(-i, i / 2, kOutline);
                        if (Q || !S)
                            paint.Put(-w, s, kOutline);
                    }
                    // Front edges of the top are lightened, back edges outlined where the top ends
                    // or a higher cube rises behind. On each side the outline comes after the
                    // bevel, so black wins at the outer corner pixel they share.
                    if (!C) {
                        if (!B)
                            for (int i = 0; i <= w; ++i)
                                paint.Put(i, h + i / 2, k.bevel);
                        if (!D || M)
                            for (int i = 0; i <= w; ++i)
                                paint.Put(i, h + w - i / 2, kOutline);
                        if (!A)
                            for (int i = 0; i <= w; ++i)
                                paint.Put(-i, h + i / 2, k.bevel);
                        if (!E || K)
                            for (int i = 0; i <= w; ++i)
                                paint.Put(-i, h + w - i / 2, kOutline);
                        if (!G)
                            paint.Put(0, h + w, kOutline);
                    }
                }
        turned.TurnAboutAxis(2, 1);
    }
    return true;
}

bool QD_Plugin_Iso::ExportModel(const char* path, const char*, const QD_PaletteModel* m, const QD_Transform*)
{
    if (!path || !m)
        return false;
    LRV_Image picture;
    if (!Draw(*m, picture))
        return false;
    return WriteBottomUpPicture(path, picture);
}
