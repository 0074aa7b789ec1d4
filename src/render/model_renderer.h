#pragma once

// QD_ModelRenderer: the GPU view of the model open in the model editor. It
// ray-casts the volume made of the editor's base and selection layers and the
// brush preview inside the edit box, and draws the box's grid and frame
// lines. It keeps GPU copies of the two layers and the preview (3D R8
// textures of colour indices, the plane preview as a 256 x 256 RGBA8 image),
// the palette (1D RGBA8, colour-index order) and a coarse empty-space grid
// (one byte per 4 x 4 x 4 voxels, turned into a pyramid of empty block sizes)
// with which the ray caster skips empty space. Each copy is refreshed only
// when its dirty-link node says its input changed:
//   editor m_baseChanged      -> m_baseNode      (UploadBaseLayer)
//   editor m_selectionChanged -> m_selectionNode (UploadSelectionLayer)
//   editor m_previewChanged   -> m_previewNode   (UploadPreview)
//   base, selection -> m_distanceNode (UpdateDistanceField); preview pulls only
//   base, selection, preview -> m_displayNode (no update: "redraw the view")
//
// It also runs map programs (see render/map_program.h): a pass that writes a
// whole destination volume from one of the two layer textures, read back
// into the destination's cells.
//
// Render flags are the rm_b_* bits of the editor globals: 0x1 edges, 0x2
// grid, 0x4 frame, 0x10 voxel lines on the box, 0x200 ambient occlusion,
// 0x400 shadows, 0x800 constant (unlit) colours.
//
// GL work needs the main window's context current; construction makes none.

#include "base/dg_node.h"
#include "base/vec.h"
#include "platform/texture.h"
#include "platform/vertex_batch.h"
#include "scene/int_box.h"
#include "scene/pow2_grid.h"
#include "scene/transform.h"

#include <array>
#include <cstdint>
#include <memory>
#include <unordered_map>

class QD_ChangeRecord;
class QD_Env;
struct LRV_Frustum;
class QD_ModelEditor;
class QD_Palette;
struct QD_Volume;
struct R_View;

// The mask pass of RunAxisSlabPass. An oriented box (slab program) keeps the
// voxels inside two slabs along axis[0] and axis[1] (extent[k]: centre offset
// along the axis, half width) and, when not wholly inside them, inside all
// three cross slabs too. Otherwise (plane program) a voxel is kept inside all
// four planes (plane.xyz . c + plane.w <= 0), and when not wholly inside them
// it must pass the axis tests: extent[a] = (position, side), side +1 keeps
// cells at or above the position, -1 at or below, 0 the cell holding it,
// 1.5 or more switches the axis off.
struct QD_AxisSlabParams {
    bool orientedBox = false;
    float axis[3][3] = {};
    float extent[3][2] = {};
    float plane[4][4] = {};
    float crossAxis[3][3] = {};
    float crossExtent[3][2] = {};
};

class QD_ModelRenderer {
public:
    QD_ModelRenderer();
    // Gives back the textures and deletes the programs and framebuffers it
    // made (the context that made them must be current).
    ~QD_ModelRenderer();
    QD_ModelRenderer(const QD_ModelRenderer&) = delete;
    QD_ModelRenderer& operator=(const QD_ModelRenderer&) = delete;

    // GL start-up: the palette texture with the built-in colours and the two
    // framebuffers; the programs wait for the first draw of a model.
    void InitGL();
    // Deletes the three programs; the volume and frame programs are built
    // when the open model is first drawn (BuildPrograms), the grid pass's when
    // a grid is first made on the GPU (BuildDistanceProgram). One that fails
    // is 0 and its pass is skipped (a grid pass that fails leaves the model
    // undrawn).
    void CompileShaders();
    // Builds the frame program unless built since the last CompileShaders.
    void BuildPrograms();
    // The volume program for these layer flags and render-mode flags, built
    // at its first use: which layers it samples and which shading and lines
    // it draws are constants in its text, so that a frame runs none of the
    // samples and shading it does not show. 0 when it does not build.
    GLuint VolumeProgram(int layerFlags, int renderFlags);
    // Keeps the palette and uploads its colours (nothing uploaded for null).
    void SetPalette(std::shared_ptr<QD_Palette> palette);
    // Shows layer 1 (base) or any other (selection) shifted by offset voxels,
    // wrapping around.
    void SetLayerOffset(const int offset[3], int layer);
    // After a scene change: frees the coarse grid's cells and the second map target.
    void ReleaseCaches();

