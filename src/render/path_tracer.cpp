/*
 * Holds the state of a path-traced view: its settings, GL textures, programs and render targets,
 * and the drawing of a finished image and its progress bars. Sizes and limits can be set before GL
 * is started; InitGL then creates the tables, the random texture and the targets, and later size
 * changes recreate the targets at once. A scene node and an output node carry dirtiness from scene
 * changes to the image. DrawImage and DrawProgressBars share one vertex batch and work directly in
 * clip space.
 */
#include "render/path_tracer.h"

#include <algorithm>
#include <cmath>

#include "base/log.h"
#include "platform/view.h"
#include "platform/texture.h"
#include "scene/material.h"

// ---------------------------------------------------------------------------
// QD_RenderSettings

QD_RenderSettings::QD_RenderSettings()
    : scene(std::make_shared<QD_PT_Scene>()), m_materials(std::make_shared<QD_Material>())
{
    m_materials->SetDefaults();
    m_fullScreen.vertices.granularity = 4;
}

QD_RenderSettings::~QD_RenderSettings()
{
    Release();
}

// Can run more than once, as program names return to 0 and the pointers are reset. Swapping with
// empty containers gives their memory back, which clear() need not do. scene is null afterwards,
// so SetSparse and SetPrimitive, which use it untested, must not follow.
void QD_RenderSettings::Release()
{
    m_fullScreen.vertices.SetCapacity(0);
    m_texPalette.Release();
    m_texMaterial.Release();
    m_texLookup.Release();
    m_texEnv.Release();
    m_texEnvTable.Release();
    for (GLuint* p : {&m_traceProgram, &m_probeProgram, &m_displayProgram, &m_bloomProgram}) {
        if (*p != 0)
            GLEntryTable::glDeleteProgram(*p);
        *p = 0;
    }
    std::string().swap(m_iblPath);
    std::string().swap(pt_ibl_name);
    std::vector<float>().swap(m_emissionScale);
    std::vector<double>().swap(m_emissionTable);
    m_materials.reset();
    scene.reset();
}

// ---------------------------------------------------------------------------
// QD_PathTracer

namespace {

// The name is set to 0 after deletion, so a second call does nothing.
void DeleteFramebuffer(QD_RenderTarget& t)
{
    if (t.fbo != 0)
        GLEntryTable::glDeleteFramebuffers(1, &t.fbo);
    t.fbo = 0;
}

} // namespace

QD_PathTracer::QD_PathTracer()
{
    m_imageBatch.vertices.granularity = 16;
    m_imageBatch.SetColour(1, 1, 1, 1);
    // The scene node pushes its dirtiness to the output node, but updating
    // the output node (which the scene view does before every draw) must not
    // clear the scene node: only the upload does.
    for (const LRV_DGLink& l : m_sceneNode.outputs) {
        if (l.node == &m_outputNode) {
            LogWarning("%s", "dg link already exists");
            return;
        }
    }
    // The link is stored at both ends, and the differing flags carry the one-way rule described
    // above: true on the side that pushes dirtiness, false on the side that would clear it.
    m_sceneNode.outputs.push_back({&m_outputNode, true});
    m_outputNode.inputs.push_back({&m_sceneNode, false});
    m_outputNode.MarkDirty();
}

// Deletes GL objects, so the context that owns them must be current.
QD_PathTracer::~QD_PathTracer()
{
    m_imageBatch.vertices.SetCapacity(0);
    for (QD_RenderTarget* t : {&m_probe, &m_filter, &m_coarse, &m_last, &m_display, &m_bloom, &m_accum}) {
        t->Destroy();
        DeleteFramebuffer(*t);
    }
    m_texRand.Release();
    Release();
}

// Does its work on the first call and returns at once on later ones. It needs a current GL
// context.
void QD_PathTracer::InitGL()
{
    if (m_glStarted)
        return;
    m_glStarted = true;
    CreateTables();
    FillRandomTexture();

    m_probe.Create(LRV_Vec2i(1, 1), GL_RGBA32F);
    // Without an image size the targets wait for SetImageSize, which creates them itself once
    // m_glStarted is set.
    if (pt_image[0] > 0 && pt_image[1] > 0)
        CreateImageTargets();
}

