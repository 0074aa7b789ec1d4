/*
 * Carries a voxel stroke from press to undoable command and blends its preview into the model's
 * layers. BeginEdit snapshots the document; CommitEdit brings the preview up to date, has
 * ApplyPreview blend it, offers the command to the hook and clears the preview. ApplyPreview
 * chooses between swapping a whole layer, a CPU blend limited to the preview box and a GPU pass,
 * and both blends must follow the same rules. The preview record and volumes are shared state in
 * the model editor, so blending has to finish before the record is reset.
 */
#include "brushes/sculpt_brush.h"

#include "base/keys.h"
#include "base/log.h"
#include "editor/command_bases.h"
#include "editor/editor_globals.h"
#include "editor/env.h"
#include "render/gl_uniform.h"
#include "render/map_program.h"
#include "render/model_renderer.h"

namespace {

// The shader form of BlendCell, working on fractions of 255: rule 4 yields 1.0 where the CPU
// yields 255, and the last line rounds back to a whole cell value, for example 0.2 to 51. A rule
// changed in one must be changed in the other.
const char* const kBlendSnippet = R"GLSL(
uniform int bm;
uniform int brush;
float map( vec3 v )
{
    float a = volume( tex_a, v );
    float t = 0.0;
    if ( brush == 2 ) {
        t = volume( tex_t, v );
    } else if ( brush == 3 ) {
        t = project_map( tex_p, v );
    }
    float r = a;
    if ( bm == 1 ) {
        r = r > 0.0 ? r : t;
    } else if ( bm == 2 ) {
        r = t > 0.0 ? 0.0 : r;
    } else if ( bm == 3 ) {
        r = min( r, t ) > 0.0 ? t : r;
    } else if ( bm == 4 ) {
        r = min( r, t ) > 0.0 ? 1.0 : 0.0;
    }
    return floor( r * 255.0 + 0.5 );
}
)GLSL";

GLuint g_blendProgram = 0;

} // namespace

// Zero means an empty cell. With a = 7 and t = 9, rule 1 keeps 7, rule 2 gives 0, rule 3 gives 9
// and rule 4 gives 255; with a = 0 only rule 1 lets the 9 in.
int BlendCell(int bm, int a, int t)
{
    switch (bm) {
    case 1:
        return a > 0 ? a : t;
    case 2:
        return t > 0 ? 0 : a;
    case 3:
        return a > 0 && t > 0 ? t : a;
    case 4:
        return a > 0 && t > 0 ? 255 : 0;
    default:
        return a;
    }
}

int BlendRuleOfMode(int mode)
{
    if (mode >= 1 && mode <= 3)
        return mode;
    return mode >= 4 && mode <= 6 ? 4 : 0;
}

bool QD_SculptBrush::ApplyModifierMode(int modifiers)
{
    const int before = m_mode;
    int mode = m_baseMode;
    // The whole mask is compared, so in modes 1 and 2 Shift held with another modifier keeps the
    // base mode.
    if ((m_baseMode == 1 || m_baseMode == 2) && modifiers == OS_MOD_SHIFT)
        mode = m_baseMode == 1 ? 2 : 1;
    else if (m_baseMode == 4 && modifiers == OS_MOD_SHIFT)
        mode = m_env && !m_env->m_modelEditor.m_selection.isEmpty ? 5 : 4;
    else if (m_baseMode == 4 && modifiers == (OS_MOD_ALT | OS_MOD_SHIFT))
        mode = 6;
    m_mode = mode;
    return m_mode != before;
}

void QD_SculptBrush::BeginStroke(const OS_MouseState& mouse)
{
    Redraw();
    m_dragging = true;
    // Must come before BeginEdit, which reads m_mode to decide whether to deselect.
    ApplyModifierMode(mouse.modifiers);
    BeginEdit();
}

void QD_SculptBrush::CommitShapeStroke()
{
    CommitEdit();
    ShowCursorStatus();
    EndStroke();
}

