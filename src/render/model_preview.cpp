/*
 * Shows the environment's patterns as a grid of small views and lets the user drag one into the
 * scene. Layout fixes the column count, on which row count, hit testing and drawing all rest, so
 * it goes first. Draw fills the cell backgrounds; CollectRenderCommands refreshes the visible
 * patterns' face lists and queues one draw per cell with its own camera, and SetShaderUniforms
 * makes the GL calls when that command runs. The mouse methods share the pressed index, the
 * command and the last offset: a press selects, a drag adds nodes and then moves them by
 * differences, and the release saves the end state.
 */
#include "render/model_preview.h"

#include "editor/app.h"
#include "editor/command_bases.h"
#include "editor/editor_globals.h"
#include "editor/env.h"
#include "editor/model_editor.h"
#include "editor/pattern_list.h"
#include "platform/gl_entry.h"
#include "render/gl_uniform.h"
#include "render/scene_renderer.h"
#include "render/scene_view.h"
#include "scene/model.h"
#include "scene/node.h"
#include "ui/batch.h"
#include "ui/loader.h"
#include "ui/render_command.h"
#include "ui/window.h"

#include <algorithm>
#include <cmath>

const LRV_ClassInfo UI_ModelPreview::classInfo{"UI_ModelPreview", &UI_View::classInfo};

namespace {

// Row k is the normal of face group k in a model's faceOffsets, so the order here must stay that
// of the groups; otherwise they would be lit and skipped by the wrong direction.
const float kFaceNormals[6][3] = {{-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}};

} // namespace

UI_ModelPreview::UI_ModelPreview(QD_ViewCommands commands) : m_commands(std::move(commands))
{
    // CollectRenderCommands copies this camera for each cell, so the mode and base rotation set
    // here hold for the whole grid. The base rotation is a quarter turn about x: it exchanges y
    // and z, one of them with its sign changed.
    m_camera.SetMode(R_OrbitCamera::kOrthographic);
    m_camera.angles = LRV_Vec3f(-30, -45, 0);
    m_camera.baseRotation.SetRow(0, LRV_Vec3f(1, 0, 0));
    m_camera.baseRotation.SetRow(1, LRV_Vec3f(0, 0, -1));
    m_camera.baseRotation.SetRow(2, LRV_Vec3f(0, 1, 0));
    m_camera.SetAngles(m_camera.angles);
}

UI_ModelPreview::~UI_ModelPreview()
{
    m_command.reset();
}

QD_Env* UI_ModelPreview::GetEnv() const
{
    // Null also when the content is of another type; the callers test for it.
    return dynamic_cast<QD_Env*>(GetContent());
}

int UI_ModelPreview::Rows() const
{
    const QD_Env* env = GetEnv();
    if (!env || !env->m_patterns || m_columns < 1)
        return 0;
    const int count = int(env->m_patterns->m_nodes.size());
    // Rounds up, so a partly filled last row counts: 7 patterns in 3 columns give (7 + 2) / 3 = 3
    // rows.
    return (count + m_columns - 1) / m_columns;
}

void UI_ModelPreview::Layout(const LRV_Rect& parentRect)
{
    UI_View::Layout(parentRect);
    const float width = frame.x1 - frame.x0;
    // The cells share out the left-over width: 230 points give floor(4.6) = 4 columns of 57.5
    // each. The negated test also sends a NaN width to the branch without columns, and the cap is
    // applied before the conversion to int.
    const float columns = std::floor(width / kCellSize);
    if (!(columns >= 1)) {
        m_columns = 0;
        m_cellWidth = 0;
    } else {
        m_columns = int(std::min(columns, 4096.0f));
        m_cellWidth = width / float(m_columns);
    }
}

void UI_ModelPreview::Measure()
{
    // The height follows from the columns of the last Layout, so after a change of width it is
    // right only once Layout has run again. The width stays 0 and leaves GetMinSize to the base
    // class's value.
    m_contentSize = !GetEnv() || hidden ? LRV_Vec2f(0, 0) : LRV_Vec2f(0, float(Rows()) * kCellSize);
}

