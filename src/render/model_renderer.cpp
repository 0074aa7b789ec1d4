/*
 * Draws the open model by casting rays through voxel textures, helped by a coarse grid that lets
 * rays skip empty space. Update nodes drive the data: the upload methods send changed cells of
 * base, selection and preview to textures and gather the touched region in m_distanceBox, and
 * UpdateDistanceField turns that region into 4-voxel cells, on the CPU where it can and else by a
 * GPU pass. RebuildPyramid derives the skip sizes and uploads them. Draw then reads the finished
 * textures, so the nodes must be updated before it. LayerFlags and LayerOps tell both the grid and
 * the shaders which layers count.
 */
#include "render/model_renderer.h"

#include <string>

#include "base/log.h"
#include "base/text.h"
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
#include <cstdio>
#include <string>
#include <cmath>
#include <vector>

namespace {

// Bits of g_editorGlobals.m_rmFlags. VolumeProgram turns them into shader constants, while
// DrawFrameLines passes the line bits as a uniform.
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
    // The first four must stay in bits 0 to 3, because VolumeProgram puts the render flags from
    // bit 4 upwards in the same key. kPreviewOnBase is outside that key: it only picks which layer
    // LayerOps changes, and that reaches the shader as uniforms.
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
    // A texture without a GL name never matches, so it is always allocated first.
    return t.id != 0 && t.size[0] == size[0] && t.size[1] == size[1] && t.size[2] == size[2];
}

// Allocates the texture (contents undefined) with the given sampling when
// its size differs; a texture of that size is kept as it is.
void FitTexture(R_Texture& t, GLenum target, GLenum internalFormat, const int size[3], GLint wrap)
{
    // New storage has undefined contents, and nothing here tells the caller that it was replaced.
    // A caller that uploads only parts must compare the size before the call and send everything
    // after a change.
    if (SameSize(t, size) && t.target == target && t.internalFormat == internalFormat)
        return;
    t.SetImage(target, internalFormat, size, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    SetTextureParams(t, wrap, wrap, wrap, GL_NEAREST);
}

// Uploads the cells of box (max exclusive, inside the volume) of a volume of
// size laid out x fastest.
void UploadBox(R_Texture& texture, const uint8_t* cells, const int size[3], const QD_IntBox& box)
{
    // The row length and image height let GL step through the full volume while it reads only the
    // box. In a 40 x 40 x 40 volume a box starting at (4, 2, 1) begins at cell 4 + 40 * (2 + 40 *
    // 1) = 1684. Both are global state and go back to 0, or later uploads would be read with these
    // strides.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, size[0]);
    glPixelStorei(GL_UNPACK_IMAGE_HEIGHT, size[1]);
    const int origin[3] = {box.min[0], box.min[1], box.min[2]};
    const int extent[3] = {box.max[0] - box.min[0], box.max[1] - box.min[1], box.max[2] - box.min[2]};
    const size_t first = size_t(box.min[0]) + size_t(size[0]) * (size_t(box.min[1]) + size_t(size[1]) * size_t(box.min[2]));
    texture.SetSubImage(origin, extent, GL_RED, GL_UNSIGNED_BYTE, cells + first);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_IMAGE_HEIGHT, 0);
}

// The cell of a layer that a shader sample at c minus offset reads (the
// textures repeat).
uint8_t Wrapped(const QD_Volume& v, int x, int y, int z, const int offset[3])
{
    // The remainder of a negative number is negative in C++, hence the second step: x 1 with
    // offset 3 in a size of 40 gives -2, then -2 + 40 = 38. Each size must be above 0.
    const int c[3] = {x - offset[0], y - offset[1], z - offset[2]};
    int w[3];
    for (int i = 0; i < 3; ++i)
        w[i] = ((c[i] % v.size[i]) + v.size[i]) % v.size[i];
    return v.At(w[0], w[1], w[2]);
}

void BindUnit(int unit, GLenum target, GLuint id)
{
    // Leaves this unit active. Callers go back to unit 0 when done, since later texture calls act
    // on the active unit.
    GLEntryTable::glActiveTexture(GLenum(GL_TEXTURE0 + unit));
    glBindTexture(target, id);
}

void Colour(const R_Uniforms& u, const char* name, const LRV_RGBA8& c)
{
    u.Vec3(name, c.r / 255.0f, c.g / 255.0f, c.b / 255.0f);
}

