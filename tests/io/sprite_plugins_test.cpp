// Slices, 2D and isometric sprites, read back as pictures.
#include "io/iso_plugin.h"
#include "io/slice_plugin.h"
#include "io/sprite_2d_plugin.h"

#include "base/image.h"
#include "base/png.h"
#include "io_test_support.h"

#include <map>
#include <memory>

namespace {

// Loads a PNG written by an export. Failed expectations do not stop it, so after a failed read the
// caller still gets an image and its own size checks have to catch it. The RGBA8 check matters
// because Pixel steps four bytes per pixel.
LRV_Image ReadPicture(const std::string& path)
{
    LRV_Image image;
    EXPECT_TRUE(ReadPNG(path.c_str(), &image)) << path;
    EXPECT_EQ(image.format, LRV_IMAGE_RGBA8);
    return image;
}

// Does no bounds check, so callers must stay inside the picture. For x = 2 it reads bytes 8 to 11
// of the row.
LRV_RGBA8 Pixel(const LRV_Image& image, int x, int y)
{
    const uint8_t* p = image.Row(y) + x * 4;
    return LRV_RGBA8(p[0], p[1], p[2], p[3]);
}

// Compares a picture, top row first, with rows of characters standing for
// colours; "." is transparent.
void ExpectPicture(const LRV_Image& image, const std::vector<std::string>& rows,
                   const std::map<char, LRV_RGBA8>& colours)
{
    // A failed assertion leaves only this helper, before the loops can index past either side.
    // Only rows[0] is measured, so the rows must not be empty and all need the same length.
    ASSERT_EQ(image.height, int(rows.size()));
    ASSERT_EQ(image.width, int(rows[0].size()));
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const char key = rows[size_t(y)][size_t(x)];
            // A "." demands zero in the colour channels as well as in alpha. A character without
            // an entry in the map makes at() throw instead of passing quietly.
            const LRV_RGBA8 want = key == '.' ? LRV_RGBA8(0, 0, 0, 0) : colours.at(key);
            const LRV_RGBA8 got = Pixel(image, x, y);
            EXPECT_EQ(got.ToWord(), want.ToWord()) << "pixel " << x << ", " << y << " should be " << key;
        }
}

LRV_RGBA8 Colour(int index)
{
    return TestPalette().colours[size_t(index)];
}

TEST(SliceExport, SlicesStackUpward)
{
    ScratchDir dir;
    // A single voxel must give a 1 x 1 picture, which shows that slices get no margin.
    const QD_PaletteModel one = MakeModel(LRV_Vec3i(1, 1, 1), {{0, 0, 0, 5}});
    QD_Plugin_Slice slice;
    ASSERT_TRUE(slice.ExportModel(dir.File("one.png").c_str(), "", &one, nullptr));
    const LRV_Image single = ReadPicture(dir.File("one.png"));
    EXPECT_EQ(single.width, 1);
    EXPECT_EQ(single.height, 1);
    EXPECT_EQ(Pixel(single, 0, 0).ToWord(), Colour(5).ToWord());

    // 4 x 3 x 2: the top three rows are slice z = 1, y growing upward.
    QD_PaletteModel m = MakeModel(LRV_Vec3i(4, 3, 2), {{0, 0, 0, 1}, {3, 2, 0, 2}, {1, 0, 1, 3}, {2, 2, 1, 4}});
    // Changed only in this model, so the expected colour below needs the same edit.
    m.palette.colours[2].a = 128; // alpha as stored
    // Voxel (x, y, z) lands in column x, row (1 - z) * 3 + (2 - y). So (3, 2, 0) is row 3 + 0 = 3
    // and (1, 0, 1) is row 0 + 2 = 2.
    ASSERT_TRUE(slice.ExportModel(dir.File("s.png").c_str(), "", &m, nullptr));
    LRV_RGBA8 half = Colour(2);
    half.a = 128;
    ExpectPicture(ReadPicture(dir.File("s.png")),
                  {"..4.",
                   "....",
                   ".3..",
                   "...2",
                   "....",
                   "1..."},
                  {{'1', Colour(1)}, {'2', half}, {'3', Colour(3)}, {'4', Colour(4)}});
}

const LRV_RGBA8 kBlack(0, 0, 0, 255);

