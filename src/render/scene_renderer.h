#pragma once

// The face-mesh view of the scene and its GPU picks. Every visible shape
// node's model, as the exposed faces of its render cache, is drawn once per
// instance with the node's world transform, lit by a fixed light and
// optionally with a voxel grid on its faces; the nodes outside the open group
// are faded toward the background; the open group's children get their boxes
// and the ground its plane and grid. The picks draw a window around the cursor
// into a small float target (node numbers, depth and colour index, or world
// position and face) and read it back.
//
// Draw lists (model slots indexed by model id, and instance records chained
// per model) are rebuilt by every draw and every pick; the models' faces live
// between frames in the face buffers (a model whose faces are there and
// current is not meshed again), drawn as indexed triangles; the directions
// whose faces all turn away from the eye are left out, and the models are
// drawn nearest first so that the depth test turns away what they hide. A
// model whose faces cost far more to draw than rays through its cells (its
// faces merge into more rectangles than m_cellsAboveRects, as scattered
// voxels do) is drawn from its cells instead (QD_CellVolumes): its box is
// drawn and each sample casts its ray through the cells, giving the colour,
// light, grid, depth and picks its faces would give. A model whose faces
// merge into many small rectangles of one colour each (colour bands, noise)
// is drawn by its plain faces instead, merged whatever their colours, each
// sample taking its colour from the cell under it (m_plainColours):
// multisampling makes the many small rectangles far dearer than shading the
// samples of a few large ones. Models drawn once each on the same cells
// are drawn by their covered faces (less those the others cover).
//
// Each draw list gets one plan per model slot (QD_DrawPlan: the strategy,
// the face buffer, the volume), made by one planner (PlanModels) from the
// model's state, the strategies this driver can draw and the thresholds. The
// programs are built once into a table by strategy and pass (draw, node
// pick, voxel pick); drawing binds the program it takes from there. The
// plain faces and the cells need GL_ARB_sample_shading: on a driver whose
// programs for a strategy do not build, that strategy is never planned (its
// models are drawn and picked by their faces) and the log says so once.
// m_sceneNode is dirty while the scene must be drawn again; the environment
// links the document's change nodes to it.
//
// GL life cycle: construct without a context; InitGL once the context is up
// (CompileShaders again on "reset"); the destructor gives the GL objects
// back, so it runs while the context is current.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/array.h"
#include "base/dg_node.h"
#include "base/vec.h"
#include "platform/texture.h"
#include "platform/vertex_batch.h"
#include "platform/view.h"
#include "render/cell_volumes.h"
#include "render/face_buffers.h"
#include "render/scene_instance.h"
#include "render/scene_renderer_glsl.h"
#include "render/scene_view_eye.h"
#include "scene/model.h"
#include "scene/transform.h"

class QD_Env;
class QD_Scene;
class QD_XformNode;
class QD_NodePath;
struct LRV_Frustum;
struct QD_VoxelHit;

// Draw-list and pick flags.
enum QD_SceneDrawFlag : int {
    kDrawOpenGroup = 0x1,      // the open group's children
    kDrawOuterNodes = 0x2,     // the nodes outside the open group (while rm_b_bo is on)
    kDrawSkipSelected = 0x4,   // not the selected children of the open group
    kDrawChildBoxIds = 0x8,    // pick pass: the child boxes with identifiers too
    kDrawEdges = 0x10,         // build the edge lists as well
    kDrawChildIds = 0x100,     // colour each instance with its child index + 1
    kDrawFlatIds = 0x200,      // colour each instance with its flat index + 1 (wins)
};

// The model-view flags word (rm_b_*) as the scene renderer reads it.
enum QD_ModelViewFlag : int {
    kRmEdge = 0x1,
    kRmGrid = 0x2,
    kRmWire = 0x8,
    kRmConst = 0x800,
    kRmOuter = 0x2000, // rm_b_bo
    kRmFade = 0x4000,
};

// Pick identifiers travel as a colour (id mod 65536, id div 65536, 0) that
// the float target keeps unclamped. Decoding takes each part as 0 when
// negative (or not a number) and keeps its low 16 bits; the result is the
// node number minus one (-1: nothing).
void EncodePickId(int id, float rgb[3]);
int DecodePickId(float red, float green);

