/*
 * Draws small scenes into the fixture's 64 x 64 window, reads them back and compares single
 * pixels, which checks vertex batches, textures, shader programs and the read-back functions
 * against a real GL driver. A drawing test fills an R_VertexBatch, draws it, takes a Frame and
 * looks pixels up with At. The texture tests also follow the registry's reference counts and ask
 * GL whether a name still exists. Bound textures, enabled targets and the program in use are state
 * that lasts from call to call, so the order of the steps matters.
 */
#include <gtest/gtest.h>

#include "gl_window.h"
#include "platform/program.h"
#include "platform/texture.h"
#include "platform/vertex_batch.h"

#include <type_traits>
#include <vector>

namespace {

const LRV_RGBA8 kBlack(0, 0, 0, 255);
const LRV_RGBA8 kRed(255, 0, 0, 255);

// Acts on the texture bound to target on the active unit, so the bind has to come first. The
// filters belong to that texture and stay with it after it is unbound.
void SetNearest(GLenum target)
{
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
}

} // namespace

TEST_F(GLWindow, FilledRectangle)
{
    R_VertexBatch b;
    b.mode = GL_QUADS;
    b.SetColour(1, 0, 0, 1);
    // The rectangle is given by two corners, (16, 8) and (48, 40), not by a corner and a size.
    b.AddRectQuad(LRV_Rect{16, 8, 48, 40});
    b.Draw();
    LRV_Image img = Frame();
    ASSERT_EQ(img.width, kSize);
    // A pixel is filled when its centre lies inside the shape. Columns 16 to 47 have centres 16.5
    // to 47.5 and are red; 48.5 is past the edge at 48. Rows 8 to 39 follow the same rule.
    EXPECT_EQ(At(img, 16, 8), kRed);
    EXPECT_EQ(At(img, 47, 39), kRed);
    EXPECT_EQ(At(img, 30, 20), kRed);
    EXPECT_EQ(At(img, 15, 20), kBlack);
    EXPECT_EQ(At(img, 48, 20), kBlack);
    EXPECT_EQ(At(img, 30, 7), kBlack);
    EXPECT_EQ(At(img, 30, 40), kBlack);
}

TEST_F(GLWindow, RoundedRectangleAndItsBorder)
{
    R_VertexBatch b;
    b.mode = GL_TRIANGLES;
    b.SetColour(0, 1, 0, 1);
    // Rounded bottom-left (bit 1) and top-right (bit 8) only.
    b.AddRoundedRect(8, 8, 48, 48, 1 | 8, 16);
    b.Draw();
    LRV_Image img = Frame();
    const LRV_RGBA8 green(0, 255, 0, 255);
    EXPECT_EQ(At(img, 32, 32), green);
    // The square spans 8 to 56, so the bottom-left arc of radius 16 is centred on (24, 24). The
    // centre of pixel (9, 9) is 14.5 away on both axes, about 20.5 in all and outside; pixel (14,
    // 14) is 9.5 away on both, about 13.4 and inside.
    EXPECT_EQ(At(img, 9, 9), kBlack);     // cut off by the bottom-left arc
    EXPECT_EQ(At(img, 54, 54), kBlack);   // and by the top-right one
    EXPECT_EQ(At(img, 54, 9), green);     // square bottom-right corner
    EXPECT_EQ(At(img, 9, 54), green);     // square top-left corner
    EXPECT_EQ(At(img, 32, 8), green);     // edges between the arcs
    EXPECT_EQ(At(img, 8, 32), green);
    EXPECT_EQ(At(img, 14, 14), green);    // inside the arc

    // Without this the filled shape would still show where the border's inside is expected to be
    // black.
    glClear(GL_COLOR_BUFFER_BIT);
    // Drops the vertices only: the border is expected in green with no second SetColour.
    b.Clear();
    // Radius 12, band 4 wide and laid inwards: it covers 8 to 12 along the bottom, so row 9 is
    // green and row 13 black.
    b.AddRoundedRectBorder(8, 8, 48, 48, 12, 4);
    ASSERT_EQ(b.Count(), 120);
    b.Draw();
    img = Frame();
    EXPECT_EQ(At(img, 32, 32), kBlack); // the inside stays empty
    EXPECT_EQ(At(img, 32, 9), green);   // the band along each side
    EXPECT_EQ(At(img, 54, 32), green);
    EXPECT_EQ(At(img, 32, 54), green);
    EXPECT_EQ(At(img, 9, 32), green);
    EXPECT_EQ(At(img, 8, 8), kBlack);   // outside the rounded corner
    EXPECT_EQ(At(img, 32, 13), kBlack); // just inside the band
}

