#include "render/model_renderer.h"

#include "editor/editor_globals.h"
#include "editor/model_editor.h"
#include "platform/gl_matrix.h"
#include "platform/program.h"
#include "platform/view.h"
#include "render/brick_volume.h"
#include "render/gl_uniform.h"
#include "render/map_program.h"
#include "render/model_renderer_glsl.h"
#include "scene/palette.h"
#include "scene/volume.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

namespace {

enum : int {
    kFlagEdge = 0x1,
    kFlagGrid = 0x2,
    kFlagFrame = 0x4,
    kFlagVoxelLines = 0x10,
    kFlagAO = 0x200,
    kFlagShadow = 0x400,
    kFlagConst = 0x800,
};

// Layer flags of SetVolumeUniforms.
enum : int {
    kBaseShown = 0x1,
    kSelectionShown = 0x2,
    kPreviewVolume = 0x4,
    kPreviewPlane = 0x8,
    kPreviewOnBase = 0x10,
};

float Bit(int flags, int bit)
{
    return (flags & bit) ? 1.0f : 0.0f;
}

bool SameSize(const R_Texture& t, const int size[3])
{
    return t.id != 0 && t.size[0] == size[0] && t.size[1] == size[1] && t.size[2] == size[2];
}

// Allocates the texture (contents undefined) with the given sampling when
// its size differs; a texture of that size is kept as it is.
void FitTexture(R_Texture& t, GLenum target, GLenum internalFormat, const int size[3], GLint wrap)
{
    if (SameSize(t, size) && t.target == target && t.internalFormat == internalFormat)
        return;
    t.SetImage(target, internalFormat, size, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    SetTextureParams(t, wrap, wrap, wrap, GL_NEAREST);
}

void BindUnit(int unit, GLenum target, GLuint id)
{
    GLEntryTable::glActiveTexture(GLenum(GL_TEXTURE0 + unit));
    glBindTexture(target, id);
}

void Colour(const R_Uniforms& u, const char* name, const LRV_RGBA8& c)
{
    u.Vec3(name, c.r / 255.0f, c.g / 255.0f, c.b / 255.0f);
}

// One stage list per program: each piece followed by a line break.
GLuint BuildProgram(const char* vertexText, std::initializer_list<const char*> fragmentPieces)
{
    std::vector<const char*> fragment;
    for (const char* piece : fragmentPieces) {
        fragment.push_back(piece);
        fragment.push_back("\n");
    }
    fragment.push_back(nullptr);
    const char* const vertex[] = {vertexText, "\n", nullptr};
    R_Program program;
    if (program.BuildFromLines(vertex, fragment.data()))
        return program.program;
    if (program.program != 0)
        GLEntryTable::glDeleteProgram(program.program);
    return 0;
}

} // namespace

QD_ModelRenderer::QD_ModelRenderer()
{
    m_baseNode.name = "model renderer base";
    m_selectionNode.name = "model renderer selection";
    m_previewNode.name = "model renderer preview";
    m_distanceNode.name = "model renderer distance";
    m_displayNode.name = "model renderer display";
    m_baseNode.onUpdate = [this] { UploadBaseLayer(); };
    m_selectionNode.onUpdate = [this] { UploadSelectionLayer(); };
    m_previewNode.onUpdate = [this] { UploadPreview(); };
    m_distanceNode.onUpdate = [this] { UpdateDistanceField(); };
    m_baseNode.AddLink(&m_distanceNode);
    m_selectionNode.AddLink(&m_distanceNode);
    m_previewNode.AddPullLink(&m_distanceNode);
    m_baseNode.AddLink(&m_displayNode);
    m_selectionNode.AddLink(&m_displayNode);
    m_previewNode.AddLink(&m_displayNode);
}

QD_ModelRenderer::~QD_ModelRenderer()
{
    DeletePrograms();
    for (R_Texture* t : {&m_texPal, &m_texA, &m_texS, &m_texT, &m_texP, &m_dfTarget, &m_texDf, &m_mapTargets[0],
                         &m_mapTargets[1], &m_texRemap, &m_texXsPalette})
        t->Release();
    for (GLuint* fbo : {&m_dfFramebuffer, &m_mapFramebuffer})
        if (*fbo != 0) {
            GLEntryTable::glDeleteFramebuffers(1, fbo);
            *fbo = 0;
        }
}

void QD_ModelRenderer::DeletePrograms()
{
    for (GLuint* p : {&m_volumeProgram, &m_frameProgram, &m_distanceProgram})
        if (*p != 0) {
            GLEntryTable::glDeleteProgram(*p);
            *p = 0;
        }
}

void QD_ModelRenderer::InitGL()
{
    QD_Palette defaults;
    defaults.LoadDefault();
    const int size[3] = {256, 1, 1};
    std::vector<LRV_RGBA8> colours(256);
    std::copy_n(defaults.colours.begin(), std::min<size_t>(256, defaults.colours.size()), colours.begin());
    m_texPal.SetImage(GL_TEXTURE_1D, GL_RGBA8, size, GL_RGBA, GL_UNSIGNED_BYTE, colours.data());
    SetTextureParams(m_texPal, GL_REPEAT, GL_REPEAT, GL_REPEAT, GL_NEAREST);
    if (m_dfFramebuffer == 0)
        GLEntryTable::glGenFramebuffers(1, &m_dfFramebuffer);
    if (m_mapFramebuffer == 0)
        GLEntryTable::glGenFramebuffers(1, &m_mapFramebuffer);
    CompileShaders();
}

void QD_ModelRenderer::CompileShaders()
{
    DeletePrograms();
    m_volumeProgram = BuildProgram(QD_ModelVolumeVertex, {QD_VolumeHeader, QD_ModelLayerHeader, QD_ModelRayCaster});
    m_distanceProgram = BuildProgram(QD_MapVertexText, {QD_VolumeHeader, QD_ModelLayerHeader, QD_ModelCoarsePass});
    m_frameProgram = BuildProgram(QD_ModelFrameVertex, {QD_ModelFrameLines});
    m_distanceNode.MarkDirty();
}

void QD_ModelRenderer::SetPalette(std::shared_ptr<QD_Palette> palette)
{
    m_palette = std::move(palette);
    if (m_palette) {
        std::vector<LRV_RGBA8> colours(256);
        std::copy_n(m_palette->colours.begin(), std::min<size_t>(256, m_palette->colours.size()), colours.begin());
        const int size[3] = {256, 1, 1};
        m_texPal.SetImage(GL_TEXTURE_1D, GL_RGBA8, size, GL_RGBA, GL_UNSIGNED_BYTE, colours.data());
        SetTextureParams(m_texPal, GL_REPEAT, GL_REPEAT, GL_REPEAT, GL_NEAREST);
    }
    m_displayNode.MarkDirty();
}

void QD_ModelRenderer::SetLayerOffset(const int offset[3], int layer)
{
    float* target = layer == 1 ? m_texAOffset : m_texSOffset;
    for (int i = 0; i < 3; ++i)
        target[i] = float(offset[i]);
    m_distanceNode.MarkDirty();
    m_displayNode.MarkDirty();
}

void QD_ModelRenderer::ReleaseCaches()
{
    m_distanceGrid.Clear();
    m_mapTargets[1].Release();
}

// ---------------------------------------------------------------------------
// Uploads

void QD_ModelRenderer::UploadLayer(const QD_Volume& layer, R_Texture& texture)
{
    if (layer.isEmpty)
        return;
    const int size[3] = {layer.size[0], layer.size[1], layer.size[2]};
    const size_t cells = size_t(std::max(size[0], 0)) * size_t(std::max(size[1], 0)) * size_t(std::max(size[2], 0));
    if (cells == 0 || layer.cells.size() < cells)
        return;
    FitTexture(texture, GL_TEXTURE_3D, GL_R8, size, GL_REPEAT);
    const int origin[3] = {0, 0, 0};
    texture.SetSubImage(origin, size, GL_RED, GL_UNSIGNED_BYTE, layer.cells.data());
}

void QD_ModelRenderer::UploadBaseLayer()
{
    if (m_editor)
        UploadLayer(m_editor->m_base, m_texA);
}

void QD_ModelRenderer::UploadSelectionLayer()
{
    if (m_editor)
        UploadLayer(m_editor->m_selection, m_texS);
}

void QD_ModelRenderer::UploadPreview()
{
    if (!m_editor)
        return;
    const QD_ModelEditor& e = *m_editor;
    if (e.m_previewActive) {
        if (e.m_previewFromPlane) {
            if (e.m_previewPlane.size() >= size_t(QD_ModelEditor::kPlaneTexels)) {
                const int size[3] = {256, 256, 1};
                FitTexture(m_texP, GL_TEXTURE_2D, GL_RGBA8, size, GL_REPEAT);
                const int origin[3] = {0, 0, 0};
                m_texP.SetSubImage(origin, size, GL_RGBA, GL_UNSIGNED_BYTE, e.m_previewPlane.data());
            }
        } else {
            const QD_Volume& v = e.m_previewVolume;
            const int size[3] = {v.size[0], v.size[1], v.size[2]};
            const size_t cells =
                size_t(std::max(size[0], 0)) * size_t(std::max(size[1], 0)) * size_t(std::max(size[2], 0));
            if (cells > 0 && v.cells.size() >= cells) {
                FitTexture(m_texT, GL_TEXTURE_3D, GL_R8, size, GL_REPEAT);
                const int origin[3] = {0, 0, 0};
                m_texT.SetSubImage(origin, size, GL_RED, GL_UNSIGNED_BYTE, v.cells.data());
            }
        }
    }
    const bool reshapes = e.m_previewActive && (e.m_previewMode == 1 || e.m_previewMode == 2);
    // The grid is rebuilt once more after an attach or erase preview ends.
    if (reshapes || m_previewReshapes)
        m_distanceNode.MarkDirty();
    m_previewReshapes = reshapes;
}

// ---------------------------------------------------------------------------
// Volume uniforms

int QD_ModelRenderer::LayerFlags() const
{
    if (!m_editor)
        return 0;
    const QD_ModelEditor& e = *m_editor;
    int flags = 0;
    if (!e.m_base.isEmpty && e.m_previewHiddenLayer != QD_ModelEditor::kBaseLayer)
        flags |= kBaseShown;
    if (!e.m_selection.isEmpty && e.m_previewHiddenLayer != QD_ModelEditor::kSelectionLayer)
        flags |= kSelectionShown;
    if (e.m_previewActive)
        flags |= e.m_previewFromPlane ? kPreviewPlane : kPreviewVolume;
    const int mode = e.m_previewActive ? e.m_previewMode : 0;
    if ((mode == 1 || mode == 2 || mode == 3) && !e.m_previewModifiesSelection)
        flags |= kPreviewOnBase;
    return flags;
}

void QD_ModelRenderer::SetVolumeUniforms(GLuint program, QD_IntBox box)
{
    const int flags = LayerFlags();
    const R_Uniforms u(program);
    LRV_Vec3i size(1, 1, 1);
    if (m_editor)
        size = m_editor->m_size;
    u.Vec3("inv_vol_size", size[0] > 0 ? 1.0f / float(size[0]) : 0.0f, size[1] > 0 ? 1.0f / float(size[1]) : 0.0f,
           size[2] > 0 ? 1.0f / float(size[2]) : 0.0f);
    u.Vec3("tex_a_offset", m_texAOffset);
    u.Vec3("tex_s_offset", m_texSOffset);

    float bound[6];
    const bool valid = box.min[0] < box.max[0] && box.min[1] < box.max[1] && box.min[2] < box.max[2];
    for (int i = 0; i < 3; ++i) {
        bound[i] = valid ? float(box.min[i]) : -1024.0f;
        bound[3 + i] = valid ? float(box.max[i]) : -1024.0f;
    }
    u.Vec3Array("vol_bound", bound, 2);

    u.Int("tex_a", 1);
    u.Int("tex_s", 2);
    u.Int("tex_t", 3);
    u.Int("tex_p", 4);
    if (flags & kBaseShown)
        BindUnit(1, GL_TEXTURE_3D, m_texA.id);
    if (flags & kSelectionShown)
        BindUnit(2, GL_TEXTURE_3D, m_texS.id);
    if (flags & kPreviewVolume)
        BindUnit(3, GL_TEXTURE_3D, m_texT.id);
    if (flags & kPreviewPlane)
        BindUnit(4, GL_TEXTURE_2D, m_texP.id);
    GLEntryTable::glActiveTexture(GL_TEXTURE0);
    u.Vec4("tex_mask", Bit(flags, kBaseShown), Bit(flags, kSelectionShown), Bit(flags, kPreviewVolume),
           Bit(flags, kPreviewPlane));

    float op[3] = {1, 0, 0};
    float tOp[3] = {0, 0, 0};
    if (flags & (kPreviewVolume | kPreviewPlane)) {
        switch (m_editor->m_previewMode) {
        case 1: op[2] = 1; break;
        case 2: op[0] = 0; break;
        case 3: op[0] = 0, op[1] = 1; break;
        case 4:
        case 5: tOp[0] = 512; break;
        case 6: tOp[0] = -512; break;
        default: break;
        }
    }
    const float keep[3] = {1, 0, 0};
    u.Vec3("a_op", (flags & kPreviewOnBase) ? op : keep);
    u.Vec3("s_op", (flags & kPreviewOnBase) ? keep : op);
    u.Vec3("t_op", tOp);
}

void QD_ModelRenderer::UnbindVolumeTextures()
{
    const int flags = LayerFlags();
    if (flags & kBaseShown)
        BindUnit(1, GL_TEXTURE_3D, 0);
    if (flags & kSelectionShown)
        BindUnit(2, GL_TEXTURE_3D, 0);
    if (flags & kPreviewVolume)
        BindUnit(3, GL_TEXTURE_3D, 0);
    if (flags & kPreviewPlane)
        BindUnit(4, GL_TEXTURE_2D, 0);
    GLEntryTable::glActiveTexture(GL_TEXTURE0);
}

// ---------------------------------------------------------------------------
// Coarse grid

void QD_ModelRenderer::UpdateDistanceField()
{
    if (m_distanceProgram == 0 || !m_editor || m_dfFramebuffer == 0)
        return;
    const LRV_Vec3i edit = m_editor->m_size;
    LRV_Vec3i request;
    for (int i = 0; i < 3; ++i)
        request[i] = std::max(16, (std::max(edit[i], 1) + 3) / 4);
    m_distanceGrid.Resize(request);
    const LRV_Vec3i g = m_distanceGrid.size;
    if (m_distanceGrid.cells.empty())
        return;

    const int gridSize[3] = {g[0], g[1], g[2]};
    FitTexture(m_texDf, GL_TEXTURE_3D, GL_R8, gridSize, GL_CLAMP_TO_EDGE);
    const int targetSize[3] = {g[0] * g[1], g[2], 1};
    FitTexture(m_dfTarget, GL_TEXTURE_2D, GL_R8, targetSize, GL_CLAMP_TO_EDGE);
    if (m_dfTarget.id == 0 || m_texDf.id == 0)
        return;

    GLint previousFramebuffer = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previousFramebuffer);
    // The caller's viewport, clear colour, depth and enable state come back afterwards.
    glPushAttrib(GL_VIEWPORT_BIT | GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_ENABLE_BIT);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glViewport(0, 0, targetSize[0], targetSize[1]);
    glDepthMask(GL_FALSE);
    glDisable(GL_DEPTH_TEST);
    GLEntryTable::glBindFramebuffer(GL_FRAMEBUFFER, m_dfFramebuffer);
    GLEntryTable::glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_dfTarget.id, 0);
    const bool complete = GLEntryTable::glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (complete) {
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        const R_Uniforms u(m_distanceProgram);
        u.Float("width", float(g[0]));
        SetVolumeUniforms(m_distanceProgram, QD_IntBox(LRV_Vec3i(0, 0, 0), edit));
        m_batch.SetScreenQuad(-1, -1, 1, 1);
        m_batch.Draw();
        UnbindVolumeTextures();
        GLEntryTable::glUseProgram(0);
    }
    GLEntryTable::glBindFramebuffer(GL_FRAMEBUFFER, GLuint(previousFramebuffer));
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopAttrib();
    if (!complete)
        return;

    // Texel (x + X*y, z) is cell (x, y, z): the grid's own cell order.
    BindUnit(0, GL_TEXTURE_2D, m_dfTarget.id);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RED, GL_UNSIGNED_BYTE, m_distanceGrid.cells.data());
    BindUnit(0, GL_TEXTURE_2D, 0);

    BuildEmptyBlockSizes8(m_distanceGrid, LRV_Vec3i(0, 0, 0), g);
    const int origin[3] = {0, 0, 0};
    m_texDf.SetSubImage(origin, gridSize, GL_RED, GL_UNSIGNED_BYTE, m_distanceGrid.cells.data());
}

