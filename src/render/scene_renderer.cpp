#include "render/scene_renderer.h"

#include <algorithm>
#include <array>
#include <map>
#include <climits>
#include <cmath>

#include "base/frustum.h"
#include "editor/editor_globals.h"
#include "editor/model_editor.h"
#include "platform/gl_matrix.h"
#include "platform/program.h"
#include "render/gl_uniform.h"
#include "scene/layer.h"
#include "scene/node.h"
#include "scene/node_iterator.h"
#include "scene/node_path.h"
#include "scene/palette.h"
#include "scene/scene.h"
#include "scene/traversal.h"

namespace {

// Every vertex stage places the model's vertex by its instance: rotation
// g_rot and translation g_origin. Faces come from the face buffers: a_face
// holds the cell of a rectangle's corner and its colour, and the corner (the
// vertex number & 3) with the direction's g_plane, g_axisP and g_axisQ gives
// the position. With g_face < 0 the vertex is gl_Vertex (boxes drawn from
// client arrays).
const char* const kInstanceVertex = R"(#version 130
uniform mat3 g_rot;
uniform vec3 g_origin;
uniform int g_face;
uniform vec3 g_plane;
uniform vec3 g_axisP;
uniform vec3 g_axisQ;
attribute vec4 a_face;
vec4 ModelVertex()
{
    if (g_face < 0)
        return gl_Vertex;
    int corner = gl_VertexID & 3;
    vec3 p = a_face.xyz + g_plane + g_axisP * float(corner == 1 || corner == 2) + g_axisQ * float(corner >= 2);
    return vec4(p, a_face.w);
}
vec3 WorldPosition(vec4 v)
{
    return g_rot * v.xyz + g_origin;
}
float EyeDepth(vec3 pos)
{
    return -(gl_ModelViewMatrix * vec4(pos, 1.0)).z;
}
)";

// The shading of the faces: the palette colour, an optional voxel grid, the
// fixed light (both sides, the far side dimmer) over the ambient colour, and
// the fade toward the background.
const char* const kFaceVertex = R"(
uniform vec3 g_light;
varying vec3 v_pos;
varying vec3 v_normal;
varying float v_colour;
varying float v_diffuse;
void main()
{
    vec4 v = ModelVertex();
    vec3 pos = WorldPosition(v);
    vec3 normal = g_rot * gl_Normal;
    v_pos = pos;
    v_normal = normal;
    v_colour = (v.w + 0.5) / 256.0;
    float d = dot(g_light, normal);
    v_diffuse = (max(d, 0.0) + 0.8 * max(-d, 0.0)) * 1.3;
    gl_Position = gl_ModelViewProjectionMatrix * vec4(pos, 1.0);
}
)";

const char* const kFaceFragment = R"(#version 120
uniform sampler1D g_tex_pal;
uniform vec3 g_ambient;
uniform vec4 g_grid;
uniform vec4 g_fade;
uniform vec4 option_line;
uniform vec4 option_shading;
varying vec3 v_pos;
varying vec3 v_normal;
varying float v_colour;
varying float v_diffuse;
void main()
{
    vec3 colour = texture1D(g_tex_pal, v_colour).rgb;
    if (option_line.x > 0.0) {
        vec2 uv = vec2(dot(v_pos, v_normal.zxy), dot(v_pos, v_normal.yzx));
        vec2 w = max(max(abs(dFdx(uv)), abs(dFdy(uv))), vec2(1e-6));
        vec2 g = abs(uv - floor(uv + 0.5)) / w;
        float grid = min(smoothstep(0.0, 3.0, min(g.x, g.y)) + g_grid.w, 1.0);
        colour = mix(g_grid.rgb, colour, grid);
    }
    if (option_shading.z <= 0.0)
        colour *= g_ambient + vec3(v_diffuse);
    colour = mix(g_fade.rgb, colour, g_fade.w);
    gl_FragColor = vec4(colour, 1.0);
}
)";

// Node numbers, depth and colour index. The identifier colour reaches the
// target through a varying of its own: the built-in vertex colour would be
// clamped to 0..1 on its way.
const char* const kInfoPickVertex = R"(
varying vec4 v_out;
varying float v_depth;
void main()
{
    vec4 v = ModelVertex();
    vec3 pos = WorldPosition(v);
    v_depth = EyeDepth(pos);
    v_out = vec4(gl_Color.r, gl_Color.g, v_depth, v.w);
    gl_Position = gl_ModelViewProjectionMatrix * vec4(pos, 1.0);
}
)";

