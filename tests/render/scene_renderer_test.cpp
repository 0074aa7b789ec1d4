// The scene renderer against real GL: picks read back from the float target,
// drawn faces read back from the window.

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "editor/editor_globals.h"
#include "editor/model_editor.h"
#include "platform/gl_extensions.h"
#include "platform/sampled_target.h"
#include "render/scene_renderer.h"
#include "render/tracer_fixture.h"
#include "scene/node_path.h"
#include "ui/render_command.h"

namespace {

constexpr LRV_Rect kRect{0, 0, 64, 64};
const LRV_Vec2f kCentre(32, 32);

// A view of target from the side dirToEye points to, at the given distance,
// with its depth range fitted to +-200.
R_View AxisView(const LRV_Vec3f& target, const LRV_Vec3f& dirToEye, float distance, bool ortho, float half)
{
    R_View v;
    v.axisZ = dirToEye.Normalized();
    const LRV_Vec3f up = std::fabs(v.axisZ[2]) > 0.9f ? LRV_Vec3f(0, 1, 0) : LRV_Vec3f(0, 0, 1);
    v.axisX = up.Cross(v.axisZ).Normalized();
    v.axisY = v.axisZ.Cross(v.axisX);
    v.position = target + v.axisZ * distance;
    v.orthographic = ortho;
    v.halfExtent = LRV_Vec3f(half, half, 1);
    const float box[6] = {-200, -200, -200, 200, 200, 200};
    v.FitDepthToBox(box);
    return v;
}

// Where a world point lands in kRect.
LRV_Vec2f Project(const R_View& view, const LRV_Vec3f& p)
{
    LRV_Mat4 proj, model;
    view.GetProjectionMatrix(proj);
    view.GetViewMatrix(model);
    const float in[4] = {p[0], p[1], p[2], 1};
    float eye[4], clip[4];
    for (int r = 0; r < 4; ++r) {
        eye[r] = 0;
        for (int c = 0; c < 4; ++c)
            eye[r] += model.m[r * 4 + c] * in[c];
    }
    for (int r = 0; r < 4; ++r) {
        clip[r] = 0;
        for (int c = 0; c < 4; ++c)
            clip[r] += proj.m[r * 4 + c] * eye[c];
    }
    return LRV_Vec2f(kRect.x0 + (clip[0] / clip[3] + 1) * 0.5f * kRect.Width(),
                     kRect.y0 + (clip[1] / clip[3] + 1) * 0.5f * kRect.Height());
}

QD_NodePath RootPath(const std::shared_ptr<QD_Scene>& scene)
{
    QD_NodePath path;
    path.path = {scene->root};
    return path;
}

class SceneRendererGL : public GLWindow {
protected:
    void SetUp() override
    {
        GLWindow::SetUp();
        if (HasFatalFailure())
            return;
        savedGlobals = std::make_unique<QD_EditorGlobals>(g_editorGlobals);
        renderer = std::make_unique<QD_SceneRenderer>();
        renderer->InitGL();
    }
    void TearDown() override
    {
        renderer.reset();
        if (savedGlobals)
            g_editorGlobals = *savedGlobals;
        GLWindow::TearDown();
    }

    // The scene pass as the window runs it: viewport and matrices from the
    // command, over a cleared frame.
    LRV_Image DrawScene(const R_View& view, const std::shared_ptr<QD_Scene>& scene, const QD_NodePath& path)
    {
        const LRV_RGBA8 bg = g_editorGlobals.m_bgColor;
        glClearColor(bg.r / 255.0f, bg.g / 255.0f, bg.b / 255.0f, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        UI_RenderCommandList list;
        QD_SceneRenderer* r = renderer.get();
        // (A QD_NodePath copy keeps its path only with a selection.)
        list.Add(kRect, view, [r, scene, nodes = path.path](const LRV_Rect& rect, const R_View& v) {
            QD_NodePath p;
            p.path = nodes;
            r->Draw(rect, v, scene, p);
        });
        list.Execute(*context);
        return Frame();
    }

    std::unique_ptr<QD_EditorGlobals> savedGlobals;
    std::unique_ptr<QD_SceneRenderer> renderer;
};

// A 5^3 model centred on (0, 0, 10): cells x, y in -2..2, z in 8..12, so the
// model's centre (0.5, 0.5, 10.5) is the middle of voxel (0, 0, 10).
struct OneCube {
    SceneBuilder builder;
    std::shared_ptr<QD_XformNode> node;
    QD_Scene* scene;
    OneCube(int colour = 7)
    {
        node = builder.Add(SolidModel(5, 5, 5, colour), Translation(0, 0, 10));
        scene = builder.Get();
    }
};

const LRV_Vec3f kCubeCentre(0.5f, 0.5f, 10.5f);

} // namespace

TEST(PickIds, EncodeAndDecodeTable)
{
    float rgb[3];
    EncodePickId(70001, rgb);
    EXPECT_EQ(rgb[0], 4465.0f);
    EXPECT_EQ(rgb[1], 1.0f);
    EXPECT_EQ(rgb[2], 0.0f);

    struct Case {
        float red, green;
        int id;
    } cases[] = {
        {4465, 1, 70000},      // 70001 sent
        {0, 0, -1},            // nothing drawn
        {1, 0, 0},
        {4464.6f, 0.7f, 70000}, // rounded to the nearest integer
        {-5, 1, 65535},        // a negative part counts as 0
        {1, -3, 0},
        {65536 + 2, 0, 1},     // only the low 16 bits of a part
        {NAN, NAN, -1},
        {INFINITY, 0, 65534},  // saturated, then its low 16 bits
    };
    for (const Case& c : cases)
        EXPECT_EQ(DecodePickId(c.red, c.green), c.id) << c.red << ", " << c.green;
}

TEST(PickGround, RayAgainstTheGroundPlane)
{
    QD_VoxelHit hit;
    // Looking straight down from z 50: view centre (2.25, -3.75) on the ground.
    R_View down = AxisView(LRV_Vec3f(2.25f, -3.75f, 0), LRV_Vec3f(0, 0, 1), 50, false, 0.5f);
    ASSERT_TRUE(PickGroundVoxel(kRect, down, kCentre, hit, -1));
    EXPECT_EQ(hit.face, 5);
    EXPECT_EQ(hit.layer, QD_VoxelHit::kGround);
    EXPECT_EQ(hit.cell[0], 2);
    EXPECT_EQ(hit.cell[1], -4);
    EXPECT_EQ(hit.cell[2], 0);

    EXPECT_FALSE(PickGroundVoxel(kRect, down, kCentre, hit, 40)) << "the ground lies 50 away";
    EXPECT_TRUE(PickGroundVoxel(kRect, down, kCentre, hit, 60));

    QD_VoxelHit none;
    R_View level = AxisView(LRV_Vec3f(0, 0, 5), LRV_Vec3f(1, 0, 0), 50, true, 10);
    EXPECT_FALSE(PickGroundVoxel(kRect, level, kCentre, none, -1)) << "parallel to the ground";
    R_View up = AxisView(LRV_Vec3f(0, 0, 50), LRV_Vec3f(0, 0, -1), 40, false, 0.5f);
    EXPECT_FALSE(PickGroundVoxel(kRect, up, kCentre, none, -1)) << "looking away from the ground";
    EXPECT_FALSE(PickGroundVoxel(LRV_Rect{5, 5, 5, 9}, down, kCentre, none, -1)) << "empty rectangle";
    EXPECT_EQ(none.face, -1);
}

TEST_F(SceneRendererGL, PickNodePathFindsTheModelUnderTheCursor)
{
    SceneBuilder b;
    b.Add(SolidModel(5, 5, 5, 3), Translation(-20, 0, 10));
    auto second = b.Add(SolidModel(5, 5, 5, 4), Translation(20, 0, 10));
    b.Get();
    const R_View view = AxisView(LRV_Vec3f(0, 0, 10), LRV_Vec3f(0.3f, -1, 0.6f), 80, false, 0.5f);
    const QD_NodePath path = RootPath(b.scene);

    std::vector<std::shared_ptr<QD_XformNode>> out;
    ASSERT_TRUE(renderer->PickNodePath(b.scene, path, kDrawOpenGroup, kRect, view,
                                       Project(view, LRV_Vec3f(20.5f, 0.5f, 10.5f)), out, -1));
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0], b.scene->root);
    EXPECT_EQ(out[1], second);

    // Above the models, the sky; at the view's foot, bare ground.
    EXPECT_FALSE(renderer->PickNodePath(b.scene, path, kDrawOpenGroup, kRect, view, LRV_Vec2f(32, 60), out, -1));
    EXPECT_TRUE(out.empty());
    EXPECT_FALSE(renderer->PickNodePath(b.scene, path, kDrawOpenGroup, kRect, view, LRV_Vec2f(32, 2), out, -1));
}

TEST_F(SceneRendererGL, PickNodePathDecodesLargeFlatIndices)
{
    // 70001 nodes of one model, all hidden but the last: its flat index is
    // 70000 and its identifier 70001 must reach the target unclamped.
    SceneBuilder b;
    auto model = SolidModel(5, 5, 5, 9);
    auto shape = std::make_shared<QD_ShapeNode>(model);
    std::vector<std::shared_ptr<QD_XformNode>> children;
    for (int i = 0; i <= 70000; ++i) {
        children.push_back(MakeXformNode(Translation(0, 0, 10), shape));
        children.back()->hidden = i < 70000;
    }
    AsGroupNode(b.scene->root->child)->SetChildren(children);
    b.scene->root->child->boundsDirty = true;
    shape->boundsDirty = true;
    b.scene->root->child->UpdateBounds(false);

    const R_View view = AxisView(kCubeCentre, LRV_Vec3f(0, 0, 1), 40, true, 10);
    std::vector<std::shared_ptr<QD_XformNode>> out;
    ASSERT_TRUE(renderer->PickNodePath(b.scene, RootPath(b.scene), kDrawOpenGroup, kRect, view, kCentre, out, -1));
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[1], children.back());
}

TEST_F(SceneRendererGL, PickVoxelGivesTheFaceAndItsCell)
{
    OneCube cube;
    const QD_NodePath path = RootPath(cube.builder.scene);
    struct Case {
        LRV_Vec3f eye; // direction toward the eye
        int face;
        int cell[3];
    } cases[] = {
        {{-1, 0, 0}, 0, {-2, 0, 10}}, // negative faces: the voxel itself
        {{0, -1, 0}, 2, {0, -2, 10}},
        {{0, 0, -1}, 4, {0, 0, 8}},
        {{1, 0, 0}, 1, {3, 0, 10}}, // positive faces: the empty cell in front
        {{0, 1, 0}, 3, {0, 3, 10}},
        {{0, 0, 1}, 5, {0, 0, 13}},
    };
    for (const Case& c : cases) {
        const R_View view = AxisView(kCubeCentre, c.eye, 40, true, 10);
        QD_VoxelHit hit;
        ASSERT_TRUE(renderer->PickVoxel(cube.builder.scene, path, kDrawOpenGroup, kRect, view, kCentre, hit, -1))
            << "face " << c.face;
        EXPECT_EQ(hit.face, c.face);
        EXPECT_EQ(hit.layer, QD_VoxelHit::kSceneVoxel);
        EXPECT_EQ(hit.cell[0], c.cell[0]) << "face " << c.face;
        EXPECT_EQ(hit.cell[1], c.cell[1]) << "face " << c.face;
        EXPECT_EQ(hit.cell[2], c.cell[2]) << "face " << c.face;
    }
}