// ---------------------------------------------------------------------------
// Drawing

void QD_ModelRenderer::Draw(const LRV_Rect&, const R_View& view, const QD_Transform& transform)
{
    if (!m_editor)
        return;
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    R_MultMatrix(GL_MODELVIEW, QD_Transform::ToMatrix4(transform));
    const int size[3] = {m_editor->m_size[0], m_editor->m_size[1], m_editor->m_size[2]};
    DrawFrameLines(size);
    DrawVolume(view, size, transform);
    DrawResizeBox();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

void QD_ModelRenderer::DrawFrameLines(const int size[3])
{
    const int flags = g_editorGlobals.m_rmFlags;
    if (m_frameProgram == 0 || !(flags & (kFlagGrid | kFlagFrame | kFlagVoxelLines)))
        return;
    glEnable(GL_MULTISAMPLE);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    m_batch.SetBox(LRV_Vec3f(0, 0, 0), LRV_Vec3f(float(size[0]), float(size[1]), float(size[2])));
    const R_Uniforms u(m_frameProgram);
    u.Vec3("vol_size", float(size[0]), float(size[1]), float(size[2]));
    u.Float("frame_spacing", float(g_editorGlobals.m_rmSpace));
    u.Vec4("option_line", Bit(flags, kFlagGrid), Bit(flags, kFlagFrame), Bit(flags, kFlagEdge),
           Bit(flags, kFlagVoxelLines));
    glEnable(GL_CULL_FACE);
    glFrontFace(GL_CW);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    m_batch.Draw();
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glFrontFace(GL_CCW);
    glDepthMask(GL_TRUE);
    GLEntryTable::glUseProgram(0);
}

void QD_ModelRenderer::DrawResizeBox()
{
    if (m_resizeBox.IsEmpty())
        return;
    const float box[6] = {float(m_resizeBox.min[0]), float(m_resizeBox.min[1]), float(m_resizeBox.min[2]),
                          float(m_resizeBox.max[0]), float(m_resizeBox.max[1]), float(m_resizeBox.max[2])};
    m_resizeLines.Clear();
    m_resizeLines.mode = GL_LINES;
    m_resizeLines.SetColour(1, 0.8f, 0.25f, 1);
    m_resizeLines.AddBoxLines(box);
    // Over the model: the new size is seen where it cuts into the content too.
    glDisable(GL_DEPTH_TEST);
    glLineWidth(1.5f);
    m_resizeLines.Draw();
    glLineWidth(1);
}

void QD_ModelRenderer::DrawVolume(const R_View& view, const int size[3], const QD_Transform& transform)
{
    if (m_distanceProgram == 0 || m_volumeProgram == 0 || !m_editor)
        return;
    const QD_ModelEditor& e = *m_editor;
    if (e.m_base.isEmpty && e.m_selection.isEmpty && !e.m_previewActive)
        return;

    QD_IntBox box(LRV_Vec3i(0, 0, 0), LRV_Vec3i(size[0], size[1], size[2]));
    if (m_clipBox.IsValid()) {
        for (int i = 0; i < 3; ++i) {
            box.min[i] = std::clamp(m_clipBox.min[i], 0, size[i]);
            box.max[i] = std::clamp(m_clipBox.max[i], 0, size[i]);
        }
        if (box.IsEmpty())
            return;
    }

    glDisable(GL_MULTISAMPLE);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    const R_Uniforms u(m_volumeProgram);
    SetVolumeUniforms(m_volumeProgram, box);

    const int flags = g_editorGlobals.m_rmFlags;
    u.Vec4("option_shading", Bit(flags, kFlagAO), Bit(flags, kFlagShadow), Bit(flags, kFlagConst), 0.0f);
    u.Vec4("option_line", Bit(flags, kFlagGrid), Bit(flags, kFlagFrame), Bit(flags, kFlagEdge),
           Bit(flags, kFlagVoxelLines));
    u.Float("frame_spacing", float(g_editorGlobals.m_rmSpace));
    const LRV_Vec3f light = LRV_Vec3f(1.3f, -1.5f, 1.7f).Normalized();
    u.Vec3("light", light[0], light[1], light[2]);
    u.Vec3("Le", g_editorGlobals.m_ambientColor);
    Colour(u, "K_grid", g_editorGlobals.m_gridColor);
    Colour(u, "K_edge", g_editorGlobals.m_edgeColor);
    Colour(u, "K_sel", g_editorGlobals.m_selectionColor);

    const QD_Transform inverse = QD_Transform::Inverse(transform);
    if (view.orthographic) {
        const LRV_Vec3f z = view.axisZ;
        float d[3];
        for (int i = 0; i < 3; ++i)
            d[i] = -(float(inverse.r[3 * i]) * z[0] + float(inverse.r[3 * i + 1]) * z[1] +
                     float(inverse.r[3 * i + 2]) * z[2]);
        u.Vec4("eye", d[0], d[1], d[2], 0.0f);
    } else {
        const LRV_Vec3f p = QD_Transform::ApplyToPoint(inverse, view.position);
        u.Vec4("eye", p[0], p[1], p[2], 1.0f);
    }

    u.Int("tex_pal", 0);
    BindUnit(0, GL_TEXTURE_1D, m_texPal.id);
    u.Int("tex_df", 5);
    BindUnit(5, GL_TEXTURE_3D, m_texDf.id);
    const LRV_Vec3i g = m_distanceGrid.size;
    u.Vec3("inv_df_size", g[0] > 0 ? 1.0f / float(g[0]) : 0.0f, g[1] > 0 ? 1.0f / float(g[1]) : 0.0f,
           g[2] > 0 ? 1.0f / float(g[2]) : 0.0f);

    // Far faces beyond the far plane are still rasterised (their depth
    // clamped): the rays through them may hit voxels well inside the range.
    const GLboolean depthClamp = glIsEnabled(GL_DEPTH_CLAMP);
    glEnable(GL_DEPTH_CLAMP);
    glEnable(GL_CULL_FACE);
    glFrontFace(GL_CW);
    m_batch.SetBox(LRV_Vec3f(0, 0, 0), LRV_Vec3f(float(size[0]), float(size[1]), float(size[2])));
    m_batch.Draw();
    glDisable(GL_CULL_FACE);
    glFrontFace(GL_CCW);
    if (!depthClamp)
        glDisable(GL_DEPTH_CLAMP);

    BindUnit(0, GL_TEXTURE_1D, 0);
    BindUnit(5, GL_TEXTURE_3D, 0);
    UnbindVolumeTextures();
    GLEntryTable::glUseProgram(0);
}