// The ground under the cursor (z = 0): face 5, layer -3, the cell below the
// hit point (z rounded). False when the ray is parallel to the ground, points
// away from it, or meets it at maxDistance or farther (maxDistance >= 0).
bool PickGroundVoxel(const LRV_Rect& rect, const R_View& view, const LRV_Vec2f& cursor, QD_VoxelHit& hit,
                     float maxDistance);

// How a model slot is drawn, and picked, in this frame's draw lists.
enum class QD_DrawStrategy : uint8_t {
    kFaces,   // its faces, from its face buffer
    kCovered, // its faces less those the models standing on the same cells cover
    kPlain,   // its faces merged whatever their colours, each sample coloured from its cells
    kCells,   // its box, each sample casting its ray through its cells
};
constexpr int kDrawStrategies = 4;

// The passes a strategy has a program for: the picture, the node pick (node
// numbers, depth and colour index) and the voxel pick (position and face).
enum class QD_ScenePass : uint8_t { kDraw, kNodePick, kVoxelPick };
constexpr int kScenePasses = 3;

// What a model slot draws: the strategy, the face buffer drawn (its faces,
// its covered faces or its plain faces; null for none) and the volume read
// (cells: its cells; plain: the colours of its cells).
struct QD_DrawPlan {
    QD_DrawStrategy strategy = QD_DrawStrategy::kFaces;
    const QD_FaceBuffers::Entry* faces = nullptr;
    const QD_CellVolumes::Entry* volume = nullptr;
};

class QD_SceneRenderer {
public:
    using Instance = QD_SceneInstance;

    // A model of the draw lists (slots are indexed by model id): the model,
    // the head of its chain of instances, and its plan for this frame.
    // There is a slot for every model of the scene, so it holds the model
    // once, as its owner.
    struct ModelSlot {
        std::shared_ptr<QD_ShapeModel> owner; // null: the model is not drawn
        int firstInstance = -1;
        QD_DrawPlan plan;

        QD_ShapeModel* Model() const { return owner.get(); }
    };

    QD_SceneRenderer();
    ~QD_SceneRenderer();
    QD_SceneRenderer(const QD_SceneRenderer&) = delete;
    QD_SceneRenderer& operator=(const QD_SceneRenderer&) = delete;

    // The pick target and its depth buffer, the palette texture (the built-in
    // colours) and the programs.
    void InitGL();
    // Forgets the programs built and marks the scene node dirty; the
    // programs of a strategy are built when it is first asked for (Program,
    // CanDraw), those of the faces at once (every frame with a model draws
    // them). A strategy whose programs do not all build is not drawn (its
    // models are drawn by their faces), and the log says so once, with the
    // driver's reason, when it is first asked for.
    void CompileShaders();
    // The program of a strategy for a pass; 0 when the strategy cannot be
    // drawn on this driver.
    GLuint Program(QD_DrawStrategy strategy, QD_ScenePass pass) const
    {
        BuildStrategy(strategy);
        return m_programs[int(strategy)][int(pass)];
    }
    // Whether the programs of every pass of the strategy were built.
    bool CanDraw(QD_DrawStrategy strategy) const;
    // The program when its strategy was asked for already; 0 otherwise (no
    // build).
    GLuint BuiltProgram(QD_DrawStrategy strategy, QD_ScenePass pass) const
    {
        return m_strategyBuilt[int(strategy)] ? m_programs[int(strategy)][int(pass)] : 0;
    }
    // Called by a build that leaves the faces undrawable (the models would
    // show as boxes only) with what the user is to read, naming what the
    // driver lacks: "The scene view cannot draw models on this graphics
    // driver: it lacks GLSL 1.30 (it offers 1.20)". Nobody when empty; the
    // environment tells the user.
    std::function<void(const std::string&)> m_onCannotDrawModels;
    // Uploads colours [first, first + count) into the palette texture; a null
    // pointer or a range outside 0..255 is ignored.
    void SetPaletteColors(int first, int count, const LRV_RGBA8* colours);
    // The storage of the mesh builder.
    void ReleaseMeshes();
    // After a new scene: frees the batches' vertices, the draw lists and the
    // mesh builder's storage, and marks the scene node dirty.
    void ReleaseCaches();