TEST_F(GLWindow, TexturedQuadFromAnUploadedImage)
{
    // 2 x 2 texels: red, green / blue, white (first row at the bottom).
    const uint8_t texels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    const int size[3] = {2, 2, 1};
    R_Texture t;
    t.SetImage(GL_TEXTURE_2D, GL_RGBA8, size, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    ASSERT_NE(t.id, 0u);
    EXPECT_EQ(R_TextureRegistry::Get().Count(t.id), 1);
    // Starts at -1 so that a query that writes nothing cannot pass for "unbound".
    GLint bound = -1;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(bound, 0); // left unbound

    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, t.id);
    // Nearest filtering gives each texel a flat block of 32 x 32 pixels with no blending at the
    // seams, so the exact colours can be compared. It also needs no mipmaps, unlike GL's default
    // minifying filter.
    SetNearest(GL_TEXTURE_2D);
    // Takes the texel's colour alone; the default mode would multiply it by the current vertex
    // colour.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    R_VertexBatch b;
    b.SetScreenQuad(0, 0, kSize, kSize);
    EXPECT_EQ(b.mode, GLenum(GL_QUADS));
    b.Draw();
    LRV_Image img = Frame();
    // Pixel 10 falls in texel 0 and pixel 50 in texel 1 on either axis, so the four probes hit one
    // texel each.
    EXPECT_EQ(At(img, 10, 10), kRed);
    EXPECT_EQ(At(img, 50, 10), LRV_RGBA8(0, 255, 0, 255));
    EXPECT_EQ(At(img, 10, 50), LRV_RGBA8(0, 0, 255, 255));
    EXPECT_EQ(At(img, 50, 50), LRV_RGBA8(255, 255, 255, 255));

    // The same shape again reuses the texture; a sub-image changes one texel.
    const GLuint id = t.id;
    const uint8_t grey[16] = {9, 9, 9, 255, 9, 9, 9, 255, 9, 9, 9, 255, 9, 9, 9, 255};
    // Target, format and size are unchanged, so the texture keeps its name and the nearest filters
    // set above still hold.
    t.SetImage(GL_TEXTURE_2D, GL_RGBA8, size, GL_RGBA, GL_UNSIGNED_BYTE, grey);
    EXPECT_EQ(t.id, id);
    glEnable(GL_TEXTURE_2D); // the upload left the target disabled and unbound
    glBindTexture(GL_TEXTURE_2D, t.id);
    const int offset[3] = {1, 1, 0}, one[3] = {1, 1, 1};
    const uint8_t yellow[4] = {255, 255, 0, 255};
    // Offset (1, 1) is the top-right texel, pixels 32 to 63 on both axes: (50, 50) turns yellow
    // and (10, 10) stays grey.
    t.SetSubImage(offset, one, GL_RGBA, GL_UNSIGNED_BYTE, yellow);
    t.SetSubImage(offset, one, GL_RGBA, GL_UNSIGNED_BYTE, nullptr); // nothing without data
    b.Draw();
    img = Frame();
    EXPECT_EQ(At(img, 10, 10), LRV_RGBA8(9, 9, 9, 255));
    EXPECT_EQ(At(img, 50, 50), LRV_RGBA8(255, 255, 0, 255));
    glDisable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, 0);

    // Another size makes a new texture and deletes the old one.
    const int bigger[3] = {4, 4, 1};
    t.SetImage(GL_TEXTURE_2D, GL_RGBA8, bigger, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // GL may hand out a freed name again, so the names are sure to differ only if the new texture
    // is generated before the old one is deleted.
    EXPECT_NE(t.id, id);
    EXPECT_FALSE(glIsTexture(id));
    EXPECT_EQ(R_TextureRegistry::Get().Count(id), 0);
    t.Release();
    EXPECT_EQ(t.id, 0u);
    EXPECT_EQ(t.target, 0u);
}

