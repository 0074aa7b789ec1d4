#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "editor/app_event.h"
#include "model_gl_fixture.h"
#include "render/scene_renderer.h"
#include "scene/model.h"
#include "scene/node_path.h"
#include "scene/scene.h"
#include "tracer_fixture.h"

namespace {

constexpr int kConst = 0x800;

// The box [lo, hi) of one colour.
std::function<int(int, int, int)> Box(LRV_Vec3i lo, LRV_Vec3i hi, int colour)
{
    return [=](int x, int y, int z) {
        return x >= lo[0] && x < hi[0] && y >= lo[1] && y < hi[1] && z >= lo[2] && z < hi[2] ? colour : 0;
    };
}

// Ray parameters where the ray meets the box [lo - margin, hi + margin]; false when it misses.
bool HitsBox(const LRV_Ray& r, float lo, float hi, float margin)
{
    float t0 = -1e30f, t1 = 1e30f;
    for (int i = 0; i < 3; ++i) {
        const float a = (lo - margin - r.origin[i]) / r.dir[i];
        const float b = (hi + margin - r.origin[i]) / r.dir[i];
        t0 = std::max(t0, std::min(a, b));
        t1 = std::min(t1, std::max(a, b));
    }
    return t1 >= std::max(t0, 0.0f);
}

LRV_RGBA8 Mix(LRV_RGBA8 c, LRV_RGBA8 k, float f)
{
    auto m = [f](int a, int b) { return uint8_t(std::lround(a * (1 - f) + b * f)); };
    return LRV_RGBA8(m(c.r, k.r), m(c.g, k.g), m(c.b, k.b));
}

class ModelDrawGL : public ModelRendererGL {
protected:
    void SetUp() override
    {
        ModelRendererGL::SetUp();
        if (HasFatalFailure())
            return;
        renderer->SetPalette(TestPalette());
    }
    // Pixel of the point (x, y) of a top view made by TopView(cx, cy, half).
    static int Px(float v, float centre, float half) { return int((v - centre + half) / (2 * half) * kSide); }
};

// With constant colours alone the model shows its palette colour inside its
// silhouette and the background outside, to the pixel. Its empty-space grid
// is made on the CPU: the grid's GPU pass builds no program.
TEST_F(ModelDrawGL, ConstantColourFillsTheSilhouette)
{
    g_editorGlobals.m_rmFlags = kConst;
    SetLayers(LRV_Vec3i(16, 16, 16), Box(LRV_Vec3i(4, 4, 4), LRV_Vec3i(12, 12, 12), 37));
    DrawModel(TopView(8, 8, 16));
    const int lo = Px(4, 8, 16), hi = Px(12, 8, 16);
    int wrong = 0;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            const bool inside = x >= lo && x < hi && y >= lo && y < hi;
            wrong += !Near(Pixel(x, y), inside ? PaletteColour(37) : kBackground, 0);
        }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(renderer->m_distanceProgram, 0u);
}

// From an oblique perspective camera the silhouette is the box's projection:
// every pixel whose ray clearly hits the box shows the colour, every pixel
// whose ray clearly misses it the background.
TEST_F(ModelDrawGL, PerspectiveSilhouetteIsTheProjectedBox)
{
    g_editorGlobals.m_rmFlags = kConst;
    R_View v = LookAt(LRV_Vec3f(30, -16, 34), LRV_Vec3f(8, 8, 8), false, 0.3f);
    v.halfExtent[2] = 40;
    v.centre = LRV_Vec3f(0, 0, 41);
    // The box lies at x 24..32 of its edit box and is drawn with a transform
    // that moves it back to x 4..12.
    SetLayers(LRV_Vec3i(36, 16, 16), Box(LRV_Vec3i(24, 4, 4), LRV_Vec3i(32, 12, 12), 37));
    QD_Transform back;
    back.t[0] = -20;
    DrawModel(v, back);

    int inside = 0, wrong = 0;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            LRV_Ray r;
            v.GetRay(r, LRV_Vec2f((x + 0.5f) / kSide, (y + 0.5f) / kSide));
            if (HitsBox(r, 4, 12, -0.05f)) {
                ++inside;
                wrong += !Near(Pixel(x, y), PaletteColour(37), 0);
            } else if (!HitsBox(r, 4, 12, 0.05f)) {
                wrong += !Near(Pixel(x, y), kBackground, 0);
            }
        }
    EXPECT_GT(inside, 200);
    EXPECT_EQ(wrong, 0);
}

