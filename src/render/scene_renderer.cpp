/*
 * Draws the voxel models of a scene with OpenGL and answers which node or voxel lies under the
 * cursor. Both go the same way: the nodes are counted, the tree is walked into instances chained
 * per model, a planner picks how each model is drawn (its faces, faces shared out within a group,
 * one-colour faces, or a box with a volume of cells), and the lists are drawn with the programs of
 * that way. A pick draws into a small float texture whose texels hold numbers instead of colours,
 * and reads them back. Slots, instances and plans last until the next lists are built, and their
 * plans point into the buffer and volume caches.
 */
#include "render/scene_renderer.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <string>

#include "base/frustum.h"
#include "base/log.h"
#include "base/text.h"
#include "editor/editor_globals.h"
#include "editor/model_editor.h"
#include "platform/gl_extensions.h"
#include "platform/gl_matrix.h"
#include "platform/program.h"
#include "render/gl_uniform.h"
#include "render/scene_view_eye.h"
#include "scene/layer.h"
#include "scene/node.h"
#include "scene/node_iterator.h"
#include "scene/node_path.h"
#include "scene/palette.h"
#include "scene/scene.h"
#include "scene/traversal.h"

namespace {

// Direction k is axis k / 2, towards the negative side when k is even and the positive when odd: 5
// is +z. The box triangles, the facing bits and the face codes of the voxel pick count the same
// way.
const float kFaceNormals[6][3] = {{-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}};

// Identity pick colours end at 2^32 - 1 nodes; counts saturate rather than wrap.
int AddCount(int a, int b)
{
    // The sum is taken in 64 bits before it is cut to int range, and a negative b counts as
    // nothing.
    return SaturateToInt32(int64_t(a) + int64_t(std::max(b, 0)));
}

// How many flat numbers a node takes up. The walkers add it for nodes they pass over, so that the
// numbers of later nodes do not depend on what is visible. A null or childless node takes none.
int LeafCount(const std::shared_ptr<QD_XformNode>& x)
{
    return x && x->child ? std::max(x->child->leafCount, 0) : 0;
}

// A node is hidden by its own flag or by its layer's; hidden parents are the business of the
// walkers, which do not go below a hidden node.
bool IsHidden(const QD_XformNode& x)
{
    return x.hidden || (x.layer && x.layer->hidden);
}

// The box (max exclusive) under t against the view; an empty box misses.
bool BoxInFrustum(const LRV_Frustum& f, const QD_Transform& t, const QD_IntBox& box)
{
    if (box.IsEmpty())
        return false;
    const QD_IntBox b = QD_IntBox::Transformed(t, box);
    LRV_Vec3f centre, half;
    for (int i = 0; i < 3; ++i) {
        // Each end is made a float before the sum, so large coordinates cannot overflow an int. A
        // box from 0 to 5 gives centre 2.5 and half 2.5.
        centre[i] = (float(b.min[i]) + float(b.max[i])) * 0.5f;
        half[i] = (float(b.max[i]) - float(b.min[i])) * 0.5f;
    }
    return f.OverlapsBox(centre, half);
}

// The components are whole numbers up to 65535, not shares of 1, which is why the pick texture has
// a float format.
void SetIdColour(int id)
{
    float rgb[3];
    EncodePickId(id, rgb);
    glColor4f(rgb[0], rgb[1], rgb[2], 1.0f);
}

// g_rot and g_origin of the program in use.
void SetInstanceTransform(GLint rotLocation, GLint originLocation, const int8_t rotation[9], const int translation[3])
{
    float r[9];
    for (int i = 0; i < 9; ++i)
        r[i] = float(rotation[i]);
    // A location is -1 when the program has no such uniform in use. GL_TRUE has GL transpose the
    // matrix, since the rotation is stored by rows.
    if (rotLocation >= 0)
        GLEntryTable::glUniformMatrix3fv(rotLocation, 1, GL_TRUE, r);
    if (originLocation >= 0)
        GLEntryTable::glUniform3f(originLocation, float(translation[0]), float(translation[1]),
                                  float(translation[2]));
}

// The box (0, 0, 0)..n as twelve triangles, counter-clockwise seen from
// outside.
void CellBoxTriangles(const LRV_Vec3i& n, float out[36 * 3])
{
    // Per face: its axis, its side and two in-plane axes in the order that
    // makes (p, q, normal) right-handed.
    int at = 0;
    // Face k lies across axis k >> 1, at 0 for an even k and at n for an odd one, in the order of
    // kFaceNormals.
    for (int k = 0; k < 6; ++k) {
        const int a = k >> 1, side = k & 1;
        // For k = 3 the axis is y, p is z and q is x, and z cross x is +y, outwards. For k = 2 the
        // swap makes them x and z, and x cross z is -y, outwards again. Without the swap half the
        // faces would wind the wrong way and be culled wrongly.
        int p = (a + 1) % 3, q = (a + 2) % 3;
        if (side == 0)
            std::swap(p, q);
        // Two triangles that share the diagonal from (0, 0) to (1, 1), both turning from p towards
        // q.
        const int corners[6][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 0}, {1, 1}, {0, 1}};
        for (const auto& c : corners) {
            float v[3];
            v[a] = side ? float(n[a]) : 0.0f;
            v[p] = c[0] ? float(n[p]) : 0.0f;
            v[q] = c[1] ? float(n[q]) : 0.0f;
            for (int i = 0; i < 3; ++i)
                out[at++] = v[i];
        }
    }
}

// For a signed permutation this is 1 or -1. The negative case is a mirroring turn, which reverses
// the winding of triangles; DrawCells picks the side to cull by it.
int Determinant(const int8_t r[9])
{
    return r[0] * (r[4] * r[8] - r[5] * r[7]) - r[1] * (r[3] * r[8] - r[5] * r[6]) + r[2] * (r[3] * r[7] - r[4] * r[6]);
}

void AddFloatBox(R_VertexBatch& batch, const QD_IntBox& b)
{
    const float box[6] = {float(b.min[0]), float(b.min[1]), float(b.min[2]),
                          float(b.max[0]), float(b.max[1]), float(b.max[2])};
    batch.AddBoxLines(box);
}

// The two ends lie on the ground plane, z = 0.
void AddLine(R_VertexBatch& batch, float x0, float y0, float x1, float y1)
{
    batch.AddVertex(LRV_Vec3f(x0, y0, 0));
    batch.AddVertex(LRV_Vec3f(x1, y1, 0));
}

// A square of side 2h about the origin, as four separate lines, since the batch is drawn as
// GL_LINES.
void AddSquare(R_VertexBatch& batch, float h)
{
    AddLine(batch, -h, -h, h, -h);
    AddLine(batch, h, -h, h, h);
    AddLine(batch, h, h, -h, h);
    AddLine(batch, -h, h, -h, -h);
}

} // namespace

// Splits the number into its low 16 bits (red) and high 16 bits (green), each small enough for a
// float to hold exactly. 70000 becomes red 4464 and green 1. Callers pass an index plus one, which
// leaves 0 for a texel that nothing was drawn on.
void EncodePickId(int id, float rgb[3])
{
    const uint32_t u = uint32_t(id);
    rgb[0] = float(u % 65536u);
    rgb[1] = float(u / 65536u);
    rgb[2] = 0.0f;
}

// Undoes EncodePickId and the plus one of its callers: red 4464 and green 1 give 70000 - 1 =
// 69999, and a cleared texel gives -1, no node.
int DecodePickId(float red, float green)
{
    auto part = [](float v) -> int64_t {
        const double p = std::floor(double(v) + 0.5);
        if (!(p > 0.0))
            return 0; // negative, zero or not a number
        // The cap comes before the cast, because converting a double beyond the 64-bit range is
        // undefined; infinity passes through it and ends as 65535.
        return int64_t(std::min(p, 4294967295.0)) & 0xffff;
    };
    return int(part(green) * 65536 + part(red) - 1);
}

// Meets the ray under the cursor with the plane z = 0 and reports the ground cell there. The hit
// is written only when true is returned. The distance is counted in lengths of ray.dir, and a
// negative maxDistance means no limit.
bool PickGroundVoxel(const LRV_Rect& rect, const R_View& view, const LRV_Vec2f& cursor, QD_VoxelHit& hit,
                     float maxDistance)
{
    // Written as a negated test so that a size that is not a number is turned away along with zero
    // and negative ones, before the divisions below.
    const float w = rect.Width(), h = rect.Height();
    if (!(w > 0.0f && h > 0.0f))
        return false;
    LRV_Ray ray;
    view.GetRay(ray, LRV_Vec2f((cursor[0] - rect.x0) / w, (cursor[1] - rect.y0) / h));
    // A ray almost level with the ground would divide by nearly zero.
    if (!(std::fabs(ray.dir[2]) > 1e-6f))
        return false;
    // Solves origin.z + t * dir.z = 0: from height 10 with dir.z = -0.5, t is 20. A negative t
    // lies behind the eye.
    const float t = -ray.origin[2] / ray.dir[2];
    if (!(t >= 0.0f))
        return false;
    // At equal distance the ground loses, so something found earlier right on the ground keeps the
    // hit.
    if (maxDistance >= 0.0f && t >= maxDistance)
        return false;
    LRV_Vec3f p = ray.origin + ray.dir * t;
    // Near the horizon the point can be very far off. The clamp keeps the conversions to int in
    // range and the cell within the 1000-unit ground square that DrawGround shows.
    p.Clamp(-1000.0f, 1000.0f);
    hit.face = 5;
    hit.layer = QD_VoxelHit::kGround;
    hit.cell[0] = int(std::floor(p[0]));
    hit.cell[1] = int(std::floor(p[1]));
    // z is 0 but for rounding error, so it is rounded rather than floored: -0.00001 must give cell
    // 0, not -1. Face 5 is the upward one.
    hit.cell[2] = int(std::floor(p[2] + 0.5f));
    return true;
}