TEST_F(SceneRendererGL, PickVoxelReadsTheTexelUnderTheCursor)
{
    // A one-voxel-wide model edge: with the 8 x 8 window's corner texel the
    // answer would come from half a window beside the cursor.
    SceneBuilder b;
    b.Add(SolidModel(1, 1, 1, 5), Translation(0, 0, 0));
    b.Get();
    // 64 pixels over 16 units: the voxel [0, 1)^2 covers 4 x 4 pixels.
    const R_View view = AxisView(LRV_Vec3f(0, 0, 0), LRV_Vec3f(0, 0, 1), 40, true, 8);
    const LRV_Vec2f onVoxel = Project(view, LRV_Vec3f(0.5f, 0.5f, 1));
    QD_VoxelHit hit;
    ASSERT_TRUE(renderer->PickVoxel(b.scene, RootPath(b.scene), kDrawOpenGroup, kRect, view, onVoxel, hit, -1));
    EXPECT_EQ(hit.face, 5);
    std::vector<std::shared_ptr<QD_XformNode>> out;
    EXPECT_TRUE(renderer->PickNodePath(b.scene, RootPath(b.scene), kDrawOpenGroup, kRect, view, onVoxel, out, -1));
    // Three voxel widths to the right and above: nothing there.
    const LRV_Vec2f beside = Project(view, LRV_Vec3f(3.5f, 3.5f, 1));
    QD_VoxelHit none;
    EXPECT_FALSE(renderer->PickVoxel(b.scene, RootPath(b.scene), kDrawOpenGroup, kRect, view, beside, none, -1));
    EXPECT_FALSE(renderer->PickNodePath(b.scene, RootPath(b.scene), kDrawOpenGroup, kRect, view, beside, out, -1));
}

TEST_F(SceneRendererGL, EmptyGroundAndEmptyWindow)
{
    OneCube cube;
    const QD_NodePath path = RootPath(cube.builder.scene);
    const R_View view = AxisView(LRV_Vec3f(0, 0, 0), LRV_Vec3f(0, 0, 1), 40, true, 20);
    const LRV_Vec2f ground = Project(view, LRV_Vec3f(15.5f, -12.5f, 0));

    QD_VoxelHit hit;
    EXPECT_FALSE(renderer->PickVoxel(cube.builder.scene, path, kDrawOpenGroup, kRect, view, ground, hit, -1));
    std::vector<std::shared_ptr<QD_XformNode>> out;
    EXPECT_FALSE(renderer->PickNodePath(cube.builder.scene, path, kDrawOpenGroup, kRect, view, ground, out, -1));
    QD_VoxelHit child;
    renderer->PickChildNode(cube.builder.scene, path, kRect, view, ground, child, -1);
    EXPECT_EQ(child.node, -1);

    ASSERT_TRUE(PickGroundVoxel(kRect, view, ground, hit, -1));
    EXPECT_EQ(hit.face, 5);
    EXPECT_EQ(hit.layer, QD_VoxelHit::kGround);
    EXPECT_EQ(hit.cell[0], 15);
    EXPECT_EQ(hit.cell[1], -13);
    EXPECT_EQ(hit.cell[2], 0);
}

TEST_F(SceneRendererGL, PickChildNodeTakesTheNearestChild)
{
    SceneBuilder b;
    b.Add(SolidModel(5, 5, 5, 3), Translation(0, 0, 10));
    b.Add(SolidModel(5, 5, 5, 6), Translation(0, 0, 20)); // above the first
    b.Get();
    const R_View view = AxisView(LRV_Vec3f(0, 0, 0), LRV_Vec3f(0, 0, 1), 60, true, 10);
    QD_VoxelHit hit;
    renderer->PickChildNode(b.scene, RootPath(b.scene), kRect, view, Project(view, LRV_Vec3f(0.5f, 0.5f, 0)), hit,
                            -1);
    EXPECT_EQ(hit.node, 1);
    EXPECT_EQ(hit.colour, 6);
    EXPECT_EQ(hit.layer, QD_VoxelHit::kSceneVoxel);
    // The top face z 23 seen from z 60.
    EXPECT_NEAR(hit.distance, 37.0f, 0.01f);
}

TEST_F(SceneRendererGL, DepthLimitHidesDeeperHits)
{
    OneCube cube;
    const QD_NodePath path = RootPath(cube.builder.scene);
    // The top face (z 13) lies 12 below the eye at z 25.
    const R_View view = AxisView(kCubeCentre, LRV_Vec3f(0, 0, 1), 14.5f, true, 10);
    struct Case {
        float zLimit;
        bool hit;
    } cases[] = {{-1, true}, {10, false}, {12.05f, false}, {12.2f, true}, {30, true}};
    for (const Case& c : cases) {
        std::vector<std::shared_ptr<QD_XformNode>> out;
        EXPECT_EQ(renderer->PickNodePath(cube.builder.scene, path, kDrawOpenGroup, kRect, view, kCentre, out,
                                         c.zLimit),
                  c.hit)
            << "zLimit " << c.zLimit;
        QD_VoxelHit hit;
        EXPECT_EQ(renderer->PickVoxel(cube.builder.scene, path, kDrawOpenGroup, kRect, view, kCentre, hit, c.zLimit),
                  c.hit)
            << "zLimit " << c.zLimit;
    }
}

TEST_F(SceneRendererGL, FacesShowThePaletteColourLitByTheFaceFormula)
{
    OneCube cube;
    const LRV_RGBA8 grey(100, 100, 100, 255);
    renderer->SetPaletteColors(7, 1, &grey);
    const R_View view = AxisView(kCubeCentre, LRV_Vec3f(0, 0, 1), 40, true, 10);
    g_editorGlobals.m_rmFlags = 0x6218 & ~kRmGrid;

    // Lit: grey * (ambient + 1.3 * light.z) on the top face.
    LRV_Image img = DrawScene(view, cube.builder.scene, RootPath(cube.builder.scene));
    const float d = 1.7f / std::sqrt(1.3f * 1.3f + 1.5f * 1.5f + 1.7f * 1.7f);
    const float* ambient = g_editorGlobals.m_ambientColor;
    const LRV_RGBA8 lit = At(img, 32, 32);
    EXPECT_NEAR(lit.r, 100 * (ambient[0] + 1.3f * d), 1.0f) << lit;
    EXPECT_NEAR(lit.g, 100 * (ambient[1] + 1.3f * d), 1.0f) << lit;
    EXPECT_NEAR(lit.b, 100 * (ambient[2] + 1.3f * d), 1.0f) << lit;

    // Constant shading: the palette colour itself.
    g_editorGlobals.m_rmFlags |= kRmConst;
    img = DrawScene(view, cube.builder.scene, RootPath(cube.builder.scene));
    EXPECT_EQ(At(img, 32, 32), grey);
    // Outside the model (5 units = 16 pixels wide around the centre): ground
    // blended over the background.
    const LRV_RGBA8 ground = At(img, 4, 4);
    EXPECT_NE(ground, grey);
    EXPECT_NE(ground, g_editorGlobals.m_bgColor);
}

// A scene whose models all take their faces builds the programs of no other
// drawing (their builds cost the first frame a share of its time).
TEST_F(SceneRendererGL, ModelsDrawnByTheirFacesBuildNoOtherPrograms)
{
    OneCube cube;
    DrawScene(AxisView(kCubeCentre, LRV_Vec3f(0, 0, 1), 40, true, 10), cube.builder.scene,
              RootPath(cube.builder.scene));
    EXPECT_NE(renderer->BuiltProgram(QD_DrawStrategy::kFaces, QD_ScenePass::kDraw), 0u);
    for (const QD_DrawStrategy s : {QD_DrawStrategy::kPlain, QD_DrawStrategy::kCells})
        for (const QD_ScenePass pass : {QD_ScenePass::kDraw, QD_ScenePass::kNodePick, QD_ScenePass::kVoxelPick})
            EXPECT_EQ(renderer->BuiltProgram(s, pass), 0u) << "strategy " << int(s) << " pass " << int(pass);
}

TEST_F(SceneRendererGL, OuterNodesAreDrawnOnlyWhenAskedAndFaded)
{
    // Two models; the path opens the first one's shape, so the second is
    // outside the open group.
    SceneBuilder b;
    auto open = b.Add(SolidModel(5, 5, 5, 1), Translation(-20, 0, 10));
    b.Add(SolidModel(5, 5, 5, 2), Translation(20, 0, 10));
    b.Get();
    const LRV_RGBA8 colours[2] = {LRV_RGBA8(200, 40, 40, 255), LRV_RGBA8(40, 200, 40, 255)};
    renderer->SetPaletteColors(1, 2, colours);
    QD_NodePath path;
    path.path = {b.scene->root, open};
    const R_View view = AxisView(LRV_Vec3f(0, 0, 10), LRV_Vec3f(0, 0, 1), 40, true, 32);
    const LRV_Vec2f other = Project(view, LRV_Vec3f(20.5f, 0.5f, 13));
    const LRV_Vec2f self = Project(view, LRV_Vec3f(-19.5f, 0.5f, 13));
    const LRV_RGBA8 bg = g_editorGlobals.m_bgColor;

    struct Case {
        int flags;
        LRV_RGBA8 expected;
    } cases[] = {
        {kRmConst | kRmOuter, colours[1]},
        {kRmConst | kRmOuter | kRmFade,
         LRV_RGBA8(uint8_t((bg.r + 40) / 2), uint8_t((bg.g + 200) / 2), uint8_t((bg.b + 40) / 2), 255)},
        {kRmConst, bg},
    };
    for (const Case& c : cases) {
        g_editorGlobals.m_rmFlags = c.flags;
        LRV_Image img = DrawScene(view, b.scene, path);
        const LRV_RGBA8 p = At(img, int(other[0]), int(other[1]));
        EXPECT_NEAR(p.r, c.expected.r, 1) << "flags " << c.flags << " " << p;
        EXPECT_NEAR(p.g, c.expected.g, 1) << "flags " << c.flags << " " << p;
        EXPECT_NEAR(p.b, c.expected.b, 1) << "flags " << c.flags << " " << p;
        // The open shape itself is the model view's: the scene pass leaves
        // it out, and draws no ground while a shape is open.
        EXPECT_EQ(At(img, int(self[0]), int(self[1])), bg) << "flags " << c.flags;
    }
}