void QD_PathTracer::FillRandomTexture()
{
    // The values in the order one generator gives them, row after row,
    // handed over a band of rows at a time through one small buffer: a copy
    // of the whole texture (16 MB of fresh pages, each faulted in by the
    // thread that starts rendering) is not made on the way.
    static_assert(kRandomSide % kRandomBandRows == 0, "whole bands");
    const int size[3] = {kRandomSide, kRandomSide, 1};
    m_texRand.SetImage(GL_TEXTURE_2D, GL_R32F, size, GL_RED, GL_FLOAT, nullptr);
    SetTextureParams(m_texRand, GL_REPEAT, GL_REPEAT, GL_REPEAT, GL_NEAREST);
    std::vector<float> band(size_t(kRandomSide) * kRandomBandRows);
    // Fixed seeds make the texture the same in every run. The generator lives outside the loop,
    // since one made per band would repeat the same values in each.
    LRV_Random random(192758, 293749, 7922517, 8610329);
    const int bandSize[3] = {kRandomSide, kRandomBandRows, 1};
    for (int row = 0; row < kRandomSide; row += kRandomBandRows) {
        for (float& v : band)
            v = random.NextFloat();
        const int offset[3] = {0, row, 0};
        m_texRand.SetSubImage(offset, bandSize, GL_RED, GL_FLOAT, band.data());
    }
}

// The accumulating targets are 32-bit float, so they can hold values above 1 that the 8-bit
// display targets would clip. The coarse target has half the size rounded up, so an odd edge keeps
// its last pixel: 1025 gives 513.
void QD_PathTracer::CreateImageTargets()
{
    m_accum.Create(pt_image, GL_RGBA32F);
    m_bloom.Create(pt_image, GL_RGBA32F);
    m_display.Create(pt_image, GL_RGBA8);
    m_last.Create(pt_image, GL_RGBA8);
    m_coarse.Create(LRV_Vec2i((pt_image[0] + 1) / 2, (pt_image[1] + 1) / 2), GL_RGBA32F);
}

// The scene node is marked dirty so that the released caches are followed by a new upload, and the
// link to the output node passes this on.
void QD_PathTracer::ReleaseCaches()
{
    if (scene)
        scene->ReleaseHostCaches();
    m_sceneNode.MarkDirty();
}

// Each side is clamped to 16..2048 on its own, so 5000 x 10 becomes 2048 x 16 and the aspect ratio
// may change. Before InitGL the size is just recorded.
void QD_PathTracer::SetImageSize(int width, int height)
{
    const LRV_Vec2i size(std::clamp(width, 16, 2048), std::clamp(height, 16, 2048));
    pt_image = size;
    m_probeImage = size;
    if (m_glStarted)
        CreateImageTargets();
}

// Both accumulating targets get the same limit, so they stop at the same sample count. A request
// for 10 becomes 64.
void QD_PathTracer::SetSampleLimit(int spp)
{
    pt_spp = std::clamp(spp, 64, 100000);
    m_accum.limit = m_bloom.limit = std::max(pt_spp, 1);
}

void QD_PathTracer::SetSparse(bool on)
{
    scene->SetSparse(on);
}

// A kind outside the known range is ignored and the scene keeps the one it has.
void QD_PathTracer::SetPrimitive(int kind)
{
    if (kind >= kPrimCube && kind <= kPrimMarchingCubes)
        scene->kind = kind;
}

// Copies the camera instead of keeping a reference to the view. m_viewRot holds the three axes one
// after another: X in 0..2, Y in 3..5, Z in 6..8.
void QD_PathTracer::SetView(const R_View& view)
{
    for (int i = 0; i < 3; ++i) {
        m_viewOrigin[i] = view.position[i];
        m_viewRot[i] = view.axisX[i];
        m_viewRot[3 + i] = view.axisY[i];
        m_viewRot[6 + i] = view.axisZ[i];
    }
    m_viewHalf[0] = view.halfExtent[0];
    m_viewHalf[1] = view.halfExtent[1];
    m_viewOrtho = view.orthographic;
}