// Sets plain fields only; the pick and palette textures, the pick framebuffer and the programs
// wait for InitGL, which needs a current GL context.
QD_SceneRenderer::QD_SceneRenderer()
{
    m_sceneNode.name = "scene renderer";
    m_boxBatch.mode = GL_LINES;
    m_groundBatch.mode = GL_LINES;
    m_boxBatch.vertices.granularity = 256;
    m_groundBatch.vertices.granularity = 64;
}

// Deletes GL names, so the context they were made in must still be current. Names that are 0 were
// never made and are passed over.
QD_SceneRenderer::~QD_SceneRenderer()
{
    ReleaseMeshes();
    DeletePrograms();
    if (m_pickFramebuffer != 0)
        GLEntryTable::glDeleteFramebuffers(1, &m_pickFramebuffer);
    if (m_pickDepth != 0)
        GLEntryTable::glDeleteRenderbuffers(1, &m_pickDepth);
    m_pickTexture.Release();
    m_paletteTexture.Release();
}

// Makes the pick target, loads the default palette and builds the face programs. The depth buffer
// and framebuffer names are made only while they are 0, so a second call reuses them.
void QD_SceneRenderer::InitGL()
{
    const int pickSize[3] = {m_pickSize, m_pickSize, 1};
    // Float texels, because picks write numbers, distances and positions that eight-bit channels
    // would cut off.
    m_pickTexture.SetImage(GL_TEXTURE_2D, GL_RGBA32F, pickSize, GL_RGBA, GL_FLOAT, nullptr);
    SetTextureParams(m_pickTexture, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE, GL_NEAREST);

    if (m_pickDepth == 0)
        GLEntryTable::glGenRenderbuffers(1, &m_pickDepth);
    GLEntryTable::glBindRenderbuffer(GL_RENDERBUFFER, m_pickDepth);
    // The depth buffer has the size of the pick texture, so that every texel is depth-tested and
    // keeps the nearest thing drawn on it.
    GLEntryTable::glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT, m_pickSize, m_pickSize);
    GLEntryTable::glBindRenderbuffer(GL_RENDERBUFFER, 0);

    if (m_pickFramebuffer == 0)
        GLEntryTable::glGenFramebuffers(1, &m_pickFramebuffer);
    GLEntryTable::glBindFramebuffer(GL_FRAMEBUFFER, m_pickFramebuffer);
    GLEntryTable::glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_pickTexture.id, 0);
    GLEntryTable::glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_pickDepth);
    GLEntryTable::glBindFramebuffer(GL_FRAMEBUFFER, 0);

    QD_Palette palette;
    palette.LoadDefault();
    const int palSize[3] = {256, 1, 1};
    m_paletteTexture.SetImage(GL_TEXTURE_1D, GL_RGBA8, palSize, GL_RGBA, GL_UNSIGNED_BYTE, palette.colours.data());
    // Nearest filtering keeps a palette index on its own colour; blending with the neighbouring
    // index would give colours that are in no entry.
    SetTextureParams(m_paletteTexture, GL_REPEAT, GL_REPEAT, GL_REPEAT, GL_NEAREST);

    CompileShaders();
}

// m_built holds the program names and is what gets deleted. m_programs holds copies of the same
// names, several to one program, so it is only zeroed. The tried and built marks are cleared too,
// or BuildStrategy would take the deleted programs for done.
void QD_SceneRenderer::DeletePrograms()
{
    for (GLuint& p : m_built) {
        if (p != 0)
            GLEntryTable::glDeleteProgram(p);
        p = 0;
    }
    std::fill(std::begin(m_tried), std::end(m_tried), false);
    std::fill(std::begin(m_strategyBuilt), std::end(m_strategyBuilt), false);
    for (auto& passes : m_programs)
        std::fill(std::begin(passes), std::end(passes), 0u);
}

// The other strategies are built later, when CanDraw first asks for them, so a scene that needs no
// cells pays for no cell program.
void QD_SceneRenderer::CompileShaders()
{
    DeletePrograms();
    // Every frame with a model draws faces: their programs are built now (and
    // a driver that cannot build them is told at once).
    BuildStrategy(QD_DrawStrategy::kFaces);
    m_sceneNode.MarkDirty();
}

// Builds the programs of one strategy at its first use and leaves either all its passes or none in
// m_programs. It is const because drawing code asks from const methods; what it fills is a cache.
void QD_SceneRenderer::BuildStrategy(QD_DrawStrategy strategy) const
{
    const int s = int(strategy);
    if (m_strategyBuilt[s])
        return;
    // Marked before the work, so a failure is tried and told once until DeletePrograms clears the
    // mark.
    m_strategyBuilt[s] = true;
    // Each strategy's programs for the draw, node pick and voxel pick (the
    // voxel pick of plain faces reads no colour: the faces' serves).
    using P = QD_SceneProgram;
    // Rows are picked by the integer value of the strategy and columns by that of the pass, so the
    // order of both enums, this table and the list of messages below must change together.
    const P table[kDrawStrategies][kScenePasses] = {
        {P::kFace, P::kInfoPick, P::kVoxelPick},
        {P::kFace, P::kInfoPick, P::kVoxelPick},
        {P::kPlainFace, P::kPlainInfoPick, P::kVoxelPick},
        {P::kCell, P::kCellInfoPick, P::kCellVoxelPick},
    };
    for (int pass = 0; pass < kScenePasses; ++pass) {
        const int i = int(table[s][pass]);
        // Strategies share programs: the voxel pick of plain faces is the one the faces already
        // built. The mark per program keeps it from being built twice, and a failed one from being
        // tried again.
        if (m_tried[i])
            continue;
        m_tried[i] = true;
        const QD_SceneProgramText text = QD_SceneProgramTextOf(QD_SceneProgram(i));
        R_Program p;
        p.BuildFromLines(text.vertex, text.fragment, &m_logs[i]);
        m_built[i] = p.program;
    }
    // What is lost when a strategy cannot be drawn, said once per build.
    const char* const lost[kDrawStrategies] = {
        "the scene view cannot draw models: their face programs did not build",
        nullptr, // the same programs as the faces
        "models of many small rectangles are drawn by their faces (slower): the plain-face programs did not build",
        "models of scattered voxels are drawn by their faces (slower): the cell programs did not build",
    };
    const P* failed = std::find_if(table[s], table[s] + kScenePasses, [&](P p) { return m_built[int(p)] == 0; });
    // One failed pass empties the whole row. Otherwise a model could be drawn in a way that cannot
    // be picked, and the cursor would go through it.
    for (int pass = 0; pass < kScenePasses; ++pass)
        m_programs[s][pass] = failed == table[s] + kScenePasses ? m_built[int(table[s][pass])] : 0;
    if (failed == table[s] + kScenePasses || !lost[s])
        return;
    // The per-sample stages need the extension, and every stage the GLSL
    // version its text names; a driver without them is said to lack them,
    // whatever its compiler's words.
    const bool perSample = s == int(QD_DrawStrategy::kPlain) || s == int(QD_DrawStrategy::kCells);
    const QD_SceneProgramText text = QD_SceneProgramTextOf(*failed);
    // The stage that asks for the higher GLSL version decides what the driver is said to lack.
    const std::string lacks = GL_LacksShadingLanguage(
        std::max(GL_ShaderTextVersion(text.vertex[0]), GL_ShaderTextVersion(text.fragment[0])));
    // The reasons in order: the missing extension, the missing language version, and only then the
    // first line of the log of the first program that failed.
    const std::string why = perSample && !GL_HasExtension("GL_ARB_sample_shading")
                                ? std::string("the driver lacks GL_ARB_sample_shading")
                            : !lacks.empty() ? "the driver lacks " + lacks
                                             : EscapeLineBreaks(FirstLogLine(m_logs[int(*failed)]));
    // Faces are what the other strategies fall back to, so their loss is an error; the loss of
    // another one only costs speed and is a warning.
    if (s == int(QD_DrawStrategy::kFaces)) {
        LogError("%s: %s", lost[s], why.c_str());
        // Only the boxes would show: the user must learn why.
        if (m_onCannotDrawModels)
            m_onCannotDrawModels("The scene view cannot draw models on this graphics driver: " +
                                 (lacks.empty() ? "their programs did not build: " + why : "it lacks " + lacks));
    } else {
        LogWarning("%s: %s", lost[s], why.c_str());
    }
}

// True when every pass has a program. The question itself may build them, so callers ask it after
// their cheaper tests.
bool QD_SceneRenderer::CanDraw(QD_DrawStrategy strategy) const
{
    BuildStrategy(strategy);
    const GLuint* passes = m_programs[int(strategy)];
    return std::all_of(passes, passes + kScenePasses, [](GLuint p) { return p != 0; });
}

