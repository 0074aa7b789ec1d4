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
// samples of a few large ones. m_sceneNode is dirty while the scene must be
// drawn again; the environment links the document's change nodes to it.
//
// GL life cycle: construct without a context; InitGL once the context is up
// (CompileShaders again on "reset"); the destructor gives the GL objects
// back, so it runs while the context is current.

#include <memory>
#include <vector>

#include "base/array.h"
#include "base/dg_node.h"
#include "base/vec.h"
#include "platform/texture.h"
#include "platform/vertex_batch.h"
#include "platform/view.h"
#include "render/cell_volumes.h"
#include "render/face_buffers.h"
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

class QD_SceneRenderer {
public:
    // One shape node drawn: its world transform with the model centred, the
    // open group's child it belongs to (-1 outside the open group), its
    // number among all shape nodes in depth-first order, and the next
    // instance of the same model (-1 at the end).
    struct Instance {
        int rotation[9];
        int translation[3];
        int childIndex;
        int flatIndex;
        int next;
    };

    QD_SceneRenderer();
    ~QD_SceneRenderer();
    QD_SceneRenderer(const QD_SceneRenderer&) = delete;
    QD_SceneRenderer& operator=(const QD_SceneRenderer&) = delete;

    // The pick target and its depth buffer, the palette texture (the built-in
    // colours) and the three programs.
    void InitGL();
    // Builds the face, info-pick and voxel-pick programs and marks the scene
    // node dirty. A program that fails keeps its handle after the log.
    void CompileShaders();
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
    // into the pick target and reads it back into m_pickTexels; texel 0 is
    // the window's lower-left corner. zLimit >= 0 hides fragments deeper than
    // zLimit - 0.1. False (texels zero) when nothing could be drawn.
    bool RenderPickPass(const std::shared_ptr<QD_Scene>& scene, const QD_NodePath& path, int flags,
                        const LRV_Rect& rect, R_View view, const LRV_Vec2f& cursor, int windowSize, GLuint program,
                        float zLimit);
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

    // Draw-list building and drawing.
    void BuildDrawLists(const R_View& view, const QD_NodePath& path, int flags);
    void CollectGroupChildren(const LRV_Frustum& frustum, const QD_NodePath& path, int flags);
    void CollectOuterNodes(const LRV_Frustum& frustum, const QD_NodePath& path, int flags);
    void CollectSubtree(const LRV_Frustum& frustum, const std::shared_ptr<QD_XformNode>& node,
                        const QD_Transform& transform, int childIndex, int flatIndex, int flags);
    // After collecting: every slot's faces into the face buffers, models that
    // stand on the same cells covering each other (see QD_FaceBuffers) and
    // each leaving out the faces a model drawn before it has in the same
    // place (the depth test would let the earlier one win).
    void PrepareFaces();
    // The slots' faces, then the slots drawn by their cells with the cell
    // program that goes with program (CellProgramFor).
    void DrawLists(GLuint program, int flags);
    void DrawCells(GLuint program, int flags);
    // Bit k set for the face directions of the instance (of a model of that
    // size) that may face the eye of the matrices in force. A direction
    // whose every face turns away is left out, but only while the whole box
    // lies beyond the near plane and the depth test keeps what lies nearer;
    // otherwise all six.
    static int FacingDirections(const Instance& in, const LRV_Vec3i& size);
    // Of the programs given for the face program, the node pick and the
    // voxel pick, the one standing for program; 0 for another.
    GLuint ProgramFor(GLuint program, GLuint face, GLuint infoPick, GLuint voxelPick) const;
    // The cell program drawing what program draws by faces (the face
    // program or a pick program); 0 for another.
    GLuint CellProgramFor(GLuint program) const;
    // The program drawing plain faces (coloured from their cells) for what
    // program draws by faces; 0 for another.
    GLuint PlainProgramFor(GLuint program) const;
    // After slot s's model has its faces built: when they merge into more
    // rectangles than m_plainFacesAboveRects and its faces merged whatever
    // their colours come to at most 1 / m_plainFacesGain of those, these
    // plain faces go up with the colours of its cells, and true is returned.
    bool PreparePlainFaces(size_t s);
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
    GLuint m_infoPickProgram = 0;
    GLuint m_voxelPickProgram = 0;
    GLuint m_faceProgram = 0;
    GLuint m_plainFaceProgram = 0;
    GLuint m_plainInfoPickProgram = 0;
    GLuint m_cellProgram = 0;
    GLuint m_cellInfoPickProgram = 0;
    GLuint m_cellVoxelPickProgram = 0;
    GLuint m_pickFramebuffer = 0;
    GLuint m_pickDepth = 0;
    R_Texture m_pickTexture;
    LRV_DGNode m_sceneNode;
    R_Texture m_paletteTexture;
    R_VertexBatch m_boxBatch;
    R_VertexBatch m_groundBatch;
    std::vector<QD_ShapeModel*> m_modelSlots;
    std::vector<const QD_FaceBuffers::Entry*> m_slotFaces; // per model slot
    std::vector<std::shared_ptr<QD_ShapeModel>> m_slotOwners; // per model slot
    QD_FaceBuffers m_faceBuffers;
    std::vector<const QD_CellVolumes::Entry*> m_slotCells; // per model slot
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
    std::vector<const QD_CellVolumes::Entry*> m_slotColours; // per slot drawn by plain faces
    QD_CellVolumes m_plainColours{false};
    bool m_coverFaces = true; // leave out faces that models on the same cells cover or draw before
    std::vector<Instance> m_instances;
    // The faces drawn by DrawLists, nearest first: the eye's distance (or
    // depth) to the instance's box centre, its model slot and its instance.
    struct DrawItem {
        float distance;
        size_t slot;
        int instance;
    };
    std::vector<DrawItem> m_drawOrder;
    int m_nodeCounts[3] = {0, 0, 0}; // nodes, shape models, shape nodes
};

// Creates the environment's scene renderer (once), links the document's scene
// and selection nodes to its scene node and appends its renderer hooks.
void InstallSceneRenderer(QD_Env& env);
