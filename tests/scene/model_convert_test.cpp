/*
 * Checks the conversions between voxel models and pictures, and the list of exposed voxel faces.
 * Front views of small models are compared pixel by pixel: x selects the column, z the row, and
 * the voxel with the smallest y is the one seen. Pictures become models one voxel deep in y,
 * coloured from a palette. The last test joins both directions through a record that carries its
 * own palette. Voxels are packed as x, y, z and colour from the lowest byte up, which some checks
 * take apart by shifting.
 */
#include "scene/model_convert.h"
#include "scene/palette_model.h"

#include "base/image.h"
#include "scene/model.h"
#include "scene/palette.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Holds only for formats of four bytes per pixel and for x and y inside the image, as nothing is
// checked here.
const uint8_t* Px(const LRV_Image& image, int x, int y)
{
    return image.Row(y) + x * 4;
}

// Alpha is compared too, which is what tells opaque black from a clear pixel.
bool HasColour(const LRV_Image& image, int x, int y, LRV_RGBA8 c)
{
    const uint8_t* p = Px(image, x, y);
    return p[0] == c.r && p[1] == c.g && p[2] == c.b && p[3] == c.a;
}

// The two entries differ in each channel, so a mixed-up index or channel shows in the pixels.
QD_Palette TestPalette()
{
    QD_Palette palette;
    palette.colours[1] = LRV_RGBA8(200, 100, 50, 255);
    palette.colours[2] = LRV_RGBA8(20, 40, 60, 255);
    return palette;
}

} // namespace

TEST(ModelConvert, FrontViewFillsOneBlockPerColumn)
{
    QD_Palette palette = TestPalette();
    QD_Model model(LRV_Vec3i(4, 8, 4));
    model.voxels.Push(PackVoxel(2, 5, 3, 1));
    const LRV_RGBA8 colour = palette.colours[1];
    const LRV_RGBA8 black(0, 0, 0, 255), clear(0, 0, 0, 0);

    LRV_Image image;
    ASSERT_TRUE(RenderModelFront(model, palette, image, 3, false, false));
    EXPECT_EQ(image.format, LRV_IMAGE_RGBA8);
    EXPECT_EQ(image.width, 12);
    // The height comes from z (4 * 3 = 12); the depth of 8 along y has no part in it.
    EXPECT_EQ(image.height, 12);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x) {
            // At 3 pixels per voxel, x = 2 covers columns 6 to 8 and z = 3 covers rows 9 to 11, so
            // rows grow with z.
            const bool inBlock = x >= 6 && x <= 8 && y >= 9 && y <= 11;
            EXPECT_TRUE(HasColour(image, x, y, inBlock ? colour : clear)) << x << "," << y;
        }

    // With the last flag set, the rim of the block turns black and, at 3 pixels, only the centre
    // (7, 10) keeps its colour.
    ASSERT_TRUE(RenderModelFront(model, palette, image, 3, false, true));
    for (int y = 9; y <= 11; ++y)
        for (int x = 6; x <= 8; ++x)
            EXPECT_TRUE(HasColour(image, x, y, x == 7 && y == 10 ? colour : black)) << x << "," << y;
    // The outline is drawn inside the block; the pixel next to it stays clear.
    EXPECT_TRUE(HasColour(image, 5, 10, clear));
}

TEST(ModelConvert, FrontViewShowsTheFrontMostVoxel)
{
    QD_Palette palette = TestPalette();
    // Both list orders are tried, because the nearer voxel must win by its y of 1 against 4, not
    // by being pushed first or last.
    for (bool nearFirst : {true, false}) {
        QD_Model model(LRV_Vec3i(1, 8, 1));
        if (nearFirst) {
            model.voxels.Push(PackVoxel(0, 1, 0, 1));
            model.voxels.Push(PackVoxel(0, 4, 0, 2));
        } else {
            model.voxels.Push(PackVoxel(0, 4, 0, 2));
            model.voxels.Push(PackVoxel(0, 1, 0, 1));
        }
        model.voxels.Push(PackVoxel(5, 0, 0, 2)); // outside the model: not drawn
        LRV_Image image;
        ASSERT_TRUE(RenderModelFront(model, palette, image, 1, false, false));
        EXPECT_EQ(image.width, 1);
        EXPECT_TRUE(HasColour(image, 0, 0, palette.colours[1])) << nearFirst;
    }
}

