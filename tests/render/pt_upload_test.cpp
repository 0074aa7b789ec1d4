// The scene upload through GL: the empty volume, world limits, the crop, the
// sparse pool's limits, and the tables and targets the tracer creates.

#include <gtest/gtest.h>

#include <string>

#include "base/image.h"
#include "tracer_fixture.h"

namespace {

// Small scenes or single settings go into the fixture's tracer, and the checks read the tracer's
// records back: volume limits, texture sizes, single voxels and, in some tests, the texels GL
// holds. The histogram counts uploaded voxels by colour index, which shows what was cut, hidden or
// overlapped. Where printed messages matter, the call runs inside Captured, which takes stdout for
// that call alone; googletest allows one capture at a time, so these calls cannot be nested.
// Readbacks select texture unit 0 first and unbind afterwards.
std::string Captured(const std::function<void()>& f)
{
    testing::internal::CaptureStdout();
    f();
    return testing::internal::GetCapturedStdout();
}

TEST_F(TracerGL, SceneWithoutAGroupUploadsTheEmptyVolume)
{
    for (bool sparse : {false, true}) {
        tracer->SetSparse(sparse);
        auto scene = std::make_shared<QD_Scene>();
        scene->NewRoot();
        // The shape hangs directly under the root with no group between, so its 8 voxels of colour
        // 9 must not be counted below.
        scene->root->SetChild(std::make_shared<QD_ShapeNode>(SolidModel(2, 2, 2, 9)));
        EXPECT_EQ(Captured([&] { tracer->UploadScene(scene.get(), kBudget); }), "");
        const QD_PT_Scene& s = *tracer->scene;
        EXPECT_EQ(s.size, LRV_Vec3i(32, 32, 32)) << sparse;
        EXPECT_EQ(s.histogram[9], 0);
        ASSERT_NE(s.volumeTexture.id, 0u);
        if (sparse) {
            // Even without bricks one atlas layer is sent: a texture of depth 0
            // would leave the shader nothing to sample and 1 / 0 as its size.
            EXPECT_EQ(s.volumeTexture.size[2], 8);
            EXPECT_NE(s.slotTexture.id, 0u);
        } else {
            EXPECT_EQ(s.volumeTexture.size[0], 32);
            EXPECT_EQ(s.slotTexture.id, 0u);
        }
    }
    // The loop left the tracer in sparse mode, so a null scene is tried with bricks and has to
    // give the same 32-cube.
    tracer->UploadScene(nullptr, kBudget);
    EXPECT_EQ(tracer->scene->size, LRV_Vec3i(32, 32, 32));
}

TEST_F(TracerGL, UploadCutsAtTheGroundAndCropsToTheBudget)
{
    SceneBuilder b;
    b.Add(SolidModel(4, 4, 20, 3), Translation(0, 0, 0)); // z -10 .. 10
    tracer->UploadScene(b.Get(), kBudget);
    // The reference is taken once and read again after the second upload, so the test relies on
    // the scene object being kept and refilled.
    const QD_PT_Scene& s = *tracer->scene;
    EXPECT_EQ(s.worldMin, LRV_Vec3i(-2, -2, 0));
    // Limits are inclusive: 4 voxels centred on 0 cover -2 to 1. The layers below z = 0 are cut,
    // which leaves z 0 to 9, or 160 voxels.
    EXPECT_EQ(s.worldMax, LRV_Vec3i(1, 1, 9));
    EXPECT_EQ(s.histogram[3], 4 * 4 * 10);

    // 512 x 512 x 64 in 16 MB: only the middle square of side 254 is kept.
    SceneBuilder wide;
    wide.Add(SolidModel(8, 8, 64, 4), Translation(-252, -252, 32));
    wide.Add(SolidModel(2, 2, 2, 5), Translation(0, 0, 1));
    wide.Add(SolidModel(8, 8, 64, 6), Translation(252, 252, 32));
    tracer->UploadScene(wide.Get(), kBudget);
    EXPECT_EQ(s.worldMin, LRV_Vec3i(-127, -127, 0));
    EXPECT_EQ(s.worldMax, LRV_Vec3i(126, 126, 63));
    // The outer pillars cover -256 to -249 and 248 to 255 on x and y, wholly outside the kept -127
    // to 126. The 2-cube in the middle keeps its 8 voxels.
    EXPECT_EQ(s.histogram[4] + s.histogram[6], 0);
    EXPECT_EQ(s.histogram[5], 8);
    // The sides multiply to 8388608 texels, which at 2 bytes each use the 16 MB exactly.
    EXPECT_EQ(s.volumeTexture.size[0] * s.volumeTexture.size[1] * s.volumeTexture.size[2] * 2, 16 << 20);
}

TEST_F(TracerGL, HiddenNodesAndLayersAreLeftOut)
{
    SceneBuilder b;
    b.Add(SolidModel(2, 2, 2, 7), Translation(0, 0, 1));
    auto hidden = b.Add(SolidModel(2, 2, 2, 8), Translation(4, 0, 1));
    auto onLayer = b.Add(SolidModel(2, 2, 2, 9), Translation(8, 0, 1));
    auto layer = std::make_shared<QD_Layer>(3);
    onLayer->layer = layer;
    hidden->hidden = true;
    // The node was linked to the layer before this flag was set, so the upload has to look the
    // flag up through the node's layer.
    layer->hidden = 1;
    tracer->UploadScene(b.Get(), kBudget);
    EXPECT_EQ(tracer->scene->histogram[7], 8);
    EXPECT_EQ(tracer->scene->histogram[8], 0);
    EXPECT_EQ(tracer->scene->histogram[9], 0);
}

TEST_F(TracerGL, OverlappingModelsKeepTheFirstAndTurnedModelsFlip)
{
    SceneBuilder b;
    b.Add(SolidModel(4, 4, 4, 3), Translation(0, 0, 2));
    b.Add(SolidModel(4, 4, 4, 4), Translation(2, 0, 2));
    auto line = std::make_shared<QD_ShapeModel>(LRV_Vec3i(4, 1, 1));
    for (int x = 0; x < 4; ++x)
        line->voxels.Push(PackVoxel(x, 0, 0, 20 + x));
    QD_Transform turned = Translation(0, 5, 0);
    // Only x is negated, so this is a mirror. A voxel fills the cell from x to x + 1, which
    // becomes -x - 1 to -x; its new index is therefore -x - 1, and v = 0 goes from -2 to 1.
    turned.r[0] = -1; // x -> -x
    b.Add(line, turned);
    tracer->UploadScene(b.Get(), kBudget);
    const QD_PT_Scene& s = *tracer->scene;
    // Positions in the test are world positions; adding the offset turns them into indices of the
    // volume.
    const LRV_Vec3i o = s.offset;
    EXPECT_EQ(s.ValueAt(LRV_Vec3i(1, 0, 2) + o), 3); // shared: the first model's
    EXPECT_EQ(s.ValueAt(LRV_Vec3i(3, 0, 2) + o), 4);
    // The second cube covers x 0 to 3 and shares x 0 and 1 with the first, so 2 * 4 * 4 of its 64
    // voxels remain.
    EXPECT_EQ(s.histogram[4], 32);
    // The line is centred first (x - 2), then turned: voxel v lands at 1 - v.
    for (int v = 0; v < 4; ++v)
        EXPECT_EQ(s.ValueAt(LRV_Vec3i(1 - v, 5, 0) + o), 20 + v) << v;
}

TEST_F(TracerGL, FullSparsePoolUploadsWhatFitsAndSaysSo)
{
    GLint side = 0;
    glGetIntegerv(GL_MAX_3D_TEXTURE_SIZE, &side);
    // The count follows the driver's limit, capped at 1024. At 1024 a layer has 128 * 128 = 16384
    // bricks and a sheet needs 32 * 32 = 1024, so 17 sheets ask for 17408, one sheet too many.
    const int perLayer = (std::min(side, 1024) / 8) * (std::min(side, 1024) / 8);
    // 16 MB afford one atlas layer of bricks; one voxel per brick in
    // 256 x 256 sheets, stacked until they need more bricks than that.
    const int sheets = perLayer / 1024 + 1;
    SceneBuilder b;
    for (int k = 0; k < sheets; ++k) {
        auto sheet = std::make_shared<QD_ShapeModel>(LRV_Vec3i(256, 256, 1));
        // Voxels 8 apart cannot share a brick of side 8, so each voxel costs a whole one. The
        // sheets are stacked 8 apart in z for the same reason.
        for (int y = 0; y < 256; y += 8)
            for (int x = 0; x < 256; x += 8)
                sheet->voxels.Push(PackVoxel(x, y, 0, 1 + k % 200));
        b.Add(sheet, Translation(0, 0, 8 * k + 1));
    }
    tracer->SetSparse(true);
    const std::string out = Captured([&] { tracer->UploadScene(b.Get(), kBudget); });
    EXPECT_EQ(out, "[Error] Not enough memory\n");
    const QD_PT_Scene& s = *tracer->scene;
    EXPECT_EQ(s.sparseGrid.overflow, -1);
    EXPECT_EQ(s.sparseGrid.count, s.sparseGrid.capacity);
    EXPECT_NE(s.size, LRV_Vec3i(32, 32, 32)); // not replaced by the empty volume
    // Colour 1 belongs to the first sheet alone, and that sheet must arrive whole although the
    // pool runs out later.
    EXPECT_EQ(s.histogram[1], 1024);
    EXPECT_EQ(s.volumeTexture.size[2], 8);
}

TEST_F(TracerGL, GLErrorsArePrintedByName)
{
    // GL hands out one recorded error per call. Any left from earlier work would be printed too
    // and spoil the exact comparison.
    while (glGetError() != GL_NO_ERROR) {
    }
    glEnable(GL_INVALID_ENUM); // not a capability
    EXPECT_EQ(Captured([] { EXPECT_TRUE(ReportGLErrors()); }), "[GL:Error] :  : 0x0500 : GL_INVALID_ENUM\n");
    // The first report must have used up the errors, or they would be blamed on the next caller.
    EXPECT_FALSE(ReportGLErrors());
}

TEST_F(TracerGL, RandomTextureHoldsTheSeededSequence)
{
    std::vector<float> texels(size_t(QD_PathTracer::kRandomSide) * QD_PathTracer::kRandomSide);
    GLEntryTable::glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, tracer->m_texRand.id);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RED, GL_FLOAT, texels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    // These literals pin the generator itself. The loop below compares against the same
    // LRV_Random, so it alone would not notice a change in the sequence.
    EXPECT_NEAR(texels[0], 0.13793170, 1e-7);
    EXPECT_NEAR(texels[1], 0.85674989, 1e-7);
    // Every texel, row after row, across the bands the texture is filled in.
    LRV_Random r(192758, 293749, 7922517, 8610329);
    // The size stands for no difference. The loop ends at the first mismatch, so a failure names
    // one index instead of flooding the log.
    size_t differs = texels.size();
    for (size_t i = 0; i < texels.size() && differs == texels.size(); ++i)
        if (texels[i] != r.NextFloat())
            differs = i;
    EXPECT_EQ(differs, texels.size()) << "the first texel that differs";
    EXPECT_EQ(tracer->m_probe.width, 1);
    EXPECT_EQ(tracer->m_probe.texture.internalFormat, GLenum(GL_RGBA32F));
}