    // The render pass: the frame lines, the volume, then the pending resize
    // outline, with the model-view matrix multiplied by transform (edit cells
    // to world). rect is not used.
    void Draw(const LRV_Rect& rect, const R_View& view, const QD_Transform& transform);
    void DrawVolume(const R_View& view, const int size[3], const QD_Transform& transform);
    void DrawFrameLines(const int size[3]);
    void DrawResizeBox();

    // The node updates. The grid recomputes only the coarse cells under the
    // changes it was told of (m_distanceBox), on the CPU unless a plane
    // preview is shown.
    void UploadBaseLayer();
    void UploadSelectionLayer();
    void UploadPreview();
    void UpdateDistanceField();

    // The grid pass (m_coarseCells sized first) on the GPU over every coarse cell into m_coarseCells;
    // false when it could not run.
    bool CoarseCellsOnGpu();
    // The GPU grid pass's program, built at its first use; false when it
    // does not build.
    bool BuildDistanceProgram();
    // The same on the CPU for the coarse cells under the edit cells of box;
    // false (nothing written) when the layers' state needs the GPU pass.
    bool CoarseCellsOnCpu(const QD_IntBox& box);

    // Layer flags, samplers and operation vectors of the volume and coarse
    // programs (which must be in use); box is the shown part (max exclusive).
    void SetVolumeUniforms(GLuint program, QD_IntBox box);
    void UnbindVolumeTextures();

    // ---- Map programs ----
    // Sizes the first count (1 or 2) map targets for a destination of dims.
    void FitMapTarget(const int dims[3], int count);
    // Runs the program in use (which must be *program) over every voxel of
    // dst, sampling src when it is the editor's base or selection layer and
    // that layer is not empty. Bounds have an exclusive max; voxels outside
    // dstBound become 0 and source voxels outside srcBound read as 0. dst
    // keeps its size. False, with dst untouched, when there is no program,
    // no target texture or the framebuffer is not complete.
    bool RunMapProgram(const GLuint* program, const QD_Volume& src, QD_Volume& dst, QD_IntBox srcBound,
                       QD_IntBox dstBound);
    // The same with inclusive boxes.
    bool RunMapProgramOnBoxes(const GLuint* program, const QD_Volume& src, QD_Volume& dst, QD_IntBox srcBound,
                              QD_IntBox dstBound);
    // The ready-made mask pass: 255 for a kept voxel of src, else 0. False
    // when its program did not compile or the pass could not run.
    bool RunAxisSlabPass(const QD_Volume& src, QD_Volume& dst, const QD_AxisSlabParams& params);
    // The GPU version of QD_Volume::SelectInsideShape: 255 for every set
    // cell of src whose unit box overlaps the frustum (the slab program for
    // an orthographic frustum, the plane program otherwise, with the same
    // tests and border rules as the CPU routine). False when the renderer's
    // GL start-up has not run or the pass could not run.
    bool RunAxisSlabPass(const QD_Volume& src, QD_Volume& dst, const LRV_Frustum& frustum);

    // ---- Voxel shaders (see render/voxel_shader.h) ----
    // The command's runner: dst becomes src after iterations passes of the
    // program, each reading the previous result (none for 0 or fewer: dst is
    // src), with the palette's tables and the argument and random values.
    // False, with dst equal to src, when the passes could not run.
    bool RunVoxelShaderPasses(GLuint program, const QD_Palette& palette, const QD_Volume& src, QD_Volume& dst,
                              int iterations, const float args[16], const float rand[4]);
    // The voxel-shader brush's preview: one pass of *program with an empty
    // source over box (max exclusive) of dst, the shared argument values and
    // the palette last given; every cell outside box, and every cell when
    // there is no palette or program or box is empty, becomes 0.
    void RunVoxelShader(const GLuint* program, QD_Volume& dst, const QD_IntBox& box);

    LRV_DGNode m_baseNode;
    LRV_DGNode m_selectionNode;
    LRV_DGNode m_previewNode;
    LRV_DGNode m_distanceNode;
    LRV_DGNode m_displayNode;

    R_Texture m_texPal; // 1D RGBA8, 256 texels
    R_Texture m_texA;   // base layer
    R_Texture m_texS;   // selection layer
    R_Texture m_texT;   // preview volume
    R_Texture m_texP;   // plane preview
    GLuint m_dfFramebuffer = 0;
    R_Texture m_dfTarget; // coarse pass target, (X*Y) x Z
    R_Texture m_texDf;    // the empty-space pyramid
    GLuint m_mapFramebuffer = 0;
    R_Texture m_mapTargets[2];
    R_Texture m_texRemap;     // 1D RG8, 256 texels: colour index <-> palette position
    R_Texture m_texXsPalette; // 1D RGBA8: the colours in display order