TEST(ModelConvert, FrontViewShading)
{
    QD_Palette palette = TestPalette();
    // Column 0 (y = 5) lies behind its right neighbour, column 1 (y = 2).
    QD_Model model(LRV_Vec3i(2, 8, 1));
    model.voxels.Push(PackVoxel(0, 5, 0, 1));
    model.voxels.Push(PackVoxel(1, 2, 0, 2));
    LRV_Image image;
    ASSERT_TRUE(RenderModelFront(model, palette, image, 4, true, false));

    // Left edge of the far column: every corner open, colour kept.
    EXPECT_TRUE(HasColour(image, 0, 0, palette.colours[1]));
    // Towards the nearer column the right corners weigh 2 of 4: at fx = 3/4,
    // k = 55 / 4 * 2.5, so 200 - 55 + 34.375 -> 179.
    const uint8_t* p = Px(image, 3, 2);
    EXPECT_EQ(p[0], 179);
    // The change is the same for each channel, -55 + 34.375 = -20.625: 100 gives 79.375 and 50
    // gives 29.375, stored as 79 and 29. Alpha is left alone.
    EXPECT_EQ(p[1], 79);
    EXPECT_EQ(p[2], 29);
    EXPECT_EQ(p[3], 255);
    // The nearer column has nothing in front of it: unchanged everywhere.
    for (int y = 0; y < 4; ++y)
        for (int x = 4; x < 8; ++x)
            EXPECT_TRUE(HasColour(image, x, y, palette.colours[2])) << x << "," << y;
}

TEST(ModelConvert, FrontViewOfNothingFails)
{
    QD_Palette palette = TestPalette();
    QD_Model model(LRV_Vec3i(4, 4, 4));
    LRV_Image image;
    // The image is loaded beforehand, so the check below proves that a failed render also discards
    // the old picture.
    image.Reset(2, 2, LRV_IMAGE_RGBA8);
    EXPECT_FALSE(RenderModelFront(model, palette, image, 2, true, true));
    EXPECT_FALSE(image.IsLoaded());

    model.voxels.Push(PackVoxel(0, 0, 0, 1));
    // The model now has a voxel to draw, so the failure comes from the block size of 0.
    EXPECT_FALSE(RenderModelFront(model, palette, image, 0, false, false));
    EXPECT_FALSE(image.IsLoaded());
}

TEST(ModelConvert, ExposedFacesOfOneVoxel)
{
    LRV_Array<uint32_t> voxels;
    voxels.Push(PackVoxel(0, 0, 0, 7));
    LRV_Array<QD_FaceCorner> corners;
    // Running totals: the corners of direction k lie from counts[k] up to counts[k + 1], hence
    // seven entries for six directions. One face adds 4 corners.
    int counts[7];
    CountExposedFaces(LRV_Vec3i(1, 1, 1), voxels, corners, counts);
    const int expected[7] = {0, 4, 8, 12, 16, 20, 24};
    for (int k = 0; k < 7; ++k)
        EXPECT_EQ(counts[k], expected[k]) << k;
    ASSERT_EQ(corners.count, 24);
    // The order matters as well as the set: (0,0,1) x (0,1,1) = (-1,0,0), so the quad faces -X.
    const int minusX[4][3] = {{0, 0, 0}, {0, 0, 1}, {0, 1, 1}, {0, 1, 0}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(corners[i].x, minusX[i][0]);
        EXPECT_EQ(corners[i].y, minusX[i][1]);
        EXPECT_EQ(corners[i].z, minusX[i][2]);
    }
    for (const QD_FaceCorner& c : corners)
        EXPECT_EQ(c.colour, 7);
}

TEST(ModelConvert, ExposedFacesHideTouchingFacesAndWindOutwards)
{
    LRV_Array<uint32_t> voxels;
    voxels.Push(PackVoxel(1, 1, 1, 1));
    voxels.Push(PackVoxel(2, 1, 1, 2));
    LRV_Array<QD_FaceCorner> corners;
    int counts[7];
    CountExposedFaces(LRV_Vec3i(4, 4, 4), voxels, corners, counts);
    // Two voxels have 12 faces, and the touching pair is hidden, leaving 10 faces or 40 corners.
    // Along x each direction has one face, along y and z two.
    const int expected[7] = {0, 4, 8, 16, 24, 32, 40};
    for (int k = 0; k < 7; ++k)
        EXPECT_EQ(counts[k], expected[k]) << k;
    ASSERT_EQ(corners.count, 40);
    // -X of the first voxel only, +X of the second only.
    EXPECT_EQ(corners[0].colour, 1);
    EXPECT_EQ(corners[4].colour, 2);

    // Every quad's normal, by the right-hand rule, points along its direction.
    for (int k = 0; k < 6; ++k)
        for (int q = counts[k]; q < counts[k + 1]; q += 4) {
            LRV_Vec3i c0(corners[q].x, corners[q].y, corners[q].z);
            LRV_Vec3i c1(corners[q + 1].x, corners[q + 1].y, corners[q + 1].z);
            LRV_Vec3i c2(corners[q + 2].x, corners[q + 2].y, corners[q + 2].z);
            // For a unit square, one edge crossed with the diagonal gives exactly the unit normal,
            // so equality checks the quad's size along with its winding.
            LRV_Vec3i n = (c1 - c0).Cross(c2 - c0);
            LRV_Vec3i want(0, 0, 0);
            // k / 2 is the axis, and an odd k is its positive side.
            want[k / 2] = (k & 1) ? 1 : -1;
            EXPECT_EQ(n, want) << "direction " << k;
        }

    // A voxel at the edge of the size shows the face that points out of it.
    LRV_Array<uint32_t> edge;
    edge.Push(PackVoxel(0, 0, 0, 1));
    edge.Push(PackVoxel(1, 0, 0, 1));
    // corners still holds 40 entries from the call above, so a count of 40 also shows that the
    // list is replaced, not extended.
    CountExposedFaces(LRV_Vec3i(2, 1, 1), edge, corners, counts);
    EXPECT_EQ(corners.count, 40);
}