// World position and face code (1 -X, 2 +X, 3 -Y, 4 +Y, 5 -Z, 6 +Z).
const char* const kVoxelPickVertex = R"(
varying vec4 v_out;
varying float v_depth;
void main()
{
    vec3 pos = WorldPosition(ModelVertex());
    vec3 n = g_rot * gl_Normal;
    float face = 1.0 + dot(max(n, 0.0), vec3(1.0, 3.0, 5.0)) + dot(max(-n, 0.0), vec3(0.0, 2.0, 4.0));
    v_depth = EyeDepth(pos);
    v_out = vec4(pos, face);
    gl_Position = gl_ModelViewProjectionMatrix * vec4(pos, 1.0);
}
)";

// Both picks: nothing deeper than zbuffer (when it is not negative).
const char* const kPickFragment = R"(#version 120
uniform float zbuffer;
varying vec4 v_out;
varying float v_depth;
void main()
{
    gl_FragColor = (zbuffer >= 0.0 && v_depth > zbuffer) ? vec4(0.0) : v_out;
}
)";

const float kFaceNormals[6][3] = {{-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}};

// Identity pick colours end at 2^32 - 1 nodes; counts saturate rather than wrap.
int AddCount(int a, int b)
{
    return SaturateToInt32(int64_t(a) + int64_t(std::max(b, 0)));
}

int LeafCount(const std::shared_ptr<QD_XformNode>& x)
{
    return x && x->child ? std::max(x->child->leafCount, 0) : 0;
}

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
        centre[i] = (float(b.min[i]) + float(b.max[i])) * 0.5f;
        half[i] = (float(b.max[i]) - float(b.min[i])) * 0.5f;
    }
    return f.OverlapsBox(centre, half);
}

void SetIdColour(int id)
{
    float rgb[3];
    EncodePickId(id, rgb);
    glColor4f(rgb[0], rgb[1], rgb[2], 1.0f);
}

// g_rot and g_origin of the program in use.
void SetInstanceTransform(GLint rotLocation, GLint originLocation, const int rotation[9], const int translation[3])
{
    float r[9];
    for (int i = 0; i < 9; ++i)
        r[i] = float(rotation[i]);
    if (rotLocation >= 0)
        GLEntryTable::glUniformMatrix3fv(rotLocation, 1, GL_TRUE, r);
    if (originLocation >= 0)
        GLEntryTable::glUniform3f(originLocation, float(translation[0]), float(translation[1]),
                                  float(translation[2]));
}

void AddFloatBox(R_VertexBatch& batch, const QD_IntBox& b)
{
    const float box[6] = {float(b.min[0]), float(b.min[1]), float(b.min[2]),
                          float(b.max[0]), float(b.max[1]), float(b.max[2])};
    batch.AddBoxLines(box);
}

void AddLine(R_VertexBatch& batch, float x0, float y0, float x1, float y1)
{
    batch.AddVertex(LRV_Vec3f(x0, y0, 0));
    batch.AddVertex(LRV_Vec3f(x1, y1, 0));
}

void AddSquare(R_VertexBatch& batch, float h)
{
    AddLine(batch, -h, -h, h, -h);
    AddLine(batch, h, -h, h, h);
    AddLine(batch, h, h, -h, h);
    AddLine(batch, -h, h, -h, -h);
}

} // namespace

void EncodePickId(int id, float rgb[3])
{
    const uint32_t u = uint32_t(id);
    rgb[0] = float(u % 65536u);
    rgb[1] = float(u / 65536u);
    rgb[2] = 0.0f;
}

int DecodePickId(float red, float green)
{
    auto part = [](float v) -> int64_t {
        const double p = std::floor(double(v) + 0.5);
        if (!(p > 0.0))
            return 0; // negative, zero or not a number
        return int64_t(std::min(p, 4294967295.0)) & 0xffff;
    };
    return int(part(green) * 65536 + part(red) - 1);
}

bool PickGroundVoxel(const LRV_Rect& rect, const R_View& view, const LRV_Vec2f& cursor, QD_VoxelHit& hit,
                     float maxDistance)
{
    const float w = rect.Width(), h = rect.Height();
    if (!(w > 0.0f && h > 0.0f))
        return false;
    LRV_Ray ray;
    view.GetRay(ray, LRV_Vec2f((cursor[0] - rect.x0) / w, (cursor[1] - rect.y0) / h));
    if (!(std::fabs(ray.dir[2]) > 1e-6f))
        return false;
    const float t = -ray.origin[2] / ray.dir[2];
    if (!(t >= 0.0f))
        return false;
    if (maxDistance >= 0.0f && t >= maxDistance)
        return false;
    LRV_Vec3f p = ray.origin + ray.dir * t;
    p.Clamp(-1000.0f, 1000.0f);
    hit.face = 5;
    hit.layer = QD_VoxelHit::kGround;
    hit.cell[0] = int(std::floor(p[0]));
    hit.cell[1] = int(std::floor(p[1]));
    hit.cell[2] = int(std::floor(p[2] + 0.5f));
    return true;
}