    // The render pass of the scene view (rect is not used).
    void Draw(const LRV_Rect& rect, R_View view, const std::shared_ptr<QD_Scene>& scene, const QD_NodePath& path);

    // Draws the pick window (cursor +- windowSize / 2, in the units of rect)
    // for the pick pass into the pick target and reads it back into
    // m_pickTexels; texel 0 is the window's lower-left corner. zLimit >= 0
    // hides fragments deeper than zLimit - 0.1. False (texels zero) when
    // nothing could be drawn.
    bool RenderPickPass(const std::shared_ptr<QD_Scene>& scene, const QD_NodePath& path, int flags,
                        const LRV_Rect& rect, R_View view, const LRV_Vec2f& cursor, int windowSize,
                        QD_ScenePass pass, float zLimit);
    // The nearest child of the open group in the 8 x 8 window: node, depth,
    // colour and layer -2; node -1 when none.
    void PickChildNode(const std::shared_ptr<QD_Scene>& scene, const QD_NodePath& path, const LRV_Rect& rect,
                       const R_View& view, const LRV_Vec2f& cursor, QD_VoxelHit& hit, float zLimit);
    // The path from the root to the shape node under the cursor.
    bool PickNodePath(const std::shared_ptr<QD_Scene>& scene, const QD_NodePath& path, int flags,
                      const LRV_Rect& rect, const R_View& view, const LRV_Vec2f& cursor,
                      std::vector<std::shared_ptr<QD_XformNode>>& out, float zLimit);
    // The face under the cursor with its cell: the voxel itself for a
    // negative face, the empty cell in front of it for a positive one.
    bool PickVoxel(const std::shared_ptr<QD_Scene>& scene, const QD_NodePath& path, int flags, const LRV_Rect& rect,
                   const R_View& view, const LRV_Vec2f& cursor, QD_VoxelHit& hit, float zLimit);

    // Draw-list building (the slots and their instances, then their plans)
    // and drawing.
    void BuildDrawLists(const R_View& view, const QD_NodePath& path, int flags);
    void CollectGroupChildren(const LRV_Frustum& frustum, const QD_NodePath& path, int flags);
    void CollectOuterNodes(const LRV_Frustum& frustum, const QD_NodePath& path, int flags);
    void CollectSubtree(const LRV_Frustum& frustum, const std::shared_ptr<QD_XformNode>& node,
                        const QD_Transform& transform, int childIndex, int flatIndex, int flags);
    // The planner: after collecting, every slot's plan from its model's state
    // (what the buffers and volumes hold for it, its faces built or not, the
    // models standing on the same cells), the strategies this driver can draw
    // and the thresholds below, making the buffers and volumes it needs.
    void PlanModels();
    // The slots' faces (by faces, covered and plain), then the slots drawn by
    // their cells, each with its strategy's program for the pass.
    void DrawLists(QD_ScenePass pass, int flags);
    // Bit k set for the face directions of the instance (of a model of that
    // size) that may face the eye of the matrices in force (QD_ViewEye).
    static int FacingDirections(const Instance& in, const LRV_Vec3i& size);
    void DrawEdgeLists();
    void DrawChildBoxes(const QD_XformNode& groupNode, const QD_Transform& transform, bool withIds);
    void DrawGround(const R_View& view);

    // Refreshes m_nodeCounts from the scene's root.
    void CountSceneNodes(const QD_Scene* scene);
    int InstanceCount() const { return int(m_instances.size()); }