TEST_F(SceneRendererGL, PaletteRangesOutsideTheTableAreIgnored)
{
    OneCube cube(255);
    const LRV_RGBA8 red(255, 0, 0, 255);
    renderer->SetPaletteColors(255, 1, &red);
    const LRV_RGBA8 blue[2] = {LRV_RGBA8(0, 0, 255, 255), LRV_RGBA8(0, 0, 255, 255)};
    renderer->SetPaletteColors(255, 2, blue);  // runs past 255
    renderer->SetPaletteColors(256, 1, blue);
    renderer->SetPaletteColors(-1, 2, blue);
    renderer->SetPaletteColors(1, 1, nullptr);
    g_editorGlobals.m_rmFlags = kRmConst;
    const R_View view = AxisView(kCubeCentre, LRV_Vec3f(0, 0, 1), 40, true, 10);
    LRV_Image img = DrawScene(view, cube.builder.scene, RootPath(cube.builder.scene));
    EXPECT_EQ(At(img, 32, 32), red);
}

namespace {

// Models that exercise every part of the face buffers: scattered single
// voxels of many colours (no merging), merged rectangles, a turned model, one
// whose faces reach coordinate 256 on two axes; with sharedCells also three
// dense noisy models standing on the same cells (covering each other's inner
// faces).
struct SeveralModels {
    SceneBuilder builder;
    std::vector<std::shared_ptr<QD_ShapeModel>> models;

    static std::shared_ptr<QD_ShapeModel> Noisy(int n, uint32_t seed, uint32_t fill)
    {
        auto noisy = std::make_shared<QD_ShapeModel>(LRV_Vec3i(n, n, n));
        for (int z = 0; z < n; ++z)
            for (int y = 0; y < n; ++y)
                for (int x = 0; x < n; ++x) {
                    seed = seed * 1664525u + 1013904223u;
                    if ((seed >> 28) < fill)
                        noisy->voxels.Push(PackVoxel(x, y, z, 1 + int(seed >> 8) % 250));
                }
        return noisy;
    }

    explicit SeveralModels(bool sharedCells = false)
    {
        models.push_back(Noisy(12, 7, 5));
        models.push_back(SolidModel(6, 4, 3, 40));
        models.push_back(SolidModel(5, 3, 7, 90));
        models.push_back(SolidModel(256, 256, 1, 120));
        builder.Add(models[0], Translation(-6, 4, 8));
        builder.Add(models[1], Translation(8, -6, 5));
        QD_Transform turned = Translation(9, 8, 6);
        const int quarter[9] = {0, -1, 0, 1, 0, 0, 0, 0, 1};
        std::copy(quarter, quarter + 9, turned.r);
        builder.Add(models[2], turned);
        builder.Add(models[3], Translation(0, 0, 1));
        for (uint32_t i = 0; sharedCells && i < 3; ++i) {
            models.push_back(Noisy(10, 100 + i, 11));
            builder.Add(models.back(), Translation(-14, -8, 9));
        }
        builder.Get();
    }
};

// The reference: every model of the renderer's last draw lists drawn from
// its own freshly built face list as client-memory quads through the face
// program with the positions taken as they stand (g_face < 0), then the
// ground, as the scene pass draws it; the directions the renderer leaves out
// (FacingDirections) left out too, unless everyFace.
class BufferedFacesGL : public SceneRendererGL {
protected:
    // The pixels of two ways of drawing the same faces are compared exactly:
    // with four samples per pixel, as a hardware format has them (a single
    // sample per pixel lets an edge pixel fall to either side).
    void SetUp() override
    {
        const char* before = std::getenv("QD_GL_ACCELERATED");
        const std::string kept = before ? before : "";
        setenv("QD_GL_ACCELERATED", "1", 1);
        SceneRendererGL::SetUp();
        if (before)
            setenv("QD_GL_ACCELERATED", kept.c_str(), 1);
        else
            unsetenv("QD_GL_ACCELERATED");
    }

LRV_Image DrawClientQuads(const R_View& view, bool everyFace = false)
{
    QD_SceneRenderer& r = *renderer;
    const LRV_RGBA8 bg = g_editorGlobals.m_bgColor;
    glClearColor(bg.r / 255.0f, bg.g / 255.0f, bg.b / 255.0f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    UI_RenderCommandList list;
    list.Add(kRect, view, [&r, everyFace](const LRV_Rect&, const R_View& v) {
        glEnable(GL_DEPTH_TEST);
        glDepthMask(GL_TRUE);
        const GLuint faceProgram = r.Program(QD_DrawStrategy::kFaces, QD_ScenePass::kDraw);
        GLEntryTable::glUseProgram(faceProgram);
        GLEntryTable::glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_1D, r.m_paletteTexture.id);
        GLEntryTable::glUniform1i(GLEntryTable::glGetUniformLocation(faceProgram, "g_face"), -1);
        const GLint rot = GLEntryTable::glGetUniformLocation(faceProgram, "g_rot");
        const GLint origin = GLEntryTable::glGetUniformLocation(faceProgram, "g_origin");
        const float normals[6][3] = {{-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}};
        QD_MeshScratch ctx;
        glEnableClientState(GL_VERTEX_ARRAY);
        for (const QD_SceneRenderer::ModelSlot& slot : r.m_slots) {
            const QD_ShapeModel* model = slot.Model();
            if (!model)
                continue;
            QD_ShapeModel copy(*model);
            copy.facesDirty = 1;
            copy.UpdateRenderCache(ctx, false);
            glVertexPointer(4, GL_SHORT, 0, copy.faceVertices.data());
            for (int i = slot.firstInstance; i >= 0; i = r.m_instances[size_t(i)].next) {
                const QD_SceneRenderer::Instance& in = r.m_instances[size_t(i)];
                float m[9];
                for (int j = 0; j < 9; ++j)
                    m[j] = float(in.rotation[j]);
                GLEntryTable::glUniformMatrix3fv(rot, 1, GL_TRUE, m);
                GLEntryTable::glUniform3f(origin, float(in.translation[0]), float(in.translation[1]),
                                          float(in.translation[2]));
                const int facing = everyFace ? 0x3f : QD_SceneRenderer::FacingDirections(in, model->size);
                for (int k = 0; k < 6; ++k) {
                    if (!(facing & (1 << k)))
                        continue;
                    glNormal3fv(normals[k]);
                    glDrawArrays(GL_QUADS, copy.faceOffsets[k], copy.faceOffsets[k + 1] - copy.faceOffsets[k]);
                }
            }
        }
        glDisableClientState(GL_VERTEX_ARRAY);
        GLEntryTable::glUseProgram(0);
        glBindTexture(GL_TEXTURE_1D, 0);
        glDepthMask(GL_FALSE);
        r.DrawGround(v);
        glDepthMask(GL_TRUE);
        glDisable(GL_DEPTH_TEST);
    });
    list.Execute(*context);
    return Frame();
}

// The view with its depth range fitted to +-300.
static R_View FittedTo300(R_View v)
{
    const float box[6] = {-300, -300, -300, 300, 300, 300};
    v.FitDepthToBox(box);
    return v;
}

static int DifferentPixels(const LRV_Image& a, const LRV_Image& b)
{
    int n = 0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            n += At(a, x, y) != At(b, x, y) ? 1 : 0;
    return n;
}
};

} // namespace

// Faces drawn from the buffers give the pixels of the same faces drawn as
// client-memory quads, whether the models keep their face lists or give them
// up to the buffers, with and without the voxel grid, from several sides
// (also from among the models, and through a depth range that runs
// backwards); and an edit (also of a model whose list was given up) is drawn.
// Drawing that waits for the driver every few rectangles (the throttle that
// bounds what the driver holds queued) gives the same pixels. Small models
// give their lists up within the budget too.
TEST_F(BufferedFacesGL, DrawWhatTheFaceListsHold)
{
    struct Case {
        int64_t clientBudget;
        int rmFlags;
        int64_t throttleBudget; // rectangles between the throttle's fences
        int64_t smallModelCells; // models of at most this many cells give their lists up
    };
    const int64_t unbounded = int64_t(1) << 40;
    const Case cases[] = {{int64_t(1) << 30, 0, unbounded, 0},
                          {0, 0, unbounded, 0},
                          {int64_t(1) << 30, kRmGrid, unbounded, 0},
                          {0, kRmGrid | kRmConst, unbounded, 0},
                          {int64_t(1) << 30, 0, 8, 0},
                          {int64_t(1) << 30, 0, unbounded, 4096}};
    const R_View views[] = {FittedTo300(LookAt(LRV_Vec3f(30, -40, 45), LRV_Vec3f(0, 0, 6))),
                            FittedTo300(LookAt(LRV_Vec3f(-35, 25, -20), LRV_Vec3f(2, 0, 6))),
                            FittedTo300(LookAt(LRV_Vec3f(4, 2, 9), LRV_Vec3f(40, 30, 0))),
                            AxisView(LRV_Vec3f(0, 0, 6), LRV_Vec3f(1, 1, 1), 60, true, 20),
                            LookAt(LRV_Vec3f(-35, 25, -20), LRV_Vec3f(2, 0, 6))};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "budget " << c.clientBudget << " flags " << c.rmFlags << " throttle "
                                        << c.throttleBudget);
        SeveralModels scene;
        renderer->ReleaseCaches();
        renderer->m_faceBuffers.clientBudget = c.clientBudget;
        renderer->m_faceBuffers.smallModelCells = c.smallModelCells;
        renderer->m_faceBuffers.throttle.budget = c.throttleBudget;
        const int64_t waits = renderer->m_faceBuffers.throttle.Waits();
        g_editorGlobals.m_rmFlags = c.rmFlags;
        for (const R_View& view : views) {
            SCOPED_TRACE(testing::Message() << "view " << (&view - views));
            const LRV_Image drawn = DrawScene(view, scene.builder.scene, RootPath(scene.builder.scene));
            ASSERT_GT(renderer->InstanceCount(), 0);
            EXPECT_EQ(DifferentPixels(drawn, DrawClientQuads(view)), 0);
        }
        // A small budget makes the drawing wait for the driver now and then.
        EXPECT_EQ(renderer->m_faceBuffers.throttle.Waits() > waits, c.throttleBudget < unbounded);

        for (const auto& m : scene.models) {
            // Given up once the buffers hold more than the budget, or by a
            // small model; kept otherwise.
            const bool givenUp =
                c.clientBudget == 0 || int64_t(m->size[0]) * m->size[1] * m->size[2] <= c.smallModelCells;
            EXPECT_EQ(m->facesDirty, givenUp ? QD_ShapeModel::kFacesInBuffers : 0);
            EXPECT_EQ(m->faceVertices.empty(), givenUp);
        }

        // An edit: the noisy model loses its lower half and the slab changes colour.
        const LRV_Image before = DrawScene(views[0], scene.builder.scene, RootPath(scene.builder.scene));
        QD_ShapeModel& noisy = *scene.models[0];
        LRV_Array<uint32_t> kept;
        for (uint32_t v : noisy.voxels)
            if (VoxelZ(v) >= 6)
                kept.Push(v);
        noisy.voxels.Assign(kept);
        scene.models[3]->Fill(200);
        for (const auto& m : {scene.models[0], scene.models[3]})
            m->facesDirty = m->edgesDirty = 1;
        const LRV_Image after = DrawScene(views[0], scene.builder.scene, RootPath(scene.builder.scene));
        EXPECT_GT(DifferentPixels(before, after), 0);
        EXPECT_EQ(DifferentPixels(after, DrawClientQuads(views[0])), 0);
    }
}