// One stage list per program: each piece followed by a line break. A
// program that does not build is 0 (its pass is skipped), and the log says
// once what is not drawn and why.
GLuint BuildProgram(const char* lost, const char* vertexText, std::initializer_list<const char*> fragmentPieces)
{
    std::vector<const char*> fragment;
    // The line breaks keep a piece that ends without one, such as VolumeProgram's constants, from
    // running into the next, where a #define would swallow its first line.
    for (const char* piece : fragmentPieces) {
        fragment.push_back(piece);
        fragment.push_back("\n");
    }
    fragment.push_back(nullptr);
    const char* const vertex[] = {vertexText, "\n", nullptr};
    R_Program program;
    std::string log;
    if (program.BuildFromLines(vertex, fragment.data(), &log))
        return program.program;
    LogError("the model view %s: its program did not build: %s", lost, EscapeLineBreaks(FirstLogLine(log)).c_str());
    return 0;
}

} // namespace

// The nodes' callbacks hold a pointer to this object, so it must stay at its address. Base and
// selection feed both the grid and the display by plain links; the preview has a pull link to the
// grid, and UploadPreview itself marks the grid dirty when the preview adds or removes solid
// cells.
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

// Makes GL calls, so the context that owns these names must be current.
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
    // Entries of 0 are builds that failed. Clearing the map forgets them too, so they are tried
    // again afterwards.
    for (auto& [key, program] : m_volumePrograms)
        if (program != 0)
            GLEntryTable::glDeleteProgram(program);
    m_volumePrograms.clear();
    for (GLuint* p : {&m_frameProgram, &m_distanceProgram})
        if (*p != 0) {
            GLEntryTable::glDeleteProgram(*p);
            *p = 0;
        }
}