LRV_Vec2f UI_ModelPreview::GetMinSize()
{
    if (hidden)
        return LRV_Vec2f(0, 0);
    const LRV_Vec2f own = UI_View::GetMinSize();
    return LRV_Vec2f(std::max(own.x(), m_contentSize.x()), std::max(own.y(), m_contentSize.y()));
}

int UI_ModelPreview::IndexAt(const LRV_Vec2f& p) const
{
    const QD_Env* env = GetEnv();
    if (!env || !env->m_patterns || m_columns < 1 || !(m_cellWidth > 0))
        return -1;
    // Rows count down from the top edge. With 4 columns of 57.5, a point 70 below the top and 130
    // from the left lies in row 1, column 2, so its index is 1 * 4 + 2 = 6. The negated tests
    // reject NaN, and the row is bounded before it becomes an integer.
    const float row = std::floor((frame.y1 - p.y()) / kCellSize);
    const float column = std::floor((p.x() - frame.x0) / m_cellWidth);
    if (!(row >= 0) || !(column >= 0) || column >= float(m_columns) || row > 1e6f)
        return -1;
    const long index = long(row) * m_columns + long(column);
    return index < long(env->m_patterns->m_nodes.size()) ? int(index) : -1;
}

void UI_ModelPreview::Draw(UI_Batch& batch, const LRV_Rect& clip)
{
    const QD_Env* env = GetEnv();
    if (!env || !env->m_patterns || m_columns < 1)
        return;
    // The clip limits the rows, not the list, so cells past the last pattern get a background too.
    // The last row is held within 4096 of the first to bound the loop.
    const int first = std::max(0, int(std::floor((frame.y1 - clip.y1) / kCellSize)));
    const float lastRow = std::floor((frame.y1 - clip.y0) / kCellSize);
    const int last = int(std::min(lastRow, float(first + 4096)));
    for (int r = first; r <= last; ++r)
        for (int c = 0; c < m_columns; ++c) {
            const int index = r * m_columns + c;
            const int grey = index == m_pressedIndex ? 130 : index == env->m_patterns->m_index ? 100 : 70;
            const float y1 = frame.y1 - float(r) * kCellSize, x0 = frame.x0 + float(c) * m_cellWidth;
            const LRV_Rect cell{x0 + 1, y1 - kCellSize + 1, x0 + m_cellWidth - 1, y1 - 1};
            if (cell.Width() > 0 && cell.Height() > 0)
                batch.FillRect(LRV_RGBA8(uint8_t(grey), uint8_t(grey), uint8_t(grey), 255).ToWord(), cell, 0xf, 2);
        }
}