int QD_SculptBrush::SelectionSourceLayer() const
{
    const QD_ModelEditor& ed = Editor();
    if (!ed.m_previewStale && ed.m_previewHiddenLayer != QD_ModelEditor::kNoLayer)
        return ed.m_previewHiddenLayer;
    if (m_mode == 4 || m_mode == 5)
        return QD_ModelEditor::kBaseLayer;
    if (m_mode == 6)
        return QD_ModelEditor::kSelectionLayer;
    return ed.m_previewModifiesSelection ? QD_ModelEditor::kSelectionLayer : QD_ModelEditor::kBaseLayer;
}

void QD_SculptBrush::BeginEdit()
{
    m_pendingEdit = std::make_shared<QD_CMD_ModelEdit>();
    // Taken before DeselectAll, so the snapshot precedes the loss of the old selection.
    m_env->m_document.SaveState(m_pendingEdit->m_before);
    if (m_mode == 4)
        m_env->m_modelEditor.DeselectAll();
}

void QD_SculptBrush::CommitEdit()
{
    QD_ModelEditor& ed = Editor();
    // Runs a pending preview rebuild first, so the blend uses the latest stamp.
    ed.m_previewChanged.Update();
    // When it blends for a select mode, ApplyPreview only writes a mask into m_mergeVolume; the
    // selection itself changes here. Mode 4 can share the adding call with mode 5 because
    // BeginEdit has already emptied the selection.
    if (ed.m_previewActive && ApplyPreview() && m_baseMode == 4) {
        if (m_mode == 4 || m_mode == 5)
            ed.SelectVoxels(ed.m_mergeVolume);
        else if (m_mode == 6)
            ed.DeselectVoxels(ed.m_mergeVolume);
    }
    const std::shared_ptr<LRV_Command> cmd = m_pendingEdit;
    // The member is released before the hook runs, while cmd keeps the edit alive.
    m_pendingEdit.reset();
    if (cmd && m_env->m_onCommand && m_env->m_onCommand(cmd))
        m_env->m_history.Execute(cmd);
    ClearPreview();
}

bool QD_SculptBrush::ApplyPreview()
{
    if (!m_blendOnCommit)
        return true;
    QD_ModelEditor& ed = Editor();
    // Here the preview volume holds the replacement for the whole hidden layer, so it is swapped
    // in without blending. The old cells end up in m_previewVolume, hence the marking of every
    // preview cell.
    if (ed.m_previewActive && (ed.m_previewHiddenLayer == 1 || ed.m_previewHiddenLayer == 2)) {
        const int layer = ed.m_previewHiddenLayer;
        ed.ResetLayerModel(layer);
        (layer == 1 ? ed.m_base : ed.m_selection).Swap(ed.m_previewVolume);
        ed.MarkPreviewCells(QD_ModelEditor::kEverywhere);
        layer == 1 ? ed.RefreshBaseLayer() : ed.RefreshSelectionLayer();
        return true;
    }
    // A volume stamp changes only the cells of its box: blended there on the CPU.
    const bool boxed = ed.m_previewActive && !ed.m_previewFromPlane && ed.m_previewVolume.size == ed.m_size &&
                       !ed.m_wholeVolumeEdits;
    switch (m_mode) {
    case 4:
    case 5:
        // An empty source has nothing to intersect; returning false also keeps CommitEdit from
        // using a mask that was not rewritten.
        return !ed.m_base.isEmpty && (boxed ? BlendMask(ed.m_base, ed.m_mergeVolume)
                                            : BlendOnGpu(ed.m_base, ed.m_mergeVolume));
    case 6:
        return !ed.m_selection.isEmpty && (boxed ? BlendMask(ed.m_selection, ed.m_mergeVolume)
                                                 : BlendOnGpu(ed.m_selection, ed.m_mergeVolume));
    case 1:
    case 2:
    case 3: {
        const bool toSelection = ed.m_previewModifiesSelection;
        QD_Volume& target = toSelection ? ed.m_selection : ed.m_base;
        // Erase and paint change only filled cells, so an empty target leaves them nothing to do,
        // while attach can fill an empty layer.
        if (m_mode != 1 && target.isEmpty)
            return false;
        // BlendInPlace reads stamp and target through one index, so their sizes must match;
        // otherwise the GPU pass is used.
        if (boxed && target.size == ed.m_size) {
            ed.ResetLayerModel(toSelection ? 2 : 1);
            const QD_IntBox changed = BlendInPlace(target);
            toSelection ? ed.RefreshSelectionLayer(changed) : ed.RefreshBaseLayer(changed);
            return true;
        }
        // The result is swapped in only on success, so a failed pass leaves the target's cells as
        // they were.
        if (!BlendOnGpu(target, ed.m_mergeVolume))
            return false;
        ed.ResetLayerModel(toSelection ? 2 : 1);
        target.Swap(ed.m_mergeVolume);
        toSelection ? ed.RefreshSelectionLayer() : ed.RefreshBaseLayer();
        return true;
    }
    default:
        return false;
    }
}