// One model drawn by the scene renderer (face meshes) and by the model
// renderer (ray cast) from one camera: the same silhouette, up to a pixel at
// its edges, and with constant colours alone its palette colour inside.
TEST_F(ModelDrawGL, SceneAndModelRenderersDrawTheSameSilhouette)
{
    g_editorGlobals.m_rmFlags = kConst;
    // A ball with a bar sticking out: an outline with a concave part.
    auto model = std::make_shared<QD_ShapeModel>(LRV_Vec3i(15, 10, 12));
    for (int z = 0; z < 12; ++z)
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 15; ++x) {
                const float dx = x + 0.5f - 5, dy = y + 0.5f - 5, dz = z + 0.5f - 6;
                const bool ball = dx * dx + dy * dy + dz * dz < 4.6f * 4.6f;
                const bool bar = x >= 9 && y >= 4 && y < 6 && z >= 2 && z < 4;
                if (ball || bar)
                    model->voxels.Push(PackVoxel(x, y, z, 37));
            }
    SceneBuilder builder;
    const std::shared_ptr<QD_XformNode> node = builder.Add(model, Translation(3, -2, 9));
    builder.Get();
    const std::shared_ptr<QD_Scene>& scene = builder.scene;
    const std::vector<std::shared_ptr<QD_XformNode>> open = {scene->root, node};

    Editor().OpenPath(open);
    QD_NodePath openPath;
    openPath.path = open;
    const QD_Transform transform = QD_Transform::Multiply(openPath.GetWorldTransform(), Editor().GetTransform());

    QD_SceneRenderer faces;
    faces.InitGL();
    const std::shared_ptr<QD_Palette> palette = TestPalette();
    faces.SetPaletteColors(1, 255, palette->colours.data() + 1);

    R_View view = LookAt(LRV_Vec3f(28, -26, 30), LRV_Vec3f(3, -2, 9), false, 0.22f);
    view.centre[2] = 45;
    view.halfExtent[2] = 44;
    QD_NodePath rootPath;
    rootPath.path = {scene->root};
    Render(view, [&] { faces.Draw(LRV_Rect{0, 0, float(kSide), float(kSide)}, view, scene, rootPath); });
    const std::vector<uint8_t> meshPixels = pixels;
    DrawModel(view, transform);

    auto inside = [](const std::vector<uint8_t>& px, int x, int y) {
        if (x < 0 || y < 0 || x >= kSide || y >= kSide)
            return false;
        const uint8_t* p = &px[(size_t(y) * kSide + size_t(x)) * 4];
        return Near(LRV_RGBA8(p[0], p[1], p[2]), PaletteColour(37), 0);
    };
    // A pixel with a neighbour on the other side of the outline.
    auto atEdge = [&](const std::vector<uint8_t>& px, int x, int y) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (inside(px, x + dx, y + dy) != inside(px, x, y))
                    return true;
        return false;
    };
    int both = 0, mismatches = 0;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            const bool a = inside(meshPixels, x, y), b = inside(pixels, x, y);
            both += a && b;
            if (a != b && !atEdge(meshPixels, x, y) && !atEdge(pixels, x, y))
                ++mismatches;
        }
    EXPECT_GT(both, 300);
    EXPECT_EQ(mismatches, 0);
}

// The rays start on the edit box's far faces: a far plane between the model
// and those faces must not hide the model.
TEST_F(ModelDrawGL, FarFacesBehindTheFarPlaneStillCastRays)
{
    g_editorGlobals.m_rmFlags = kConst;
    SetLayers(LRV_Vec3i(16, 16, 16), Box(LRV_Vec3i(4, 4, 8), LRV_Vec3i(12, 12, 12), 37));
    R_View view = TopView(8, 8, 16);
    view.centre[2] = 250.0f; // depth range 5 .. 495: world z 5 .. 495
    view.halfExtent[2] = 245.0f;
    DrawModel(view);
    EXPECT_TRUE(Near(Pixel(kSide / 2, kSide / 2), PaletteColour(37), 0)) << Pixel(kSide / 2, kSide / 2);
}