// Small models share their face buffers (pools), and their pixels are those
// of their face lists; once most of a pool's lists are given back (their
// models gone), what it still holds moves to another pool, so a pool's room
// is not kept for a few lists: drawn again, every model shows as before.
// Their calls of a rectangle or two each go through the throttle for more
// than their rectangles (the driver keeps each call's state), so that a
// budget they stay far below in rectangles still bounds them.
TEST_F(BufferedFacesGL, SmallModelsShareBuffersAndGiveUpMostlyEmptyOnes)
{
    g_editorGlobals.m_rmFlags = 0;
    constexpr int kSide = 40; // 1,600 one-voxel models in a square, two cells apart
    SceneBuilder builder;
    std::vector<std::shared_ptr<QD_XformNode>> nodes;
    auto dot = [](int i) {
        auto m = std::make_shared<QD_ShapeModel>(LRV_Vec3i(1, 1, 1));
        m->voxels.Push(PackVoxel(0, 0, 0, 1 + i % 200));
        return m;
    };
    for (int i = 0; i < kSide * kSide; ++i)
        nodes.push_back(builder.Add(dot(i), Translation(2 * (i % kSide) - kSide, 2 * (i / kSide) - kSide, 0)));
    builder.Get();
    const R_View view = FittedTo300(LookAt(LRV_Vec3f(10, -60, 50), LRV_Vec3f(0, 0, 0)));
    const QD_NodePath path = RootPath(builder.scene);
    QD_DrawThrottle& throttle = renderer->m_faceBuffers.throttle;
    throttle.budget = 2048;
    const int64_t waits = throttle.Waits(), rectangles = renderer->m_faceBuffers.DrawnRectangles();
    const LRV_Image first = DrawScene(view, builder.scene, path);
    EXPECT_EQ(DifferentPixels(first, DrawClientQuads(view)), 0);
    EXPECT_LT(renderer->m_faceBuffers.DrawnRectangles() - rectangles, 3 * throttle.budget);
    EXPECT_GT(throttle.Waits(), waits) << "the calls went to the driver unbounded";
    const int64_t pooled = renderer->m_faceBuffers.Buffers();
    EXPECT_LE(pooled, 3) << "a buffer for each of " << kSide * kSide << " models";

    // Every model but the last ten of the first rows gets a new one of the
    // same cells: the lists of the first pool go but for those ten.
    for (int i = 0; i < kSide * kSide; ++i)
        if (i < 600 || i >= 610) {
            auto shape = static_cast<QD_ShapeNode*>(nodes[size_t(i)]->child.get());
            shape->SetModel(dot(i));
        }
    builder.Get();
    for (int frame = 0; frame < 3; ++frame) {
        SCOPED_TRACE(frame);
        const LRV_Image again = DrawScene(view, builder.scene, path);
        EXPECT_EQ(DifferentPixels(again, first), 0);
        EXPECT_EQ(DifferentPixels(again, DrawClientQuads(view)), 0);
    }
    EXPECT_LE(renderer->m_faceBuffers.Buffers(), pooled);
    EXPECT_EQ(renderer->m_faceBuffers.BufferedVertices(), 24 * kSide * kSide);
}

// The boxes of a group's children (wire frames on) go to the driver some
// hundreds at a time, each batch through the throttle: a group of 5,000
// children gives the picture of the same boxes drawn from three groups that
// share them out, the batch never holds all of their vertices at once, and
// the driver is waited for between batches.
TEST_F(BufferedFacesGL, ChildBoxesOfALargeGroupAreDrawnInPieces)
{
    g_editorGlobals.m_rmFlags = kRmWire;
    constexpr int kChildren = 5000;
    auto model = std::make_shared<QD_ShapeModel>(LRV_Vec3i(1, 1, 1));
    model->voxels.Push(PackVoxel(0, 0, 0, 5));
    SceneBuilder whole, parts[3];
    std::vector<std::shared_ptr<QD_XformNode>> all, shares[3];
    for (int i = 0; i < kChildren; ++i) {
        const QD_Transform t = Translation(2 * (i % 100) - 100, 2 * (i / 100) - 50, 0);
        all.push_back(MakeXformNode(t, std::make_shared<QD_ShapeNode>(model)));
        shares[i * 3 / kChildren].push_back(MakeXformNode(t, std::make_shared<QD_ShapeNode>(model)));
    }
    AsGroupNode(whole.scene->root->child)->SetChildren(all);
    whole.Get();
    for (int p = 0; p < 3; ++p) {
        AsGroupNode(parts[p].scene->root->child)->SetChildren(shares[p]);
        parts[p].Get();
    }
    const R_View view = AxisView(LRV_Vec3f(0, 0, 0), LRV_Vec3f(0, 0, 1), 60, true, 110);
    auto boxes = [&](std::vector<const QD_XformNode*> groups) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        UI_RenderCommandList list;
        list.Add(kRect, view, [&](const LRV_Rect&, const R_View&) {
            for (const QD_XformNode* g : groups)
                renderer->DrawChildBoxes(*g, QD_Transform(), false);
        });
        list.Execute(*context);
        return Frame();
    };
    const int64_t waits = renderer->m_faceBuffers.throttle.Waits();
    const LRV_Image drawn = boxes({whole.scene->root.get()});
    EXPECT_LT(renderer->m_boxBatch.vertices.capacity, 24 * kChildren) << "every box held at once";
    EXPECT_GT(renderer->m_faceBuffers.throttle.Waits(), waits) << "every batch queued in the driver at once";
    const LRV_Image reference =
        boxes({parts[0].scene->root.get(), parts[1].scene->root.get(), parts[2].scene->root.get()});
    EXPECT_EQ(DifferentPixels(drawn, reference), 0);
    int lit = 0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            lit += At(drawn, x, y) != At(reference, 0, 0) ? 1 : 0;
    EXPECT_GT(lit, kSize * kSize / 4) << "the boxes are drawn";
}

// From outside a model's box the directions whose faces all turn away from
// the eye are not drawn: about half the rectangles. The picture differs from
// drawing every face only where a front and a back face meet at a model's
// outline and tie in depth (drawn first, the back face won the tie there).
// With the near plane inside a box, or a depth range that runs backwards
// (the far faces then win), every direction is drawn.
TEST_F(BufferedFacesGL, DirectionsTurnedAwayAreNotDrawn)
{
    SeveralModels scene;
    g_editorGlobals.m_rmFlags = 0;
    struct Case {
        R_View view;
        bool leavesOut;
    };
    R_View nearInside = LookAt(LRV_Vec3f(-5.5f, 4.5f, 8.5f), LRV_Vec3f(30, -20, 0));
    const float box[6] = {-300, -300, -300, 300, 300, 300};
    nearInside.FitDepthToBox(box);
    nearInside.centre[2] = nearInside.halfExtent[2] + 0.5f;
    const Case cases[] = {{FittedTo300(LookAt(LRV_Vec3f(30, -40, 45), LRV_Vec3f(0, 0, 6))), true},
                          {FittedTo300(LookAt(LRV_Vec3f(-35, 25, -20), LRV_Vec3f(2, 0, 6))), true},
                          {AxisView(LRV_Vec3f(0, 0, 6), LRV_Vec3f(1, 1, 1), 60, true, 20), true},
                          {LookAt(LRV_Vec3f(-35, 25, -20), LRV_Vec3f(2, 0, 6)), false},
                          {nearInside, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "view " << (&c - cases));
        const int64_t drawnBefore = renderer->m_faceBuffers.DrawnRectangles();
        const LRV_Image drawn = DrawScene(c.view, scene.builder.scene, RootPath(scene.builder.scene));
        const int64_t drawnNow = renderer->m_faceBuffers.DrawnRectangles() - drawnBefore;
        int64_t all = 0;
        for (const QD_SceneRenderer::ModelSlot& slot : renderer->m_slots)
            if (slot.plan.faces)
                for (int i = slot.firstInstance; i >= 0; i = renderer->m_instances[size_t(i)].next)
                    all += slot.plan.faces->Vertices() / 4;
        ASSERT_GT(all, 0);
        if (c.leavesOut)
            EXPECT_LT(drawnNow, all * 6 / 10);
        else if (&c == &cases[3])
            EXPECT_EQ(drawnNow, all);
        else
            EXPECT_LT(drawnNow, all) << "the noisy model holding the eye drawn whole, the others not";
        EXPECT_LE(DifferentPixels(drawn, DrawClientQuads(c.view, true)), c.leavesOut ? 4 : 0);
    }
}

