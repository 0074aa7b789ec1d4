// The glyph atlas's texture on a real GL context: its mipmap levels, which
// the atlas makes itself, hold the 2 x 2 means of the level above, after the
// first upload and after a later cell changed some rows.

#include "gl_ui_window.h"

#include <vector>

#include "base/image.h"
#include "ui/glyph_atlas.h"

namespace {

struct Level {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> texels;
};

Level ReadLevel(const R_Texture& texture, int level)
{
    Level out;
    glBindTexture(GL_TEXTURE_2D, texture.id);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &out.width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &out.height);
    out.texels.resize(size_t(out.width) * size_t(out.height));
    if (!out.texels.empty())
        glGetTexImage(GL_TEXTURE_2D, level, GL_RED, GL_UNSIGNED_BYTE, out.texels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    return out;
}

// Level 0 equals the atlas's bitmap; every smaller level down to 1 x 1 holds
// the rounded means of the 2 x 2 blocks (2 x 1 once a side is 1) above it.
void ExpectLevelsOf(const UI_GlyphAtlas& atlas)
{
    Level above = ReadLevel(atlas.texture, 0);
    ASSERT_EQ(above.width, atlas.width);
    ASSERT_EQ(above.height, atlas.height);
    ASSERT_EQ(above.texels, atlas.bitmap);
    int level = 1;
    for (; above.width > 1 || above.height > 1; ++level) {
        SCOPED_TRACE(level);
        const Level l = ReadLevel(atlas.texture, level);
        ASSERT_EQ(l.width, std::max(above.width / 2, 1));
        ASSERT_EQ(l.height, std::max(above.height / 2, 1));
        int wrong = 0;
        for (int y = 0; y < l.height; ++y)
            for (int x = 0; x < l.width; ++x) {
                const int x0 = std::min(2 * x, above.width - 1), x1 = std::min(2 * x + 1, above.width - 1);
                const int y0 = std::min(2 * y, above.height - 1), y1 = std::min(2 * y + 1, above.height - 1);
                auto at = [&](int ax, int ay) { return int(above.texels[size_t(ay) * size_t(above.width) + size_t(ax)]); };
                const int mean = (at(x0, y0) + at(x1, y0) + at(x0, y1) + at(x1, y1) + 2) / 4;
                wrong += int(l.texels[size_t(y) * size_t(l.width) + size_t(x)]) != mean;
            }
        EXPECT_EQ(wrong, 0);
        above = l;
    }
    EXPECT_EQ(level, 11); // 1024 wide: levels 0..10
}

class GlyphAtlasGL : public UIGLWindow {};

TEST_F(GlyphAtlasGL, SmallerLevelsAreTheMeansOfTheLevelAbove)
{
    UI_GlyphAtlas& atlas = UI_GlyphAtlas::Get();
    LRV_Image src;
    src.Reset(300, 90, LRV_IMAGE_GREY8);
    for (int y = 0; y < 90; ++y)
        for (int x = 0; x < 300; ++x)
            src.Row(y)[x] = uint8_t((x * 7 + y * 13) & 255);
    LRV_Vec2i at;
    ASSERT_TRUE(atlas.Allocate(0, 0, 300, 90, src, &at));
    atlas.Upload();
    ExpectLevelsOf(atlas);

    // A later cell changes only its rows (odd ones included).
    ASSERT_TRUE(atlas.Allocate(3, 1, 297, 37, src, &at));
    ASSERT_TRUE(atlas.HasDirtyRows());
    atlas.Upload();
    EXPECT_FALSE(atlas.HasDirtyRows());
    ExpectLevelsOf(atlas);
}

} // namespace