void QD_SceneRenderer::SetPaletteColors(int first, int count, const LRV_RGBA8* colours)
{
    // The count is held against 256 - first, not added to first, so a huge count cannot overflow.
    // From entry 250 at most 6 colours fit; a call with 10 is refused whole, not cut short.
    if (!colours || first < 0 || first >= 256 || count <= 0 || count > 256 - first)
        return;
    const int offset[3] = {first, 0, 0};
    const int size[3] = {count, 1, 1};
    m_paletteTexture.SetSubImage(offset, size, GL_RGBA, GL_UNSIGNED_BYTE, colours);
    m_sceneNode.MarkDirty();
}

// Drops the working memory of the mesh builder. CollectSubtree makes it again at the next shape it
// meets.
void QD_SceneRenderer::ReleaseMeshes()
{
    m_scratch.reset();
}

// Gives back what can be made again from the models. The slots go before the caches, because their
// plans hold plain pointers to cache entries.
void QD_SceneRenderer::ReleaseCaches()
{
    m_boxBatch.vertices.SetCapacity(0);
    m_groundBatch.vertices.SetCapacity(0);
    // Swapping with an empty vector frees the storage, which clear() would keep.
    std::vector<ModelSlot>().swap(m_slots);
    std::vector<Instance>().swap(m_instances);
    m_faceBuffers.Release();
    m_cellVolumes.Release();
    m_plainColours.Release();
    ReleaseMeshes();
    m_sceneNode.MarkDirty();
}

// Must run before BuildDrawLists for the same scene, which sizes the slots by the second count and
// its first reservation by the third. Without a scene the counts stay 0, and the lists come out
// empty.
void QD_SceneRenderer::CountSceneNodes(const QD_Scene* scene)
{
    m_nodeCounts[0] = m_nodeCounts[1] = m_nodeCounts[2] = 0;
    if (scene && scene->root)
        CountNodes(scene->root, m_nodeCounts[0], m_nodeCounts[1], m_nodeCounts[2]);
}

// ---------------------------------------------------------------------------
// Draw lists

void QD_SceneRenderer::BuildDrawLists(const R_View& view, const QD_NodePath& path, int flags)
{
    // One fresh slot per model, found by model->id. This also throws away the plans of the earlier
    // lists, so no pointer to a cache entry outlives its frame here.
    m_slots.assign(size_t(std::max(m_nodeCounts[1], 0)), ModelSlot());
    m_instances.clear();
    if (m_nodeCounts[0] <= 0 || m_nodeCounts[1] <= 0)
        return;
    // Shared groups can make the count of shape nodes huge; the list grows
    // as instances are found.
    m_instances.reserve(size_t(std::min(m_nodeCounts[2], 1 << 16)));
    LRV_Frustum frustum;
    view.GetFrustum(frustum);
    if (flags & kDrawOpenGroup)
        CollectGroupChildren(frustum, path, flags);
    // Outer nodes appear only with the display switch on, and without their edges, so that edge
    // lines mark the open group alone.
    if ((flags & kDrawOuterNodes) && (g_editorGlobals.m_rmFlags & kRmOuter))
        CollectOuterNodes(frustum, path, flags & ~kDrawEdges);
    // Planned after both walks, because the planner must know how many instances each model ended
    // up with.
    PlanModels();
}

// ---------------------------------------------------------------------------
// The planner

void QD_SceneRenderer::PlanModels()
{
    // Groups come first, since a model's share of the faces depends on its neighbours in the
    // group; the rest are planned one by one. The planners use m_scratch unchecked: a slot gets
    // its model only in CollectSubtree, which makes the scratch beforehand.
    std::vector<bool> grouped(m_slots.size(), false);
    for (const CoverGroup& group : FindCoverGroups()) {
        PlanCoveredGroup(group);
        for (size_t s : group.slots)
            grouped[s] = true;
    }
    for (size_t s = 0; s < m_slots.size(); ++s)
        if (m_slots[s].Model() && !grouped[s])
            m_slots[s].plan = PlanAlone(s);
}

// Finds models that stand on exactly the same cells. Candidates are sorted by place so that equal
// places become neighbours: if slots 3 and 9 share a place and 7 stands elsewhere, the one group
// is {3, 9}.
std::vector<QD_SceneRenderer::CoverGroup> QD_SceneRenderer::FindCoverGroups() const
{
    std::vector<CoverGroup> groups;
    if (!m_coverFaces)
        return groups;
    // Models drawn once each, grouped by the cells they stand on: their
    // slots ordered by place (then by slot), each run of one place a group.
    // A list of slot numbers, not a map of places: a scene of a million
    // models standing apart would hold a node for each. A place (the
    // instance's rotation and translation, then the model's size) is
    // compared where it lies, field by field: most differ in their
    // translation, before the model is reached.
    // Field f of a slot's place: rotation (0-8), translation (9-11), size.
    constexpr int kPlaceFields = 15;
    auto placeField = [](const ModelSlot& slot, const Instance& in, int f) {
        // Fields 12 to 14 are the three sizes. Equal sizes matter, since the group's models are
        // built over a single grid.
        return f < 9 ? int(in.rotation[f]) : f < 12 ? in.translation[f - 9] : slot.Model()->size[f - 12];
    };
    auto firstOf = [this](const ModelSlot& slot) -> const Instance& {
        return m_instances[size_t(slot.firstInstance)];
    };
    auto comparePlaces = [&](size_t a, size_t b) {
        const ModelSlot &sa = m_slots[a], &sb = m_slots[b];
        const Instance &ia = firstOf(sa), &ib = firstOf(sb);
        for (int f = 0; f < kPlaceFields; ++f) {
            const int fa = placeField(sa, ia, f), fb = placeField(sb, ib, f);
            if (fa != fb)
                return fa < fb ? -1 : 1;
        }
        return 0;
    };
    std::vector<size_t> alone;
    for (size_t s = 0; s < m_slots.size(); ++s) {
        const ModelSlot& slot = m_slots[s];
        if (!slot.Model() || slot.firstInstance < 0 || size_t(slot.firstInstance) >= m_instances.size())
            continue;
        // No next instance means the model is drawn once. One drawn in several places cannot leave
        // out faces that are covered in only one of them.
        if (m_instances[size_t(slot.firstInstance)].next < 0)
            alone.push_back(s);
    }
    std::sort(alone.begin(), alone.end(), [&](size_t a, size_t b) {
        // Ties go by slot number, so a group lists its models in rising slots. DrawLists pushes
        // them in that order and its stable sort keeps it at equal distance, so the model that is
        // built first is also drawn first.
        const int c = comparePlaces(a, b);
        return c < 0 || (c == 0 && a < b);
    });
    for (size_t from = 0, to = 0; from < alone.size(); from = to) {
        for (to = from + 1; to < alone.size() && comparePlaces(alone[from], alone[to]) == 0;)
            ++to;
        // A model alone at its place has nothing to share and is left to PlanAlone.
        if (to - from < 2)
            continue;
        const std::vector<size_t> slots(alone.begin() + std::ptrdiff_t(from), alone.begin() + std::ptrdiff_t(to));
        // The group's key: the place and its models; its cover: the key and
        // each model with the stamp its faces have once built (some are built
        // when the group is planned).
        std::vector<std::pair<uintptr_t, uint32_t>> members;
        for (size_t s : slots)
            members.emplace_back(uintptr_t(m_slots[s].Model()), m_slots[s].Model()->NextFacesStamp());
        // Sorted by address, so the hash does not depend on which slot each model happened to get.
        std::sort(members.begin(), members.end());
        uint64_t h = 1469598103934665603ull;
        // Each value is xored in and then multiplied, so the order of the values counts: place,
        // models, stamps.
        auto mix = [&h](uint64_t v) { h = (h ^ v) * 1099511628211ull; };
        const ModelSlot& first = m_slots[alone[from]];
        for (int f = 0; f < kPlaceFields; ++f)
            mix(uint64_t(uint32_t(placeField(first, firstOf(first), f))));
        for (const auto& member : members)
            mix(member.first);
        CoverGroup group;
        group.slots = slots;
        // The lowest bit is set so that a group's key is never 0, the key PlanPlainFaces passes
        // for a model on its own.
        group.key = h | 1;
        for (const auto& member : members)
            mix(member.second);
        // The hash runs on from the key. Changing one model's faces therefore changes the cover
        // but not the key, and the buffers of the earlier cover can be recognised as the same
        // group's.
        group.cover = h | 1; // never 0 (0 means no cover)
        groups.push_back(std::move(group));
    }
    return groups;
}