QD_SceneRenderer::QD_SceneRenderer()
{
    m_sceneNode.name = "scene renderer";
    m_boxBatch.mode = GL_LINES;
    m_groundBatch.mode = GL_LINES;
    m_boxBatch.vertices.granularity = 256;
    m_groundBatch.vertices.granularity = 64;
}

QD_SceneRenderer::~QD_SceneRenderer()
{
    ReleaseMeshes();
    for (GLuint* p : {&m_faceProgram, &m_infoPickProgram, &m_voxelPickProgram}) {
        if (*p != 0)
            GLEntryTable::glDeleteProgram(*p);
        *p = 0;
    }
    if (m_pickFramebuffer != 0)
        GLEntryTable::glDeleteFramebuffers(1, &m_pickFramebuffer);
    if (m_pickDepth != 0)
        GLEntryTable::glDeleteRenderbuffers(1, &m_pickDepth);
    m_pickTexture.Release();
    m_paletteTexture.Release();
}

void QD_SceneRenderer::InitGL()
{
    const int pickSize[3] = {m_pickSize, m_pickSize, 1};
    m_pickTexture.SetImage(GL_TEXTURE_2D, GL_RGBA32F, pickSize, GL_RGBA, GL_FLOAT, nullptr);
    SetTextureParams(m_pickTexture, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE, GL_NEAREST);

    if (m_pickDepth == 0)
        GLEntryTable::glGenRenderbuffers(1, &m_pickDepth);
    GLEntryTable::glBindRenderbuffer(GL_RENDERBUFFER, m_pickDepth);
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
    SetTextureParams(m_paletteTexture, GL_REPEAT, GL_REPEAT, GL_REPEAT, GL_NEAREST);

    CompileShaders();
}

void QD_SceneRenderer::CompileShaders()
{
    struct Source {
        GLuint* handle;
        const char* vertex;
        const char* fragment;
    };
    const Source sources[3] = {{&m_faceProgram, kFaceVertex, kFaceFragment},
                               {&m_infoPickProgram, kInfoPickVertex, kPickFragment},
                               {&m_voxelPickProgram, kVoxelPickVertex, kPickFragment}};
    for (const Source& s : sources) {
        const char* const vertex[] = {kInstanceVertex, s.vertex, nullptr};
        const char* const fragment[] = {s.fragment, nullptr};
        R_Program p;
        p.program = *s.handle;
        p.BuildFromLines(vertex, fragment);
        *s.handle = p.program;
    }
    m_sceneNode.MarkDirty();
}

void QD_SceneRenderer::SetPaletteColors(int first, int count, const LRV_RGBA8* colours)
{
    if (!colours || first < 0 || first >= 256 || count <= 0 || count > 256 - first)
        return;
    const int offset[3] = {first, 0, 0};
    const int size[3] = {count, 1, 1};
    m_paletteTexture.SetSubImage(offset, size, GL_RGBA, GL_UNSIGNED_BYTE, colours);
    m_sceneNode.MarkDirty();
}

void QD_SceneRenderer::ReleaseMeshes()
{
    m_scratch.reset();
}

void QD_SceneRenderer::ReleaseCaches()
{
    m_boxBatch.vertices.SetCapacity(0);
    m_groundBatch.vertices.SetCapacity(0);
    std::vector<QD_ShapeModel*>().swap(m_modelSlots);
    std::vector<const QD_FaceBuffers::Entry*>().swap(m_slotFaces);
    std::vector<std::shared_ptr<QD_ShapeModel>>().swap(m_slotOwners);
    std::vector<Instance>().swap(m_instances);
    m_faceBuffers.Release();
    ReleaseMeshes();
    m_sceneNode.MarkDirty();
}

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
    m_modelSlots.assign(size_t(std::max(m_nodeCounts[1], 0)), nullptr);
    m_slotFaces.assign(m_modelSlots.size(), nullptr);
    m_slotOwners.assign(m_modelSlots.size(), nullptr);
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
    if ((flags & kDrawOuterNodes) && (g_editorGlobals.m_rmFlags & kRmOuter))
        CollectOuterNodes(frustum, path, flags & ~kDrawEdges);
    PrepareFaces();
}