// The volume writes the depth of its hits: a quad inside the model's slab is
// hidden by the model and shown around it; one above it hides everything.
TEST_F(ModelDrawGL, VolumeWritesTheDepthOfItsHits)
{
    g_editorGlobals.m_rmFlags = kConst;
    SetLayers(LRV_Vec3i(16, 16, 4), Box(LRV_Vec3i(4, 4, 0), LRV_Vec3i(12, 12, 4), 37));
    for (float z : {2.0f, 6.0f}) {
        SCOPED_TRACE(z);
        DrawModel(TopView(8, 8, 16), QD_Transform(), [z] {
            glEnable(GL_DEPTH_TEST);
            glColor3ub(255, 0, 0);
            glBegin(GL_QUADS);
            glVertex3f(-20, -20, z);
            glVertex3f(40, -20, z);
            glVertex3f(40, 40, z);
            glVertex3f(-20, 40, z);
            glEnd();
            glDisable(GL_DEPTH_TEST);
        });
        const LRV_RGBA8 red(255, 0, 0);
        const int c = kSide / 2;
        EXPECT_TRUE(Near(Pixel(c, c), z < 4 ? PaletteColour(37) : red, 0)) << Pixel(c, c);
        EXPECT_TRUE(Near(Pixel(5, 5), red, 0)) << Pixel(5, 5);
    }
}

// Lit faces follow the scene's face formula, colour * (ambient + (max(d, 0) +
// 0.8 max(-d, 0)) * 1.3): a grey 100 top face is (104, 103, 111). Shadows and
// ambient occlusion darken a floor cell behind a pillar and beside a wall.
TEST_F(ModelDrawGL, ShadingSwitches)
{
    auto grey = std::make_shared<QD_Palette>();
    grey->colours[100] = LRV_RGBA8(100, 100, 100);
    renderer->SetPalette(grey);
    // A floor with a pillar on it.
    SetLayers(LRV_Vec3i(16, 16, 12), [](int x, int y, int z) {
        return (z == 0 || (x >= 10 && x < 12 && y >= 2 && y < 4)) ? 100 : 0;
    });
    const R_View view = TopView(8, 8, 8);
    const int shadowed[2] = {Px(6.5f, 8, 8), Px(8.5f, 8, 8)};  // behind the pillar, away from the light
    const int lit[2] = {Px(13.5f, 8, 8), Px(12.5f, 8, 8)};    // in the open
    const int corner[2] = {Px(9.5f, 8, 8), Px(3.5f, 8, 8)};    // beside the pillar's -x face

    g_editorGlobals.m_rmFlags = 0;
    DrawModel(view);
    EXPECT_TRUE(Near(Pixel(lit[0], lit[1]), LRV_RGBA8(104, 103, 111))) << Pixel(lit[0], lit[1]);
    EXPECT_TRUE(Near(Pixel(shadowed[0], shadowed[1]), LRV_RGBA8(104, 103, 111))) << Pixel(shadowed[0], shadowed[1]);
    EXPECT_TRUE(Near(Pixel(corner[0], corner[1]), LRV_RGBA8(104, 103, 111))) << Pixel(corner[0], corner[1]);

    g_editorGlobals.m_rmFlags = 0x400;
    DrawModel(view);
    EXPECT_TRUE(Near(Pixel(lit[0], lit[1]), LRV_RGBA8(104, 103, 111))) << Pixel(lit[0], lit[1]);
    EXPECT_LT(Pixel(shadowed[0], shadowed[1]).r, 60) << Pixel(shadowed[0], shadowed[1]);

    g_editorGlobals.m_rmFlags = 0x200;
    DrawModel(view);
    EXPECT_TRUE(Near(Pixel(lit[0], lit[1]), LRV_RGBA8(104, 103, 111))) << Pixel(lit[0], lit[1]);
    EXPECT_LT(Pixel(corner[0], corner[1]).r, 100) << Pixel(corner[0], corner[1]);
}