QD_IntBox QD_SculptBrush::BlendInPlace(QD_Volume& target) const
{
    const QD_ModelEditor& ed = Editor();
    const QD_Volume& stamp = ed.m_previewVolume;
    const QD_IntBox box = ClipToVolume(ed.PreviewBox(), target.size);
    const int bm = BlendRuleOfMode(m_mode);
    QD_IntBox changed;
    for (int z = box.min[2]; z < box.max[2]; ++z)
        for (int y = box.min[1]; y < box.max[1]; ++y) {
            // Cells along x are adjacent, so one Index call serves the row: with box.min[0] = 5, x
            // = 7 is row + 2.
            const size_t row = size_t(target.Index(box.min[0], y, z));
            for (int x = box.min[0]; x < box.max[0]; ++x) {
                const size_t i = row + size_t(x - box.min[0]);
                const uint8_t t = stamp.cells[i];
                if (t == 0)
                    continue;
                const uint8_t r = uint8_t(BlendCell(bm, target.cells[i], t));
                // Painting a cell with the value it already has does not widen the box that gets
                // refreshed.
                if (r != target.cells[i]) {
                    target.cells[i] = r;
                    ExtendBox(changed, QD_IntBox(LRV_Vec3i(x, y, z), LRV_Vec3i(x + 1, y + 1, z + 1)));
                }
            }
        }
    return changed;
}

bool QD_SculptBrush::BlendMask(const QD_Volume& source, QD_Volume& dest) const
{
    const QD_ModelEditor& ed = Editor();
    const QD_Volume& stamp = ed.m_previewVolume;
    // One index, computed from source, addresses source, stamp and dest alike.
    if (!(source.size == stamp.size))
        return false;
    dest.Resize(source.size);
    dest.stride = source.stride;
    // Cells outside the box are not visited below, so leftovers from an earlier mask must be wiped
    // here.
    dest.Clear();
    const QD_IntBox box = ed.PreviewBox();
    for (int z = box.min[2]; z < box.max[2]; ++z)
        for (int y = box.min[1]; y < box.max[1]; ++y)
            for (int x = box.min[0]; x < box.max[0]; ++x) {
                const size_t i = size_t(source.Index(x, y, z));
                dest.cells[i] = uint8_t(BlendCell(4, source.cells[i], stamp.cells[i]));
            }
    return true;
}