TEST_F(TracerGL, ImageSizeIsClampedForAllTargets)
{
    // Each side is clamped by itself to 16 to 2048: 4000 comes down and 10 goes up.
    tracer->SetImageSize(4000, 10);
    EXPECT_EQ(tracer->pt_image, LRV_Vec2i(2048, 16));
    EXPECT_EQ(tracer->m_probeImage, LRV_Vec2i(2048, 16));
    for (const QD_RenderTarget* t : {&tracer->m_accum, &tracer->m_bloom, &tracer->m_display, &tracer->m_last}) {
        EXPECT_EQ(t->texture.size[0], 2048);
        EXPECT_EQ(t->texture.size[1], 16);
        GLEntryTable::glBindFramebuffer(GL_FRAMEBUFFER, t->fbo);
        EXPECT_EQ(GLEntryTable::glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
    }
    // Back to the default framebuffer, so that later drawing does not land in the last target
    // checked.
    GLEntryTable::glBindFramebuffer(GL_FRAMEBUFFER, 0);
    EXPECT_EQ(tracer->m_accum.texture.internalFormat, GLenum(GL_RGBA32F));
    EXPECT_EQ(tracer->m_display.texture.internalFormat, GLenum(GL_RGBA8));
    tracer->SetImageSize(16, 16);
    EXPECT_EQ(tracer->m_last.texture.size[0], 16);
}

TEST_F(TracerGL, MaterialTexelsOfTheColoursInUse)
{
    SceneBuilder b;
    b.Add(SolidModel(1, 1, 1, 10), Translation(0, 0, 1));
    b.Add(SolidModel(1, 1, 1, 11), Translation(3, 0, 1));
    auto record = [](int type, float trans, int media, float d) {
        qd_mtl_t m = DefaultMaterial(1);
        m.type = type;
        m.params[kMtlTrans] = trans;
        m.params[kMtlRi] = 1;
        m.mediaType = media;
        m.params[kMtlD] = d;
        return m;
    };
    tracer->SetMaterial(10, record(4, 1, 0, 0));    // clear glass
    tracer->SetMaterial(11, record(2, 0.5f, 3, 2)); // blend with subsurface
    qd_mtl_t emitter = DefaultMaterial(12);
    emitter.type = 1;
    emitter.params[kMtlEmit] = 1;
    tracer->SetMaterial(12, emitter); // no voxel uses colour 12
    Prepare(b.Get(), 16, 16);

    // The texture is 2 texels wide and 512 high with 4 floats a texel, so the row of colour i
    // starts at float 8 * i.
    std::vector<float> texels(2 * 512 * 4);
    GLEntryTable::glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, tracer->m_texMaterial.id);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_FLOAT, texels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    auto row = [&](int i) { return std::vector<float>(texels.begin() + i * 8, texels.begin() + i * 8 + 8); };
    EXPECT_EQ(row(10), (std::vector<float>{1, 0, -1, 0, 0, 0, 0, 0}));
    // About 0.000225. The rows are compared exactly, so the product is kept in float and grouped
    // as a square.
    const float z = (0.1f * 0.15f) * (0.1f * 0.15f);
    EXPECT_EQ(row(11), (std::vector<float>{-0.5f, -1, z, 0, -2, 0, 0, 2}));
    // Colour 12 has a material but no voxel, so its row stays zero and the emissive kind below
    // stays off.
    EXPECT_EQ(row(12), std::vector<float>(8, 0.0f));
    EXPECT_EQ(row(0), (std::vector<float>{1, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_FALSE(tracer->m_kinds.emissive);
    EXPECT_TRUE(tracer->m_kinds.alpha);
    EXPECT_TRUE(tracer->m_kinds.sss);
    EXPECT_TRUE(tracer->m_kinds.scatter);

    std::vector<float> palette(512 * 4);
    glBindTexture(GL_TEXTURE_1D, tracer->m_texPalette.id);
    glGetTexImage(GL_TEXTURE_1D, 0, GL_RGBA, GL_FLOAT, palette.data());
    glBindTexture(GL_TEXTURE_1D, 0);
    // Palette bytes are stored as linear light: 10 becomes (10 / 255) ^ 2.2, about 0.0008.
    EXPECT_FLOAT_EQ(palette[10 * 4], std::pow(10 / 255.0f, 2.2f));
    EXPECT_FLOAT_EQ(palette[10 * 4 + 3], -1); // minus the specular strength
    EXPECT_FLOAT_EQ(palette[256 * 4], std::pow(80 / 255.0f, 2.2f));
}

TEST_F(TracerGL, EnvironmentImageOrBlack)
{
    LRV_Image img;
    img.Reset(8, 4, LRV_IMAGE_RGB32F);
    float* px = reinterpret_cast<float*>(img.pixels);
    for (int i = 0; i < 8 * 4 * 3; ++i)
        px[i] = 0.5f;
    tracer->SetEnvironmentImage(img);
    // A constant 0.5 over the whole sphere integrates to 4 pi * 0.5, about 6.28; the total below
    // is 32 pixels * 0.5 = 16.
    EXPECT_NEAR(tracer->m_envIntegral, 4 * M_PI * 0.5, 1e-6);
    EXPECT_FLOAT_EQ(float(tracer->m_envTotal), 16);
    EXPECT_EQ(tracer->m_texEnv.size[0], 8);
    EXPECT_EQ(tracer->m_texEnv.internalFormat, GLenum(GL_RGB9_E5));
    EXPECT_EQ(tracer->m_texEnvTable.internalFormat, GLenum(GL_R32F));

    // An 8-bit picture is not used as a light. It must also displace the float picture set before,
    // leaving a 2 x 1 texture and a total of 0.
    LRV_Image bytes;
    bytes.Reset(8, 4, LRV_IMAGE_RGB8);
    tracer->SetEnvironmentImage(bytes);
    EXPECT_EQ(tracer->m_envTotal, 0);
    EXPECT_EQ(tracer->m_texEnv.size[0], 2);
    EXPECT_EQ(tracer->m_texEnv.size[1], 1);
}

} // namespace