// Draws a group from its standing buffers if all of them fit the present cover, and otherwise
// rebuilds every one. They cannot be renewed singly, because what one model leaves out depends on
// what the ones before it made.
void QD_SceneRenderer::PlanCoveredGroup(const CoverGroup& group)
{
    bool current = true;
    for (size_t s : group.slots) {
        const QD_FaceBuffers::Entry* e = m_faceBuffers.Use(*m_slots[s].Model(), group.cover);
        current = current && e != nullptr;
        // A buffer without vertices belongs to a model whose faces are all left out; a null plan
        // makes DrawLists pass over it. The loop goes on after a miss, and the plans it sets then
        // are replaced below.
        m_slots[s].plan = {QD_DrawStrategy::kCovered, e && e->Vertices() > 0 ? e : nullptr, nullptr};
    }
    if (current)
        return;
    // The group is built whole, its models in draw order over one grid of
    // the faces left out: at first the faces of the cells the group covers,
    // then each model adds the faces it made, so a face that an earlier
    // model already draws in the same place (which the depth test would let
    // win anyway) is not made again. The buffers stand while the cover does;
    // those of the group's earlier cover give way to them.
    std::vector<const QD_ShapeModel*> models;
    for (size_t s : group.slots)
        models.push_back(m_slots[s].Model());
    QD_CoverGrid grid;
    // Any model's size would do: size is part of the place that the group shares.
    grid.Build(models.front()->size, models);
    LRV_NoInitVector<uint64_t> built;
    int32_t builtOffsets[7];
    for (size_t s : group.slots) {
        QD_ShapeModel& model = *m_slots[s].Model();
        if (model.facesDirty != 0 && model.facesDirty != QD_ShapeModel::kFacesInBuffers) {
            if (model.HasAdoptedFaces()) {
                // An edit's faces, cheap to bring up to date, stay for the next edit.
                model.UpdateRenderCache(*m_scratch, false);
            } else {
                // The faces count as built, their list given up to the buffer.
                model.facesStamp = model.NextFacesStamp();
                model.DropClientFaces();
            }
        }
        // Each turn writes into the grid that the next one reads, so these builds must run one
        // after the other, in this order. The two result buffers are reused from model to model.
        model.BuildFacesExcept(*m_scratch, grid.covered.data(), built, builtOffsets);
        m_slots[s].plan.faces =
            m_faceBuffers.PrepareBuilt(m_slots[s].owner, group.key, group.cover, built.data(), builtOffsets);
    }
}

// Tries the cheapest first: cells or plain faces already uploaded, then faces already at hand, and
// only then builds something. What is chosen at a build is found standing by the first lines next
// time.
QD_DrawPlan QD_SceneRenderer::PlanAlone(size_t s)
{
    ModelSlot& slot = m_slots[s];
    QD_ShapeModel& model = *slot.Model();
    // What stands from before: its cells, or its plain faces with their
    // colours (made only where their programs were built).
    if (const QD_CellVolumes::Entry* volume = m_cellVolumes.Use(model))
        return {QD_DrawStrategy::kCells, nullptr, volume};
    if (const QD_FaceBuffers::Entry* plain = m_faceBuffers.Use(model, kPlainFaces))
        if (const QD_CellVolumes::Entry* colours = m_plainColours.Use(model))
            return {QD_DrawStrategy::kPlain, plain->Vertices() > 0 ? plain : nullptr, colours};
    // Its faces as they stand, in their buffer or in its face list.
    bool needFaces = false;
    const QD_FaceBuffers::Entry* faces = m_faceBuffers.Prepare(slot.owner, &needFaces);
    if (!needFaces)
        return {QD_DrawStrategy::kFaces, faces, nullptr};
    // The faces are to be built, or were given up to a buffer made for
    // another cover: built, unless they lie in too many runs, then its cells
    // go up instead (the faces counting as built and handed over).
    // The cells' programs are built only for a model that would take them.
    bool within = model.UpdateFacesWithin(*m_scratch, m_cellsAboveRects);
    // Without cell programs the faces must be built after all, however many, hence the second call
    // with no practical limit.
    if (!within && !CanDraw(QD_DrawStrategy::kCells))
        within = model.UpdateFacesWithin(*m_scratch, INT64_MAX);
    if (within) {
        QD_DrawPlan plain;
        if (PlanPlainFaces(s, plain))
            return plain;
    } else {
        model.facesStamp = model.NextFacesStamp();
        model.DropClientFaces();
        // The grid in the shared scratch still holds this model's colours from the attempt above,
        // so nothing else may use the scratch in between.
        if (const QD_CellVolumes::Entry* volume = m_cellVolumes.Upload(slot.owner, m_scratch->colourGrid))
            return {QD_DrawStrategy::kCells, nullptr, volume};
        // The upload failed after the face list was dropped, so the faces are built again for the
        // last return to have something to draw.
        model.UpdateRenderCache(*m_scratch, false);
    }
    return {QD_DrawStrategy::kFaces, m_faceBuffers.Prepare(slot.owner), nullptr};
}

// Draws a model as faces merged regardless of colour, with the colours looked up in a volume of
// its cells. Worth it for models whose many colours cut flat sides into small rectangles. On false
// the plan is untouched and the caller draws the ordinary faces.
bool QD_SceneRenderer::PlanPlainFaces(size_t s, QD_DrawPlan& plan)
{
    const std::shared_ptr<QD_ShapeModel>& model = m_slots[s].owner;
    // The last offset is the total of vertices, four to a rectangle: 4000 vertices are 1000
    // rectangles.
    const int64_t rects = model->faceOffsets[6] / 4;
    // Adopted faces come from an edit and stay cheap to update, so they are kept as they are.
    // CanDraw stands last because it may build programs, which only a model that passed the other
    // tests should cause.
    if (rects <= m_plainFacesAboveRects || model->HasAdoptedFaces() || model->facesDirty != 0 ||
        !CanDraw(QD_DrawStrategy::kPlain))
        return false;
    // The same cells in one colour: its faces merge whatever the colours.
    QD_ShapeModel plain(model->size);
    const int n = model->voxels.count;
    plain.voxels.ResizeForOverwrite(n);
    const uint32_t* from = model->voxels.data;
    uint32_t* to = plain.voxels.data;
    // The low 24 bits, the place, are kept and the colour above them becomes 1: 0x05030201 turns
    // into 0x01030201. Colour 0 is left alone, since it marks an empty cell that must not grow
    // faces.
    for (int i = 0; i < n; ++i)
        to[i] = VoxelColour(from[i]) != 0 ? (from[i] & 0xffffffu) | (1u << 24) : from[i];
    LRV_NoInitVector<uint64_t> built;
    int32_t offsets[7];
    plain.BuildFacesExcept(*m_scratch, nullptr, built, offsets);
    // The merge must pay for the volume. With a gain of 4 and 1000 rectangles, 250 merged ones are
    // accepted and 251 are not.
    if (int64_t(offsets[6] / 4) * m_plainFacesGain > rects)
        return false;
    // The colours of the cells (colour 0 leaves a cell empty; places
    // outside the size are not drawn).
    QD_Pow2Grid<uint8_t>& grid = m_scratch->colourGrid;
    // The scratch grid is shared by all models, so it is sized and zeroed first; cells that no
    // voxel names then read as empty.
    grid.Resize(model->size);
    grid.Zero();
    const LRV_Vec3i size = model->size;
    for (int i = 0; i < n; ++i) {
        const uint32_t v = from[i];
        const int x = VoxelX(v), y = VoxelY(v), z = VoxelZ(v);
        if (x < size[0] && y < size[1] && z < size[2])
            grid.At(x, y, z) = uint8_t(VoxelColour(v));
    }
    const QD_CellVolumes::Entry* colours = m_plainColours.Upload(model, grid);
    if (!colours)
        return false;
    // Both uploads come before DropClientFaces. If either fails, the model still has its own
    // faces, and PlanAlone can go on with them.
    const QD_FaceBuffers::Entry* faces = m_faceBuffers.PrepareBuilt(model, 0, kPlainFaces, built.data(), offsets);
    if (!faces)
        return false;
    // The faces count as built and handed over, as for a model drawn by its cells.
    model->DropClientFaces();
    plan = {QD_DrawStrategy::kPlain, faces->Vertices() > 0 ? faces : nullptr, colours};
    return true;
}

// Lists the shapes below the open group. Each child passes on its own index, which the child pick
// reads back, and its first flat number.
void QD_SceneRenderer::CollectGroupChildren(const LRV_Frustum& frustum, const QD_NodePath& path, int flags)
{
    QD_GroupNode* group = path.GetOpenGroup();
    if (!group || group->children.empty())
        return;
    const QD_Transform world = path.GetWorldTransform();
    if (!BoxInFrustum(frustum, world, group->contentBox))
        return;
    int flat = path.GetFlatOffset();
    for (size_t k = 0; k < group->children.size(); ++k) {
        const std::shared_ptr<QD_XformNode>& child = group->children[k];
        if (child && !IsHidden(*child) && !(child->selected && (flags & kDrawSkipSelected)))
            CollectSubtree(frustum, child, world, int(k), flat, flags);
        // Advanced for skipped children too. With offset 10 and children of 3, 2 and 4 shapes, the
        // third starts at 15 even when the first is hidden, which keeps the number in step with
        // the path lookup in PickNodePath.
        flat = AddCount(flat, LeafCount(child));
    }
}