// Models on the same cells leave out the faces they cover, and no pixel
// changes against the same buffers with every face (their shared faces are
// single cells here, split alike, so there the reference's depths tie exactly
// and the model drawn first wins, as the group draws them); an edit that
// uncovers faces brings them back.
TEST_F(BufferedFacesGL, CoveredFacesAreLeftOutAndNoPixelChanges)
{
    SeveralModels scene(true);
    g_editorGlobals.m_rmFlags = 0;
    const R_View views[] = {FittedTo300(LookAt(LRV_Vec3f(30, -40, 45), LRV_Vec3f(-14, -8, 9))),
                            FittedTo300(LookAt(LRV_Vec3f(-40, 10, -20), LRV_Vec3f(-14, -8, 9))),
                            AxisView(LRV_Vec3f(-14, -8, 9), LRV_Vec3f(-1, 1, 1), 60, true, 12)};
    // The covering renderer keeps its buffers across the edit; the reference
    // starts afresh each time.
    auto reference = std::make_unique<QD_SceneRenderer>();
    reference->InitGL();
    reference->m_coverFaces = false;
    renderer->m_faceBuffers.clientBudget = 0; // the lists given up: a rebuild would mesh again
    auto drawAll = [&](bool cover, std::vector<LRV_Image>& out) {
        if (!cover)
            reference->ReleaseCaches();
        std::swap(renderer, cover ? renderer : reference);
        out.clear();
        int64_t uploads = -1;
        for (const R_View& view : views) {
            out.push_back(DrawScene(view, scene.builder.scene, RootPath(scene.builder.scene)));
            // After the first frame the buffers stand: no model is built anew.
            if (uploads >= 0) {
                EXPECT_EQ(renderer->m_faceBuffers.Uploads(), uploads);
            }
            uploads = renderer->m_faceBuffers.Uploads();
        }
        const int64_t buffered = renderer->m_faceBuffers.BufferedVertices();
        std::swap(renderer, cover ? renderer : reference);
        return buffered;
    };
    for (int edit = 0; edit < 2; ++edit) {
        SCOPED_TRACE(edit ? "after the edit" : "before the edit");
        if (edit) {
            // One of the three loses a corner block.
            LRV_Array<uint32_t> cut;
            for (uint32_t v : scene.models[5]->voxels)
                if (VoxelX(v) < 5 || VoxelZ(v) < 5)
                    cut.Push(v);
            scene.models[5]->voxels.Assign(cut);
            scene.models[5]->facesDirty = 1;
        }
        std::vector<LRV_Image> every, covered;
        const int64_t fewer = drawAll(true, covered);
        const int64_t all = drawAll(false, every);
        EXPECT_LT(fewer, all);

        for (size_t i = 0; i < every.size(); ++i)
            EXPECT_EQ(DifferentPixels(every[i], covered[i]), 0) << "view " << i;
    }
}

namespace {

// One model drawn in both passes of a frame: once among the nodes outside the
// open group and once inside it, inside standing on the same cells as another
// model, outside alone or with a third one. The faces it gets differ between
// the passes (whole, or less those its group covers).
struct SharedAcrossTheOpenGroup {
    SceneBuilder builder;
    std::shared_ptr<QD_ShapeModel> shared;
    QD_NodePath path;

    explicit SharedAcrossTheOpenGroup(bool partnerOutside)
    {
        shared = SeveralModels::Noisy(10, 100, 11);
        builder.Add(shared, Translation(-12, 0, 10));
        if (partnerOutside)
            builder.Add(SeveralModels::Noisy(10, 101, 11), Translation(-12, 0, 10));
        auto group = NewGroupNode();
        group->SetChildren({MakeXformNode(Translation(12, 0, 10), std::make_shared<QD_ShapeNode>(shared)),
                            MakeXformNode(Translation(12, 0, 10),
                                          std::make_shared<QD_ShapeNode>(SeveralModels::Noisy(10, 102, 11)))});
        auto open = MakeXformNode(QD_Transform(), group);
        auto root = AsGroupNode(builder.scene->root->child);
        std::vector<std::shared_ptr<QD_XformNode>> list = root->children;
        list.push_back(open);
        root->SetChildren(list);
        builder.Get();
        path.path = {builder.scene->root, open};
    }
};

} // namespace

// A model in a different group in each pass (and in none in the picks, which
// take both passes at once) keeps a buffer for each: after the first frame
// and pick nothing is built again, also after an edit of that model; the
// pixels and the voxels picked are those of drawing every face.
TEST_F(BufferedFacesGL, AModelInAndOutOfTheOpenGroupIsNotBuiltEveryFrame)
{
    g_editorGlobals.m_rmFlags = kRmOuter;
    const R_View views[] = {FittedTo300(LookAt(LRV_Vec3f(30, -60, 45), LRV_Vec3f(0, 0, 10))),
                            FittedTo300(LookAt(LRV_Vec3f(-50, 30, -20), LRV_Vec3f(0, 0, 10))),
                            AxisView(LRV_Vec3f(0, 0, 10), LRV_Vec3f(-1, 1, 1), 60, true, 20)};
    auto reference = std::make_unique<QD_SceneRenderer>();
    reference->InitGL();
    reference->m_coverFaces = false;
    for (const bool partnerOutside : {false, true}) {
        SCOPED_TRACE(partnerOutside ? "covered outside too" : "alone outside");
        SharedAcrossTheOpenGroup scene(partnerOutside);
        renderer->ReleaseCaches();
        renderer->m_faceBuffers.clientBudget = 0; // the lists given up: a rebuild would mesh again
        for (int edit = 0; edit < 2; ++edit) {
            SCOPED_TRACE(edit ? "after the edit" : "before the edit");
            if (edit) {
                LRV_Array<uint32_t> cut;
                for (uint32_t v : scene.shared->voxels)
                    if (VoxelX(v) < 5 || VoxelZ(v) < 5)
                        cut.Push(v);
                scene.shared->voxels.Assign(cut);
                scene.shared->facesDirty = 1;
            }
            // Each view drawn, then picked at each group's middle, where the
            // models' faces coincide.
            auto drawAndPick = [&](const R_View& view, std::vector<QD_VoxelHit>& hits) {
                const LRV_Image img = DrawScene(view, scene.builder.scene, scene.path);
                for (const LRV_Vec3f& middle : {LRV_Vec3f(-11.5f, 0.5f, 10.5f), LRV_Vec3f(12.5f, 0.5f, 10.5f)}) {
                    hits.emplace_back();
                    renderer->PickVoxel(scene.builder.scene, scene.path, kDrawOpenGroup | kDrawOuterNodes, kRect,
                                        view, Project(view, middle), hits.back(), -1);
                }
                return img;
            };
            int64_t uploads = -1;
            for (int round = 0; round < 3; ++round) {
                for (const R_View& view : views) {
                    SCOPED_TRACE(testing::Message() << "round " << round << " view " << (&view - views));
                    std::vector<QD_VoxelHit> hits, expected;
                    const LRV_Image drawn = drawAndPick(view, hits);
                    std::swap(renderer, reference);
                    renderer->ReleaseCaches();
                    const LRV_Image every = drawAndPick(view, expected);
                    std::swap(renderer, reference);
                    EXPECT_EQ(DifferentPixels(drawn, every), 0);
                    for (size_t i = 0; i < hits.size(); ++i) {
                        EXPECT_GE(expected[i].face, 0) << "cursor " << i;
                        EXPECT_EQ(hits[i].face, expected[i].face) << "cursor " << i;
                        for (int a = 0; a < 3; ++a)
                            EXPECT_EQ(hits[i].cell[a], expected[i].cell[a]) << "cursor " << i;
                    }
                }
                // After the first round the buffers stand: no model is built anew.
                if (round > 0) {
                    EXPECT_EQ(renderer->m_faceBuffers.Uploads(), uploads);
                }
                uploads = renderer->m_faceBuffers.Uploads();
            }
            // The buffers held are those a renderer starting afresh makes:
            // none of the faces before the edit is kept.
            const int64_t held = renderer->m_faceBuffers.BufferedVertices();
            auto fresh = std::make_unique<QD_SceneRenderer>();
            fresh->InitGL();
            fresh->m_faceBuffers.clientBudget = 0;
            std::swap(renderer, fresh);
            for (const R_View& view : views) {
                std::vector<QD_VoxelHit> hits;
                drawAndPick(view, hits);
            }
            std::swap(renderer, fresh);
            EXPECT_EQ(held, fresh->m_faceBuffers.BufferedVertices());
        }
    }
}

namespace {

// A model whose neighbouring cells never share a colour (colour 1 + (x + 2y +
// 4z) mod 8), filled where the generator says: every face its own rectangle.
std::shared_ptr<QD_ShapeModel> UnmergedModel(const LRV_Vec3i& size, uint32_t seed, uint32_t fill)
{
    auto m = std::make_shared<QD_ShapeModel>(size);
    for (int z = 0; z < size[2]; ++z)
        for (int y = 0; y < size[1]; ++y)
            for (int x = 0; x < size[0]; ++x) {
                seed = seed * 1664525u + 1013904223u;
                if ((seed >> 28) < fill)
                    m->voxels.Push(PackVoxel(x, y, z, 1 + (x + 2 * y + 4 * z) % 8));
            }
    return m;
}

// The cell and direction of a unit face of the face list (its first vertex
// holds the cell's low corner, moved to the far side for a + face).
size_t FaceCell(const uint64_t* v, int k, const LRV_Vec3i& size)
{
    int c[3] = {int(v[0] & 0xffff), int((v[0] >> 16) & 0xffff), int((v[0] >> 32) & 0xffff)};
    c[k >> 1] -= k & 1;
    return (size_t(c[2]) * size_t(size[1]) + size_t(c[1])) * size_t(size[0]) + size_t(c[0]);
}

} // namespace

// With nothing taken, the faces built apart are the render cache's exactly
// (rectangles, order and offsets); the grid then holds every face the model
// exposes, so a second build over it makes none.
TEST(FacesExcept, NothingTakenGivesTheRenderCacheAndTakesEveryFace)
{
    struct Case {
        const char* name;
        std::shared_ptr<QD_ShapeModel> model;
    };
    auto banded = std::make_shared<QD_ShapeModel>(LRV_Vec3i(20, 9, 13));
    for (int z = 0; z < 13; ++z)
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 20; ++x)
                if ((x * 7 + y * 3 + z * 5) % 11 != 0)
                    banded->voxels.Push(PackVoxel(x, y, z, 1 + (x / 4 + z / 3) % 3));
    const Case cases[] = {{"noisy", SeveralModels::Noisy(12, 7, 5)},
                          {"solid", SolidModel(6, 4, 3, 40)},
                          {"banded with holes", banded},
                          {"slab to 256", SolidModel(256, 256, 1, 120)},
                          {"unmerged", UnmergedModel(LRV_Vec3i(9, 14, 5), 3, 9)}};
    QD_MeshScratch ctx;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QD_ShapeModel& m = *c.model;
        m.UpdateRenderCache(ctx, false);
        std::vector<uint8_t> taken(size_t(m.size[0]) * size_t(m.size[1]) * size_t(m.size[2]), 0);
        LRV_NoInitVector<uint64_t> built;
        int32_t offsets[7];
        m.BuildFacesExcept(ctx, taken.data(), built, offsets);
        ASSERT_GT(m.faceVertices.size(), 0u);
        EXPECT_TRUE(std::equal(offsets, offsets + 7, m.faceOffsets));
        ASSERT_EQ(built.size(), m.faceVertices.size());
        EXPECT_TRUE(std::equal(built.begin(), built.end(), m.faceVertices.begin()));

        int64_t takenFaces = 0;
        for (uint8_t t : taken)
            takenFaces += std::popcount(unsigned(t));
        int64_t unitFaces = 0;
        for (int k = 0; k < 6; ++k)
            for (int32_t i = m.faceOffsets[k]; i < m.faceOffsets[k + 1]; i += 4) {
                const uint64_t* v = &m.faceVertices[size_t(i)];
                const int n = k >> 1, p = n == 0 ? 1 : 0, q = n == 2 ? 1 : 2;
                auto at = [](uint64_t w, int axis) { return int((w >> (16 * axis)) & 0xffff); };
                unitFaces += int64_t(at(v[2], p) - at(v[0], p)) * (at(v[2], q) - at(v[0], q));
            }
        EXPECT_EQ(takenFaces, unitFaces);
        m.BuildFacesExcept(ctx, taken.data(), built, offsets);
        EXPECT_EQ(offsets[6], 0);
        EXPECT_TRUE(built.empty());
    }
}