TEST(Sprite2DExport, PlainAndOutlinedFrontViews)
{
    // Columns seen along +y: (0, 0) colour 1 in front, (1, 0) and (0, 1)
    // colour 2 one cell behind, (1, 1) empty.
    const QD_PaletteModel m = MakeModel(LRV_Vec3i(2, 2, 2), {{0, 0, 0, 1}, {1, 1, 0, 2}, {0, 1, 1, 2}});
    struct Case {
        int outline;
        std::vector<std::string> rows;
    };
    // Each column becomes a 3 x 3 block, so 2 x 2 columns give 6 x 6 pixels. With the outline,
    // blocks get black edges towards empty space, but where the front block meets one a cell
    // behind, the line is drawn on the farther block only: the "1" pixels reach the shared edge in
    // the middle row, and the lone K in the front block's top right corner touches the empty
    // column diagonally.
    const Case cases[] = {
        {0, {"222...",
             "222...",
             "222...",
             "111222",
             "111222",
             "111222"}},
        {1, {"KKK...",
             "K2K...",
             "KKK...",
             "K1KKKK",
             "K11K2K",
             "KKKKKK"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.outline);
        ScratchDir dir;
        QD_Plugin_2D flat;
        flat.m_size = 3;
        // The shadow is on by default; it is turned off so that the blocks can be compared with
        // the plain palette colours.
        flat.m_shadow = 0;
        flat.m_outline = c.outline;
        ASSERT_TRUE(flat.ExportModel(dir.File("front.png").c_str(), "", &m, nullptr));
        ExpectPicture(ReadPicture(dir.File("front.png")), c.rows,
                      {{'1', Colour(1)}, {'2', Colour(2)}, {'K', kBlack}});
    }
}

// Colour (200, 100, 50) through the default factors.
const std::map<char, LRV_RGBA8> kIsoColours = {
    {'T', LRV_RGBA8(220, 110, 55)}, {'L', LRV_RGBA8(60, 30, 20)},   {'R', LRV_RGBA8(160, 80, 40)},
    {'B', LRV_RGBA8(231, 131, 81)}, {'O', LRV_RGBA8(0, 0, 0, 255)},
};

QD_PaletteModel IsoVoxel()
{
    QD_PaletteModel m = MakeModel(LRV_Vec3i(1, 1, 1), {{0, 0, 0, 1}});
    // These channels make the face factors easy to read in kIsoColours: top 1.1 gives (220, 110,
    // 55), right 0.8 gives (160, 80, 40), and left 0.3, 0.3, 0.4 gives (60, 30, 20).
    m.palette.colours[1] = LRV_RGBA8(200, 100, 50);
    return m;
}

TEST(IsoExport, SmallCubesPixelExact)
{
    ScratchDir dir;
    QD_Plugin_Iso iso;
    // Set directly, so ReadOptions neither clamps these values nor derives the step from the size.
    iso.m_size = 1;
    iso.m_step = 2;
    iso.m_height = 2;
    iso.m_views = 1;
    iso.m_outline = 0;
    const QD_PaletteModel m = IsoVoxel();
    ASSERT_TRUE(iso.ExportModel(dir.File("plain.png").c_str(), "", &m, nullptr));
    ExpectPicture(ReadPicture(dir.File("plain.png")),
                  {"........",
                   "........",
                   "...TT...",
                   "..TTTT..",
                   "..LTTR..",
                   "..LLRR..",
                   "...LR...",
                   "........",
                   "........"},
                  kIsoColours);

    // The outline makes the picture 9 columns wide instead of 8, and besides the black rim the
    // inner edges between the faces get the lighter colour B.
    iso.m_outline = 1;
    ASSERT_TRUE(iso.ExportModel(dir.File("outlined.png").c_str(), "", &m, nullptr));
    ExpectPicture(ReadPicture(dir.File("outlined.png")),
                  {".........",
                   ".........",
                   "...OOO...",
                   "..OTTTO..",
                   "..OBBBO..",
                   "..OLBRO..",
                   "...OOO...",
                   ".........",
                   "........."},
                  kIsoColours);
}

TEST(IsoExport, DefaultsGiveTheDocumentedSizeAndRepeatExactly)
{
    ScratchDir dir;
    QD_Plugin_Iso iso;
    const QD_PaletteModel one = IsoVoxel();
    ASSERT_TRUE(iso.ExportModel(dir.File("one.png").c_str(), "", &one, nullptr));
    const LRV_Image picture = ReadPicture(dir.File("one.png"));
    // Four views side by side, each 25 pixels wide for a single voxel.
    EXPECT_EQ(picture.width, 100);
    EXPECT_EQ(picture.height, 25);

    // A model that looks different from every side: two exports with the
    // same plug-in give the same file, and the model handed in is not turned.
    std::mt19937 rng(11);
    const QD_PaletteModel m = RandomModel(rng, LRV_Vec3i(5, 3, 4), 0.5f, 5);
    // A copy taken before the export, to compare with the model afterwards.
    const QD_Model before(m.model);
    ASSERT_TRUE(iso.ExportModel(dir.File("a.png").c_str(), "", &m, nullptr));
    EXPECT_TRUE(m.model.Equals(before));
    // Uses the same plug-in object on purpose: anything the first export left behind in it could
    // show up as different bytes.
    ASSERT_TRUE(iso.ExportModel(dir.File("b.png").c_str(), "", &m, nullptr));
    EXPECT_EQ(ReadFileBytes(dir.File("a.png")), ReadFileBytes(dir.File("b.png")));
    // The four views differ: the first and second quarters of the picture.
    const LRV_Image views = ReadPicture(dir.File("a.png"));
    const int quarter = views.width / 4;
    bool differ = false;
    for (int y = 0; y < views.height && !differ; ++y)
        for (int x = 0; x < quarter && !differ; ++x)
            differ = Pixel(views, x, y).ToWord() != Pixel(views, x + quarter, y).ToWord();
    EXPECT_TRUE(differ);
}

TEST(IsoOptions, ReadAndClamped)
{
    struct Case {
        const char* text;
        int size, step, height, views, outline;
    };
    // The step is twice the size. Sizes are held to 1..8, heights to 1..24 and views to 1..4, and
    // outline 5 becomes 1. A size that parses also moves the height from 6 to 12 unless a height
    // is given, while 'big' counts as no size at all and leaves both defaults.
    const Case cases[] = {
        {"", 3, 6, 6, 4, 1},
        {"size : '4'", 4, 8, 12, 4, 1},
        {"size : '0'", 1, 2, 12, 4, 1},
        {"size : '20'", 8, 16, 12, 4, 1},
        {"size : '2' height : '30'", 2, 4, 24, 4, 1},
        {"height : '0'", 3, 6, 1, 4, 1},
        {"view : '7'", 3, 6, 6, 4, 1},
        {"view : '0'", 3, 6, 6, 1, 1},
        {"outline : '5'", 3, 6, 6, 4, 1},
        {"outline : '0'", 3, 6, 6, 4, 0},
        {"size : 'big' view : ''", 3, 6, 6, 4, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TestConfig config(std::string("io_iso : { ") + c.text + " }", "io_iso");
        QD_IsoOptions o;
        o.ReadOptions(config.section.node);
        EXPECT_EQ(o.m_size, c.size);
        EXPECT_EQ(o.m_step, c.step);
        EXPECT_EQ(o.m_height, c.height);
        EXPECT_EQ(o.m_views, c.views);
        EXPECT_EQ(o.m_outline, c.outline);
    }

    TestConfig colours("io_iso : { top : '2' left : '0.1 0.2 0.3' right : '1 2' }", "io_iso");
    QD_IsoOptions o;
    // One number fills all three channels, three set them one by one, and any text that does not
    // parse keeps the default.
    o.ReadOptions(colours.section.node);
    EXPECT_EQ(o.m_top, LRV_Vec3f(2.0f, 2.0f, 2.0f));
    EXPECT_EQ(o.m_left, LRV_Vec3f(0.1f, 0.2f, 0.3f));
    EXPECT_EQ(o.m_right, LRV_Vec3f(0.8f, 0.8f, 0.8f)) << "two numbers do not parse";

    // "top" 2 doubles the top faces, clamped at 255.
    ScratchDir dir;
    std::unique_ptr<QD_Plugin> iso(NewConfiguredPlugin<QD_Plugin_Iso>(colours.dir.File("config.txt")));
    const QD_PaletteModel m = IsoVoxel();
    ASSERT_TRUE(iso->ExportModel(dir.File("top.png").c_str(), "", &m, nullptr));
    const LRV_Image picture = ReadPicture(dir.File("top.png"));
    // One matching pixel is enough, since the default outline recolours part of the top face. The
    // doubled colour is (400, 200, 100), whose red is cut to 255.
    bool found = false;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            found = found || Pixel(picture, x, y).ToWord() == LRV_RGBA8(255, 200, 100).ToWord();
    EXPECT_TRUE(found);
}

TEST(Sprite2DOptions, ReadAndClamped)
{
    struct Case {
        const char* text;
        int size, shadow, outline;
    };
    // Sizes are held to 1..32. Unlike the isometric options, an outline of 2 is kept as it is.
    const Case cases[] = {
        {"", 16, 1, 0},
        {"size : '100'", 32, 1, 0},
        {"size : '-3'", 1, 1, 0},
        {"shadow : '0' outline : '2'", 16, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TestConfig config(std::string("io_2d : { ") + c.text + " }", "io_2d");
        QD_Sprite2DOptions o;
        o.ReadOptions(config.section.node);
        EXPECT_EQ(o.m_size, c.size);
        EXPECT_EQ(o.m_shadow, c.shadow);
        EXPECT_EQ(o.m_outline, c.outline);
    }
}

} // namespace