    // The mesh builder's storage, made on first use.
    std::unique_ptr<QD_MeshScratch> m_scratch;
    int m_pickSize = 8;
    LRV_Array<float> m_pickTexels; // RGBA per texel
    GLuint m_pickFramebuffer = 0;
    GLuint m_pickDepth = 0;
    R_Texture m_pickTexture;
    LRV_DGNode m_sceneNode;
    R_Texture m_paletteTexture;
    R_VertexBatch m_boxBatch;
    R_VertexBatch m_groundBatch;
    std::vector<ModelSlot> m_slots;
    QD_FaceBuffers m_faceBuffers;
    QD_CellVolumes m_cellVolumes;
    // A model alone on its cells whose faces merge into more rectangles
    // than this is drawn from its cells.
    int64_t m_cellsAboveRects = int64_t(1) << 17;
    // A model alone on its cells whose faces merge into more rectangles
    // than this, and into m_plainFacesGain times as many as when merged
    // whatever their colours, is drawn by those plain faces, each sample
    // coloured from its cell: the software rasteriser pays far more for
    // many small rectangles under multisampling than for shading each
    // sample of a few large ones.
    int64_t m_plainFacesAboveRects = int64_t(1) << 11;
    int64_t m_plainFacesGain = 4;
    // The face buffers' cover value of plain faces (covers of groups are odd).
    static constexpr uint64_t kPlainFaces = 2;
    QD_CellVolumes m_plainColours{false};
    bool m_coverFaces = true; // leave out faces that models on the same cells cover or draw before
    std::vector<Instance> m_instances;
    int m_nodeCounts[3] = {0, 0, 0}; // nodes, shape models, shape nodes

private:
    // Models standing on the same cells, drawn once each: their slots in
    // draw order, the group's key (the place and its models) and its cover
    // (the key and each model's faces, as they will be once built).
    struct CoverGroup {
        std::vector<size_t> slots;
        uint64_t key = 0;
        uint64_t cover = 0;
    };
    std::vector<CoverGroup> FindCoverGroups() const;
    // The group's plans: its buffers as they stand, or the group meshed
    // whole anew.
    void PlanCoveredGroup(const CoverGroup& group);
    // A model alone on its cells: its cells or plain faces as they stand;
    // else its faces, built when needed, unless they are too many runs
    // (then its cells) or many small rectangles (then its plain faces).
    QD_DrawPlan PlanAlone(size_t s);
    // When slot s's model, its faces just built, merges into more
    // rectangles than m_plainFacesAboveRects and its plain faces come to at
    // most 1 / m_plainFacesGain of those: those plain faces and its cells'
    // colours go up, and true is returned.
    bool PlanPlainFaces(size_t s, QD_DrawPlan& plan);
    // The faces of the slots of the strategy given (faces, which serves the
    // covered ones too, or plain), in m_drawOrder, then the slots drawn by
    // their cells, each with the strategy's program for the pass, for the
    // eye and window of the matrices in force.
    void DrawFaces(QD_DrawStrategy strategy, QD_ScenePass pass, int flags, const QD_ViewEye& eye,
                   const QD_WindowToWorld& windowToWorld);
    void DrawCells(QD_ScenePass pass, int flags, const QD_ViewEye& eye, const QD_WindowToWorld& windowToWorld);
    // The drawing programs' shared uniforms (light, grid, shading) and fade.
    void SetShading(int rmFlags);
    void SetFade(float r, float g, float b, float w);
    void DeletePrograms();
    // The strategy's programs and its row of the table, built once.
    void BuildStrategy(QD_DrawStrategy strategy) const;

    // The programs built, in QD_SceneProgram's order (0: failed), and the
    // table of them by strategy and pass (0 for every pass of a strategy
    // that cannot be drawn).
    // Built on first use (hence mutable): m_tried says which were asked for.
    mutable GLuint m_built[kScenePrograms] = {};
    mutable bool m_tried[kScenePrograms] = {};
    mutable std::string m_logs[kScenePrograms]; // the driver's words on a failed build
    mutable GLuint m_programs[kDrawStrategies][kScenePasses] = {};
    mutable bool m_strategyBuilt[kDrawStrategies] = {};
    // The faces drawn by DrawLists, nearest first: the eye's distance (or
    // depth) to the instance's box centre, its model slot and its instance.
    struct DrawItem {
        float distance;
        uint32_t slot;
        int instance;
    };
    std::vector<DrawItem> m_drawOrder;
};

// Creates the environment's scene renderer (once), links the document's scene
// and selection nodes to its scene node and appends its renderer hooks.
void InstallSceneRenderer(QD_Env& env);