void UI_ModelPreview::CollectRenderCommands(UI_RenderCommandList& list, const LRV_Rect& clip)
{
    QD_Env* env = GetEnv();
    const bool overlaps = clip.x0 < frame.x1 && clip.x1 > frame.x0 && clip.y0 < frame.y1 && clip.y1 > frame.y0;
    if (overlaps && env && env->m_sceneRenderer && env->m_sceneRenderer->CanDraw(QD_DrawStrategy::kFaces) && env->m_patterns &&
        !env->m_patterns->m_nodes.empty() && m_columns >= 1) {
        const auto& nodes = env->m_patterns->m_nodes;
        const int rows = Rows();
        const int first = std::max(0, int(std::floor((frame.y1 - clip.y1) / kCellSize)));
        const int last = std::min(rows - 1, int(std::floor((frame.y1 - clip.y0) / kCellSize)));
        QD_SceneRenderer& renderer = *env->m_sceneRenderer;
        for (int r = first; r <= last; ++r)
            for (int c = 0; c < m_columns; ++c) {
                const size_t index = size_t(r * m_columns + c);
                if (index >= nodes.size() || !nodes[index] || !nodes[index]->model ||
                    nodes[index]->model->voxels.Count() == 0)
                    continue;
                const std::shared_ptr<QD_ShapeNode>& node = nodes[index];
                QD_ShapeModel& model = *node->model;
                // The bounds are refreshed before they are read. Subtracting the size box's corner
                // gives the content box in the model's own coordinates, which SetShaderUniforms
                // draws with a zero origin.
                node->UpdateBounds(false);
                LRV_Vec3f lo, hi;
                for (int k = 0; k < 3; ++k) {
                    lo[k] = float(node->contentBox.min[k] - node->sizeBox.min[k]);
                    hi[k] = float(node->contentBox.max[k] - node->sizeBox.min[k]);
                }
                if (!renderer.m_scratch)
                    renderer.m_scratch = std::make_unique<QD_MeshScratch>();
                model.UpdateRenderCache(*renderer.m_scratch, false);
                // Faces still dirty after the update leave nothing to draw from, so the cell keeps
                // its bare background.
                if (model.facesDirty)
                    continue;
                const float x0 = frame.x0 + float(c) * m_cellWidth, y1 = frame.y1 - float(r) * kCellSize;
                const LRV_Rect cell{x0, y1 - kCellSize, x0 + m_cellWidth, y1};
                const LRV_Rect part{std::max(cell.x0, clip.x0), std::max(cell.y0, clip.y0), std::min(cell.x1, clip.x1),
                                    std::min(cell.y1, clip.y1)};
                if (!(part.Width() > 0 && part.Height() > 0))
                    continue;
                R_OrbitCamera camera = m_camera;
                camera.focus = (lo + hi) * 0.5f;
                camera.SetAngles(LRV_Vec3f(-30, -45, 0));
                const float box[6] = {lo[0] - 16, lo[1] - 16, lo[2] - 16, hi[0] + 16, hi[1] + 16, hi[2] + 16};
                camera.FitDepthToBox(box);
                // Half the content's diagonal fits it at whatever angle it is seen. Content of 20
                // x 20 x 10 has a diagonal of 30, so the half height is 15; in a cell 57.5 wide
                // and 50 high the half width is 15 * 1.15 = 17.25.
                const float half = (hi - lo).Length() / 2;
                camera.halfExtent[1] = half;
                camera.halfExtent[0] = half * std::max(m_cellWidth / kCellSize, 0.001f);
                // A cell cut by the clip shows only its visible share at the same scale, not the
                // whole pattern squeezed. For a cell from y 100 to 150 clipped at 120, the share
                // runs from 20 / 50 = 0.4 to 1.
                if (!(part == cell)) {
                    LRV_Rect unit{(part.x0 - cell.x0) / cell.Width(), (part.y0 - cell.y0) / cell.Height(),
                                  (part.x1 - cell.x0) / cell.Width(), (part.y1 - cell.y0) / cell.Height()};
                    camera.ZoomToRect(unit);
                }
                // The command shares ownership of the node but holds a plain pointer to this view,
                // which must still exist when the list is run.
                list.Add(part, camera, [this, node](const LRV_Rect& rect, const R_View& view) {
                    SetShaderUniforms(node, rect, view);
                });
            }
    }
    UI_View::CollectRenderCommands(list, clip);
}