// Faces whose bit is taken are left out one by one, the rest as they stand
// (a model of unmerged faces shows it face by face), in any model size.
TEST(FacesExcept, TakenFacesAreLeftOutAndTheRestStay)
{
    for (const LRV_Vec3i size : {LRV_Vec3i(10, 10, 10), LRV_Vec3i(7, 19, 4), LRV_Vec3i(70, 3, 5)}) {
        SCOPED_TRACE(testing::Message() << size[0] << "x" << size[1] << "x" << size[2]);
        auto model = UnmergedModel(size, 11, 10);
        QD_MeshScratch ctx;
        model->UpdateRenderCache(ctx, false);
        const size_t cells = size_t(size[0]) * size_t(size[1]) * size_t(size[2]);
        std::vector<uint8_t> taken(cells);
        uint32_t seed = 5;
        for (uint8_t& t : taken) {
            seed = seed * 1664525u + 1013904223u;
            t = (seed >> 29) == 0 ? uint8_t(0x3f) : uint8_t((seed >> 8) & (seed >> 16) & 0x3f);
        }
        const std::vector<uint8_t> before = taken;
        LRV_NoInitVector<uint64_t> built;
        int32_t offsets[7];
        model->BuildFacesExcept(ctx, taken.data(), built, offsets);

        LRV_NoInitVector<uint64_t> expected;
        int32_t expectedOffsets[7] = {0, 0, 0, 0, 0, 0, 0};
        std::vector<uint8_t> exposed(cells, 0);
        for (int k = 0; k < 6; ++k) {
            for (int32_t i = model->faceOffsets[k]; i < model->faceOffsets[k + 1]; i += 4) {
                const uint64_t* v = &model->faceVertices[size_t(i)];
                const size_t cell = FaceCell(v, k, size);
                exposed[cell] |= uint8_t(1 << k);
                if (!((before[cell] >> k) & 1))
                    expected.insert(expected.end(), v, v + 4);
            }
            expectedOffsets[k + 1] = int32_t(expected.size());
        }
        ASSERT_GT(expected.size(), 0u);
        ASSERT_LT(expected.size(), model->faceVertices.size());
        EXPECT_TRUE(std::equal(offsets, offsets + 7, expectedOffsets));
        ASSERT_EQ(built.size(), expected.size());
        EXPECT_TRUE(std::equal(built.begin(), built.end(), expected.begin()));
        for (size_t c = 0; c < cells; ++c)
            ASSERT_EQ(taken[c], before[c] | exposed[c]) << "cell " << c;
    }
}

// Models on the same cells draw a face they share once, in the colour of the
// one drawn first, whatever the rectangles each merges it into: the group
// gives the pixels of that model alone wherever the two coincide, and picks
// it. (With both drawn, the depths of the differently split faces tie only
// roughly and the two colours mingle.)
TEST_F(SceneRendererGL, SharedFacesShowTheModelDrawnFirst)
{
    g_editorGlobals.m_rmFlags = 0;
    auto banded = [] {
        auto m = std::make_shared<QD_ShapeModel>(LRV_Vec3i(9, 9, 9));
        for (int z = 0; z < 9; ++z)
            for (int y = 0; y < 9; ++y)
                for (int x = 0; x < 9; ++x)
                    m->voxels.Push(PackVoxel(x, y, z, 60 + (x + y + z) % 3));
        return m;
    };
    const R_View views[] = {AxisView(LRV_Vec3f(0.5f, 0.5f, 10.5f), LRV_Vec3f(0.6f, -1, 0.7f), 40, false, 0.4f),
                            AxisView(LRV_Vec3f(0.5f, 0.5f, 10.5f), LRV_Vec3f(-1, 0.3f, -0.4f), 40, false, 0.4f),
                            AxisView(LRV_Vec3f(0.5f, 0.5f, 10.5f), LRV_Vec3f(1, 1, 1), 40, true, 8)};
    for (const bool solidFirst : {true, false}) {
        SCOPED_TRACE(solidFirst ? "solid first" : "banded first");
        auto solid = SolidModel(9, 9, 9, 40);
        auto bands = banded();
        const auto& first = solidFirst ? solid : bands;
        const auto& second = solidFirst ? bands : solid;
        SceneBuilder both;
        auto firstNode = both.Add(first, Translation(0, 0, 10));
        both.Add(second, Translation(0, 0, 10));
        both.Get();
        SceneBuilder alone;
        alone.Add(std::make_shared<QD_ShapeModel>(*first), Translation(0, 0, 10));
        alone.Get();
        for (const R_View& view : views) {
            SCOPED_TRACE(testing::Message() << "view " << (&view - views));
            const LRV_Image drawn = DrawScene(view, both.scene, RootPath(both.scene));
            const LRV_Image reference = DrawScene(view, alone.scene, RootPath(alone.scene));
            int different = 0;
            for (int y = 0; y < 64; ++y)
                for (int x = 0; x < 64; ++x)
                    different += At(drawn, x, y) != At(reference, x, y) ? 1 : 0;
            EXPECT_EQ(different, 0);
            std::vector<std::shared_ptr<QD_XformNode>> out;
            ASSERT_TRUE(renderer->PickNodePath(both.scene, RootPath(both.scene), kDrawOpenGroup, kRect, view,
                                               kCentre, out, -1));
            ASSERT_EQ(out.size(), 2u);
            EXPECT_EQ(out[1], firstNode);
        }
    }
}

// With outline edges drawn, the models of a group still have their faces
// built for the buffers alone: no model keeps a face list, every model has
// its edges, and the pixels are those of the same scene drawn without a
// cover (edges and all).
TEST_F(SceneRendererGL, EdgesOfAGroupLeaveTheFaceListsUnbuilt)
{
    g_editorGlobals.m_rmFlags = kRmEdge;
    SceneBuilder b;
    std::vector<std::shared_ptr<QD_ShapeModel>> models;
    for (uint32_t i = 0; i < 3; ++i) {
        models.push_back(SeveralModels::Noisy(10, 100 + i, 11));
        b.Add(models.back(), Translation(0, 0, 10));
    }
    b.Get();
    const R_View view = AxisView(LRV_Vec3f(0.5f, 0.5f, 10.5f), LRV_Vec3f(0.6f, -1, 0.7f), 40, false, 0.4f);
    const LRV_Image drawn = DrawScene(view, b.scene, RootPath(b.scene));
    for (const auto& m : models) {
        EXPECT_EQ(m->facesDirty, QD_ShapeModel::kFacesInBuffers);
        EXPECT_TRUE(m->faceVertices.empty());
        EXPECT_EQ(m->edgesDirty, 0);
        EXPECT_FALSE(m->EdgeVertices().empty());
    }
    renderer = std::make_unique<QD_SceneRenderer>();
    renderer->InitGL();
    renderer->m_coverFaces = false;
    int different = 0;
    const LRV_Image reference = DrawScene(view, b.scene, RootPath(b.scene));
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            different += At(drawn, x, y) != At(reference, x, y) ? 1 : 0;
    EXPECT_EQ(different, 0);
}


namespace {

// Models of scattered voxels standing apart (one turned a quarter, one
// mirrored) and a solid one: two outside a group that the path opens, two in
// it.
struct ScatteredModels {
    SceneBuilder builder;
    std::vector<std::shared_ptr<QD_ShapeModel>> models;
    QD_NodePath path;

    ScatteredModels()
    {
        for (uint32_t i = 0; i < 3; ++i)
            models.push_back(SeveralModels::Noisy(12 - int(i), 7 + i, 4));
        models.push_back(SolidModel(6, 4, 3, 40));
        QD_Transform turned = Translation(10, -8, 6);
        const int quarter[9] = {0, -1, 0, 1, 0, 0, 0, 0, 1};
        std::copy(quarter, quarter + 9, turned.r);
        QD_Transform mirrored = Translation(9, 11, 7);
        mirrored.r[0] = -1;
        auto group = NewGroupNode();
        group->SetChildren({MakeXformNode(turned, std::make_shared<QD_ShapeNode>(models[1])),
                            MakeXformNode(mirrored, std::make_shared<QD_ShapeNode>(models[2]))});
        auto open = MakeXformNode(QD_Transform(), group);
        AsGroupNode(builder.scene->root->child)
            ->SetChildren({MakeXformNode(Translation(-12, 6, 8), std::make_shared<QD_ShapeNode>(models[0])),
                           MakeXformNode(Translation(-8, -10, 3), std::make_shared<QD_ShapeNode>(models[3])), open});
        group->boundsDirty = true;
        builder.Get();
        path.path = {builder.scene->root, open};
    }

    // The models as loaded: nothing built.
    void ForgetFaces()
    {
        for (const auto& m : models) {
            m->FreeRenderCache();
            m->facesDirty = m->edgesDirty = 1;
        }
    }
};

// A target of that many samples (0: none), resolved into a plain one that is
// read back, as the window's buffer is shown.
struct SampledTarget {
    R_SampledTarget sampled, plain;

    explicit SampledTarget(int samples)
    {
        sampled.Make(64, 64, samples);
        plain.Make(64, 64, 0);
    }
    ~SampledTarget()
    {
        sampled.Release(true);
        plain.Release(true);
    }
    SampledTarget(const SampledTarget&) = delete;
    SampledTarget& operator=(const SampledTarget&) = delete;