bool QD_SculptBrush::BlendOnGpu(const QD_Volume& source, QD_Volume& dest)
{
    QD_ModelRenderer* renderer = m_env ? m_env->m_modelRenderer.get() : nullptr;
    if (!renderer || !CompileMapProgram(&g_blendProgram, kBlendSnippet))
        return false;
    const QD_ModelEditor& ed = Editor();
    const int bm = BlendRuleOfMode(m_mode);
    const int brush = !ed.m_previewActive ? 0 : ed.m_previewFromPlane ? 3 : 2;
    // Has to come before m_texT and m_texP are read, so that the pass samples the current preview.
    renderer->m_previewNode.Update();
    GLEntryTable::glUseProgram(g_blendProgram);
    const R_Uniforms u(g_blendProgram);
    u.Int("bm", bm);
    u.Int("brush", brush);
    // Sampler uniforms hold unit numbers, matching GL_TEXTURE2 and GL_TEXTURE3 below. Both are set
    // whatever the brush, because samplers of different types may not share a unit in one program.
    u.Int("tex_t", 2);
    u.Int("tex_p", 3);
    bool boundT = false, boundP = false;
    if (brush == 2 && renderer->m_texT.id != 0) {
        GLEntryTable::glActiveTexture(GL_TEXTURE2);
        glBindTexture(GL_TEXTURE_3D, renderer->m_texT.id);
        boundT = true;
    } else if (brush == 3 && renderer->m_texP.id != 0) {
        GLEntryTable::glActiveTexture(GL_TEXTURE3);
        glBindTexture(GL_TEXTURE_2D, renderer->m_texP.id);
        boundP = true;
    }
    GLEntryTable::glActiveTexture(GL_TEXTURE0);
    if (!(dest.size == source.size)) {
        dest.size = source.size;
        dest.stride = source.stride;
        dest.cells.assign(source.cells.size(), 0);
    }
    const QD_IntBox whole(LRV_Vec3i(0, 0, 0), source.size);
    const bool ran = renderer->RunMapProgram(&g_blendProgram, source, dest, whole, whole);
    if (boundT) {
        GLEntryTable::glActiveTexture(GL_TEXTURE2);
        glBindTexture(GL_TEXTURE_3D, 0);
    }
    if (boundP) {
        GLEntryTable::glActiveTexture(GL_TEXTURE3);
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    GLEntryTable::glActiveTexture(GL_TEXTURE0);
    GLEntryTable::glUseProgram(0);
    return ran;
}

void QD_SculptBrush::ClearPreview()
{
    if (!m_env)
        return;
    QD_ModelEditor& ed = Editor();
    // Inactive and stale together mean already cleared; returning keeps repeated calls from
    // dirtying the node again.
    if (!ed.m_previewActive && ed.m_previewStale)
        return;
    SetPreviewCleared();
    ed.m_previewChanged.MarkDirty();
}

void QD_SculptBrush::SetPreviewCleared()
{
    QD_ModelEditor& ed = Editor();
    ed.m_previewMode = 0;
    ed.m_previewActive = false;
    ed.m_previewFromPlane = false;
    ed.m_previewModifiesSelection = false;
    ed.m_previewHiddenLayer = QD_ModelEditor::kNoLayer;
    ed.m_previewStale = true;
}

void QD_SculptBrush::ArmPreview(bool projected)
{
    QD_ModelEditor& ed = Editor();
    // The mode is copied, so a later modifier change does not reach the record until it is armed
    // again.
    ed.m_previewMode = m_mode;
    ed.m_previewActive = true;
    ed.m_previewStale = false;
    ed.m_previewFromPlane = projected;
    ed.m_previewModifiesSelection = g_editorGlobals.m_bModifySel != 0;
    ed.m_previewHiddenLayer = QD_ModelEditor::kNoLayer;
}

void QD_SculptBrush::RefreshPreviewRecord()
{
    QD_ModelEditor& ed = Editor();
    ed.m_previewMode = 0;
    ed.m_previewActive = false;
    // Unlike SetPreviewCleared this leaves the flag false, so a following ClearPreview still acts
    // instead of returning early.
    ed.m_previewStale = false;
    ed.m_previewFromPlane = false;
    ed.m_previewModifiesSelection = false;
    ed.m_previewHiddenLayer = QD_ModelEditor::kNoLayer;
    ed.m_previewChanged.MarkDirty();
}

void QD_SculptBrush::ActivateSculpt(QD_Env* env)
{
    QD_ModelEditorBrush::Activate(env);
    ClearPreview();
}

void QD_SculptBrush::DeactivateSculpt()
{
    // The preview is cleared and its builder unbound before the base deactivation, so the node no
    // longer calls this brush's builder afterwards.
    ClearPreview();
    if (m_env)
        Editor().m_previewChanged.onUpdate = nullptr;
    ResetHover();
    QD_Brush::Deactivate();
}

void QD_SculptBrush::BindPreviewBuilder(std::function<void()> builder)
{
    // Without an environment there is no node to bind to, and the builder is dropped.
    if (m_env)
        Editor().m_previewChanged.onUpdate = std::move(builder);
}