void QD_SceneRenderer::PrepareFaces()
{
    // Models drawn once each, grouped by the cells they stand on.
    using Place = std::array<int, 15>;
    std::map<Place, std::vector<size_t>> places;
    for (size_t s = 0; s < m_modelSlots.size(); ++s) {
        const QD_ShapeModel* model = m_modelSlots[s];
        if (!model || model->instanceHead < 0 || size_t(model->instanceHead) >= m_instances.size())
            continue;
        const Instance& in = m_instances[size_t(model->instanceHead)];
        if (in.next >= 0)
            continue;
        Place place;
        std::copy(in.rotation, in.rotation + 9, place.begin());
        std::copy(in.translation, in.translation + 3, place.begin() + 9);
        for (int i = 0; i < 3; ++i)
            place[size_t(12 + i)] = model->size[i];
        places[place].push_back(s);
    }
    std::vector<uint64_t> covers(m_modelSlots.size(), 0);
    std::vector<std::vector<size_t>> groups;
    std::vector<uint64_t> groupKeys; // per group
    for (auto& [place, slots] : places) {
        if (slots.size() < 2 || !m_coverFaces)
            continue;
        // The group's key: the place and its models; the signature: the key
        // and each model with the stamp its faces have once built (some are
        // built below).
        std::vector<std::pair<uintptr_t, uint32_t>> members;
        for (size_t s : slots)
            members.emplace_back(uintptr_t(m_modelSlots[s]), m_modelSlots[s]->NextFacesStamp());
        std::sort(members.begin(), members.end());
        uint64_t h = 1469598103934665603ull;
        auto mix = [&h](uint64_t v) { h = (h ^ v) * 1099511628211ull; };
        for (int v : place)
            mix(uint64_t(uint32_t(v)));
        for (const auto& member : members)
            mix(member.first);
        groupKeys.push_back(h | 1);
        for (const auto& member : members)
            mix(member.second);
        h |= 1; // never 0 (0 means no cover)
        for (size_t s : slots)
            covers[s] = h;
        groups.push_back(slots);
    }

    // A group is built whole, its models in draw order over one grid of the
    // faces left out: at first the faces of the cells the group covers, then
    // each model adds the faces it made, so a face that an earlier model
    // already draws in the same place (which the depth test would let win
    // anyway) is not made again. The buffers stand while the signature does;
    // those of the group's earlier signature give way to them.
    LRV_NoInitVector<uint64_t> built;
    int32_t builtOffsets[7];
    for (size_t g = 0; g < groups.size(); ++g) {
        const std::vector<size_t>& slots = groups[g];
        const uint64_t cover = covers[slots.front()];
        bool current = true;
        for (size_t s : slots) {
            const QD_FaceBuffers::Entry* e = m_faceBuffers.Use(*m_modelSlots[s], cover);
            current = current && e != nullptr;
            m_slotFaces[s] = e && e->offsets[6] > 0 ? e : nullptr;
        }
        if (current)
            continue;
        std::vector<const QD_ShapeModel*> models;
        for (size_t s : slots)
            models.push_back(m_modelSlots[s]);
        QD_CoverGrid grid;
        grid.Build(m_modelSlots[slots.front()]->size, models);
        std::vector<uint8_t>& taken = grid.covered;
        for (size_t s : slots) {
            QD_ShapeModel& model = *m_modelSlots[s];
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
            model.BuildFacesExcept(*m_scratch, taken.data(), built, builtOffsets);
            m_slotFaces[s] = m_faceBuffers.PrepareBuilt(m_slotOwners[s], groupKeys[g], cover, built.data(),
                                                      builtOffsets);
        }
    }

    for (size_t s = 0; s < m_modelSlots.size(); ++s) {
        if (!m_modelSlots[s] || covers[s] != 0)
            continue;
        bool needFaces = false;
        const QD_FaceBuffers::Entry* faces = m_faceBuffers.Prepare(m_slotOwners[s], &needFaces);
        if (needFaces) {
            // The faces are to be built, or were given up to a buffer made
            // for another cover.
            m_modelSlots[s]->UpdateRenderCache(*m_scratch, false);
            faces = m_faceBuffers.Prepare(m_slotOwners[s]);
        }
        m_slotFaces[s] = faces;
    }
}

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
        flat = AddCount(flat, LeafCount(child));
    }
}