    LRV_Image Resolved() const
    {
        GLEntryTable::glBindFramebuffer(GL_READ_FRAMEBUFFER, sampled.framebuffer);
        GLEntryTable::glBindFramebuffer(GL_DRAW_FRAMEBUFFER, plain.framebuffer);
        GLEntryTable::glBlitFramebuffer(0, 0, 64, 64, 0, 0, 64, 64, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        GLEntryTable::glBindFramebuffer(GL_FRAMEBUFFER, plain.framebuffer);
        LRV_Image img;
        ReadPixelsToImage(LRV_Rect{0, 0, 64.0f, 64.0f}, img, GL_RGBA);
        GLEntryTable::glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return img;
    }
};

// Pixels whose colours differ by more than 2 in a channel.
int PixelsApart(const LRV_Image& a, const LRV_Image& b)
{
    int n = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            const uint8_t* p = a.pixels + (size_t(y) * size_t(a.width) + size_t(x)) * size_t(a.bytesPerPixel);
            const uint8_t* q = b.pixels + (size_t(y) * size_t(b.width) + size_t(x)) * size_t(b.bytesPerPixel);
            bool apart = false;
            for (int c = 0; c < 3; ++c)
                apart = apart || std::abs(int(p[c]) - int(q[c])) > 2;
            n += apart ? 1 : 0;
        }
    return n;
}

// The views the cells are compared in: perspective from above, below and
// among the models, orthographic along a diagonal and from above, and from
// inside a model's box with the near plane through its cells.
std::vector<R_View> CellViews()
{
    std::vector<R_View> views = {LookAt(LRV_Vec3f(30, -40, 45), LRV_Vec3f(0, 0, 6)),
                                 LookAt(LRV_Vec3f(-35, 25, -20), LRV_Vec3f(2, 0, 6)),
                                 LookAt(LRV_Vec3f(4, 2, 9), LRV_Vec3f(40, 30, 0)),
                                 AxisView(LRV_Vec3f(0, 0, 6), LRV_Vec3f(1, 1, 1), 60, true, 20),
                                 AxisView(LRV_Vec3f(0, 0, 6), LRV_Vec3f(0, 0, 1), 60, true, 20),
                                 LookAt(LRV_Vec3f(-9.3f, 5.2f, 8.4f), LRV_Vec3f(-30, 20, 0))};
    for (R_View& v : views) {
        const float box[6] = {-300, -300, -300, 300, 300, 300};
        v.FitDepthToBox(box);
    }
    // The near plane half a cell in front of the eye, inside the model.
    views.back().centre[2] = views.back().halfExtent[2] + 0.5f;
    return views;
}

// How the renderer is made to draw every model: by the faces of its
// rectangles (each of one colour), from its cells, or by its plain faces
// (merged whatever their colours, each sample coloured from its cell).
enum class Drawing { kFaces, kCells, kPlainFaces };

const char* DrawingName(Drawing d)
{
    return d == Drawing::kCells ? "cells" : (d == Drawing::kPlainFaces ? "plain faces" : "faces");
}

void DrawEveryModelBy(QD_SceneRenderer& r, Drawing d)
{
    r.m_cellsAboveRects = d == Drawing::kCells ? 0 : INT64_MAX;
    r.m_plainFacesAboveRects = d == Drawing::kPlainFaces ? 0 : INT64_MAX;
    r.m_plainFacesGain = 1;
}

// The textures made so far for the models drawn that way.
int64_t VolumesMade(const QD_SceneRenderer& r, Drawing d)
{
    return d == Drawing::kCells ? r.m_cellVolumes.Uploads() : r.m_plainColours.Uploads();
}

// Whether the renderer can draw that way on this driver (without
// GL_ARB_sample_shading it draws every model by its faces instead).
bool CanDrawBy(const QD_SceneRenderer& r, Drawing d)
{
    return r.CanDraw(d == Drawing::kCells    ? QD_DrawStrategy::kCells
                     : d == Drawing::kPlainFaces ? QD_DrawStrategy::kPlain
                                                 : QD_DrawStrategy::kFaces);
}

} // namespace

// Models drawn from their cells, or by their plain faces (every model here,
// the thresholds set to 0) show the pixels their faces show, as the window
// shows them (4 samples) and without samples: the palette colour lit by the
// face's normal (back faces seen from inside a model too), the voxel grid,
// the fade of the nodes outside the open group, the faces giving way to
// outline edges and to what is drawn after them at their polygon offset.
// Only a few pixels may differ, where a sample lies on an edge between two
// faces to within rounding.
TEST_F(SceneRendererGL, ModelsDrawnByTheirCellsOrPlainFacesShowWhatTheirFacesShow)
{
    ScatteredModels scene;
    const std::vector<R_View> views = CellViews();
    const int flagCases[] = {0, kRmOuter, kRmOuter | kRmFade | kRmGrid, kRmOuter | kRmConst, kRmOuter | kRmEdge};
    for (const Drawing other : {Drawing::kCells, Drawing::kPlainFaces})
    for (const int samples : {0, 4}) {
        int64_t volumes = 0;
        SampledTarget target(samples);
        auto draw = [&](Drawing d) {
            renderer->ReleaseCaches();
            scene.ForgetFaces();
            DrawEveryModelBy(*renderer, d);
            std::vector<LRV_Image> images;
            for (const R_View& view : views) {
                GLEntryTable::glBindFramebuffer(GL_FRAMEBUFFER, target.sampled.framebuffer);
                const LRV_RGBA8 bg = g_editorGlobals.m_bgColor;
                glClearColor(bg.r / 255.0f, bg.g / 255.0f, bg.b / 255.0f, 1);
                glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
                UI_RenderCommandList list;
                QD_SceneRenderer* r = renderer.get();
                list.Add(kRect, view, [r, &scene](const LRV_Rect& rect, const R_View& v) {
                    r->Draw(rect, v, scene.builder.scene, scene.path);
                });
                list.Execute(*context);
                images.push_back(target.Resolved());
            }
            return images;
        };
        for (const int flags : flagCases) {
            SCOPED_TRACE(testing::Message() << DrawingName(other) << ", " << samples << " samples, flags " << flags);
            g_editorGlobals.m_rmFlags = flags;
            const int64_t before = VolumesMade(*renderer, other);
            const std::vector<LRV_Image> faces = draw(Drawing::kFaces);
            EXPECT_EQ(VolumesMade(*renderer, other), before);
            const std::vector<LRV_Image> drawn = draw(other);
            volumes += VolumesMade(*renderer, other) - before;
            if (other == Drawing::kCells && CanDrawBy(*renderer, other)) {
                EXPECT_EQ(renderer->m_faceBuffers.BufferedVertices(), 0);
            }
            for (size_t i = 0; i < views.size(); ++i)
                EXPECT_LE(PixelsApart(faces[i], drawn[i]), 16) << "view " << i;
        }
        EXPECT_EQ(volumes > 0, CanDrawBy(*renderer, other)) << DrawingName(other);
    }
}

// Picks of models drawn from their cells or by their plain faces find what
// picks of their faces find: over a grid of cursor places in each view, the
// same voxel and face, the same node and the same child of the open group at
// the same depth (to rounding), and the same colour under the cursor; only
// places on an edge between faces (to rounding) may differ.
TEST_F(SceneRendererGL, ModelsDrawnByTheirCellsOrPlainFacesPickWhatTheirFacesPick)
{
    ScatteredModels scene;
    g_editorGlobals.m_rmFlags = kRmOuter;
    const std::vector<R_View> views = CellViews();
    struct Picks {
        bool voxel = false, node = false;
        QD_VoxelHit hit, child;
        std::shared_ptr<QD_XformNode> leaf;
    };
    auto pickAll = [&](Drawing d, const R_View& view) {
        renderer->ReleaseCaches();
        scene.ForgetFaces();
        DrawEveryModelBy(*renderer, d);
        std::vector<Picks> out;
        for (int y = 1; y < 64; y += 3)
            for (int x = 1; x < 64; x += 3) {
                const LRV_Vec2f at(float(x) + 0.5f, float(y) + 0.5f);
                Picks p;
                const int flags = kDrawOpenGroup | kDrawOuterNodes;
                p.voxel = renderer->PickVoxel(scene.builder.scene, scene.path, flags, kRect, view, at, p.hit, -1);
                std::vector<std::shared_ptr<QD_XformNode>> path;
                p.node = renderer->PickNodePath(scene.builder.scene, scene.path, flags, kRect, view, at, path, -1);
                p.leaf = path.empty() ? nullptr : path.back();
                renderer->PickChildNode(scene.builder.scene, scene.path, kRect, view, at, p.child, -1);
                out.push_back(p);
            }
        return out;
    };
    int compared = 0, hits = 0;
    for (const Drawing other : {Drawing::kCells, Drawing::kPlainFaces})
    for (size_t v = 0; v < views.size(); ++v) {
        SCOPED_TRACE(DrawingName(other));
        const std::vector<Picks> faces = pickAll(Drawing::kFaces, views[v]);
        const int64_t before = VolumesMade(*renderer, other);
        const std::vector<Picks> cells = pickAll(other, views[v]);
        EXPECT_EQ(VolumesMade(*renderer, other) > before, CanDrawBy(*renderer, other));
        int apart = 0;
        for (size_t i = 0; i < faces.size(); ++i) {
            const Picks& a = faces[i];
            const Picks& b = cells[i];
            // The child pick takes the nearest of its window's texels: where
            // several lie at one depth (to rounding) either one's colour may
            // come out.
            const bool sameChild =
                a.child.node == b.child.node && a.child.colour == b.child.colour &&
                (a.child.node < 0 || std::fabs(a.child.distance - b.child.distance) <= 1e-4f * a.child.distance);
            const bool same = a.voxel == b.voxel && a.node == b.node && a.leaf == b.leaf && sameChild &&
                              (!a.voxel || (a.hit.face == b.hit.face && a.hit.cell[0] == b.hit.cell[0] &&
                                            a.hit.cell[1] == b.hit.cell[1] && a.hit.cell[2] == b.hit.cell[2]));
            apart += same ? 0 : 1;
            hits += a.voxel ? 1 : 0;
        }
        compared += int(faces.size());
        EXPECT_LE(apart, int(faces.size()) / 50) << "view " << v << " of " << faces.size();
    }
    EXPECT_GT(hits, compared / 8) << "the views show the models";
}