namespace {

void LoadIdentityMatrices()
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
}

} // namespace

// Fits the image to the view's height and centres it, keeping its aspect ratio. The texture
// coordinates come from the size of m_display, so a texture passed in must have that same size.
void QD_PathTracer::DrawImage(const LRV_Rect& view, const R_Texture& texture)
{
    const float W = float(pt_image[0]), H = float(pt_image[1]);
    const float TW = float(m_display.texture.size[0]), TH = float(m_display.texture.size[1]);
    // Written as !(x > 0) so that a NaN is turned away along with zero and negative sizes, before
    // the divisions below.
    if (texture.id == 0 || !(H > 0) || !(TW > 0) || !(TH > 0) || !(view.Height() > 0) || !(view.Width() > 0))
        return;
    LoadIdentityMatrices();
    const float u = W / TW, v = H / TH;
    // An 800 x 800 image in a 1600 x 800 view gives 0.5, leaving free room at both sides; a 1600 x
    // 800 image in a square view gives 2, and the sides are cut off.
    const float sx = (W / H) / (view.Width() / view.Height());

    GLEntryTable::glActiveTexture(GL_TEXTURE0);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture.id);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    const GLint filter = (pt_flags & kPtAntiAlias) ? GL_LINEAR : GL_NEAREST;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);

    R_VertexBatch& b = m_imageBatch;
    b.Clear();
    b.mode = GL_QUADS;
    b.SetColour(1, 1, 1, 1);
    const float corners[4][4] = {{-sx, -1, 0, 0}, {sx, -1, u, 0}, {sx, 1, u, v}, {-sx, 1, 0, v}};
    for (const auto& c : corners) {
        b.texCoord = LRV_Vec2f(c[2], c[3]);
        b.AddVertex(LRV_Vec3f(c[0], c[1], 0));
    }
    b.Draw();
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_TEXTURE_2D);
}

// Corners are in clip space, so the matrices must be identity. The batch keeps the given colour
// afterwards.
void QD_PathTracer::DrawQuad(float x0, float y0, float x1, float y1, const float colour[4])
{
    R_VertexBatch& b = m_imageBatch;
    b.Clear();
    b.mode = GL_QUADS;
    b.SetColour(colour[0], colour[1], colour[2], colour[3]);
    b.AddVertex(LRV_Vec3f(x0, y0, 0));
    b.AddVertex(LRV_Vec3f(x1, y0, 0));
    b.AddVertex(LRV_Vec3f(x1, y1, 0));
    b.AddVertex(LRV_Vec3f(x0, y1, 0));
    b.Draw();
}

// a and b are fractions from 0 to 1, drawn along the top and bottom edges; a bar at 0 or below is
// left out.
void QD_PathTracer::DrawProgressBars(const LRV_Rect& view, float a, float b)
{
    if ((a <= 0 && b <= 0) || !(view.Width() > 0) || !(view.Height() > 0))
        return;
    LoadIdentityMatrices();
    // One pixel in clip units, where the view spans 2: a view 800 wide gives 0.0025.
    const float px = 2 / view.Width(), py = 2 / view.Height();
    const float black[4] = {0, 0, 0, 1};
    if (a > 0) {
        const float blue[4] = {100 / 255.0f, 180 / 255.0f, 1, 1};
        // The black quad goes first and is one pixel taller and wider, so the coloured one over it
        // leaves a thin outline. With a = 0.5 in a view 800 wide, blue ends at 0 and black at
        // 0.0025.
        DrawQuad(-1, 1 - 4 * py, 2 * a - 1 + px, 1, black);
        DrawQuad(-1, 1 - 3 * py, 2 * a - 1, 1, blue);
    }
    if (b > 0) {
        const float yellow[4] = {235 / 255.0f, 203 / 255.0f, 100 / 255.0f, 1};
        DrawQuad(-1, -1, 2 * b - 1 + px, 4 * py - 1, black);
        DrawQuad(-1, -1, 2 * b - 1, 3 * py - 1, yellow);
    }
    // Puts back the white that the constructor gave the shared batch.
    m_imageBatch.SetColour(1, 1, 1, 1);
}
