/*
 * Copies pixels from GL into an LRV_Image, taken either from the presented frame or from level 0
 * of a texture. Both readers choose the image format first, let Reset allocate the pixels and give
 * up if there are none. They need a current context and leave the pack alignment at 1.
 */
#include "platform/read_back.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

int ImageFormatFor(GLenum format)
{
    return format == GL_RGB ? LRV_IMAGE_RGB8 : format == GL_RGBA ? LRV_IMAGE_RGBA8 : 0;
}

} // namespace

void ReadPixelsToImage(const LRV_Rect& r, LRV_Image& out, GLenum format)
{
    // The difference is floored, not each edge: x from 0.5 to 10.2 gives a width of 9, read from
    // column 0.
    const float fw = std::floor(r.x1 - r.x0), fh = std::floor(r.y1 - r.y0);
    const int imageFormat = ImageFormatFor(format);
    // Written as a negated test so that a NaN size is refused too; the upper bound keeps the casts
    // to int in range.
    if (!(fw >= 1 && fh >= 1) || fw > 65535 || fh > 65535 || imageFormat == 0) {
        out.Clear();
        return;
    }
    const int width = int(fw), height = int(fh);
    out.Reset(width, height, imageFormat);
    if (!out.pixels)
        return;
    glRasterPos2i(0, 0);
    glReadBuffer(R_PRESENTED_FRAME_BUFFER);
    // Rows are packed tightly: with GL's default alignment of 4, an RGB row 5 wide would take 16
    // bytes instead of 15.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(int(r.x0), int(r.y0), width, height, format, GL_UNSIGNED_BYTE, out.pixels);
    if (out.channels >= 4)
        out.FixAlpha(false);
}

void ReadTextureToImage(const LRV_Vec<2, int>& size, const R_Texture& texture, LRV_Image& out, GLenum format,
                        bool unpremultiply)
{
    const int imageFormat = ImageFormatFor(format);
    if (std::min(size[0], size[1]) <= 0 || imageFormat == 0) {
        out.Clear();
        return;
    }
    out.Reset(size[0], size[1], imageFormat);
    if (!out.pixels)
        return;
    const int bpp = out.bytesPerPixel;
    std::memset(out.pixels, 0, size_t(out.pixelCount) * size_t(bpp));

    // What glGetTexImage writes: every texel of level 0, all slices of a 3D
    // texture.
    const int texW = texture.size[0];
    const int texH = texture.target == GL_TEXTURE_1D ? 1 : texture.size[1];
    const int texD = texture.target == GL_TEXTURE_3D ? texture.size[2] : 1;
    if (texture.id != 0 && texW > 0 && texH > 0 && texD > 0) {
        // glGetTexImage cannot read a part, so other sizes go through temp: for 100 by 50 of a 256
        // by 256 RGBA texture, temp takes 262144 bytes and 50 rows of 400 are copied.
        const bool direct = texD == 1 && texW == size[0] && texH == size[1];
        std::vector<uint8_t> temp;
        uint8_t* dest = out.pixels;
        if (!direct) {
            temp.assign(size_t(texW) * size_t(texH) * size_t(texD) * size_t(bpp), 0);
            dest = temp.data();
        }
        GLEntryTable::glActiveTexture(GL_TEXTURE0);
        glEnable(texture.target);
        glBindTexture(texture.target, texture.id);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(texture.target, 0, format, GL_UNSIGNED_BYTE, dest);
        GLEntryTable::glActiveTexture(GL_TEXTURE0);
        glDisable(texture.target);
        glBindTexture(texture.target, 0);
        if (!direct) {
            // The region is clipped to the texture; the rest stays zero.
            const int rows = std::min(size[1], texH), cols = std::min(size[0], texW);
            // The two row strides differ, hence a copy per row; y stays below texH, so a 3D
            // texture gives its first slice.
            for (int y = 0; y < rows; ++y)
                std::memcpy(out.pixels + size_t(y) * size_t(size[0]) * bpp, temp.data() + size_t(y) * texW * bpp,
                            size_t(cols) * bpp);
        }
    }
    out.FixAlpha(unpremultiply);
}