// A model whose faces lie in more runs than the renderer's threshold is drawn
// from its cells: its volume is made once and kept while the model stands,
// no face buffer is made for it, and its faces count as handed over; a solid
// model beside it keeps its faces. An edit (the model's faces marked to be
// built again) makes the volume anew, and the picture follows it; an edit
// that leaves few runs brings the faces back.
TEST_F(SceneRendererGL, ModelsOfManyRunsAreDrawnFromTheirCells)
{
    g_editorGlobals.m_rmFlags = 0;
    SceneBuilder b;
    auto noisy = SeveralModels::Noisy(12, 7, 4);
    auto solid = SolidModel(6, 4, 3, 40);
    b.Add(noisy, Translation(-8, 0, 8));
    b.Add(solid, Translation(10, 0, 3));
    b.Get();
    renderer->m_cellsAboveRects = 100;
    const R_View view = AxisView(LRV_Vec3f(0, 0, 6), LRV_Vec3f(0.3f, -1, 0.8f), 60, false, 0.4f);

    const LRV_Image first = DrawScene(view, b.scene, RootPath(b.scene));
    EXPECT_NE(renderer->m_cellVolumes.Use(*noisy), nullptr);
    EXPECT_EQ(renderer->m_faceBuffers.Use(*noisy, 0), nullptr);
    EXPECT_EQ(noisy->facesDirty, QD_ShapeModel::kFacesInBuffers);
    EXPECT_TRUE(noisy->faceVertices.empty());
    EXPECT_EQ(renderer->m_cellVolumes.Use(*solid), nullptr);
    EXPECT_NE(renderer->m_faceBuffers.Use(*solid, 0), nullptr);
    const int64_t volumes = renderer->m_cellVolumes.Uploads();
    EXPECT_EQ(volumes, 1);
    EXPECT_EQ(PixelsApart(first, DrawScene(view, b.scene, RootPath(b.scene))), 0);
    EXPECT_EQ(renderer->m_cellVolumes.Uploads(), volumes) << "kept between frames";

    // The upper half taken away.
    LRV_Array<uint32_t> lower;
    for (uint32_t v : noisy->voxels)
        if (VoxelZ(v) < 6)
            lower.Push(v);
    noisy->voxels.Assign(lower);
    noisy->facesDirty = 1;
    const LRV_Image cut = DrawScene(view, b.scene, RootPath(b.scene));
    EXPECT_EQ(renderer->m_cellVolumes.Uploads(), volumes + 1);
    EXPECT_GT(PixelsApart(first, cut), 50);
    renderer->m_cellsAboveRects = INT64_MAX;
    renderer->ReleaseCaches();
    noisy->facesDirty = 1;
    EXPECT_LE(PixelsApart(cut, DrawScene(view, b.scene, RootPath(b.scene))), 16) << "as its faces show it";

    // A few voxels left: few runs, drawn by faces again.
    renderer->m_cellsAboveRects = 100;
    noisy->voxels.Resize(10);
    noisy->facesDirty = 1;
    DrawScene(view, b.scene, RootPath(b.scene));
    EXPECT_EQ(renderer->m_cellVolumes.Use(*noisy), nullptr);
    EXPECT_NE(renderer->m_faceBuffers.Use(*noisy, 0), nullptr);
}

// A solid model of s^3 cells in diagonal bands of six colours: its faces
// merge into many small rectangles of one colour, into six whatever the
// colours.
static std::shared_ptr<QD_ShapeModel> BandedModel(int s)
{
    auto model = std::make_shared<QD_ShapeModel>(LRV_Vec3i(s, s, s));
    for (int z = 0; z < s; ++z)
        for (int y = 0; y < s; ++y)
            for (int x = 0; x < s; ++x)
                model->voxels.Push(PackVoxel(x, y, z, 1 + (x + 2 * y + 3 * z) / 3 % 6));
    return model;
}

// A model whose faces merge into many more rectangles than when their
// colours are left aside is drawn by its plain faces: made once and kept
// while the model stands, its own face list handed over, and the picture
// the one its faces give; a model of few rectangles beside it keeps its
// faces. A recolouring edit makes both again and the picture follows; one
// that leaves a single colour brings the faces back.
TEST_F(SceneRendererGL, ModelsOfManySmallRectanglesAreDrawnByTheirPlainFaces)
{
    g_editorGlobals.m_rmFlags = kRmGrid;
    SceneBuilder b;
    auto banded = BandedModel(40);
    auto solid = SolidModel(6, 4, 3, 40);
    b.Add(banded, Translation(-6, 0, 20));
    b.Add(solid, Translation(24, 0, 3));
    b.Get();
    const R_View view = AxisView(LRV_Vec3f(4, 0, 18), LRV_Vec3f(0.5f, -1, 0.7f), 120, false, 0.4f);
    auto byFaces = [&] {
        renderer->ReleaseCaches();
        renderer->m_plainFacesAboveRects = INT64_MAX;
        banded->facesDirty = solid->facesDirty = 1;
        const LRV_Image img = DrawScene(view, b.scene, RootPath(b.scene));
        EXPECT_GT(banded->faceOffsets[6] / 4, renderer->m_plainFacesGain * 6) << "many rectangles";
        renderer->ReleaseCaches();
        renderer->m_plainFacesAboveRects = QD_SceneRenderer().m_plainFacesAboveRects;
        banded->facesDirty = solid->facesDirty = 1;
        return img;
    };

    const LRV_Image faces = byFaces();
    const LRV_Image first = DrawScene(view, b.scene, RootPath(b.scene));
    EXPECT_NE(renderer->m_plainColours.Use(*banded), nullptr);
    const QD_FaceBuffers::Entry* plain = renderer->m_faceBuffers.Use(*banded, QD_SceneRenderer::kPlainFaces);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->Vertices(), 6 * 4) << "one rectangle a side";
    EXPECT_EQ(renderer->m_faceBuffers.Use(*banded, 0), nullptr);
    EXPECT_EQ(banded->facesDirty, QD_ShapeModel::kFacesInBuffers);
    EXPECT_TRUE(banded->faceVertices.empty());
    EXPECT_EQ(renderer->m_plainColours.Use(*solid), nullptr);
    EXPECT_NE(renderer->m_faceBuffers.Use(*solid, 0), nullptr);
    EXPECT_LE(PixelsApart(faces, first), 16);
    const int64_t made = renderer->m_plainColours.Uploads();
    EXPECT_EQ(PixelsApart(first, DrawScene(view, b.scene, RootPath(b.scene))), 0);
    EXPECT_EQ(renderer->m_plainColours.Uploads(), made) << "kept between frames";

    // A band recoloured.
    for (uint32_t& v : banded->voxels)
        if (VoxelColour(v) == 3)
            v = (v & 0xffffffu) | (200u << 24);
    banded->facesDirty = 1;
    const LRV_Image recoloured = DrawScene(view, b.scene, RootPath(b.scene));
    EXPECT_EQ(renderer->m_plainColours.Uploads(), made + 1);
    EXPECT_GT(PixelsApart(first, recoloured), 100);
    EXPECT_LE(PixelsApart(byFaces(), recoloured), 16) << "as its faces show it";

    // One colour left: as few faces either way, drawn by them again.
    DrawScene(view, b.scene, RootPath(b.scene));
    for (uint32_t& v : banded->voxels)
        v = (v & 0xffffffu) | (7u << 24);
    banded->facesDirty = 1;
    DrawScene(view, b.scene, RootPath(b.scene));
    EXPECT_EQ(renderer->m_plainColours.Use(*banded), nullptr);
    EXPECT_NE(renderer->m_faceBuffers.Use(*banded, 0), nullptr);
}

namespace {

// The lines of text that hold the words.
int LinesWith(const std::string& text, const std::string& words)
{
    std::istringstream lines(text);
    int n = 0;
    for (std::string line; std::getline(lines, line);)
        n += line.find(words) != std::string::npos ? 1 : 0;
    return n;
}

} // namespace

// The faces are drawn on any driver; the plain faces and the cells, whose
// fragment stages run once per sample, only with GL_ARB_sample_shading
// (MESA_EXTENSION_OVERRIDE=-GL_ARB_sample_shading takes it away: the test
// program runs once more that way). Without it, building (at the first
// question whether it can be drawn) says once for each which drawing is lost
// and why, no program of theirs is in the table, and
// the planner draws by their faces the models the thresholds would give them
// (the comparisons above then show and pick what the faces give).
TEST_F(SceneRendererGL, TheDrawingsFollowWhatTheDriverBuilds)
{
    const bool sampleShading = GL_HasExtension("GL_ARB_sample_shading");
    const char* removed = std::getenv("MESA_EXTENSION_OVERRIDE");
    if (removed && std::string(removed).find("-GL_ARB_sample_shading") != std::string::npos) {
        ASSERT_FALSE(sampleShading) << "the extension was to be taken away";
    }

    testing::internal::CaptureStdout();
    auto fresh = std::make_unique<QD_SceneRenderer>();
    fresh->InitGL();
    // A strategy's programs are built when first asked for: asked for once
    // each here, what building said is in the log.
    for (const QD_DrawStrategy s : {QD_DrawStrategy::kFaces, QD_DrawStrategy::kCovered, QD_DrawStrategy::kPlain,
                                    QD_DrawStrategy::kCells})
        (void)fresh->CanDraw(s);
    const std::string log = testing::internal::GetCapturedStdout();
    struct Case {
        QD_DrawStrategy strategy;
        bool drawn;
        const char* lost; // the log's words when it is not drawn
    } cases[] = {
        {QD_DrawStrategy::kFaces, true, "cannot draw models"},
        {QD_DrawStrategy::kCovered, true, "cannot draw models"},
        {QD_DrawStrategy::kPlain, sampleShading, "models of many small rectangles are drawn by their faces"},
        {QD_DrawStrategy::kCells, sampleShading, "models of scattered voxels are drawn by their faces"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "strategy " << int(c.strategy));
        EXPECT_EQ(fresh->CanDraw(c.strategy), c.drawn);
        for (const QD_ScenePass pass : {QD_ScenePass::kDraw, QD_ScenePass::kNodePick, QD_ScenePass::kVoxelPick})
            EXPECT_EQ(fresh->Program(c.strategy, pass) != 0, c.drawn) << "pass " << int(pass);
        EXPECT_EQ(LinesWith(log, c.lost), c.drawn ? 0 : 1) << log;
        if (!c.drawn) {
            EXPECT_EQ(LinesWith(log, "did not build: the driver lacks GL_ARB_sample_shading"), 2) << log;
        }
    }
    // The driver's logs are not printed program by program.
    EXPECT_EQ(LinesWith(log, "Program:") + LinesWith(log, "Shader:"), 0) << log;

    // Every model past the thresholds of the cells, then of the plain faces.
    renderer = std::move(fresh);
    ScatteredModels scene;
    g_editorGlobals.m_rmFlags = kRmOuter;
    const R_View view = CellViews().front();
    for (const Drawing d : {Drawing::kCells, Drawing::kPlainFaces}) {
        SCOPED_TRACE(DrawingName(d));
        renderer->ReleaseCaches();
        scene.ForgetFaces();
        DrawEveryModelBy(*renderer, d);
        renderer->CountSceneNodes(scene.builder.scene.get());
        renderer->BuildDrawLists(view, scene.path, kDrawOpenGroup | kDrawOuterNodes);
        const QD_DrawStrategy wanted = d == Drawing::kCells ? QD_DrawStrategy::kCells : QD_DrawStrategy::kPlain;
        int planned = 0;
        for (const QD_SceneRenderer::ModelSlot& slot : renderer->m_slots) {
            if (!slot.Model())
                continue;
            ++planned;
            EXPECT_EQ(slot.plan.strategy, sampleShading ? wanted : QD_DrawStrategy::kFaces);
            EXPECT_EQ(slot.plan.faces != nullptr, !sampleShading || wanted == QD_DrawStrategy::kPlain);
        }
        EXPECT_EQ(planned, int(scene.models.size()));
    }
}