void QD_SceneRenderer::CollectOuterNodes(const LRV_Frustum& frustum, const QD_NodePath& path, int flags)
{
    const QD_NodePath::NodeList& levels = path.path;
    QD_Transform world;
    int offset = 0;
    for (size_t i = 0; i + 1 < levels.size(); ++i) {
        const std::shared_ptr<QD_XformNode>& level = levels[i];
        if (!level || (i > 0 && IsHidden(*level)))
            return;
        world = QD_Transform::Multiply(world, QD_PackedTransform::ToTransform(level->transform));
        if (!IsGroupNode(level->child.get()))
            return;
        const QD_GroupNode& group = static_cast<const QD_GroupNode&>(*level->child);
        if (!BoxInFrustum(frustum, world, group.contentBox))
            return;
        int flat = offset;
        for (const std::shared_ptr<QD_XformNode>& child : group.children) {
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
    int flat = flatIndex;
    for (QD_TransformNodeIterator it(node, transform); !it.Done(); it.Next()) {
        const QD_XformNode& x = *it.Current();
        const QD_ContentNode* content = x.child.get();
        if (!content)
            continue;
        if (IsHidden(x) || !BoxInFrustum(frustum, it.World(), content->contentBox)) {
            flat = AddCount(flat, content->leafCount);
            it.SkipChildren();
            continue;
        }
        if (!IsShapeNode(content))
            continue;
        const std::shared_ptr<QD_ShapeModel>& owner = static_cast<const QD_ShapeNode*>(content)->model;
        QD_ShapeModel* model = owner.get();
        const int index = flat;
        flat = AddCount(flat, 1);
        if (!model)
            continue;
        if (!m_scratch)
            m_scratch = std::make_unique<QD_MeshScratch>();
        // The faces are built as the model's buffer is made (PrepareFaces),
        // one model after the other; the edges here, alone.
        if (flags & kDrawEdges)
            model->UpdateEdges(*m_scratch);
        if (model->voxels.count <= 0 || model->id < 0 || size_t(model->id) >= m_modelSlots.size())
            continue;
        QD_ShapeModel*& slot = m_modelSlots[size_t(model->id)];
        if (!slot) {
            slot = model;
            m_slotOwners[size_t(model->id)] = owner;
            model->instanceHead = -1;
        }
        QD_Transform centring;
        for (int i = 0; i < 3; ++i)
            centring.t[i] = -(model->size[i] / 2);
        const QD_Transform t = QD_Transform::Multiply(it.World(), centring);
        Instance instance;
        std::copy(t.r, t.r + 9, instance.rotation);
        std::copy(t.t, t.t + 3, instance.translation);
        instance.childIndex = childIndex;
        instance.flatIndex = index;
        instance.next = model->instanceHead;
        model->instanceHead = int(m_instances.size());
        m_instances.push_back(instance);
    }
}

void QD_SceneRenderer::DrawLists(GLuint program, int flags)
{
    if (program == 0)
        return;
    const GLint rotLocation = GLEntryTable::glGetUniformLocation(program, "g_rot");
    const GLint originLocation = GLEntryTable::glGetUniformLocation(program, "g_origin");
    const GLint faceLocation = GLEntryTable::glGetUniformLocation(program, "g_face");
    const GLint planeLocation = GLEntryTable::glGetUniformLocation(program, "g_plane");
    const GLint axisPLocation = GLEntryTable::glGetUniformLocation(program, "g_axisP");
    const GLint axisQLocation = GLEntryTable::glGetUniformLocation(program, "g_axisQ");
    const GLint attribute = GLEntryTable::glGetAttribLocation(program, "a_face");
    QD_FacePlane planes[6];
    for (int k = 0; k < 6; ++k)
        planes[k] = FacePlane(k);
    for (size_t s = 0; s < m_modelSlots.size(); ++s) {
        const QD_ShapeModel* model = m_modelSlots[s];
        const QD_FaceBuffers::Entry* faces = s < m_slotFaces.size() ? m_slotFaces[s] : nullptr;
        if (!model || !faces)
            continue;
        m_faceBuffers.Bind(*faces, attribute);
        const int32_t* range = faces->offsets;
        for (int i = model->instanceHead; i >= 0 && size_t(i) < m_instances.size(); i = m_instances[size_t(i)].next) {
            const Instance& in = m_instances[size_t(i)];
            if (flags & kDrawFlatIds)
                SetIdColour(in.flatIndex + 1);
            else if (flags & kDrawChildIds)
                SetIdColour(in.childIndex + 1);
            SetInstanceTransform(rotLocation, originLocation, in.rotation, in.translation);
            for (int k = 0; k < 6; ++k) {
                if (range[k + 1] <= range[k])
                    continue;
                glNormal3fv(kFaceNormals[k]);
                GLEntryTable::glUniform1i(faceLocation, k);
                GLEntryTable::glUniform3fv(planeLocation, 1, planes[k].plane);
                GLEntryTable::glUniform3fv(axisPLocation, 1, planes[k].axisP);
                GLEntryTable::glUniform3fv(axisQLocation, 1, planes[k].axisQ);
                m_faceBuffers.DrawDirection(*faces, k, attribute);
            }
        }
    }
    m_faceBuffers.throttle.End();
    if (attribute >= 0)
        GLEntryTable::glDisableVertexAttribArray(GLuint(attribute));
    GLEntryTable::glBindBuffer(GL_ARRAY_BUFFER, 0);
    GLEntryTable::glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    // What the program draws next (the pick's child boxes) comes from gl_Vertex.
    GLEntryTable::glUniform1i(faceLocation, -1);
}

void QD_SceneRenderer::DrawEdgeLists()
{
    glEnableClientState(GL_VERTEX_ARRAY);
    glMatrixMode(GL_MODELVIEW);
    for (const QD_ShapeModel* model : m_modelSlots) {
        if (!model || model->edgesDirty || model->edgeVertices.empty())
            continue;
        glVertexPointer(4, GL_SHORT, 0, model->edgeVertices.data());
        for (int i = model->instanceHead; i >= 0 && size_t(i) < m_instances.size(); i = m_instances[size_t(i)].next) {
            const Instance& in = m_instances[size_t(i)];
            // Column-major 4 x 4 of the instance.
            float m[16] = {};
            for (int r = 0; r < 3; ++r) {
                for (int c = 0; c < 3; ++c)
                    m[c * 4 + r] = float(in.rotation[r * 3 + c]);
                m[12 + r] = float(in.translation[r]);
            }
            m[15] = 1.0f;
            glPushMatrix();
            glMultMatrixf(m);
            glDrawArrays(GL_LINES, 0, GLsizei(model->edgeVertices.size()));
            glPopMatrix();
        }
    }
    glDisableClientState(GL_VERTEX_ARRAY);
}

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
    for (int pass = 0; pass < (wire ? 2 : 1); ++pass) {
        batch.Clear();
        int e = 0;
        for (const std::shared_ptr<QD_XformNode>& child : group.children) {
            ++e;
            if (!child || !child->child)
                continue;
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
                const LRV_RGBA8 c = child->layer ? child->layer->colour : LRV_RGBA8(128, 128, 128, 255);
                batch.SetColour(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f);
            }
            AddFloatBox(batch, box);
        }
        if (batch.Count() == 0)
            continue;
        const bool blended = !withIds && pass == 0 && !wire;
        glLineWidth(withIds ? 3.0f : (pass == 1 ? 1.2f : (wire ? 2.4f : 1.5f)));
        if (blended) {
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        }
        batch.Draw();
        if (blended)
            glDisable(GL_BLEND);
    }
    glLineWidth(1.0f);
}