void UI_ModelPreview::SetShaderUniforms(const std::shared_ptr<QD_ShapeNode>& node, const LRV_Rect&,
                                        const R_View& camera)
{
    const QD_Env* env = GetEnv();
    if (!env || !env->m_sceneRenderer || !node || !node->model)
        return;
    const QD_SceneRenderer& renderer = *env->m_sceneRenderer;
    const QD_ShapeModel& model = *node->model;
    const QD_EditorGlobals& g = g_editorGlobals;
    const GLuint program = renderer.Program(QD_DrawStrategy::kFaces, QD_ScenePass::kDraw);
    if (program == 0)
        return;
    glEnable(GL_MULTISAMPLE);
    glEnable(GL_DEPTH_TEST);
    const R_Uniforms u(program);
    const LRV_Vec3f light = LRV_Vec3f(1.3f, -1.5f, 1.7f).Normalized();
    u.Vec3("g_light", light[0], light[1], light[2]);
    u.Vec3("g_ambient", g.m_ambientColor);
    u.Vec4("g_grid", g.m_gridColor.r / 255.0f, g.m_gridColor.g / 255.0f, g.m_gridColor.b / 255.0f, 0.8f);
    u.Vec4("option_shading", 0, 0, 0, 0);
    u.Vec4("g_fade", 1, 1, 1, 1);
    u.Vec4("option_line", 0, 0, 0, 0);
    if (renderer.m_paletteTexture.id) {
        GLEntryTable::glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_1D, renderer.m_paletteTexture.id);
    }
    u.Int("g_tex_pal", 0);
    // The face list's vertices as they stand, not from a face buffer.
    u.Int("g_face", -1);
    const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    u.Mat3("g_rot", identity);
    u.Vec3("g_origin", 0, 0, 0);
    glEnableClientState(GL_VERTEX_ARRAY);
    // The draw calls read the vertices straight from the model's memory, so no array buffer may be
    // bound here.
    glVertexPointer(4, GL_SHORT, 0, model.faceVertices.data());
    for (int k = 0; k < 6; ++k) {
        const int32_t from = model.faceOffsets[k], to = model.faceOffsets[k + 1];
        // Under parallel projection one test decides for a whole face group: it is drawn only if
        // its normal leans towards the viewer. Opposite normals give opposite signs, so at most
        // three of the six groups are drawn.
        const float facing = kFaceNormals[k][0] * camera.axisZ[0] + kFaceNormals[k][1] * camera.axisZ[1] +
                             kFaceNormals[k][2] * camera.axisZ[2];
        if (to <= from || !(facing > 0))
            continue;
        glNormal3fv(kFaceNormals[k]);
        glDrawArrays(GL_QUADS, from, to - from);
    }
    glDisableClientState(GL_VERTEX_ARRAY);
    glBindTexture(GL_TEXTURE_1D, 0);
    GLEntryTable::glUseProgram(0);
    glDisable(GL_MULTISAMPLE);
    glDisable(GL_DEPTH_TEST);
}

bool UI_ModelPreview::OnLeftDown(const OS_MouseState& mouse)
{
    if (m_pressed)
        return false;
    m_pressed = true;
    m_pressedIndex = -1;
    QD_Env* env = GetEnv();
    // A press outside the patterns is undone and refused. Without an environment or columns it is
    // still accepted, but with index -1, and OnLeftDrag then does nothing.
    if (env && m_columns >= 1) {
        const int index = IndexAt(mouse.position);
        if (index < 0) {
            m_pressed = false;
            return false;
        }
        m_pressedIndex = index;
        env->m_patterns->Select(index);
        SetNeedsDisplay();
    }
    m_command.reset();
    m_dragging = false;
    g_editorGlobals.m_objectDrag = 1;
    return true;
}

LRV_Vec3i UI_ModelPreview::DropOffset(const QD_IntBox& b, const QD_VoxelHit& hit)
{
    const QD_IntBox& w = QD_WorldBox;
    const int axis = hit.face / 2, negative = hit.face % 2;
    LRV_Vec3i o;
    for (int k = 0; k < 3; ++k) {
        // Off the hit axis the box is centred on the cell: a box from 10 to 20 and cell 30 give 30
        // - 5 - 10 = 15, so it lands on 25 to 35. The limits are applied by hand because a box
        // larger than the world makes lo exceed hi, which std::clamp does not allow.
        const long size = long(b.max[k]) - long(b.min[k]);
        long v = long(hit.cell[k]) - size / 2 - long(b.min[k]);
        if (k == axis)
            v = negative == 0 ? long(hit.cell[k]) - long(b.max[k]) : long(hit.cell[k]) - long(b.min[k]);
        const long lo = long(w.min[k]) - long(b.min[k]), hi = long(w.max[k]) - long(b.max[k]);
        v = v < lo ? lo : std::min(v, hi);
        o[k] = int(v);
    }
    return o;
}