TEST_F(GLWindow, ReuploadWithoutDataKeepsTheContents)
{
    const uint8_t texels[4] = {10, 20, 30, 40};
    const int size[3] = {1, 1, 1};
    R_Texture t;
    t.SetImage(GL_TEXTURE_2D, GL_RGBA8, size, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    const GLuint id = t.id;
    // Handing GL a null pointer for the same storage would leave the texels undefined, so this
    // call must not specify the image again.
    t.SetImage(GL_TEXTURE_2D, GL_RGBA8, size, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    EXPECT_EQ(t.id, id);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    LRV_Image img;
    ReadTextureToImage(LRV_Vec<2, int>(1, 1), t, img, GL_RGBA, false);
    // The stored alpha is 40; with the last argument false it reads back as 255 and the colours
    // are left as they are.
    EXPECT_EQ(At(img, 0, 0), LRV_RGBA8(10, 20, 30, 255));
    t.Release();
}

TEST_F(GLWindow, TextureReferencesAreCounted)
{
    const int size[3] = {1, 1, 1};
    R_Texture t;
    t.SetImage(GL_TEXTURE_1D, GL_RGBA8, size, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    const GLuint id = t.id;
    R_Texture copy = t.Share(); // a second holder takes its own reference
    EXPECT_EQ(copy.id, id);
    EXPECT_EQ(R_TextureRegistry::Get().Count(id), 2);
    // The count drops from 2 to 1, so the GL texture has to survive until the copy lets go as
    // well.
    t.Release();
    EXPECT_TRUE(glIsTexture(id));
    // Name 0 means "no texture", so retaining or releasing it is silently ignored. A capture must
    // be fetched before the next one starts, as gtest allows one at a time.
    testing::internal::CaptureStdout();
    RetainTexture(0);
    ReleaseTexture(0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    copy.Release();
    EXPECT_FALSE(glIsTexture(id));
    testing::internal::CaptureStdout();
    // The last reference is already gone, so the registry no longer knows the name and warns.
    ReleaseTexture(id);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[Warn] delete invalid texture\n");
}

// Records are moved or shared, never copied: a copy would give back a
// reference it never took.
TEST_F(GLWindow, TextureRecordsAreMovedOrShared)
{
    EXPECT_FALSE(std::is_copy_constructible_v<R_Texture>);
    EXPECT_FALSE(std::is_copy_assignable_v<R_Texture>);
    const int size[3] = {1, 1, 1};
    R_Texture a;
    a.SetImage(GL_TEXTURE_2D, GL_RGBA8, size, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    const GLuint first = a.id;
    std::vector<R_Texture> list;
    list.push_back(std::move(a)); // the reference moves with the record
    // The moved-from record is left with id 0 and holds no reference, which is why the count stays
    // at 1.
    EXPECT_EQ(a.id, 0u);
    EXPECT_EQ(list[0].id, first);
    EXPECT_EQ(R_TextureRegistry::Get().Count(first), 1);

    R_Texture b;
    b.SetImage(GL_TEXTURE_2D, GL_RGBA8, size, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    const GLuint second = b.id;
    b = std::move(list[0]); // b's own texture is given back
    EXPECT_FALSE(glIsTexture(second));
    EXPECT_EQ(R_TextureRegistry::Get().Count(second), 0);
    EXPECT_EQ(b.id, first);
    EXPECT_EQ(R_TextureRegistry::Get().Count(first), 1);
    // Destroys the record that was moved from; it must not give back the reference that b now
    // holds.
    list.clear();
    EXPECT_TRUE(glIsTexture(first));
    b.Release();
    EXPECT_FALSE(glIsTexture(first));
}

// A region goes into the record's own texture, whatever is bound.
TEST_F(GLWindow, SubImageGoesIntoItsOwnTexture)
{
    const int size[3] = {2, 2, 1};
    const uint8_t grey[16] = {9, 9, 9, 255, 9, 9, 9, 255, 9, 9, 9, 255, 9, 9, 9, 255};
    R_Texture mine, other;
    mine.SetImage(GL_TEXTURE_2D, GL_RGBA8, size, GL_RGBA, GL_UNSIGNED_BYTE, grey);
    other.SetImage(GL_TEXTURE_2D, GL_RGBA8, size, GL_RGBA, GL_UNSIGNED_BYTE, grey);
    // The other texture is bound on both units, so an upload that relied on an existing binding
    // would land in it and show up in the check of its texel (1, 1).
    GLEntryTable::glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, other.id);
    GLEntryTable::glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, other.id);

    const int offset[3] = {1, 1, 0}, one[3] = {1, 1, 1};
    const uint8_t yellow[4] = {255, 255, 0, 255};
    mine.SetSubImage(offset, one, GL_RGBA, GL_UNSIGNED_BYTE, yellow);

    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(GLuint(bound), other.id); // the binding is put back
    LRV_Image img;
    ReadTextureToImage(LRV_Vec<2, int>(2, 2), mine, img, GL_RGBA, false);
    EXPECT_EQ(At(img, 1, 1), LRV_RGBA8(255, 255, 0, 255));
    EXPECT_EQ(At(img, 0, 0), LRV_RGBA8(9, 9, 9, 255));
    ReadTextureToImage(LRV_Vec<2, int>(2, 2), other, img, GL_RGBA, false);
    EXPECT_EQ(At(img, 1, 1), LRV_RGBA8(9, 9, 9, 255));
    // Both units are unbound before the textures go, ending with unit 0 active again.
    glBindTexture(GL_TEXTURE_2D, 0);
    GLEntryTable::glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, 0);
    GLEntryTable::glActiveTexture(GL_TEXTURE0);
    mine.Release();
    other.Release();
}

TEST_F(GLWindow, ThreeDimensionalTextureUploadAndReadBack)
{
    uint8_t texels[2 * 2 * 2 * 4];
    for (int i = 0; i < 8; ++i) {
        // Red tells the texels apart: 0, 30, 60 and so on up to 210, which still fits a byte.
        texels[i * 4 + 0] = uint8_t(i * 30);
        texels[i * 4 + 1] = 1;
        texels[i * 4 + 2] = 2;
        texels[i * 4 + 3] = 255;
    }
    const int size[3] = {2, 2, 2};
    R_Texture t;
    t.SetImage(GL_TEXTURE_3D, GL_RGBA8, size, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    ASSERT_NE(t.id, 0u);
    // Only the first slice's region is copied, though GL writes all slices.
    LRV_Image img;
    ReadTextureToImage(LRV_Vec<2, int>(2, 2), t, img, GL_RGBA, false);
    ASSERT_EQ(img.width, 2);
    // Texel (1, 1) of the first slice is number 1 * 2 + 1 = 3, so its red is 3 * 30 = 90.
    EXPECT_EQ(At(img, 1, 1).r, 90);
    t.Release();
}

TEST_F(GLWindow, TextureReadBackIsClippedToTheTexture)
{
    uint8_t texels[3 * 2 * 4];
    for (int i = 0; i < 6; ++i) {
        texels[i * 4 + 0] = uint8_t(10 + i);
        texels[i * 4 + 1] = 100;
        texels[i * 4 + 2] = 200;
        texels[i * 4 + 3] = 128;
    }
    const int size[3] = {3, 2, 1};
    R_Texture t;
    t.SetImage(GL_TEXTURE_2D, GL_RGBA8, size, GL_RGBA, GL_UNSIGNED_BYTE, texels);

    struct Case {
        int w, h;
    } cases[] = {{3, 2}, {2, 1}, {5, 4}};
    // The sizes asked for are the texture's own, a smaller one that crops it and a larger one that
    // reaches past it.
    for (const Case& c : cases) {
        LRV_Image img;
        img.Reset(c.w, c.h, LRV_IMAGE_RGB8);
        // The image already has the right size and format, so pixels the read-back fails to write
        // would keep 77 instead of the expected zero.
        std::fill(img.pixels, img.pixels + img.pixelCount * 3, uint8_t(77)); // stale contents
        ReadTextureToImage(LRV_Vec<2, int>(c.w, c.h), t, img, GL_RGB, false);
        ASSERT_EQ(img.width, c.w);
        ASSERT_EQ(img.height, c.h);
        ASSERT_EQ(img.channels, 3);
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) {
                // Inside the 3 x 2 texture red is 10 + y * 3 + x, for example 15 at (2, 1);
                // outside it the pixel is black. Rows must be packed tightly: three RGB texels
                // take 9 bytes, which GL's default pack alignment would pad to 12.
                LRV_RGBA8 want = (x < 3 && y < 2) ? LRV_RGBA8(uint8_t(10 + y * 3 + x), 100, 200) : LRV_RGBA8(0, 0, 0);
                EXPECT_EQ(At(img, x, y), want) << c.w << "x" << c.h << " at " << x << "," << y;
            }
    }

    // Alpha: forced to 255, or divided out.
    LRV_Image img;
    ReadTextureToImage(LRV_Vec<2, int>(3, 2), t, img, GL_RGBA, false);
    EXPECT_EQ(At(img, 0, 0), LRV_RGBA8(10, 100, 200, 255));
    ReadTextureToImage(LRV_Vec<2, int>(3, 2), t, img, GL_RGBA, true);
    // Each colour is multiplied by 255 / 128 and cut to a whole number: 10 gives 19.9 and so 19,
    // 100 gives 199, and 200 gives 398, held at 255. Alpha itself is kept.
    EXPECT_EQ(At(img, 0, 0), LRV_RGBA8(19, 199, 255, 128));

    // Empty sizes and other formats give the empty image.
    ReadTextureToImage(LRV_Vec<2, int>(0, 2), t, img, GL_RGBA, false);
    EXPECT_EQ(img.pixels, nullptr);
    ReadTextureToImage(LRV_Vec<2, int>(3, 2), t, img, GL_BGRA, false);
    EXPECT_EQ(img.pixels, nullptr);
    // A record without a texture reads nothing: zeros.
    ReadTextureToImage(LRV_Vec<2, int>(2, 2), R_Texture(), img, GL_RGB, false);
    // The image still gets the size asked for, unlike the empty results above.
    EXPECT_EQ(At(img, 1, 1), LRV_RGBA8(0, 0, 0));
    t.Release();
}

TEST_F(GLWindow, FrameReadBackFormats)
{
    glColor4ub(12, 34, 56, 78);
    glRectf(0, 0, kSize, kSize);
    context->Present();
    LRV_Image img;
    ReadPixelsToImage(LRV_Rect{4, 4, 14.9f, 9}, img, GL_RGB);
    // The width 14.9 - 4 = 10.9 is cut down to 10, not rounded up.
    EXPECT_EQ(img.width, 10);
    EXPECT_EQ(img.height, 5);
    EXPECT_EQ(img.channels, 3);
    EXPECT_EQ(img.format, LRV_IMAGE_RGB8);
    // The last pixel shows whether rows are packed. Ten RGB pixels take 30 bytes; padded to 32,
    // row 4 would start 8 bytes late and this lookup would hit the wrong channels.
    EXPECT_EQ(At(img, 9, 4), LRV_RGBA8(12, 34, 56));
    ReadPixelsToImage(LRV_Rect{4, 4, 14, 9}, img, GL_RGBA);
    EXPECT_EQ(img.format, LRV_IMAGE_RGBA8);
    // Drawn with alpha 78, yet read back as opaque.
    EXPECT_EQ(At(img, 0, 0), LRV_RGBA8(12, 34, 56, 255));

    // Half a pixel of width is cut to 0, which gives the empty image.
    ReadPixelsToImage(LRV_Rect{4, 4, 4.5f, 9}, img, GL_RGBA);
    EXPECT_EQ(img.width, 0);
    EXPECT_EQ(img.pixels, nullptr);
    ReadPixelsToImage(LRV_Rect{4, 4, 14, 9}, img, GL_LUMINANCE);
    EXPECT_EQ(img.pixels, nullptr);
}

TEST_F(GLWindow, LineGridAndBoxOutline)
{
    R_VertexBatch b;
    b.mode = GL_LINES;
    b.SetColour(1, 1, 1, 1);
    // Smoothing would spread a line over neighbouring pixels in partial shades, and the exact
    // comparisons would fail.
    glDisable(GL_LINE_SMOOTH);
    for (int i = 8; i < kSize; i += 16) {
        // The half puts the line on pixel centres, so it lights column i alone; on a whole number
        // it would run along the border of two columns. The lines are at 8, 24, 40 and 56.
        b.AddVertex2D(LRV_Vec<2, float>(i + 0.5f, 0));
        b.AddVertex2D(LRV_Vec<2, float>(i + 0.5f, kSize));
        b.AddVertex2D(LRV_Vec<2, float>(0, i + 0.5f));
        b.AddVertex2D(LRV_Vec<2, float>(kSize, i + 0.5f));
    }
    b.Draw();
    LRV_Image img = Frame();
    const LRV_RGBA8 white(255, 255, 255, 255);
    for (int i = 8; i < kSize; i += 16) {
        EXPECT_EQ(At(img, i, 3), white) << i;
        EXPECT_EQ(At(img, 3, i), white) << i;
        EXPECT_EQ(At(img, i + 4, i + 4), kBlack) << i;
    }
    EXPECT_EQ(At(img, 40, 24), white); // crossing

    // A box's twelve edges seen from the front: its outline.
    glClear(GL_COLOR_BUFFER_BIT);
    b.Clear();
    // Smallest x, y, z, then largest. Seen straight on, the front and back edges coincide and the
    // four edges along z shrink to points.
    const float box[6] = {10.5f, 20.5f, -0.5f, 50.5f, 40.5f, 0.5f};
    b.AddBoxLines(box);
    b.Draw();
    img = Frame();
    EXPECT_EQ(At(img, 30, 20), white);
    EXPECT_EQ(At(img, 30, 40), white);
    EXPECT_EQ(At(img, 10, 30), white);
    EXPECT_EQ(At(img, 50, 30), white);
    EXPECT_EQ(At(img, 30, 30), kBlack);
}

TEST_F(GLWindow, ProgramWithAUniform)
{
    // ftransform applies the fixture's matrices, so the quad can still be given in pixels.
    const char* vs = "void main() { gl_Position = ftransform(); }";
    const char* fs = "uniform vec4 u_colour;\nvoid main() { gl_FragColor = u_colour; }";
    R_Program p;
    testing::internal::CaptureStdout();
    ASSERT_TRUE(p.Build(vs, fs));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    // glUniform4fv sets the uniform of the program in use, so this has to come first.
    GLEntryTable::glUseProgram(p.program);
    GLint where = GLEntryTable::glGetUniformLocation(p.program, "u_colour");
    ASSERT_GE(where, 0);
    // Multiples of 1/5 map to whole bytes: 0.2 * 255 = 51, 0.4 gives 102 and 0.6 gives 153.
    const float colour[4] = {0.2f, 0.4f, 0.6f, 1.0f};
    GLEntryTable::glUniform4fv(where, 1, colour);
    R_VertexBatch b;
    b.SetScreenQuad(0, 0, kSize, kSize);
    b.Draw();
    // Also needed for the rebuild below: GL only marks a program for deletion while it is in use,
    // and the old name would stay valid.
    GLEntryTable::glUseProgram(0);
    LRV_Image img = Frame();
    EXPECT_EQ(At(img, 32, 32), LRV_RGBA8(51, 102, 153, 255));

    // From pieces, and a rebuild deletes the old program.
    const GLuint old = p.program;
    // The null pointer ends the list; no count is passed.
    const char* vLines[] = {"void main()", " { gl_Position = ftransform(); }", nullptr};
    const char* fLines[] = {"uniform float u_grey;\n", "void main() { gl_FragColor = vec4(vec3(u_grey), 1.0); }",
                            nullptr};
    ASSERT_TRUE(p.BuildFromLines(vLines, fLines));
    EXPECT_NE(p.program, old);
    GLint status = 0;
    // Empties GL's error flags, so that the error checked below can come only from the query after
    // this loop.
    while (glGetError() != GL_NO_ERROR) {
    }
    GLEntryTable::glGetProgramiv(old, GL_LINK_STATUS, &status); // no such program any more
    EXPECT_EQ(glGetError(), GLenum(GL_INVALID_VALUE));
    GLEntryTable::glUseProgram(p.program);
    // colour + 2 points at 0.6, hence the grey of 153.
    GLEntryTable::glUniform1fv(GLEntryTable::glGetUniformLocation(p.program, "u_grey"), 1, colour + 2);
    b.Draw();
    GLEntryTable::glUseProgram(0);
    img = Frame();
    EXPECT_EQ(At(img, 5, 5), LRV_RGBA8(153, 153, 153, 255));
    GLEntryTable::glDeleteProgram(p.program);
}

// A program that does not build is deleted (never kept to be drawn with);
// the driver's logs are printed, or handed to the caller who asks for them.
TEST_F(GLWindow, BrokenShaderPrintsItsLogs)
{
    R_Program p;
    testing::internal::CaptureStdout();
    bool ok = p.Build("void main() { gl_Position = ftransform(); }", "void main() { gl_FragColor = oops; }");
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(ok);
    EXPECT_EQ(p.program, 0u);
    // rfind with position 0 matches only at the start, so this says the output begins with the
    // heading.
    EXPECT_EQ(out.rfind("Shader:\n", 0), 0u) << out;
    EXPECT_NE(out.find("oops"), std::string::npos) << out;
    EXPECT_EQ(out.back(), '\n');
    // The log length GL reports includes the closing zero, which must not be printed.
    EXPECT_EQ(out.find('\0'), std::string::npos);

    // Stages that compile but do not link: the link log.
    const char* vertex = "void main() { gl_Position = ftransform(); }";
    // Reading a varying that the vertex stage never writes is legal within one stage and only
    // fails when the two are linked.
    const char* unlinked = "varying vec4 v_never; void main() { gl_FragColor = v_never; }";
    testing::internal::CaptureStdout();
    EXPECT_FALSE(p.Build(vertex, unlinked));
    out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(p.program, 0u);
    EXPECT_EQ(out.rfind("Program:\n", 0), 0u) << out;

    // With a log asked for, nothing is printed: the log holds it all.
    std::string log;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(p.Build(vertex, "void main() { gl_FragColor = oops; }", &log));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_NE(log.find("oops"), std::string::npos) << log;
    EXPECT_NE(FirstLogLine(log).find("oops"), std::string::npos) << log;
    // Blank lines are skipped and the blanks around the text are trimmed, the carriage return
    // included.
    EXPECT_EQ(FirstLogLine("\n  \n\tfirst words \r\nsecond\n"), "first words");
    EXPECT_EQ(FirstLogLine(""), "no reason given");

    // A missing source compiles as an empty one: it fails, it does not crash.
    testing::internal::CaptureStdout();
    EXPECT_FALSE(p.Build(nullptr, nullptr));
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Shader:\n"), std::string::npos);
    EXPECT_EQ(p.program, 0u);

    // Built again after a failure, the program is kept.
    EXPECT_TRUE(p.Build(vertex, "void main() { gl_FragColor = vec4(1.0); }"));
    EXPECT_NE(p.program, 0u);
    GLEntryTable::glDeleteProgram(p.program);
}

TEST_F(GLWindow, BoxFacesFillAndEmptyBatchesDrawNothing)
{
    R_VertexBatch empty;
    empty.Draw();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    R_VertexBatch b;
    b.SetColour(0, 0, 1, 1);
    b.SetBox(LRV_Vec<3, float>(20, 20, -0.5f), LRV_Vec<3, float>(44, 44, 0.5f));
    EXPECT_EQ(b.mode, GLenum(GL_QUADS));
    // Six faces with four vertices each.
    EXPECT_EQ(b.Count(), 24);
    // The side faces are edge-on in this projection, so the blue pixel must come from the front or
    // back face, and GL keeps only one wound counter-clockwise as seen.
    glEnable(GL_CULL_FACE); // only the faces turned towards the viewer
    b.Draw();
    glDisable(GL_CULL_FACE);
    LRV_Image img = Frame();
    EXPECT_EQ(At(img, 32, 32), LRV_RGBA8(0, 0, 255, 255));
    EXPECT_EQ(At(img, 19, 32), kBlack);
}