void QD_SceneRenderer::DrawGround(const R_View& view)
{
    R_VertexBatch& batch = m_groundBatch;
    const LRV_RGBA8 ground = g_editorGlobals.m_groundColor;
    const bool above = view.orthographic ? view.axisZ[2] > 0.0f : view.position[2] > 0.0f;
    if (ground.a != 0 && above) {
        batch.Clear();
        batch.mode = GL_QUADS;
        batch.SetColour(ground.r / 255.0f, ground.g / 255.0f, ground.b / 255.0f, ground.a / 255.0f);
        batch.AddRectQuad(LRV_Rect{-1000, -1000, 1000, 1000});
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        batch.Draw();
        glDisable(GL_BLEND);
    }

    batch.mode = GL_LINES;
    batch.SetColour(0.1f, 0.1f, 0.1f, 1.0f);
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
    drawLines(3.0f, [&] {
        AddLine(batch, 0, 0, -1000, 0);
        AddLine(batch, 0, 0, 0, -1000);
        AddLine(batch, 0, 0, 1000, 0);
        AddLine(batch, 0, 0, 0, 1000);
    });
    drawLines(1.0f, [&] {
        for (int i = -250; i <= 250; i += 50) {
            AddLine(batch, float(i), -250, float(i), 250);
            AddLine(batch, -250, float(i), 250, float(i));
        }
    });
    glLineWidth(1.0f);
}

// ---------------------------------------------------------------------------
// The render pass