// Walks from the root down the path and, at each level, lists every child except the one the path
// goes through. The last level is the open group itself, whose children are left to
// CollectGroupChildren.
void QD_SceneRenderer::CollectOuterNodes(const LRV_Frustum& frustum, const QD_NodePath& path, int flags)
{
    const QD_NodePath::NodeList& levels = path.path;
    QD_Transform world;
    int offset = 0;
    for (size_t i = 0; i + 1 < levels.size(); ++i) {
        const std::shared_ptr<QD_XformNode>& level = levels[i];
        // A hidden node on the way hides everything beneath it, so the walk ends there. The root's
        // own hidden flag is not asked.
        if (!level || (i > 0 && IsHidden(*level)))
            return;
        // The transforms add up along the path, so world places this level's children in the
        // scene.
        world = QD_Transform::Multiply(world, QD_PackedTransform::ToTransform(level->transform));
        if (!IsGroupNode(level->child.get()))
            return;
        const QD_GroupNode& group = static_cast<const QD_GroupNode&>(*level->child);
        // The box of this group holds the deeper levels as well, so nothing further down can be in
        // view either.
        if (!BoxInFrustum(frustum, world, group.contentBox))
            return;
        int flat = offset;
        for (const std::shared_ptr<QD_XformNode>& child : group.children) {
            // The child on the path is not listed; its flat number becomes the start for the next
            // level. The others carry child index -1, which is drawn as number 0 and decodes to no
            // child.
            if (child == levels[i + 1])
                offset = flat;
            else if (child)
                CollectSubtree(frustum, child, world, -1, flat, flags);
            flat = AddCount(flat, LeafCount(child));
        }
    }
}

void QD_SceneRenderer::CollectSubtree(const LRV_Frustum& frustum, const std::shared_ptr<QD_XformNode>& node,
                                      const QD_Transform& transform, int childIndex, int flatIndex, int flags)
{
    // Counts shapes in depth-first order as the iterator goes, so that each instance gets its flat
    // number without a second walk.
    int flat = flatIndex;
    for (QD_TransformNodeIterator it(node, transform); !it.Done(); it.Next()) {
        const QD_XformNode& x = *it.Current();
        const QD_ContentNode* content = x.child.get();
        if (!content)
            continue;
        if (IsHidden(x) || !BoxInFrustum(frustum, it.World(), content->contentBox)) {
            // Jumping over a subtree must still count its shapes, or every later shape would get a
            // number that is too low.
            flat = AddCount(flat, content->leafCount);
            it.SkipChildren();
            continue;
        }
        if (!IsShapeNode(content))
            continue;
        const std::shared_ptr<QD_ShapeModel>& owner = static_cast<const QD_ShapeNode*>(content)->model;
        QD_ShapeModel* model = owner.get();
        const int index = flat;
        // A shape node without a model uses up a number too, since it is a leaf like the others.
        flat = AddCount(flat, 1);
        if (!model)
            continue;
        if (!m_scratch)
            m_scratch = std::make_unique<QD_MeshScratch>();
        // The faces are built as the model's plan is made (PlanModels),
        // one model after the other; the edges here, alone.
        if (flags & kDrawEdges)
            model->UpdateEdges(*m_scratch);
        // The id is used as an index into the slots, so an id beyond the count of this scene is
        // dropped rather than written out of bounds. A model without voxels gives nothing to draw.
        if (model->voxels.count <= 0 || model->id < 0 || size_t(model->id) >= m_slots.size())
            continue;
        ModelSlot& slot = m_slots[size_t(model->id)];
        if (!slot.owner)
            slot.owner = owner;
        // Moves the model's middle to the node's origin before the node's own transform. The
        // halves are whole numbers: a size of 5 shifts by -2, and the cells span -2 to 3.
        QD_Transform centring;
        for (int i = 0; i < 3; ++i)
            centring.t[i] = -(model->size[i] / 2);
        const QD_Transform t = QD_Transform::Multiply(it.World(), centring);
        Instance instance;
        for (int i = 0; i < 9; ++i)
            instance.rotation[i] = int8_t(t.r[i]);
        std::copy(t.t, t.t + 3, instance.translation);
        instance.childIndex = childIndex;
        instance.flatIndex = index;
        // The new instance goes to the head of the model's chain. It takes the old head as its
        // next before the slot is pointed at it; the other way round it would link to itself.
        instance.next = slot.firstInstance;
        slot.firstInstance = int(m_instances.size());
        m_instances.push_back(instance);
    }
}

void QD_SceneRenderer::DrawLists(QD_ScenePass pass, int flags)
{
    // The instances nearest first, each with the directions that may face
    // the eye.
    const QD_ViewEye eye = CurrentViewEye();
    m_drawOrder.clear();
    m_drawOrder.reserve(m_instances.size());
    for (size_t s = 0; s < m_slots.size(); ++s) {
        const ModelSlot& slot = m_slots[s];
        // A plan with cells has no faces and is passed over here; DrawCells goes through the slots
        // on its own.
        if (!slot.Model() || !slot.plan.faces)
            continue;
        for (int i = slot.firstInstance; i >= 0 && size_t(i) < m_instances.size(); i = m_instances[size_t(i)].next)
            m_drawOrder.push_back({eye.Distance(m_instances[size_t(i)], slot.Model()->size), uint32_t(s), i});
    }
    // Near things first lets the depth test throw away hidden fragments early. The sort is stable
    // because models of a cover group lie at equal distance and rely on their slot order.
    std::stable_sort(m_drawOrder.begin(), m_drawOrder.end(),
                     [](const DrawItem& a, const DrawItem& b) { return a.distance < b.distance; });
    // The faces coloured by their rectangles (by faces and covered), then
    // the plain faces (coloured from their cells), then the cells.
    const QD_WindowToWorld windowToWorld = CurrentWindowToWorld();
    DrawFaces(QD_DrawStrategy::kFaces, pass, flags, eye, windowToWorld);
    DrawFaces(QD_DrawStrategy::kPlain, pass, flags, eye, windowToWorld);
    // DrawCells and DrawEdgeLists hand glVertexPointer addresses in client memory. With a buffer
    // still bound, GL would take them for offsets into it.
    GLEntryTable::glBindBuffer(GL_ARRAY_BUFFER, 0);
    GLEntryTable::glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    DrawCells(pass, flags, eye, windowToWorld);
}

// Draws the items of one program. The faces' turn takes the covered models as well, which use the
// same programs, so the two stay mixed in one order of distance.
void QD_SceneRenderer::DrawFaces(QD_DrawStrategy strategy, QD_ScenePass pass, int flags, const QD_ViewEye& eye,
                                 const QD_WindowToWorld& windowToWorld)
{
    // A strategy no model takes builds no program.
    const bool plain = strategy == QD_DrawStrategy::kPlain;
    if (std::none_of(m_drawOrder.begin(), m_drawOrder.end(), [&](const DrawItem& item) {
            return (m_slots[item.slot].plan.strategy == QD_DrawStrategy::kPlain) == plain;
        }))
        return;
    const GLuint p = Program(strategy, pass);
    if (p == 0)
        return;
    // The planes depend on the direction alone, so they are worked out once for all instances.
    QD_FacePlane planes[6];
    for (int k = 0; k < 6; ++k)
        planes[k] = FacePlane(k);
    GLEntryTable::glUseProgram(p);
    const GLint rotLocation = GLEntryTable::glGetUniformLocation(p, "g_rot");
    const GLint originLocation = GLEntryTable::glGetUniformLocation(p, "g_origin");
    const GLint faceLocation = GLEntryTable::glGetUniformLocation(p, "g_face");
    const GLint planeLocation = GLEntryTable::glGetUniformLocation(p, "g_plane");
    const GLint axisPLocation = GLEntryTable::glGetUniformLocation(p, "g_axisP");
    const GLint axisQLocation = GLEntryTable::glGetUniformLocation(p, "g_axisQ");
    const GLint attribute = GLEntryTable::glGetAttribLocation(p, "a_face");
    // Plain faces read their cells' colours on texture unit 1.
    const GLint windowToCells = plain ? GLEntryTable::glGetUniformLocation(p, "g_window_to_cells") : -1;
    // Unit 0 is taken by the palette.
    if (plain)
        GLEntryTable::glUniform1i(GLEntryTable::glGetUniformLocation(p, "g_cells"), 1);
    const QD_FaceBuffers::Entry* bound = nullptr;
    for (const DrawItem& item : m_drawOrder) {
        const ModelSlot& slot = m_slots[item.slot];
        if ((slot.plan.strategy == QD_DrawStrategy::kPlain) != plain)
            continue;
        const QD_FaceBuffers::Entry* faces = slot.plan.faces;
        // Neighbours in the order often share a buffer; binding is skipped while it stays the
        // same.
        if (faces != bound) {
            m_faceBuffers.Bind(*faces, attribute);
            if (plain && slot.plan.volume) {
                GLEntryTable::glActiveTexture(GL_TEXTURE1);
                glBindTexture(GL_TEXTURE_3D, slot.plan.volume->cells.id);
                GLEntryTable::glActiveTexture(GL_TEXTURE0);
            }
        }
        bound = faces;
        const Instance& in = m_instances[size_t(item.instance)];
        // Flat numbers win if both flags are given. The plus one leaves 0 for the empty texel.
        if (flags & kDrawFlatIds)
            SetIdColour(in.flatIndex + 1);
        else if (flags & kDrawChildIds)
            SetIdColour(in.childIndex + 1);
        SetInstanceTransform(rotLocation, originLocation, in.rotation, in.translation);
        // This matrix differs for each instance, since it leads from the window into the cells of
        // that one model.
        if (windowToCells >= 0) {
            const std::array<float, 16> toCells = windowToWorld.ToCells(in);
            GLEntryTable::glUniformMatrix4fv(windowToCells, 1, GL_FALSE, toCells.data());
        }
        // Bit k stands for direction k. A value of 33 has bits 0 and 5 set, so only the -x and +z
        // faces are drawn, and the others never reach the driver.
        const int facing = eye.FacingDirections(in, slot.Model()->size);
        for (int k = 0; k < 6; ++k) {
            if (faces->ends[k] <= faces->Start(k) || !(facing & (1 << k)))
                continue;
            glNormal3fv(kFaceNormals[k]);
            GLEntryTable::glUniform1i(faceLocation, k);
            GLEntryTable::glUniform3fv(planeLocation, 1, planes[k].plane);
            GLEntryTable::glUniform3fv(axisPLocation, 1, planes[k].axisP);
            GLEntryTable::glUniform3fv(axisQLocation, 1, planes[k].axisQ);
            m_faceBuffers.DrawDirection(*faces, k, attribute);
        }
    }
    m_faceBuffers.throttle.End();
    if (attribute >= 0)
        GLEntryTable::glDisableVertexAttribArray(GLuint(attribute));
    // Leaves unit 0 active, as the palette binding in Draw expects.
    if (plain) {
        GLEntryTable::glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_3D, 0);
        GLEntryTable::glActiveTexture(GL_TEXTURE0);
    }
}