    QD_Pow2Grid<uint8_t> m_distanceGrid;
    // The coarse cells before the pyramid: 1 empty, 0 occupied.
    QD_Pow2Grid<uint8_t> m_coarseCells;
    // The edit cells whose coarse cells the next grid update recomputes (max
    // exclusive); the whole grid when it reaches past the edit volume.
    QD_IntBox m_distanceBox;

    // The volume programs built so far, by their set (the layer flags, the
    // render flags above them); 0 for one that did not build.
    std::unordered_map<int, GLuint> m_volumePrograms;
    GLuint m_frameProgram = 0;
    GLuint m_distanceProgram = 0;
    // Since the last CompileShaders (InitGL calls it): before it there is no
    // GL to build them with.
    bool m_programsBuilt = true;
    // The grid's pass on the GPU, built when a grid cannot be made on the
    // CPU (a preview plane, layers of another size, a fractional offset).
    bool m_distanceTried = false;

    // Only the part of the edit box inside it is shown, when valid (max exclusive).
    QD_IntBox m_clipBox;
    // The size the resize brush would give the edit volume, in edit-volume
    // cells (max exclusive), outlined over the model; nothing when empty.
    QD_IntBox m_resizeBox;
    R_VertexBatch m_resizeLines;
    float m_texAOffset[3] = {0, 0, 0};
    float m_texSOffset[3] = {0, 0, 0};
    std::shared_ptr<QD_Palette> m_palette;
    bool m_previewReshapes = false; // the last preview upload added or erased voxels
    // What the GPU copies hold: whether each layer texture equals its layer
    // apart from the editor's changed box, and the cells of the preview
    // texture that may be set (edit cells, max exclusive).
    bool m_texACurrent = false;
    bool m_texSCurrent = false;
    QD_IntBox m_texTBox;
    // The preview cells the coarse grid last counted.
    QD_IntBox m_previewGridBox;
    R_VertexBatch m_batch;

    QD_ModelEditor* m_editor = nullptr;
    // The GL renderer rasterises in software (set by InitGL from its name).
    bool m_softwareRenderer = false;

private:
    // What a voxel-shader pass gets besides the palette: bounds (max
    // exclusive; an empty source box reads nothing), the volume size the
    // shader sees, the 16 argument values and the random values.
    struct VoxelShaderRun {
        QD_IntBox srcBound;
        QD_IntBox dstBound;
        LRV_Vec3f volumeSize;
        float args[16] = {};
        float rand[4] = {};
    };

    // Identity matrices, the target's viewport, no depth test or multisampling.
    void BeginMapPass(int rows);
    // The remap table and paletteEntries colours of the palette, uploaded.
    void BuildVoxelShaderTables(const QD_Palette& palette, int paletteEntries);
    // Every uniform of a voxel shader on program (in use); i_iter 0.
    void SetVoxelShaderUniforms(GLuint program, const QD_Palette& palette, const VoxelShaderRun& run, int rows,
                                const int dims[3]);
    // The palette on unit 1, the remap table on unit 2; unit 0 active after.
    void BindVoxelShaderTables();
    void UnbindVoxelShaderTables();
    // Bits 0..4 of the layer flags (see SetVolumeUniforms).
    int LayerFlags() const;
    // The volume program's a_op and s_op for the layer flags.
    void LayerOps(int flags, float aOp[3], float sOp[3]) const;
    // Brings the texture up to the layer: the cells of changed (which is then
    // emptied) when the texture is current, else all of them.
    void UploadLayer(const QD_Volume& layer, R_Texture& texture, QD_ChangeRecord& owed, bool& current);
    // The pyramid and its texture over the aligned 64-cell blocks that hold
    // the coarse cells of box (coarse cells, max exclusive).
    void RebuildPyramid(const QD_IntBox& box);
    void DeletePrograms();

    // What the coarse cells were last computed for: the shown layers, their
    // offsets and the edit size. Any other state makes the next update whole.
    std::array<int, 10> m_gridKey{};
    std::array<int, 10> GridKey() const;
};

// True for the names of software GL renderers (llvmpipe, softpipe, swrast,
// the "Software Rasterizer").
bool IsSoftwareRenderer(const char* rendererName);

// Creates the environment's model renderer (once): its editor pointer, the
// dirty links from the model editor's layer and preview nodes, and its part
// of the environment's graphics start-up, cache release and palette change.
void InstallModelRenderer(QD_Env& env);