void QD_SceneRenderer::Draw(const LRV_Rect&, R_View view, const std::shared_ptr<QD_Scene>& scene,
                            const QD_NodePath& path)
{
    m_sceneNode.Update();
    m_faceBuffers.DropExpired();
    CountSceneNodes(scene.get());
    const QD_EditorGlobals& g = g_editorGlobals;
    const int rm = g.m_rmFlags;

    glEnable(GL_MULTISAMPLE);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    if (rm & kRmEdge) {
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(1, 1);
    }

    if (m_faceProgram != 0) {
        R_Uniforms u(m_faceProgram);
        const LRV_Vec3f light = LRV_Vec3f(1.3f, -1.5f, 1.7f).Normalized();
        u.Vec3("g_light", light[0], light[1], light[2]);
        u.Vec3("g_ambient", g.m_ambientColor);
        u.Vec4("g_grid", g.m_gridColor.r / 255.0f, g.m_gridColor.g / 255.0f, g.m_gridColor.b / 255.0f, 0.8f);
        u.Vec4("option_shading", 0, 0, (rm & kRmConst) ? 1.0f : 0.0f, 0);
        u.Vec4("option_line", (rm & kRmGrid) ? 1.0f : 0.0f, 0, 0, 0);
        u.Int("g_tex_pal", 0);
        GLEntryTable::glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_1D, m_paletteTexture.id);

        const float bg[3] = {g.m_bgColor.r / 255.0f, g.m_bgColor.g / 255.0f, g.m_bgColor.b / 255.0f};
        // The faded nodes outside the open group give way, at equal depth,
        // to what is drawn after them: a model at the same place as the
        // model open in the editor (a copy left in place) must not cover it
        // with its faded faces.
        BuildDrawLists(view, path, kDrawOuterNodes);
        u.Vec4("g_fade", bg[0], bg[1], bg[2], (rm & kRmFade) ? g.m_bgFade : 1.0f);
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(2, 4);
        DrawLists(m_faceProgram, 0);
        if (rm & kRmEdge) {
            glPolygonOffset(1, 1);
        } else {
            glPolygonOffset(0, 0);
            glDisable(GL_POLYGON_OFFSET_FILL);
        }

        BuildDrawLists(view, path, kDrawOpenGroup | ((rm & kRmEdge) ? kDrawEdges : 0));
        u.Vec4("g_fade", bg[0], bg[1], bg[2], 1.0f);
        DrawLists(m_faceProgram, 0);

        glBindTexture(GL_TEXTURE_1D, 0);
        GLEntryTable::glUseProgram(0);
    }

    if (rm & kRmEdge) {
        glPolygonOffset(0, 0);
        glDisable(GL_POLYGON_OFFSET_FILL);
        glDepthMask(GL_FALSE);
        glLineWidth(1.8f);
        glColor4ub(g.m_edgeColor.r, g.m_edgeColor.g, g.m_edgeColor.b, g.m_edgeColor.a);
        DrawEdgeLists();
        glLineWidth(1.0f);
    }

    if (!path.path.empty() && path.path.back() && path.GetOpenGroup()) {
        glDepthMask(GL_TRUE);
        DrawChildBoxes(*path.path.back(), path.GetWorldTransform(), false);
        glDepthMask(GL_FALSE);
        DrawGround(view);
    }
    glDepthMask(GL_TRUE);
    glDisable(GL_DEPTH_TEST);
    glColor4f(1, 1, 1, 1);
}

// ---------------------------------------------------------------------------
// Picks