// Works out the eye anew at each call; the drawing loops take a QD_ViewEye once and ask that
// instead.
int QD_SceneRenderer::FacingDirections(const Instance& in, const LRV_Vec3i& size)
{
    return CurrentViewEye().FacingDirections(in, size);
}

void QD_SceneRenderer::DrawCells(QD_ScenePass pass, int flags, const QD_ViewEye& eye,
                                 const QD_WindowToWorld& windowToWorld)
{
    // Asked before Program, so that a scene without such models does not touch the cell programs.
    if (std::none_of(m_slots.begin(), m_slots.end(), [](const ModelSlot& slot) {
            return slot.Model() && slot.plan.strategy == QD_DrawStrategy::kCells && slot.plan.volume;
        }))
        return;
    const GLuint program = Program(QD_DrawStrategy::kCells, pass);
    if (program == 0)
        return;
    // No glUseProgram follows: the direct uniform calls below rely on R_Uniforms having put the
    // program in use.
    const R_Uniforms u(program);
    const GLint rotLocation = u.Location("g_rot");
    const GLint originLocation = u.Location("g_origin");
    u.Int("g_face", -1);
    u.Int("g_cells", 1);
    u.Int("tex_df", 2);
    // What a polygon offset in force would add to the faces' depths.
    GLfloat factor = 0, units = 0;
    // Draw offsets the faces, so the cells have to be offset alike, or the two kinds of model
    // would not compare evenly in depth.
    if (glIsEnabled(GL_POLYGON_OFFSET_FILL)) {
        glGetFloatv(GL_POLYGON_OFFSET_FACTOR, &factor);
        glGetFloatv(GL_POLYGON_OFFSET_UNITS, &units);
    }
    // A unit is two steps of the 24-bit depth buffer, as the driver counts it.
    u.Vec2("g_depth_offset", factor, float(double(units) * 2.0 / 16777215.0));
    const GLint windowToCells = u.Location("g_window_to_cells");
    const GLint facingLocation = u.Location("g_facing");
    // Only the far side of each box is drawn. It covers each pixel of the box once, and is still
    // there when the eye is inside the box or the near plane cuts off its front.
    glEnable(GL_CULL_FACE);
    glFrontFace(GL_CCW);
    glEnableClientState(GL_VERTEX_ARRAY);
    for (const ModelSlot& slot : m_slots) {
        const QD_CellVolumes::Entry* cells = slot.plan.volume;
        if (!slot.Model() || slot.plan.strategy != QD_DrawStrategy::kCells || !cells)
            continue;
        const LRV_Vec3i n = cells->size;
        u.Vec3("g_size", float(n[0]), float(n[1]), float(n[2]));
        u.Vec3("g_inv_cells", 1.0f / float(n[0]), 1.0f / float(n[1]), 1.0f / float(n[2]));
        const LRV_Vec3i b = LRV_Vec3i(cells->blocks.size[0], cells->blocks.size[1], cells->blocks.size[2]);
        u.Vec3("inv_df_size", 1.0f / float(b[0]), 1.0f / float(b[1]), 1.0f / float(b[2]));
        GLEntryTable::glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_3D, cells->cells.id);
        GLEntryTable::glActiveTexture(GL_TEXTURE2);
        glBindTexture(GL_TEXTURE_3D, cells->blocks.id);
        // The box's twelve triangles, counter-clockwise seen from outside.
        float box[36 * 3];
        CellBoxTriangles(n, box);
        // GL reads the array at the draw call, not here, so box must live until the instances
        // below are drawn. They share it, as they share the model's size.
        glVertexPointer(3, GL_FLOAT, 0, box);
        for (int i = slot.firstInstance; i >= 0 && size_t(i) < m_instances.size(); i = m_instances[size_t(i)].next) {
            const Instance& in = m_instances[size_t(i)];
            if (flags & kDrawFlatIds)
                SetIdColour(in.flatIndex + 1);
            else if (flags & kDrawChildIds)
                SetIdColour(in.childIndex + 1);
            SetInstanceTransform(rotLocation, originLocation, in.rotation, in.translation);
            const std::array<float, 16> toCells = windowToWorld.ToCells(in);
            GLEntryTable::glUniformMatrix4fv(windowToCells, 1, GL_FALSE, toCells.data());
            GLEntryTable::glUniform1i(facingLocation, eye.FacingDirections(in, n));
            // The far faces: those facing away, which a turn that mirrors
            // shows with the other winding.
            glCullFace(Determinant(in.rotation) > 0 ? GL_FRONT : GL_BACK);
            glDrawArrays(GL_TRIANGLES, 0, 36);
        }
    }
    // Puts back what the loop changed: culling off with its usual side, units 1 and 2 empty, unit
    // 0 active.
    glDisableClientState(GL_VERTEX_ARRAY);
    glCullFace(GL_BACK);
    glDisable(GL_CULL_FACE);
    GLEntryTable::glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_3D, 0);
    GLEntryTable::glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_3D, 0);
    GLEntryTable::glActiveTexture(GL_TEXTURE0);
}

void QD_SceneRenderer::DrawEdgeLists()
{
    // Uses the lists as last built, which in Draw are those of the open group, and goes through
    // the modelview matrix on top of the view already loaded there.
    glEnableClientState(GL_VERTEX_ARRAY);
    glMatrixMode(GL_MODELVIEW);
    for (const ModelSlot& slot : m_slots) {
        const QD_ShapeModel* model = slot.Model();
        // Edges that are not up to date are left out, not drawn stale; the walk updates them only
        // when asked with kDrawEdges.
        if (!model || model->edgesDirty || model->EdgeVertices().empty())
            continue;
        glVertexPointer(4, GL_SHORT, 0, model->EdgeVertices().data());
        for (int i = slot.firstInstance; i >= 0 && size_t(i) < m_instances.size(); i = m_instances[size_t(i)].next) {
            const Instance& in = m_instances[size_t(i)];
            // Column-major 4 x 4 of the instance.
            float m[16] = {};
            for (int r = 0; r < 3; ++r) {
                // GL wants columns one after the other while the rotation is stored by rows, hence
                // the exchange: row 0, column 2 goes from entry 2 to entry 8.
                for (int c = 0; c < 3; ++c)
                    m[c * 4 + r] = float(in.rotation[r * 3 + c]);
                m[12 + r] = float(in.translation[r]);
            }
            m[15] = 1.0f;
            glPushMatrix();
            glMultMatrixf(m);
            glDrawArrays(GL_LINES, 0, GLsizei(model->EdgeVertices().size()));
            glPopMatrix();
        }
    }
    glDisableClientState(GL_VERTEX_ARRAY);
}