TEST(ModelConvert, ImageBecomesAStandingModel)
{
    QD_Palette palette;
    // Entries 3 and 9 are the same colour; the voxels below expect 3, the lower index.
    palette.colours[3] = LRV_RGBA8(10, 20, 30, 255);
    palette.colours[9] = LRV_RGBA8(10, 20, 30, 255);
    palette.colours[5] = LRV_RGBA8(250, 250, 250, 255);

    LRV_Image image;
    image.Reset(3, 2, LRV_IMAGE_RGBA8);
    // Only alpha 0 means no voxel: the pixel with alpha 1 still counts, and its 240 grey takes
    // entry 5. The near match 12, 22, 28 takes entry 3.
    const uint8_t pixels[] = {10, 20, 30, 255, 0, 0, 0, 0,  240, 240, 240, 1,
                              12, 22, 28, 255, 9, 9, 9, 0,  255, 255, 255, 255};
    std::memcpy(image.pixels, pixels, sizeof pixels);

    // Starts with another size and a voxel of its own, both of which the conversion has to
    // replace.
    QD_Model model(LRV_Vec3i(9, 9, 9));
    model.voxels.Push(PackVoxel(8, 8, 8, 1));
    ImageToModel(image, model, palette);
    EXPECT_EQ(model.size, LRV_Vec3i(3, 1, 2));
    ASSERT_EQ(model.voxels.count, 4); // the two transparent pixels make none
    // Sorted because the order in which voxels are listed is not part of the check.
    std::vector<uint32_t> got(model.voxels.begin(), model.voxels.end());
    std::sort(got.begin(), got.end());
    std::vector<uint32_t> want = {PackVoxel(0, 0, 0, 3), PackVoxel(2, 0, 0, 5), PackVoxel(0, 0, 1, 3),
                                  PackVoxel(2, 0, 1, 5)};
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want);

    // Only one colour besides nothing: index 0.
    QD_Palette lonely;
    lonely.colours.resize(1);
    ImageToModel(image, model, lonely);
    ASSERT_EQ(model.voxels.count, 4);
    EXPECT_EQ(model.voxels[0] >> 24, 0u);

    // Grey pictures are not used.
    LRV_Image grey;
    grey.Reset(4, 4, LRV_IMAGE_GREY8);
    ImageToModel(grey, model, palette);
    // The four voxels of the previous conversion must be gone too.
    EXPECT_EQ(model.voxels.count, 0);
}

TEST(ModelConvert, LargeImagesAreScaledIntoTheModel)
{
    QD_Palette palette;
    palette.colours[1] = LRV_RGBA8(255, 0, 0, 255);
    palette.colours[2] = LRV_RGBA8(0, 0, 255, 255);
    LRV_Image image;
    image.Reset(300, 150, LRV_IMAGE_RGBA8);
    for (int y = 0; y < 150; ++y)
        for (int x = 0; x < 300; ++x) {
            uint8_t* p = image.Row(y) + x * 4;
            p[0] = x < 150 ? 255 : 0;
            p[2] = x < 150 ? 0 : 255;
            p[3] = 255;
        }
    QD_Model model;
    ImageToModel(image, model, palette);
    // The longer side is brought to 256 and the other follows: 150 * 256 / 300 = 128.
    EXPECT_EQ(model.size, LRV_Vec3i(256, 1, 128));
    ASSERT_EQ(model.voxels.count, 256 * 128);
    for (uint32_t v : model.voxels) {
        const int x = int(v & 0xFF);
        // The colour border at column 150 of 300 lands at 150 * 256 / 300 = 128, exactly between
        // two voxels, so no column mixes both colours.
        EXPECT_EQ(int(v >> 24), x < 128 ? 1 : 2) << x;
        ASSERT_EQ((v >> 8) & 0xFF, 0u);
    }
}

TEST(ModelConvert, PictureRoundTripThroughThePluginRecord)
{
    QD_PaletteModel record;
    record.palette.colours[1] = LRV_RGBA8(255, 0, 0, 255);
    record.palette.colours[2] = LRV_RGBA8(0, 0, 255, 255);
    LRV_Image picture;
    picture.Reset(2, 1, LRV_IMAGE_RGBA8);
    uint8_t* p = picture.Row(0);
    const uint8_t pixels[8] = {255, 0, 0, 255, 0, 0, 255, 255};
    std::copy(pixels, pixels + 8, p);

    // This overload takes its colours from the record's own palette, as does the render below.
    ImageToModel(picture, record);
    ASSERT_EQ(record.model.voxels.count, 2);

    LRV_Image front;
    ASSERT_TRUE(RenderModelFront(record, front, 1, false, false));
    ASSERT_EQ(front.width, 2);
    // The bytes can match exactly because both pixels are opaque and their colours are palette
    // entries.
    EXPECT_TRUE(std::equal(pixels, pixels + 8, front.Row(0)));
}