// Each set of layers and shading options has its own volume program, kept
// once built, in which what the set turns off is left out: a frame of the
// base alone samples no other layer and computes no edge (the driver drops
// what a constant turns off, and the uniforms only it reads with it).
TEST_F(ModelDrawGL, VolumeProgramsLeaveOutWhatTheFrameDoesNotShow)
{
    // Base, selection and a preview volume, every option on; and the base
    // with a plane preview.
    const GLuint plain = renderer->VolumeProgram(0x1, 0);
    const GLuint full = renderer->VolumeProgram(0x7, ~0);
    const GLuint plane = renderer->VolumeProgram(0x9, 0);
    for (GLuint p : {plain, full, plane})
        ASSERT_NE(p, 0u);
    EXPECT_NE(plain, full);
    EXPECT_EQ(renderer->VolumeProgram(0x1, 0), plain);
    EXPECT_NE(renderer->VolumeProgram(0x1, kConst), plain);
    const auto has = [](GLuint program, const char* name) {
        return GLEntryTable::glGetUniformLocation(program, name) != -1;
    };
    const struct {
        const char* name;
        bool plain, full, plane;
    } uniforms[] = {
        {"tex_a", true, true, true},       {"tex_s", false, true, false},     {"tex_t", false, true, false},
        {"tex_p", false, false, true},     {"K_edge", false, true, false},    {"tex_mask", false, false, false},
        {"option_line", false, false, false},
    };
    for (const auto& u : uniforms) {
        EXPECT_EQ(has(plain, u.name), u.plain) << u.name;
        EXPECT_EQ(has(full, u.name), u.full) << u.name;
        EXPECT_EQ(has(plane, u.name), u.plane) << u.name;
    }
}

// What the layers and the brush preview show, by preview mode. Base voxels
// (colour 10) fill x < 8; the preview (colour 20) covers y >= 8. Samples at
// the four quarters: (x < 8, y < 8), (x < 8, y >= 8), (x >= 8, y < 8), (x >= 8, y >= 8).
TEST_F(ModelDrawGL, LayersAndPreviewModes)
{
    g_editorGlobals.m_rmFlags = kConst;
    const LRV_RGBA8 white(255, 255, 255);
    const LRV_RGBA8 bg = kBackground, c10 = PaletteColour(10), c20 = PaletteColour(20), c30 = PaletteColour(30);
    auto sel = [&](LRV_RGBA8 c) { return Mix(c, white, 0.35f); };
    auto dim = [](LRV_RGBA8 c) { return LRV_RGBA8(uint8_t(c.r / 2), uint8_t(c.g / 2), uint8_t(c.b / 2)); };
    struct Case {
        const char* name;
        int mode;
        bool active, plane, toSelection, selection;
        int hidden;
        LRV_RGBA8 expected[4];
    };
    const Case cases[] = {
        {"layers only", 1, false, false, false, false, 0, {c10, c10, bg, bg}},
        {"attach", 1, true, false, false, false, 0, {c10, c10, bg, c20}},
        {"erase", 2, true, false, false, false, 0, {c10, bg, bg, bg}},
        {"paint", 3, true, false, false, false, 0, {c10, c20, bg, bg}},
        {"select", 4, true, false, false, false, 0, {c10, Mix(c10, white, 0.5f), bg, bg}},
        {"deselect", 6, true, false, false, false, 0, {c10, dim(c10), bg, bg}},
        {"attach to the selection", 1, true, false, true, false, 0, {c10, sel(c20), bg, sel(c20)}},
        {"attach from the plane", 1, true, true, false, false, 0, {c10, c10, bg, c20}},
        {"selection layer", 0, false, false, false, true, 0, {c10, c10, sel(c30), bg}},
        {"base hidden, no selection", 0, false, false, false, false, 1, {bg, bg, bg, bg}},
        {"base hidden while attaching", 1, true, false, false, false, 1, {bg, c20, bg, c20}},
        {"selection hidden", 0, false, false, false, true, 2, {c10, c10, bg, bg}},
    };
    const LRV_Vec3i size(16, 16, 2);
    const int lo = Px(4, 8, 8), hi = Px(12, 8, 8);
    const int samples[4][2] = {{lo, lo}, {lo, hi}, {hi, lo}, {hi, hi}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QD_ModelEditor& e = Editor();
        SetLayers(size, Box(LRV_Vec3i(0, 0, 0), LRV_Vec3i(8, 16, 2), 10),
                  c.selection ? Box(LRV_Vec3i(8, 0, 0), LRV_Vec3i(16, 8, 2), 30) : nullptr);
        e.m_previewMode = c.mode;
        e.m_previewActive = c.active;
        e.m_previewFromPlane = c.plane;
        e.m_previewModifiesSelection = c.toSelection;
        e.m_previewHiddenLayer = c.hidden;
        e.m_previewVolume.Resize(size);
        e.m_previewVolume.Clear();
        std::fill(e.m_previewPlane.begin(), e.m_previewPlane.end(), 0u);
        for (int z = 0; z < size[2]; ++z)
            for (int y = 8; y < size[1]; ++y)
                for (int x = 0; x < size[0]; ++x)
                    e.m_previewVolume.cells[size_t(e.m_previewVolume.Index(x, y, z))] = 20;
        // Plane texels: red at (y, z), green at (z, x), blue at (x, y); the
        // preview is the least of the three.
        for (int v = 0; v < 256; ++v)
            for (int u = 0; u < 256; ++u)
                e.m_previewPlane[size_t(v * 256 + u)] = LRV_RGBA8(20, 20, v >= 8 ? 20 : 0, 0).ToWord();
        e.m_previewChanged.MarkDirty();
        DrawModel(TopView(8, 8, 8));
        for (int i = 0; i < 4; ++i) {
            const LRV_RGBA8 got = Pixel(samples[i][0], samples[i][1]);
            EXPECT_TRUE(Near(got, c.expected[i])) << "sample " << i << ": " << got << " expected " << c.expected[i];
        }
    }
}