bool UI_ModelPreview::OnLeftDrag(const OS_MouseState& mouse)
{
    if (!m_pressed)
        return false;
    QD_Env* env = GetEnv();
    // These cases swallow the drag without effect: nodes are added only in object mode 0 and with
    // a group open.
    if (!env || m_pressedIndex < 0 || g_editorGlobals.m_ptMode != 0 || env->m_document.m_path.empty() ||
        !IsGroupNode(env->m_document.m_path.back()->child.get()))
        return true;
    UI_View* root = window ? window->GetRoot() : nullptr;
    UI_View* hitView = root ? root->HitTest(mouse.position) : nullptr;
    if (!hitView || !IsKindOf<UI_SceneView>(hitView) || hitView->name != "scene" || !env->m_sceneRenderer)
        return true;
    UI_SceneView& scene = static_cast<UI_SceneView&>(*hitView);
    QD_VoxelHit hit;
    QD_SceneDocument& doc = env->m_document;
    const bool found = env->m_sceneRenderer->PickVoxel(doc.m_scene, doc.m_selection, m_dragging ? 7 : 3, scene.frame,
                                                       scene.camera, mouse.position, hit, -1.0f) ||
                       PickGroundVoxel(scene.frame, scene.camera, mouse.position, hit, -1.0f);
    if (!found)
        return true;
    if (!m_dragging) {
        // The first step adds the nodes, which the code then expects to be the selection. If that
        // fails, m_dragging stays false and the next step tries again.
        m_command = m_commands.addPattern ? m_commands.addPattern() : nullptr;
        if (!m_command || !ExecuteBuiltCommand(*env, m_command)) {
            m_command.reset();
            return true;
        }
        m_dragging = true;
        // The box is kept as it was before any move, and each later offset is measured from it.
        // Only the difference is applied: going from offset (10, 0, 0) to (12, 0, 1) moves the
        // nodes by (2, 0, 1).
        m_patternBox = doc.m_selection.GetWorldSelectionBounds();
        const LRV_Vec3i o = DropOffset(m_patternBox, hit);
        QD_Transform delta;
        for (int k = 0; k < 3; ++k)
            delta.t[k] = o[k];
        doc.TransformNodes(doc.m_selection, delta, false);
        m_lastOffset = o;
        return true;
    }
    const LRV_Vec3i o = DropOffset(m_patternBox, hit);
    if (o == m_lastOffset)
        return true;
    QD_Transform delta;
    for (int k = 0; k < 3; ++k)
        delta.t[k] = o[k] - m_lastOffset[k];
    doc.TransformNodes(doc.m_selection, delta, false);
    m_lastOffset = o;
    return true;
}

bool UI_ModelPreview::OnLeftUp(const OS_MouseState&)
{
    if (!m_pressed)
        return false;
    m_pressed = false;
    if (m_command) {
        // The command has already been executed; only its end state is replaced, once for the
        // whole slide.
        if (QD_Env* env = GetEnv())
            env->m_document.SaveState(m_command->m_after);
        m_command.reset();
    }
    m_pressedIndex = -1;
    g_editorGlobals.m_objectDrag = 0;
    SetNeedsDisplay();
    return true;
}

void UI_RegisterModelPreview(UI_Loader& loader, const QD_ViewCommands& commands)
{
    // The lambda keeps its own copy of the commands, so the caller's object need not outlive the
    // loader.
    loader.RegisterWidgetType("preview", UI_WidgetType{[commands] { return new UI_ModelPreview(commands); }, {}});
}