bool QD_SceneRenderer::RenderPickPass(const std::shared_ptr<QD_Scene>& scene, const QD_NodePath& path, int flags,
                                      const LRV_Rect& rect, R_View view, const LRV_Vec2f& cursor, int windowSize,
                                      GLuint program, float zLimit)
{
    m_sceneNode.Update();
    m_faceBuffers.DropExpired();
    m_pickTexels.Resize(m_pickSize * m_pickSize * 4);
    std::fill(m_pickTexels.begin(), m_pickTexels.end(), 0.0f);
    const float w = rect.Width(), h = rect.Height();
    if (!scene || !scene->root || program == 0 || m_pickFramebuffer == 0 || !(w > 0.0f && h > 0.0f) ||
        view.IsEmpty())
        return false;

    const int size = std::clamp(windowSize, 1, m_pickSize);
    const float half = float(size) * 0.5f;
    LRV_Rect window{(cursor[0] - half - rect.x0) / w, (cursor[1] - half - rect.y0) / h,
                    (cursor[0] + half - rect.x0) / w, (cursor[1] + half - rect.y0) / h};
    view.ZoomToRect(window);

    glPushAttrib(GL_ENABLE_BIT | GL_VIEWPORT_BIT | GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_LINE_BIT |
                 GL_CURRENT_BIT);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();

    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glDisable(GL_MULTISAMPLE);
    glDisable(GL_BLEND);
    R_Uniforms u(program);
    u.Float("zbuffer", zLimit - 0.1f);

    GLEntryTable::glBindFramebuffer(GL_FRAMEBUFFER, m_pickFramebuffer);
    glClearColor(0, 0, 0, 0);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glViewport(0, 0, size, size);
    R_LoadViewMatrices(view);

    CountSceneNodes(scene.get());
    BuildDrawLists(view, path, flags);
    DrawLists(program, flags);
    if ((flags & kDrawChildBoxIds) && !path.path.empty() && path.path.back()) {
        const int identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        const int zero[3] = {0, 0, 0};
        SetInstanceTransform(GLEntryTable::glGetUniformLocation(program, "g_rot"),
                             GLEntryTable::glGetUniformLocation(program, "g_origin"), identity, zero);
        DrawChildBoxes(*path.path.back(), path.GetWorldTransform(), true);
    }

    GLEntryTable::glBindFramebuffer(GL_FRAMEBUFFER, 0);
    GLEntryTable::glUseProgram(0);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopAttrib();

    GLEntryTable::glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, m_pickTexture.id);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_FLOAT, m_pickTexels.data);
    glBindTexture(GL_TEXTURE_2D, 0);
    return true;
}

void QD_SceneRenderer::PickChildNode(const std::shared_ptr<QD_Scene>& scene, const QD_NodePath& path,
                                     const LRV_Rect& rect, const R_View& view, const LRV_Vec2f& cursor,
                                     QD_VoxelHit& hit, float zLimit)
{
    const QD_GroupNode* group = path.GetOpenGroup();
    if (!group || group->children.empty())
        return;
    const int children = int(group->children.size());
    RenderPickPass(scene, path, kDrawChildIds | kDrawChildBoxIds | kDrawOpenGroup, rect, view, cursor, m_pickSize,
                   m_infoPickProgram, zLimit);
    for (int i = 0; i < m_pickSize * m_pickSize; ++i) {
        const float* t = &m_pickTexels[i * 4];
        const int id = DecodePickId(t[0], t[1]);
        if (id < 0 || id >= children)
            continue;
        if (hit.node >= 0 && hit.distance < t[2])
            continue;
        hit.node = id;
        hit.distance = t[2];
        hit.colour = int(std::floor(t[3] + 0.5f));
        hit.layer = QD_VoxelHit::kSceneVoxel;
    }
    if (hit.node < 0 || hit.node >= children)
        hit.node = -1;
}

bool QD_SceneRenderer::PickNodePath(const std::shared_ptr<QD_Scene>& scene, const QD_NodePath& path, int flags,
                                    const LRV_Rect& rect, const R_View& view, const LRV_Vec2f& cursor,
                                    std::vector<std::shared_ptr<QD_XformNode>>& out, float zLimit)
{
    out.clear();
    // A window of one texel: texel 0 lies under the cursor.
    if (!RenderPickPass(scene, path, flags | kDrawFlatIds, rect, view, cursor, 1, m_infoPickProgram, zLimit))
        return false;
    const int index = DecodePickId(m_pickTexels[0], m_pickTexels[1]);
    FindLeafPath(scene->root, index, out);
    return !out.empty() && out.back() && IsShapeNode(out.back()->child.get());
}

bool QD_SceneRenderer::PickVoxel(const std::shared_ptr<QD_Scene>& scene, const QD_NodePath& path, int flags,
                                 const LRV_Rect& rect, const R_View& view, const LRV_Vec2f& cursor, QD_VoxelHit& hit,
                                 float zLimit)
{
    // A window of one texel: texel 0 lies under the cursor.
    if (!RenderPickPass(scene, path, flags, rect, view, cursor, 1, m_voxelPickProgram, zLimit))
        return false;
    const float* t = &m_pickTexels[0];
    const float faceCode = std::floor(t[3] + 0.5f) - 1.0f;
    if (!(faceCode >= 0.0f && faceCode <= 5.0f))
        return false;
    const int face = int(faceCode);
    hit.face = face;
    hit.layer = QD_VoxelHit::kSceneVoxel;
    const int axis = face / 2;
    for (int i = 0; i < 3; ++i) {
        const float p = std::isfinite(t[i]) ? Clamp(t[i], -1000.0f, 1000.0f) : 0.0f;
        hit.cell[i] = int(std::floor(i == axis ? p + 0.5f : p));
    }
    return true;
}