// Both layers empty and no preview: no volume at all; the frame lines are
// still drawn when their bits are set (face borders, lines every rm_space
// voxels), and nothing without them.
TEST_F(ModelDrawGL, EmptyLayersDrawOnlyTheFrame)
{
    SetLayers(LRV_Vec3i(16, 16, 2), nullptr);
    const R_View view = TopView(8, 8, 10);
    const int border = Px(0.05f, 8, 10), middle = Px(5, 8, 10), line = Px(10.02f, 8, 10);
    struct Case {
        int flags;
        bool border, line;
    };
    for (const Case c : {Case{0, false, false}, Case{kConst, false, false}, Case{0x4, true, false},
                         Case{0x2, true, true}}) {
        SCOPED_TRACE(c.flags);
        g_editorGlobals.m_rmFlags = c.flags;
        g_editorGlobals.m_rmSpace = 10;
        DrawModel(view);
        EXPECT_EQ(!Near(Pixel(border, middle), kBackground, 0), c.border) << Pixel(border, middle);
        EXPECT_EQ(!Near(Pixel(line, middle), kBackground, 0), c.line) << Pixel(line, middle);
        EXPECT_TRUE(Near(Pixel(middle, middle), kBackground, 0)) << Pixel(middle, middle);
    }
}

// The coarse grid has a cell per 4^3 voxels, at least 16 and a power of two
// per axis; its target is (X*Y) x Z. Occupied cells hold 0, empty ones the
// edge of the largest aligned empty cube around them.
TEST_F(ModelDrawGL, CoarseGridFollowsTheEditSize)
{
    struct Case {
        LRV_Vec3i size, voxel, grid;
        LRV_Vec3i probe;
        int probeValue;
    };
    const Case cases[] = {
        {LRV_Vec3i(1, 1, 1), LRV_Vec3i(0, 0, 0), LRV_Vec3i(16, 16, 16), LRV_Vec3i(15, 15, 15), 8},
        {LRV_Vec3i(40, 5, 100), LRV_Vec3i(39, 4, 99), LRV_Vec3i(16, 16, 32), LRV_Vec3i(0, 0, 0), 16},
        {LRV_Vec3i(256, 256, 256), LRV_Vec3i(255, 255, 255), LRV_Vec3i(64, 64, 64), LRV_Vec3i(0, 0, 0), 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size[0] << "x" << c.size[1] << "x" << c.size[2]);
        SetLayers(c.size, Box(c.voxel, c.voxel + LRV_Vec3i(1, 1, 1), 5));
        ASSERT_TRUE(renderer->m_distanceNode.dirty);
        renderer->m_distanceNode.Update();
        const QD_Pow2Grid<uint8_t>& g = renderer->m_distanceGrid;
        EXPECT_EQ(g.size, c.grid);
        EXPECT_EQ(renderer->m_dfTarget.size[0], c.grid[0] * c.grid[1]);
        EXPECT_EQ(renderer->m_dfTarget.size[1], c.grid[2]);
        EXPECT_EQ(renderer->m_texDf.size[0], c.grid[0]);
        EXPECT_EQ(renderer->m_texDf.size[2], c.grid[2]);
        const LRV_Vec3i cell(c.voxel[0] / 4, c.voxel[1] / 4, c.voxel[2] / 4);
        EXPECT_EQ(g.At(cell[0], cell[1], cell[2]), 0);
        EXPECT_EQ(g.At(c.probe[0], c.probe[1], c.probe[2]), c.probeValue);
        EXPECT_EQ(std::count(g.cells.begin(), g.cells.end(), 0), 1);
    }

    // After a scene change the grid is freed and made again by the next update.
    env->ReleaseCaches();
    EXPECT_TRUE(renderer->m_distanceGrid.cells.empty());
    renderer->m_distanceNode.MarkDirty();
    renderer->m_distanceNode.Update();
    EXPECT_EQ(renderer->m_distanceGrid.size, LRV_Vec3i(64, 64, 64));
}