// Outlines the children of a group by their boxes, for show or, with withIds, in pick colours that
// name the child.
void QD_SceneRenderer::DrawChildBoxes(const QD_XformNode& groupNode, const QD_Transform& transform, bool withIds)
{
    if (!IsGroupNode(groupNode.child.get()))
        return;
    const QD_GroupNode& group = static_cast<const QD_GroupNode&>(*groupNode.child);
    if (group.children.empty())
        return;
    const int wire = g_editorGlobals.m_rmFlags & kRmWire;
    R_VertexBatch& batch = m_boxBatch;
    batch.mode = GL_LINES;

    // pass 0: the selected children; pass 1 (wire frames): the visible others.
    // The boxes go to the driver some hundreds at a time, each batch through
    // the throttle, so that a group of a million children does not hold a
    // million boxes' vertices at once, here or in the driver.
    constexpr int kVerticesPerDraw = 24 * 512;
    QD_DrawThrottle& throttle = m_faceBuffers.throttle;
    for (int pass = 0; pass < (wire ? 2 : 1); ++pass) {
        batch.Clear();
        const bool blended = !withIds && pass == 0 && !wire;
        bool begun = false;
        // Line width and blending are set at the first batch that holds something, so a pass
        // without boxes changes no state.
        auto flush = [&] {
            if (batch.Count() == 0)
                return;
            if (!begun) {
                // The pick draws wider lines than the screen does, which makes a thin outline
                // easier to hit.
                glLineWidth(withIds ? 3.0f : (pass == 1 ? 1.2f : (wire ? 2.4f : 1.5f)));
                if (blended) {
                    glEnable(GL_BLEND);
                    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
                }
                begun = true;
            }
            batch.Draw();
            throttle.DrawnBatch();
            batch.Clear();
        };
        int e = 0;
        for (const std::shared_ptr<QD_XformNode>& child : group.children) {
            // Counted before any child is skipped, so it is the child's index plus one. The third
            // child draws 3, and DecodePickId gives back index 2.
            ++e;
            if (!child || !child->child)
                continue;
            // The first pass takes selected children even when they are hidden; the second takes
            // the rest that are visible, so no box is drawn twice.
            if (pass == 0 ? !child->selected : (child->selected || IsHidden(*child)))
                continue;
            const QD_Transform t =
                QD_Transform::Multiply(transform, QD_PackedTransform::ToTransform(child->transform));
            const QD_IntBox box = QD_IntBox::Transformed(t, child->child->contentBox);
            if (box.IsEmpty())
                continue;
            if (withIds) {
                float rgb[3];
                EncodePickId(e, rgb);
                batch.SetColour(rgb[0], rgb[1], rgb[2], 1.0f);
            } else if (pass == 0) {
                batch.SetColour(0.9f, 0.9f, 0.9f, 0.5f);
            } else {
                // A child without a layer gets a neutral grey.
                const LRV_RGBA8 c = child->layer ? child->layer->colour : LRV_RGBA8(128, 128, 128, 255);
                batch.SetColour(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f);
            }
            AddFloatBox(batch, box);
            if (batch.Count() >= kVerticesPerDraw)
                flush();
        }
        // The last boxes seldom fill a batch and would be lost without this.
        flush();
        if (begun && blended)
            glDisable(GL_BLEND);
    }
    throttle.End();
    glLineWidth(1.0f);
}

void QD_SceneRenderer::DrawGround(const R_View& view)
{
    R_VertexBatch& batch = m_groundBatch;
    const LRV_RGBA8 ground = g_editorGlobals.m_groundColor;
    // An orthographic view has no eye point that counts, so its axis decides. From below, the
    // filled plane would lie in front of the scene, so then only the lines are drawn.
    const bool above = view.orthographic ? view.axisZ[2] > 0.0f : view.position[2] > 0.0f;
    if (ground.a != 0 && above) {
        batch.Clear();
        batch.mode = GL_QUADS;
        batch.SetColour(ground.r / 255.0f, ground.g / 255.0f, ground.b / 255.0f, ground.a / 255.0f);
        // The same 1000 units to each side that PickGroundVoxel clamps to.
        batch.AddRectQuad(LRV_Rect{-1000, -1000, 1000, 1000});
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        batch.Draw();
        glDisable(GL_BLEND);
    }

    batch.mode = GL_LINES;
    batch.SetColour(0.1f, 0.1f, 0.1f, 1.0f);
    // The line width holds for a whole draw call, so each width gets its own batch.
    auto drawLines = [&batch](float width, auto&& fill) {
        batch.Clear();
        fill();
        glLineWidth(width);
        batch.Draw();
    };
    drawLines(1.5f, [&] {
        AddSquare(batch, 1000);
        AddSquare(batch, 250);
    });
    // Four half axes from the origin, thicker than the rest.
    drawLines(3.0f, [&] {
        AddLine(batch, 0, 0, -1000, 0);
        AddLine(batch, 0, 0, 0, -1000);
        AddLine(batch, 0, 0, 1000, 0);
        AddLine(batch, 0, 0, 0, 1000);
    });
    drawLines(1.0f, [&] {
        // Every 50 units from -250 to 250, which makes 11 lines each way and fills the smaller
        // square.
        for (int i = -250; i <= 250; i += 50) {
            AddLine(batch, float(i), -250, float(i), 250);
            AddLine(batch, -250, float(i), 250, float(i));
        }
    });
    glLineWidth(1.0f);
}

void QD_SceneRenderer::SetShading(int rm)
{
    // The drawing programs, by faces, plain faces and cells, shade alike.
    const QD_EditorGlobals& g = g_editorGlobals;
    // The direction to the light is fixed in world space and has length 1.
    const LRV_Vec3f light = LRV_Vec3f(1.3f, -1.5f, 1.7f).Normalized();
    // Uniforms belong to a program, so each must be set in every one. Covered models need no
    // entry, as they draw with the faces' programs.
    for (const QD_DrawStrategy s : {QD_DrawStrategy::kCells, QD_DrawStrategy::kPlain, QD_DrawStrategy::kFaces}) {
        const GLuint program = BuiltProgram(s, QD_ScenePass::kDraw);
        if (program == 0)
            continue;
        const R_Uniforms u(program);
        u.Vec3("g_light", light[0], light[1], light[2]);
        u.Vec3("g_ambient", g.m_ambientColor);
        // The grid's strength is fixed at 0.8; the alpha of the setting is not used.
        u.Vec4("g_grid", g.m_gridColor.r / 255.0f, g.m_gridColor.g / 255.0f, g.m_gridColor.b / 255.0f, 0.8f);
        u.Vec4("option_shading", 0, 0, (rm & kRmConst) ? 1.0f : 0.0f, 0);
        u.Vec4("option_line", (rm & kRmGrid) ? 1.0f : 0.0f, 0, 0, 0);
        u.Int("g_tex_pal", 0);
    }
}

// Draw passes w = 1 for the open group, and the background's fade for the nodes outside when
// fading is on.
void QD_SceneRenderer::SetFade(float r, float g, float b, float w)
{
    for (const QD_DrawStrategy s : {QD_DrawStrategy::kCells, QD_DrawStrategy::kPlain, QD_DrawStrategy::kFaces})
        if (const GLuint program = BuiltProgram(s, QD_ScenePass::kDraw))
            R_Uniforms(program).Vec4("g_fade", r, g, b, w);
}

// ---------------------------------------------------------------------------
// The render pass

void QD_SceneRenderer::Draw(const LRV_Rect&, R_View view, const std::shared_ptr<QD_Scene>& scene,
                            const QD_NodePath& path)
{
    // Draws the outer nodes first, then the open group, its edges, the boxes and last the ground.
    // It sets no viewport or matrices; those must be in place.
    m_sceneNode.Update();
    // Expired entries go before any plan is made, since plans keep plain pointers to entries until
    // they are drawn.
    m_faceBuffers.DropExpired();
    m_cellVolumes.DropExpired();
    m_plainColours.DropExpired();
    CountSceneNodes(scene.get());
    const QD_EditorGlobals& g = g_editorGlobals;
    const int rm = g.m_rmFlags;

    glEnable(GL_MULTISAMPLE);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    if (rm & kRmEdge) {
        glEnable(GL_POLYGON_OFFSET_FILL);
        // Pushes the faces slightly back, so that edge lines lying exactly on them win the depth
        // test.
        glPolygonOffset(1, 1);
    }

    if (CanDraw(QD_DrawStrategy::kFaces)) {
        SetShading(rm);
        GLEntryTable::glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_1D, m_paletteTexture.id);
        const float bg[3] = {g.m_bgColor.r / 255.0f, g.m_bgColor.g / 255.0f, g.m_bgColor.b / 255.0f};

        // The faded nodes outside the open group give way, at equal depth,
        // to what is drawn after them: a model at the same place as the
        // model open in the editor (a copy left in place) must not cover it
        // with its faded faces.
        BuildDrawLists(view, path, kDrawOuterNodes);
        // The lists may have built a strategy's programs: shaded alike.
        SetShading(rm);
        SetFade(bg[0], bg[1], bg[2], (rm & kRmFade) ? g.m_bgFade : 1.0f);
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(2, 4);
        DrawLists(QD_ScenePass::kDraw, 0);
        // Back to the offset the open group needs: the small one under edge lines, otherwise none.
        if (rm & kRmEdge) {
            glPolygonOffset(1, 1);
        } else {
            glPolygonOffset(0, 0);
            glDisable(GL_POLYGON_OFFSET_FILL);
        }

        // Replaces the lists of the outer nodes, which have been drawn by now. Edges are asked for
        // here only.
        BuildDrawLists(view, path, kDrawOpenGroup | ((rm & kRmEdge) ? kDrawEdges : 0));
        // Planning may have built programs just now, and those have no shading values yet.
        SetShading(rm);
        SetFade(bg[0], bg[1], bg[2], 1.0f);
        DrawLists(QD_ScenePass::kDraw, 0);

        glBindTexture(GL_TEXTURE_1D, 0);
        GLEntryTable::glUseProgram(0);
    }

    if (rm & kRmEdge) {
        glPolygonOffset(0, 0);
        glDisable(GL_POLYGON_OFFSET_FILL);
        // Lines are tested against the depths but leave none, so they cannot hide what is drawn
        // later.
        glDepthMask(GL_FALSE);
        glLineWidth(1.8f);
        glColor4ub(g.m_edgeColor.r, g.m_edgeColor.g, g.m_edgeColor.b, g.m_edgeColor.a);
        DrawEdgeLists();
        glLineWidth(1.0f);
    }

    // The boxes write depth and the blended ground does not, so the ground disappears behind boxes
    // and models without adding depths of its own.
    if (!path.path.empty() && path.path.back() && path.GetOpenGroup()) {
        glDepthMask(GL_TRUE);
        DrawChildBoxes(*path.path.back(), path.GetWorldTransform(), false);
        glDepthMask(GL_FALSE);
        DrawGround(view);
    }
    // The depth mask is put back because glClear obeys it: left off, the next frame's depth would
    // not be cleared.
    glDepthMask(GL_TRUE);
    glDisable(GL_DEPTH_TEST);
    glColor4f(1, 1, 1, 1);
}