bool IsSoftwareRenderer(const char* name)
{
    if (!name)
        return false;
    // A case-sensitive search within the driver's name, so extra text such as a version after the
    // word does not matter. A null name, as glGetString returns on an error, counts as hardware.
    const std::string n(name);
    for (const char* word : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"})
        if (n.find(word) != std::string::npos)
            return true;
    return false;
}

void QD_ModelRenderer::InitGL()
{
    m_softwareRenderer = IsSoftwareRenderer(reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    // The default palette gives the view colours until SetPalette is called. The buffer always has
    // 256 entries, so a shorter palette cannot make the upload read past its end.
    QD_Palette defaults;
    defaults.LoadDefault();
    const int size[3] = {256, 1, 1};
    std::vector<LRV_RGBA8> colours(256);
    std::copy_n(defaults.colours.begin(), std::min<size_t>(256, defaults.colours.size()), colours.begin());
    m_texPal.SetImage(GL_TEXTURE_1D, GL_RGBA8, size, GL_RGBA, GL_UNSIGNED_BYTE, colours.data());
    SetTextureParams(m_texPal, GL_REPEAT, GL_REPEAT, GL_REPEAT, GL_NEAREST);
    // Made only while 0, so a second call does not leak the framebuffers.
    if (m_dfFramebuffer == 0)
        GLEntryTable::glGenFramebuffers(1, &m_dfFramebuffer);
    if (m_mapFramebuffer == 0)
        GLEntryTable::glGenFramebuffers(1, &m_mapFramebuffer);
    CompileShaders();
}

void QD_ModelRenderer::CompileShaders()
{
    // Builds nothing itself: it drops the programs and resets the flags, and each program is made
    // again at its first use. The grid is marked dirty as a whole because its GPU pass may come
    // out differently with a new program.
    DeletePrograms();
    m_programsBuilt = false;
    m_distanceTried = false;
    m_distanceBox = QD_ModelEditor::kEverywhere;
    m_distanceNode.MarkDirty();
}

void QD_ModelRenderer::BuildPrograms()
{
    if (m_programsBuilt)
        return;
    // Set before the build, so a failure is not repeated and logged on every frame.
    m_programsBuilt = true;
    m_frameProgram = BuildProgram("draws no frame lines", QD_ModelFrameVertex, {QD_ModelFrameLines});
}

GLuint QD_ModelRenderer::VolumeProgram(int layerFlags, int renderFlags)
{
    // A branch on a uniform does not spare a software rasteriser the work
    // under it (both sides run, masked), and every voxel test samples each
    // layer it may read: as constants, what a frame turns off is left out.
    const int layers = layerFlags & (kBaseShown | kSelectionShown | kPreviewVolume | kPreviewPlane);
    const int shading = renderFlags & (kFlagAO | kFlagShadow | kFlagConst | kFlagGrid | kFlagFrame | kFlagEdge |
                                       kFlagVoxelLines);
    // The layers fill bits 0 to 3 and the render flags follow: base and selection (0x3) with
    // ambient occlusion (0x200) give 0x3 | 0x2000 = 0x2003. Any new flag that changes the
    // constants below must be part of this key, or two different programs would share one entry.
    const int key = layers | shading << 4;
    if (const auto kept = m_volumePrograms.find(key); kept != m_volumePrograms.end())
        return kept->second;
    char constants[256];
    // Each value prints as exactly three characters, so the text has a fixed length well below the
    // buffer's size. It goes first among the pieces, since a #define affects only what follows it.
    std::snprintf(constants, sizeof constants,
                  "#define tex_mask vec4(%.1f, %.1f, %.1f, %.1f)\n"
                  "#define option_shading vec4(%.1f, %.1f, %.1f, 0.0)\n"
                  "#define option_line vec4(%.1f, %.1f, %.1f, %.1f)",
                  Bit(layers, kBaseShown), Bit(layers, kSelectionShown), Bit(layers, kPreviewVolume),
                  Bit(layers, kPreviewPlane), Bit(shading, kFlagAO), Bit(shading, kFlagShadow),
                  Bit(shading, kFlagConst), Bit(shading, kFlagGrid), Bit(shading, kFlagFrame),
                  Bit(shading, kFlagEdge), Bit(shading, kFlagVoxelLines));
    const GLuint program =
        BuildProgram("cannot draw the open model", QD_ModelVolumeVertex,
                     {constants, QD_VolumeHeader, QD_ModelLayerHeader, QD_ModelRayCells, QD_VolumeMarch,
                      QD_ModelRayCaster});
    // A failed build is kept as 0 too, so this combination is not compiled and logged again until
    // CompileShaders clears the map.
    m_volumePrograms.emplace(key, program);
    return program;
}

bool QD_ModelRenderer::BuildDistanceProgram()
{
    // Built only when CoarseCellsOnCpu has declined, so a model that never needs the GPU pass
    // never compiles it. The flag also lets DrawVolume tell a failed build from one that was not
    // needed.
    if (!m_distanceTried) {
        m_distanceTried = true;
        m_distanceProgram = BuildProgram("cannot draw the open model (no empty-space grid)", QD_MapVertexText,
                                         {QD_VolumeHeader, QD_ModelLayerHeader, QD_ModelCoarsePass});
    }
    return m_distanceProgram != 0;
}

void QD_ModelRenderer::SetPalette(std::shared_ptr<QD_Palette> palette)
{
    m_palette = std::move(palette);
    // A null palette leaves the texture with the colours it had.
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
    // Layer 1 is the base; any other value moves the selection. A shift can change every coarse
    // cell, so the whole grid is rebuilt.
    float* target = layer == 1 ? m_texAOffset : m_texSOffset;
    for (int i = 0; i < 3; ++i)
        target[i] = float(offset[i]);
    m_distanceBox = QD_ModelEditor::kEverywhere;
    m_distanceNode.MarkDirty();
    m_displayNode.MarkDirty();
}

void QD_ModelRenderer::ReleaseCaches()
{
    m_distanceGrid.Clear();
    m_coarseCells.Clear();
    m_mapTargets[1].Release();
}

// ---------------------------------------------------------------------------
// Uploads

void QD_ModelRenderer::UploadLayer(const QD_Volume& layer, R_Texture& texture, QD_ChangeRecord& owed, bool& current)
{
    // The change is passed on to the grid before the tests below. A layer that has just become
    // empty uploads nothing, yet the cells it lost must still be cleared from the grid.
    const QD_IntBox box = owed.Take();
    ExtendBox(m_distanceBox, box);
    if (layer.isEmpty) {
        // The texture no longer follows the layer, so the next upload that goes through sends all
        // of it.
        current = false;
        return;
    }
    const int size[3] = {layer.size[0], layer.size[1], layer.size[2]};
    // Negative sizes count as 0 before the cast, as they would otherwise turn into huge unsigned
    // values.
    const size_t cells = size_t(std::max(size[0], 0)) * size_t(std::max(size[1], 0)) * size_t(std::max(size[2], 0));
    if (cells == 0 || layer.cells.size() < cells) {
        current = false;
        return;
    }
    // This must come before FitTexture, after which the sizes agree and a reallocation can no
    // longer be seen.
    if (!SameSize(texture, size) || texture.target != GL_TEXTURE_3D || texture.internalFormat != GL_R8)
        current = false;
    FitTexture(texture, GL_TEXTURE_3D, GL_R8, size, GL_REPEAT);
    // Only a texture that already matches the layer can take the changed part alone. The box is
    // clipped because a change may be recorded as reaching beyond the volume, while UploadBox
    // needs it inside.
    const QD_IntBox part = current ? ClipToVolume(box, layer.size) : QD_IntBox(LRV_Vec3i(0, 0, 0), layer.size);
    if (!part.IsEmpty())
        UploadBox(texture, layer.cells.data(), size, part);
    current = true;
}

void QD_ModelRenderer::UploadBaseLayer()
{
    if (m_editor)
        UploadLayer(m_editor->m_base, m_texA, m_editor->m_baseRecords.upload, m_texACurrent);
}

void QD_ModelRenderer::UploadSelectionLayer()
{
    if (m_editor)
        UploadLayer(m_editor->m_selection, m_texS, m_editor->m_selectionRecords.upload, m_texSCurrent);
}

void QD_ModelRenderer::UploadPreview()
{
    if (!m_editor)
        return;
    const QD_ModelEditor& e = *m_editor;
    if (e.m_previewActive) {
        if (e.m_previewFromPlane) {
            // A plane with too few texels is not sent, since the upload would read past its end.
            if (e.m_previewPlane.size() >= size_t(QD_ModelEditor::kPlaneTexels)) {
                const int size[3] = {256, 256, 1};
                FitTexture(m_texP, GL_TEXTURE_2D, GL_RGBA8, size, GL_REPEAT);
                const int origin[3] = {0, 0, 0};
                m_texP.SetSubImage(origin, size, GL_RGBA, GL_UNSIGNED_BYTE, e.m_previewPlane.data());
            }
        } else {
            // Only the cells set now or set in the texture before are sent.
            const QD_Volume& v = e.m_previewVolume;
            const int size[3] = {v.size[0], v.size[1], v.size[2]};
            const size_t cells =
                size_t(std::max(size[0], 0)) * size_t(std::max(size[1], 0)) * size_t(std::max(size[2], 0));
            if (cells > 0 && v.cells.size() >= cells) {
                const bool refit = !SameSize(m_texT, size) || m_texT.target != GL_TEXTURE_3D;
                FitTexture(m_texT, GL_TEXTURE_3D, GL_R8, size, GL_REPEAT);
                const QD_IntBox now = e.PreviewBox();
                QD_IntBox part = QD_IntBox(LRV_Vec3i(0, 0, 0), v.size);
                if (!refit) {
                    // The box sent before is included so that its old cells are overwritten with
                    // the volume's present ones. If the preview moves from x 2..5 to x 8..10,
                    // sending only the new box would leave the old cells showing.
                    part = now;
                    ExtendBox(part, m_texTBox);
                    part = ClipToVolume(part, v.size);
                }
                if (!part.IsEmpty())
                    UploadBox(m_texT, v.cells.data(), size, part);
                // Records what the texture now holds. It stays untouched while no volume preview
                // is active, as the texture does too.
                m_texTBox = now;
            }
        }
    }
    // Only modes 1 and 2 change which cells are solid: mode 1 can fill empty ones and mode 2
    // clears set ones. Mode 3 keeps set cells set and empty ones empty, so the grid stays right
    // without a rebuild.
    const bool reshapes = e.m_previewActive && (e.m_previewMode == 1 || e.m_previewMode == 2);
    // The grid is rebuilt once more after an attach or erase preview ends:
    // under the cells the preview covered then and covers now.
    const QD_IntBox counted =
        !reshapes ? QD_IntBox() : e.m_previewFromPlane ? QD_ModelEditor::kEverywhere : e.PreviewBox();
    if (reshapes || m_previewReshapes) {
        // Both boxes are needed: the former one restores cells that the preview has left, the
        // present one takes in those it covers now. A plane preview has no box to go by and counts
        // as everywhere.
        ExtendBox(m_distanceBox, m_previewGridBox);
        ExtendBox(m_distanceBox, counted);
        m_distanceNode.MarkDirty();
    }
    m_previewGridBox = counted;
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
    // An empty layer is left out because UploadLayer sends nothing for it and its texture may hold
    // old cells or not exist.
    if (!e.m_base.isEmpty && e.m_previewHiddenLayer != QD_ModelEditor::kBaseLayer)
        flags |= kBaseShown;
    if (!e.m_selection.isEmpty && e.m_previewHiddenLayer != QD_ModelEditor::kSelectionLayer)
        flags |= kSelectionShown;
    if (e.m_previewActive)
        flags |= e.m_previewFromPlane ? kPreviewPlane : kPreviewVolume;
    // Modes 1 to 3 edit the base unless the preview is meant for the selection; in that case the
    // bit stays clear and LayerOps changes the selection instead.
    const int mode = e.m_previewActive ? e.m_previewMode : 0;
    if ((mode == 1 || mode == 2 || mode == 3) && !e.m_previewModifiesSelection)
        flags |= kPreviewOnBase;
    return flags;
}

void QD_ModelRenderer::LayerOps(int flags, float aOp[3], float sOp[3]) const
{
    // The first two values speak for cells the layer has set, the third for cells it has not, and
    // both only where the preview covers them. Mode 1 gives {1, 0, 1}, so empty cells become set;
    // mode 2 gives {0, 0, 0}, so covered cells vanish; mode 3 gives {0, 1, 0}. The layer that is
    // not edited gets {1, 0, 0} and stays as it is.
    float op[3] = {1, 0, 0};
    if (flags & (kPreviewVolume | kPreviewPlane)) {
        switch (m_editor->m_previewMode) {
        case 1: op[2] = 1; break;
        case 2: op[0] = 0; break;
        case 3: op[0] = 0, op[1] = 1; break;
        default: break;
        }
    }
    const float keep[3] = {1, 0, 0};
    std::copy_n((flags & kPreviewOnBase) ? op : keep, 3, aOp);
    std::copy_n((flags & kPreviewOnBase) ? keep : op, 3, sOp);
}

void QD_ModelRenderer::SetVolumeUniforms(GLuint program, QD_IntBox box)
{
    const int flags = LayerFlags();
    const R_Uniforms u(program);
    LRV_Vec3i size(1, 1, 1);
    if (m_editor)
        size = m_editor->m_size;
    // A size of 0 gives 0 instead of a division by zero.
    u.Vec3("inv_vol_size", size[0] > 0 ? 1.0f / float(size[0]) : 0.0f, size[1] > 0 ? 1.0f / float(size[1]) : 0.0f,
           size[2] > 0 ? 1.0f / float(size[2]) : 0.0f);
    u.Vec3("tex_a_offset", m_texAOffset);
    u.Vec3("tex_s_offset", m_texSOffset);

    float bound[6];
    // A box without volume becomes the single point -1024 on each axis, far outside the model, so
    // the shader gets defined bounds that contain no voxel.
    const bool valid = box.min[0] < box.max[0] && box.min[1] < box.max[1] && box.min[2] < box.max[2];
    for (int i = 0; i < 3; ++i) {
        bound[i] = valid ? float(box.min[i]) : -1024.0f;
        bound[3 + i] = valid ? float(box.max[i]) : -1024.0f;
    }
    u.Vec3Array("vol_bound", bound, 2);

    // The samplers get their units even when a layer is off and nothing is bound. Left at the
    // default unit 0, samplers of different kinds would share a unit, which GL rejects when
    // drawing. Units 0 and 5 are left for the palette and the grid.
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
    // Of use to the distance program, which is built without VolumeProgram's constants; there the
    // same mask is compiled in.
    u.Vec4("tex_mask", Bit(flags, kBaseShown), Bit(flags, kSelectionShown), Bit(flags, kPreviewVolume),
           Bit(flags, kPreviewPlane));

    float tOp[3] = {0, 0, 0};
    if (flags & (kPreviewVolume | kPreviewPlane)) {
        const int mode = m_editor->m_previewMode;
        tOp[0] = mode == 4 || mode == 5 ? 512.0f : mode == 6 ? -512.0f : 0.0f;
    }
    float aOp[3], sOp[3];
    LayerOps(flags, aOp, sOp);
    u.Vec3("a_op", aOp);
    u.Vec3("s_op", sOp);
    u.Vec3("t_op", tOp);
}

void QD_ModelRenderer::UnbindVolumeTextures()
{
    // Works out the flags afresh, so the editor's state must not change between SetVolumeUniforms
    // and this call, or a unit would stay bound.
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

std::array<int, 10> QD_ModelRenderer::GridKey() const
{
    // Holds what changes the grid as a whole. The volume preview is left out on purpose: its
    // changes arrive as boxes through m_distanceBox, and with it in the key each start and end of
    // a preview would rebuild everything.
    const int flags = LayerFlags() & (kBaseShown | kSelectionShown | kPreviewPlane);
    const LRV_Vec3i edit = m_editor->m_size;
    std::array<int, 10> key{flags, edit[0], edit[1], edit[2]};
    for (int i = 0; i < 3; ++i) {
        // Offsets are compared as whole 64ths, so 0.25 becomes 16 and tiny float differences do
        // not force a rebuild.
        key[size_t(4 + i)] = int(std::lround(m_texAOffset[i] * 64.0f));
        key[size_t(7 + i)] = int(std::lround(m_texSOffset[i] * 64.0f));
    }
    return key;
}

void QD_ModelRenderer::UpdateDistanceField()
{
    BuildPrograms();
    if (!m_editor || m_dfFramebuffer == 0)
        return;
    const LRV_Vec3i edit = m_editor->m_size;
    LRV_Vec3i request;
    // One coarse cell per 4 voxels, rounded up, and at least 16 per axis: 126 voxels ask for 129 /
    // 4 = 32 cells, 20 voxels for 16 instead of 5. The grid can thus reach well past the model.
    for (int i = 0; i < 3; ++i)
        request[i] = std::max(16, (std::max(edit[i], 1) + 3) / 4);
    m_distanceGrid.Resize(request);
    const LRV_Vec3i g = m_distanceGrid.size;
    if (m_distanceGrid.cells.empty())
        return;

    const int gridSize[3] = {g[0], g[1], g[2]};
    const bool refit = !SameSize(m_texDf, gridSize);
    FitTexture(m_texDf, GL_TEXTURE_3D, GL_R8, gridSize, GL_CLAMP_TO_EDGE);
    // The GPU pass's target, (X*Y) x Z, kept at the grid's size.
    const int targetSize[3] = {g[0] * g[1], g[2], 1};
    FitTexture(m_dfTarget, GL_TEXTURE_2D, GL_R8, targetSize, GL_CLAMP_TO_EDGE);
    if (m_texDf.id == 0 || m_dfTarget.id == 0)
        return;

    // Only the coarse cells under the changes told of since the last update,
    // unless what the grid depends on changed as a whole.
    const std::array<int, 10> key = GridKey();
    const QD_IntBox editBox(LRV_Vec3i(0, 0, 0), edit);
    // Clipping that alters the box means the change reached outside the model, as kEverywhere
    // does, and then the whole grid is redone.
    QD_IntBox box = ClipToVolume(m_distanceBox, edit);
    bool whole = refit || m_coarseCells.size != g || key != m_gridKey ||
                 (box != m_distanceBox && !m_distanceBox.IsEmpty());
    // Taken only here, once both textures exist, so the returns above leave the changes owed to a
    // later update.
    m_distanceBox = QD_IntBox();
    if (!whole && box.IsEmpty())
        return;
    // A partial update relies on the cells outside the box surviving from the last run, because
    // RebuildPyramid reads whole blocks around it.
    m_coarseCells.Resize(request);
    // In voxels and up to the grid's end, so cells beyond the model are written as empty too.
    if (whole)
        box = QD_IntBox(LRV_Vec3i(0, 0, 0), g * 4);
    // The GPU pass always computes every cell, so the pyramid must then be rebuilt in full, even
    // for a small change.
    if (!CoarseCellsOnCpu(box)) {
        if (!CoarseCellsOnGpu())
            return;
        whole = true;
    }
    m_gridKey = key;
    QD_IntBox coarse(LRV_Vec3i(0, 0, 0), g);
    if (!whole)
        for (int i = 0; i < 3; ++i) {
            // From voxels to coarse cells, rounding outwards: voxels 5..9 become cells 1..3, which
            // cover voxels 4..12.
            coarse.min[i] = box.min[i] / 4;
            coarse.max[i] = (box.max[i] + 3) / 4;
        }
    RebuildPyramid(coarse);
}

bool QD_ModelRenderer::CoarseCellsOnCpu(const QD_IntBox& box)
{
    const QD_ModelEditor& e = *m_editor;
    const int flags = LayerFlags();
    // All the refusals come before the first cell is written, so false leaves the grid as it was
    // for the GPU pass. They cover a plane preview, layers whose size differs from the model's and
    // offsets with a fraction, which whole-cell lookups cannot follow.
    if (flags & kPreviewPlane)
        return false;
    const LRV_Vec3i edit = e.m_size;
    const size_t editCells = size_t(edit[0]) * size_t(edit[1]) * size_t(edit[2]);
    const QD_Volume* a = (flags & kBaseShown) ? &e.m_base : nullptr;
    const QD_Volume* s = (flags & kSelectionShown) ? &e.m_selection : nullptr;
    const QD_Volume* t = (flags & kPreviewVolume) ? &e.m_previewVolume : nullptr;
    for (const QD_Volume* v : {a, s, t})
        if (v && (v->size != edit || v->cells.size() < editCells))
            return false;
    int offsetA[3], offsetS[3];
    bool shifted = false;
    for (int i = 0; i < 3; ++i) {
        offsetA[i] = int(m_texAOffset[i]);
        offsetS[i] = int(m_texSOffset[i]);
        if (float(offsetA[i]) != m_texAOffset[i] || float(offsetS[i]) != m_texSOffset[i])
            return false;
        shifted = shifted || (a && offsetA[i] != 0) || (s && offsetS[i] != 0);
    }
    float aOp[3], sOp[3];
    LayerOps(flags, aOp, sOp);
    const QD_IntBox stamp = t ? e.PreviewBox() : QD_IntBox();

    // One voxel as the grid shader sees it.
    const auto occupied = [&](int x, int y, int z) {
        bool va = a && Wrapped(*a, x, y, z, offsetA) != 0;
        bool vs = s && Wrapped(*s, x, y, z, offsetS) != 0;
        // The preview is read without an offset; only base and selection are shifted. Where it has
        // a cell, the ops decide whether a set cell stays and whether an empty one is filled.
        if (t && t->At(x, y, z) != 0) {
            va = va ? (aOp[0] > 0 || aOp[1] > 0) : aOp[2] > 0;
            vs = vs ? (sOp[0] > 0 || sOp[1] > 0) : sOp[2] > 0;
        }
        return va || vs;
    };
    const LRV_Vec3i g = m_coarseCells.size;
    for (int cz = std::max(box.min[2] / 4, 0); cz < std::min((box.max[2] + 3) / 4, g[2]); ++cz)
        for (int cy = std::max(box.min[1] / 4, 0); cy < std::min((box.max[1] + 3) / 4, g[1]); ++cy)
            for (int cx = std::max(box.min[0] / 4, 0); cx < std::min((box.max[0] + 3) / 4, g[0]); ++cx) {
                // Cells that lie past the model come out empty here and are marked as free space.
                const QD_IntBox cell = ClipToVolume(
                    QD_IntBox(LRV_Vec3i(cx, cy, cz) * 4, LRV_Vec3i(cx + 1, cy + 1, cz + 1) * 4), edit);
                bool set = false;
                if (cell.IsEmpty()) {
                    set = false;
                } else if (!shifted && !cell.Intersects(stamp)) {
                    // Whole rows of the layers; the first set one ends the search.
                    set = (a && a->AnySetIn(cell)) || (s && s->AnySetIn(cell));
                } else {
                    for (int z = cell.min[2]; z < cell.max[2] && !set; ++z)
                        for (int y = cell.min[1]; y < cell.max[1] && !set; ++y)
                            for (int x = cell.min[0]; x < cell.max[0] && !set; ++x)
                                set = occupied(x, y, z);
                }
                // The sense is reversed: 1 marks an empty cell, 0 one with something in it.
                m_coarseCells.At(cx, cy, cz) = set ? 0 : 1;
            }
    return true;
}

bool QD_ModelRenderer::CoarseCellsOnGpu()
{
    const LRV_Vec3i edit = m_editor->m_size;
    const LRV_Vec3i g = m_coarseCells.size;
    const int targetSize[3] = {g[0] * g[1], g[2], 1};
    FitTexture(m_dfTarget, GL_TEXTURE_2D, GL_R8, targetSize, GL_CLAMP_TO_EDGE);
    if (m_dfTarget.id == 0 || !BuildDistanceProgram())
        return false;

    // Neither the framebuffer binding nor the matrices are covered by glPushAttrib, so they are
    // saved on their own.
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
    // One pixel per coarse cell. The cells of one z slice form one row, so a 16 x 16 x 16 grid
    // needs a target of 256 x 16, and the width uniform is what a column number is split by into x
    // and y.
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
    // The framebuffer goes back before glPopAttrib, because the popped colour-buffer state
    // includes the draw buffer, which belongs to the bound framebuffer.
    GLEntryTable::glBindFramebuffer(GL_FRAMEBUFFER, GLuint(previousFramebuffer));
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopAttrib();
    if (!complete)
        return false;

    // Texel (x + X*y, z) is cell (x, y, z): the grid's own cell order.
    BindUnit(0, GL_TEXTURE_2D, m_dfTarget.id);
    // Waits for the pass to finish and writes the whole grid, so the caller must already have
    // given m_coarseCells its size.
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RED, GL_UNSIGNED_BYTE, m_coarseCells.cells.data());
    BindUnit(0, GL_TEXTURE_2D, 0);
    return true;
}

void QD_ModelRenderer::RebuildPyramid(const QD_IntBox& box)
{
    // A pyramid value depends only on the aligned 64-cell block around it.
    const LRV_Vec3i g = m_distanceGrid.size;
    QD_IntBox blocks;
    for (int i = 0; i < 3; ++i) {
        // Widened to whole blocks and cut at the grid's end: cells 70..75 become 64..128 in a grid
        // of 128, while a grid of 32 is always redone in full.
        blocks.min[i] = std::max(box.min[i], 0) / 64 * 64;
        blocks.max[i] = std::min((box.max[i] + 63) / 64 * 64, g[i]);
    }
    if (blocks.IsEmpty())
        return;
    for (int z = blocks.min[2]; z < blocks.max[2]; ++z)
        for (int y = blocks.min[1]; y < blocks.max[1]; ++y) {
            const size_t row = size_t(blocks.min[0]) + size_t(y) * size_t(g[0]) + size_t(z) * size_t(g[0] * g[1]);
            // The pyramid is built in place over these flags, so m_coarseCells keeps the plain
            // ones for the next partial update.
            std::copy_n(m_coarseCells.cells.begin() + long(row), blocks.max[0] - blocks.min[0],
                        m_distanceGrid.cells.begin() + long(row));
        }
    BuildEmptyBlockSizes8(m_distanceGrid, blocks.MinCorner(), blocks.MaxCorner() - blocks.MinCorner());
    const int gridSize[3] = {g[0], g[1], g[2]};
    UploadBox(m_texDf, m_distanceGrid.cells.data(), gridSize, blocks);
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
    // The lines come first and write no depth, so the model drawn after them covers them where it
    // is solid. The resize box comes last to lie on top.
    DrawFrameLines(size);
    DrawVolume(view, size, transform);
    DrawResizeBox();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

void QD_ModelRenderer::DrawFrameLines(const int size[3])
{
    const int flags = g_editorGlobals.m_rmFlags;
    BuildPrograms();
    // The edge bit is passed to the shader but does not by itself cause the pass to run.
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
    // Treating clockwise faces as the front makes the culling keep the box's far sides, so the
    // lines appear behind the model.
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
    // In voxels, under the model transform that Draw has pushed.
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
    BuildPrograms();
    // A grid the driver cannot make leaves the model undrawn.
    if ((m_distanceTried && m_distanceProgram == 0) || !m_editor)
        return;
    const QD_ModelEditor& e = *m_editor;
    if (e.m_base.isEmpty && e.m_selection.isEmpty && !e.m_previewActive)
        return;

    QD_IntBox box(LRV_Vec3i(0, 0, 0), LRV_Vec3i(size[0], size[1], size[2]));
    // A clip box may reach outside the model: with size 40, a range of 10..60 becomes 10..40. One
    // that lies wholly outside collapses to nothing, and the model is not drawn.
    if (m_clipBox.IsValid()) {
        for (int i = 0; i < 3; ++i) {
            box.min[i] = std::clamp(m_clipBox.min[i], 0, size[i]);
            box.max[i] = std::clamp(m_clipBox.max[i], 0, size[i]);
        }
        if (box.IsEmpty())
            return;
    }

    const GLuint program = VolumeProgram(LayerFlags(), g_editorGlobals.m_rmFlags);
    if (program == 0)
        return;

    glDisable(GL_MULTISAMPLE);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    const R_Uniforms u(program);
    SetVolumeUniforms(program, box);

    u.Float("frame_spacing", float(g_editorGlobals.m_rmSpace));
    // The same direction as in UI_ModelPreview::SetShaderUniforms; change both together to keep
    // the previews lit like the model.
    const LRV_Vec3f light = LRV_Vec3f(1.3f, -1.5f, 1.7f).Normalized();
    u.Vec3("light", light[0], light[1], light[2]);
    u.Vec3("Le", g_editorGlobals.m_ambientColor);
    Colour(u, "K_grid", g_editorGlobals.m_gridColor);
    Colour(u, "K_edge", g_editorGlobals.m_edgeColor);
    Colour(u, "K_sel", g_editorGlobals.m_selectionColor);

    const QD_Transform inverse = QD_Transform::Inverse(transform);
    // The rays are cast in the model's own voxel space, so the viewer is brought there by the
    // inverse transform. The fourth value tells the two cases apart: 0 with the common ray
    // direction, 1 with the eye's position. With an identity transform and a view axis of (0, 0,
    // 1) the direction is (0, 0, -1).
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
    // Sent on its own, since it does not follow from inv_vol_size: with the minimum of 16 cells
    // the grid spans at least 64 voxels, even for a model of 20.
    u.Vec3("inv_df_size", g[0] > 0 ? 1.0f / float(g[0]) : 0.0f, g[1] > 0 ? 1.0f / float(g[1]) : 0.0f,
           g[2] > 0 ? 1.0f / float(g[2]) : 0.0f);

    // Far faces beyond the far plane are still rasterised (their depth
    // clamped): the rays through them may hit voxels well inside the range.
    const GLboolean depthClamp = glIsEnabled(GL_DEPTH_CLAMP);
    glEnable(GL_DEPTH_CLAMP);
    glEnable(GL_CULL_FACE);
    // Drawing the far sides gives each ray a fragment even when the eye is inside the box, where
    // the near sides would be cut away.
    glFrontFace(GL_CW);
    // The box is the whole model even when clipped; the clip reaches the shader through vol_bound.
    m_batch.SetBox(LRV_Vec3f(0, 0, 0), LRV_Vec3f(float(size[0]), float(size[1]), float(size[2])));
    m_batch.Draw();
    glDisable(GL_CULL_FACE);
    glFrontFace(GL_CCW);
    // Switched off only if it was off before, since the caller may be using it.
    if (!depthClamp)
        glDisable(GL_DEPTH_CLAMP);

    BindUnit(0, GL_TEXTURE_1D, 0);
    BindUnit(5, GL_TEXTURE_3D, 0);
    UnbindVolumeTextures();
    GLEntryTable::glUseProgram(0);
}