// A clip box shows only the part of the edit box inside it: one larger than
// the box is clamped into it, one outside it hides the model, an invalid one
// clips nothing.
TEST_F(ModelDrawGL, ClipBoxIsClampedIntoTheEditBox)
{
    g_editorGlobals.m_rmFlags = kConst;
    SetLayers(LRV_Vec3i(16, 16, 2), Box(LRV_Vec3i(0, 0, 0), LRV_Vec3i(16, 16, 2), 10));
    const int left = Px(2, 8, 8), right = Px(14, 8, 8), mid = Px(8.5f, 8, 8);
    struct Case {
        const char* name;
        QD_IntBox clip;
        bool left, right;
    };
    const Case cases[] = {
        {"none", QD_IntBox(), true, true},
        {"larger", QD_IntBox(LRV_Vec3i(-5, -5, -5), LRV_Vec3i(100, 100, 100)), true, true},
        {"left half", QD_IntBox(LRV_Vec3i(-5, 0, 0), LRV_Vec3i(8, 16, 2)), true, false},
        {"outside", QD_IntBox(LRV_Vec3i(20, 20, 20), LRV_Vec3i(30, 30, 30)), false, false},
        {"inverted", QD_IntBox(LRV_Vec3i(10, 10, 10), LRV_Vec3i(2, 2, 2)), true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        renderer->m_clipBox = c.clip;
        DrawModel(TopView(8, 8, 8));
        EXPECT_EQ(Near(Pixel(left, mid), PaletteColour(10), 0), c.left) << Pixel(left, mid);
        EXPECT_EQ(Near(Pixel(right, mid), PaletteColour(10), 0), c.right) << Pixel(right, mid);
    }
}

// A layer offset larger than the layer wraps around.
TEST_F(ModelDrawGL, LayerOffsetWrapsAround)
{
    g_editorGlobals.m_rmFlags = kConst;
    SetLayers(LRV_Vec3i(16, 16, 2), Box(LRV_Vec3i(0, 0, 0), LRV_Vec3i(4, 16, 2), 10),
              Box(LRV_Vec3i(0, 0, 0), LRV_Vec3i(4, 4, 2), 30));
    DrawModel(TopView(8, 8, 8));
    const int y = Px(10, 8, 8);
    ASSERT_TRUE(Near(Pixel(Px(2, 8, 8), y), PaletteColour(10), 0));

    const int base[3] = {20, 0, 0}, selection[3] = {-3, -16, 0};
    renderer->m_distanceNode.Update();
    renderer->SetLayerOffset(base, 1);
    EXPECT_TRUE(renderer->m_distanceNode.dirty);
    EXPECT_TRUE(renderer->m_displayNode.dirty);
    renderer->SetLayerOffset(selection, 2);
    DrawModel(TopView(8, 8, 8));
    EXPECT_TRUE(Near(Pixel(Px(2, 8, 8), y), kBackground, 0)) << Pixel(Px(2, 8, 8), y);
    EXPECT_TRUE(Near(Pixel(Px(6, 8, 8), y), PaletteColour(10), 0)) << Pixel(Px(6, 8, 8), y);
    // The selection (x < 4, y < 4) moved by -3 on x: cells 13..15 and 0.
    const LRV_RGBA8 selected = Mix(PaletteColour(30), LRV_RGBA8(255, 255, 255), 0.35f);
    EXPECT_TRUE(Near(Pixel(Px(14, 8, 8), Px(2, 8, 8)), selected)) << Pixel(Px(14, 8, 8), Px(2, 8, 8));
    EXPECT_TRUE(Near(Pixel(Px(0.5f, 8, 8), Px(2, 8, 8)), selected)) << Pixel(Px(0.5f, 8, 8), Px(2, 8, 8));
}

// The coarse grid follows an attach or erase preview and is rebuilt once
// more when it ends, so erased voxels come back; other previews leave it.
TEST_F(ModelDrawGL, EndingAnErasePreviewRebuildsTheGridOnce)
{
    g_editorGlobals.m_rmFlags = kConst;
    SetLayers(LRV_Vec3i(16, 16, 2), Box(LRV_Vec3i(0, 0, 0), LRV_Vec3i(16, 16, 2), 10));
    QD_ModelEditor& e = Editor();
    e.m_previewVolume.Resize(LRV_Vec3i(16, 16, 2));
    std::fill(e.m_previewVolume.cells.begin(), e.m_previewVolume.cells.end(), uint8_t(1));
    const int p = Px(8.5f, 8, 8);
    DrawModel(TopView(8, 8, 8));

    e.m_previewMode = 2;
    e.m_previewActive = true;
    e.m_previewChanged.MarkDirty();
    EXPECT_FALSE(renderer->m_distanceNode.dirty); // a preview change alone does not mark it
    DrawModel(TopView(8, 8, 8));
    EXPECT_TRUE(Near(Pixel(p, p), kBackground, 0)) << Pixel(p, p);

    e.m_previewActive = false;
    e.m_previewChanged.MarkDirty();
    renderer->m_previewNode.Update();
    EXPECT_TRUE(renderer->m_distanceNode.dirty);
    DrawModel(TopView(8, 8, 8));
    EXPECT_TRUE(Near(Pixel(p, p), PaletteColour(10), 0)) << Pixel(p, p);

    for (int mode : {0, 3, 4}) {
        SCOPED_TRACE(mode);
        e.m_previewMode = mode;
        e.m_previewActive = mode != 0;
        e.m_previewChanged.MarkDirty();
        renderer->m_previewNode.Update();
        EXPECT_FALSE(renderer->m_distanceNode.dirty);
    }
}

// The environment's wiring: the editor's nodes reach the renderer's, the
// palette observer hands over the scene's palette, the renderer is made once.
TEST_F(ModelDrawGL, EnvironmentWiring)
{
    InstallModelRenderer(*env);
    EXPECT_EQ(env->m_modelRenderer.get(), renderer);
    EXPECT_EQ(env->m_rendererHooks.size(), 1u);
    EXPECT_EQ(renderer->m_editor, &Editor());

    DrawModel(TopView(8, 8, 8));
    Editor().RefreshBaseLayer();
    EXPECT_TRUE(renderer->m_baseNode.dirty);
    EXPECT_FALSE(renderer->m_selectionNode.dirty);
    EXPECT_TRUE(renderer->m_distanceNode.dirty);
    EXPECT_TRUE(renderer->m_displayNode.dirty);
    DrawModel(TopView(8, 8, 8));
    Editor().RefreshSelectionLayer();
    EXPECT_TRUE(renderer->m_selectionNode.dirty);
    DrawModel(TopView(8, 8, 8));
    Editor().m_previewChanged.MarkDirty();
    EXPECT_TRUE(renderer->m_previewNode.dirty);
    EXPECT_TRUE(renderer->m_displayNode.dirty);
    EXPECT_FALSE(renderer->m_distanceNode.dirty);

    env->CreateObservers();
    env->m_document.m_scene = std::make_shared<QD_Scene>();
    env->m_document.m_scene->palette = TestPalette();
    env->m_document.m_scene->palette->colours[3] = LRV_RGBA8(1, 2, 3, 4);
    QD_BroadcastEvent(QD_EventKind::Palette, QD_PaletteChange::All);
    EXPECT_EQ(renderer->m_palette, env->m_document.m_scene->palette);
    std::vector<uint8_t> texels(256 * 4);
    glBindTexture(GL_TEXTURE_1D, renderer->m_texPal.id);
    glGetTexImage(GL_TEXTURE_1D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    glBindTexture(GL_TEXTURE_1D, 0);
    EXPECT_EQ(texels[12], 1);
    EXPECT_EQ(texels[15], 4);
    EXPECT_EQ(texels[4 * 200], 200);
}

// The coarse cells computed on the CPU (word-wise rows, stopping at the
// first set voxel) against the GPU grid pass, for the layer states the pass
// sees: both layers, layer offsets that wrap, attach, erase and paint
// previews over either layer, and a layer hidden by its preview.
TEST_F(ModelDrawGL, CoarseCellsOnTheCpuMatchTheGpuPass)
{
    const LRV_Vec3i size(45, 38, 70); // not a multiple of 4 on x, y
    const auto base = [](int x, int y, int z) { return ((x / 5 + y / 3 + z / 7) % 4 == 0) ? 7 : 0; };
    const auto selection = [](int x, int y, int z) { return (x * 7 + y * 11 + z * 13) % 97 == 0 ? 9 : 0; };
    struct State {
        const char* name;
        int offsetA, offsetS; // along x
        int previewMode;      // 0 none
        bool onSelection;
        int hidden;
    };
    const State states[] = {
        {"layers", 0, 0, 0, false, 0},      {"offsets", 6, -3, 0, false, 0}, {"attach", 0, 0, 1, false, 0},
        {"erase", 0, 0, 2, false, 0},       {"paint", 0, 0, 3, false, 0},    {"erase selection", 0, 0, 2, true, 0},
        {"attach shifted", 5, 0, 1, false, 0}, {"base hidden", 0, 0, 1, false, 1},
    };
    for (const State& st : states) {
        SCOPED_TRACE(st.name);
        SetLayers(size, base, selection);
        QD_ModelEditor& e = Editor();
        const int a[3] = {st.offsetA, 0, 0}, sOff[3] = {st.offsetS, 0, 0};
        renderer->SetLayerOffset(a, 1);
        renderer->SetLayerOffset(sOff, 2);
        if (st.previewMode) {
            e.ClearPreviewVolume();
            QD_IntBox ball(LRV_Vec3i(10, 8, 20), LRV_Vec3i(30, 30, 44));
            e.MarkPreviewCells(QD_IntBox(ball.MinCorner(), ball.MaxCorner() + LRV_Vec3i(1, 1, 1)));
            e.m_previewVolume.FillSphereMirrored(ball, LRV_Vec3i(0, 0, 0), LRV_Vec3i(0, 0, 0), 200);
            e.m_previewMode = st.previewMode;
            e.m_previewActive = true;
            e.m_previewStale = false;
            e.m_previewFromPlane = false;
            e.m_previewModifiesSelection = st.onSelection;
            e.m_previewHiddenLayer = st.hidden;
        }
        e.m_previewChanged.MarkDirty();
        renderer->m_baseNode.Update();
        renderer->m_selectionNode.Update();
        renderer->m_previewNode.Update();
        renderer->m_coarseCells.Resize(LRV_Vec3i(16, 16, 32));
        ASSERT_TRUE(renderer->CoarseCellsOnCpu(QD_IntBox(LRV_Vec3i(0, 0, 0), renderer->m_coarseCells.size * 4)));
        const std::vector<uint8_t> cpu = renderer->m_coarseCells.cells;
        ASSERT_TRUE(renderer->CoarseCellsOnGpu());
        EXPECT_TRUE(renderer->m_coarseCells.cells == cpu);
        EXPECT_NE(std::count(cpu.begin(), cpu.end(), uint8_t(0)), 0);
        EXPECT_NE(std::count(cpu.begin(), cpu.end(), uint8_t(1)), 0);
        e.m_previewActive = false;
        e.m_previewHiddenLayer = 0;
    }
}

} // namespace