// ---------------------------------------------------------------------------
// Picks

bool QD_SceneRenderer::RenderPickPass(const std::shared_ptr<QD_Scene>& scene, const QD_NodePath& path, int flags,
                                      const LRV_Rect& rect, R_View view, const LRV_Vec2f& cursor, int windowSize,
                                      QD_ScenePass pass, float zLimit)
{
    // The work shared by all picks: draws the scene around the cursor into the pick texture and
    // copies it to m_pickTexels, four floats a texel.
    m_sceneNode.Update();
    m_faceBuffers.DropExpired();
    m_cellVolumes.DropExpired();
    m_plainColours.DropExpired();
    m_pickTexels.Resize(m_pickSize * m_pickSize * 4);
    // Zeroed before anything can fail, so a caller that ignores the result finds no hit instead of
    // the last pick's numbers.
    std::fill(m_pickTexels.begin(), m_pickTexels.end(), 0.0f);
    const float w = rect.Width(), h = rect.Height();
    const GLuint faceProgram = Program(QD_DrawStrategy::kFaces, pass);
    if (!scene || !scene->root || pass == QD_ScenePass::kDraw || faceProgram == 0 || m_pickFramebuffer == 0 ||
        !(w > 0.0f && h > 0.0f) || view.IsEmpty())
        return false;

    // A window of one texel answers what lies exactly under the cursor; a larger one lets near
    // misses count. It never exceeds the texture.
    const int size = std::clamp(windowSize, 1, m_pickSize);
    const float half = float(size) * 0.5f;
    // The window in shares of the rectangle. With a width of 800, the cursor at 400 and a size of
    // 1, it runs from 399.5 / 800 to 400.5 / 800. The view is narrowed to it, so one texel matches
    // one unit of the cursor.
    LRV_Rect window{(cursor[0] - half - rect.x0) / w, (cursor[1] - half - rect.y0) / h,
                    (cursor[0] + half - rect.x0) / w, (cursor[1] + half - rect.y0) / h};
    view.ZoomToRect(window);

    // Saves what the pick changes, as it may run between frames of the screen. The matrices are
    // not part of these groups and are pushed separately.
    glPushAttrib(GL_ENABLE_BIT | GL_VIEWPORT_BIT | GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_LINE_BIT |
                 GL_CURRENT_BIT);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();

    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glDisable(GL_MULTISAMPLE);
    // Blending would mix two numbers into a third that names another node.
    glDisable(GL_BLEND);

    GLEntryTable::glBindFramebuffer(GL_FRAMEBUFFER, m_pickFramebuffer);
    // Zero is the number for nothing. glClear is not bound by the viewport, so texels outside a
    // small window are reset too.
    glClearColor(0, 0, 0, 0);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glViewport(0, 0, size, size);
    R_LoadViewMatrices(view);

    CountSceneNodes(scene.get());
    BuildDrawLists(view, path, flags);
    // After the lists, which may have built a strategy's programs.
    for (const QD_DrawStrategy s : {QD_DrawStrategy::kCells, QD_DrawStrategy::kPlain, QD_DrawStrategy::kFaces})
        if (const GLuint program = BuiltProgram(s, pass))
            R_Uniforms(program).Float("zbuffer", zLimit - 0.1f);
    DrawLists(pass, flags);
    if ((flags & kDrawChildBoxIds) && !path.path.empty() && path.path.back()) {
        // The boxes' lines, with the faces' program, placed as they stand.
        const int8_t identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        const int zero[3] = {0, 0, 0};
        const R_Uniforms u(faceProgram);
        // Uniforms keep their values, and DrawFaces may have left its last direction here; the
        // boxes are no face, hence -1.
        u.Int("g_face", -1);
        SetInstanceTransform(u.Location("g_rot"), u.Location("g_origin"), identity, zero);
        DrawChildBoxes(*path.path.back(), path.GetWorldTransform(), true);
    }

    // The pick texture is no longer the drawing target when it is read below.
    GLEntryTable::glBindFramebuffer(GL_FRAMEBUFFER, 0);
    GLEntryTable::glUseProgram(0);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopAttrib();

    GLEntryTable::glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, m_pickTexture.id);
    // Reads the whole texture whatever the window's size; the window fills it from texel 0 on.
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_FLOAT, m_pickTexels.data);
    glBindTexture(GL_TEXTURE_2D, 0);
    return true;
}

void QD_SceneRenderer::PickChildNode(const std::shared_ptr<QD_Scene>& scene, const QD_NodePath& path,
                                     const LRV_Rect& rect, const R_View& view, const LRV_Vec2f& cursor,
                                     QD_VoxelHit& hit, float zLimit)
{
    // Looks for the nearest child in the whole window, by its models and by its outline, both of
    // which carry the child's number.
    const QD_GroupNode* group = path.GetOpenGroup();
    if (!group || group->children.empty())
        return;
    const int children = int(group->children.size());
    // The result is not asked: after a failed pass the texels are zero, and each decodes to -1.
    RenderPickPass(scene, path, kDrawChildIds | kDrawChildBoxIds | kDrawOpenGroup, rect, view, cursor, m_pickSize,
                   QD_ScenePass::kNodePick, zLimit);
    for (int i = 0; i < m_pickSize * m_pickSize; ++i) {
        const float* t = &m_pickTexels[i * 4];
        const int id = DecodePickId(t[0], t[1]);
        if (id < 0 || id >= children)
            continue;
        // A hit the caller brings along stays if it is strictly nearer; at equal distance the
        // later texel takes over. Texels hold the number in the first two floats, then distance
        // and colour.
        if (hit.node >= 0 && hit.distance < t[2])
            continue;
        hit.node = id;
        hit.distance = t[2];
        hit.colour = int(std::floor(t[3] + 0.5f));
        hit.layer = QD_VoxelHit::kSceneVoxel;
    }
    // Also clears a number the caller passed in that does not fit this group.
    if (hit.node < 0 || hit.node >= children)
        hit.node = -1;
}

bool QD_SceneRenderer::PickNodePath(const std::shared_ptr<QD_Scene>& scene, const QD_NodePath& path, int flags,
                                    const LRV_Rect& rect, const R_View& view, const LRV_Vec2f& cursor,
                                    std::vector<std::shared_ptr<QD_XformNode>>& out, float zLimit)
{
    // Emptied first, so a failed pick leaves no earlier path behind.
    out.clear();
    // A window of one texel: texel 0 lies under the cursor.
    if (!RenderPickPass(scene, path, flags | kDrawFlatIds, rect, view, cursor, 1, QD_ScenePass::kNodePick, zLimit))
        return false;
    // The flat number counts shapes depth first, hidden and culled ones included, and FindLeafPath
    // turns it back into a path. With nothing under the cursor it is -1.
    const int index = DecodePickId(m_pickTexels[0], m_pickTexels[1]);
    FindLeafPath(scene->root, index, out);
    // The last node must be a shape; anything else counts as no hit.
    return !out.empty() && out.back() && IsShapeNode(out.back()->child.get());
}

bool QD_SceneRenderer::PickVoxel(const std::shared_ptr<QD_Scene>& scene, const QD_NodePath& path, int flags,
                                 const LRV_Rect& rect, const R_View& view, const LRV_Vec2f& cursor, QD_VoxelHit& hit,
                                 float zLimit)
{
    // A window of one texel: texel 0 lies under the cursor.
    if (!RenderPickPass(scene, path, flags, rect, view, cursor, 1, QD_ScenePass::kVoxelPick, zLimit))
        return false;
    const float* t = &m_pickTexels[0];
    // The fourth float is the face plus one: 6 means face 5, and 0, a texel left empty, becomes -1
    // and is turned away. The test is negated to catch a value that is not a number.
    const float faceCode = std::floor(t[3] + 0.5f) - 1.0f;
    if (!(faceCode >= 0.0f && faceCode <= 5.0f))
        return false;
    const int face = int(faceCode);
    hit.face = face;
    hit.layer = QD_VoxelHit::kSceneVoxel;
    // Faces come in pairs to an axis, so face 5 gives axis 2, z.
    const int axis = face / 2;
    for (int i = 0; i < 3; ++i) {
        const float p = std::isfinite(t[i]) ? Clamp(t[i], -1000.0f, 1000.0f) : 0.0f;
        // Across the face the point lies on a cell border, where error may put it on either side,
        // so it is rounded: a top at 3.9999 gives 4. The cell on that axis is thus the border's
        // number. For the +z face of cell 3 it is 4, and for its -z face 3. The other two axes are
        // floored.
        hit.cell[i] = int(std::floor(i == axis ? p + 0.5f : p));
    }
    return true;
}
