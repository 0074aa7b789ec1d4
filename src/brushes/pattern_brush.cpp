/*
 * Stamps a private copy of the current pattern onto the face under the cursor as a preview.
 * CopyPattern takes the copy through m_patternNode, keys then turn or shift it without touching
 * the listed pattern, and UpdatePatternPreview writes its voxels into the editor's preview volume.
 * Mode, offset and pattern all shape the result, so handlers that change one of them ask for a
 * refresh afterwards. While a stroke or view navigation runs, input leaves the pattern and mode
 * alone.
 */
#include "brushes/pattern_brush.h"

#include "base/keys.h"
#include "brushes/voxel_brush.h"
#include "editor/editor_globals.h"
#include "editor/env.h"
#include "editor/pattern_list.h"
#include "scene/node.h"

QD_PatternBrush::QD_PatternBrush(int mode) : QD_LineBrush(mode)
{
    m_patternNode.onUpdate = [this] { CopyPattern(); };
    // The copy is left to the Update calls in UpdatePatternPreview and OnKeyDown. Starting dirty
    // makes the first of them fetch a pattern.
    m_patternNode.updateAtOnce = false;
    m_patternNode.dirty = true;
}

// Each new copy drops the turns and the offset made by keys, because the turns live only in
// m_pattern.
void QD_PatternBrush::CopyPattern()
{
    m_offset = LRV_Vec3i(0, 0, 0);
    const QD_PatternList* list = m_env ? m_env->m_patterns.get() : nullptr;
    const QD_Model* model = list && list->m_current ? list->m_current->model.get() : nullptr;
    if (model && model->voxels.Count() > 0 && model->size[0] > 0 && model->size[1] > 0 && model->size[2] > 0) {
        m_pattern.Reset(model->size);
        m_pattern.voxels = model->voxels;
        // Trimming comes last, so PatternOrigin centres and aligns by the trimmed size.
        m_pattern.Trim();
    } else {
        m_pattern.Reset(LRV_Vec3i(1, 1, 1));
    }
}

// Finds the cell of the pattern's lowest corner. The face number holds the axis (face / 2) and the
// side (odd is the maximum side), and must not be negative.
LRV_Vec3i QD_PatternBrush::PatternOrigin(const LRV_Vec3i& cell, int face) const
{
    const int a = face / 2;
    const bool maxSide = face % 2 != 0;
    LRV_Vec3i origin;
    for (int i = 0; i < 3; ++i) {
        const int s = m_pattern.size[i];
        // Centres the pattern across the face: size 5 covers -2 to +2, size 4 covers -2 to +1.
        int lo = -(s / 2);
        if (i == a) {
            // Mode 1 puts the pattern outside the face, the other modes sink it in, flush with the
            // face. For size 3 at cell 10, mode 1 covers 11 to 13 on the maximum side and 7 to 9
            // on the minimum side; the others cover 8 to 10 and 10 to 12.
            if (m_mode == 1)
                lo = maxSide ? 1 : -s;
            else
                lo = maxSide ? -(s - 1) : 0;
        }
        origin[i] = cell[i] + lo + m_offset[i];
    }
    return origin;
}

void QD_PatternBrush::UpdatePatternPreview()
{
    QD_ModelEditor& ed = Editor();
    if (ed.m_previewStale)
        return;
    // Must run before the pattern is read, otherwise a newly chosen pattern would be previewed
    // with the old voxels.
    m_patternNode.Update();
    if (m_pattern.voxels.Count() == 0) {
        SetPreviewCleared();
        return;
    }
    ed.ClearPreviewVolume();
    LRV_Vec2f p;
    QD_VoxelHit hit;
    if (MousePosition(p) && InFrame(p) && PickAt(p, hit) && hit.face >= 0) {
        const LRV_Vec3i origin = PatternOrigin(LRV_Vec3i(hit.cell[0], hit.cell[1], hit.cell[2]), hit.face);
        // Only modes 1 and 3 can keep the pattern's colours, and only while m_bPattPal is 0.
        // Otherwise every voxel gets the one stamp value.
        const bool ownColours = (m_mode == 1 || m_mode == 3) && g_editorGlobals.m_bPattPal == 0;
        const int value = StampValue(m_mode);
        const LRV_Vec3i mirror = MirrorFlags();
        int sum = 0;
        for (int i = 0; i < m_pattern.voxels.Count(); ++i) {
            const uint32_t v = m_pattern.voxels[i];
            const LRV_Vec3i at = origin + LRV_Vec3i(VoxelX(v), VoxelY(v), VoxelZ(v));
            // Marks the mirrored cells too, matching the mirrored fill that follows.
            ed.MarkPreviewCells(MirroredCells(QD_IntBox(at, at), mirror, LRV_Vec3i(0, 0, 0), ed.m_size));
            sum += ed.m_previewVolume.FillMirrored(at, mirror, ownColours ? VoxelColour(v) : value);
        }
        // If the fills add up to 0, control falls through to the clearing below, as it does when
        // the cursor is on no face.
        if (sum > 0) {
            ArmPreview(false);
            return;
        }
    }
    SetPreviewCleared();
}

void QD_PatternBrush::RefreshPreview()
{
    if (m_env)
        RefreshPreviewRecord();
}

// The mode is applied before the refresh because placement and colour both depend on it.
bool QD_PatternBrush::OnMouseEnter(const OS_MouseState& mouse)
{
    if (!m_dragging && !Navigating()) {
        ApplyModifierMode(mouse.modifiers);
        RefreshPreview();
    }
    UpdateHoverCell();
    ShowCursorStatus();
    return false;
}

bool QD_PatternBrush::OnMouseLeave(const OS_MouseState& mouse)
{
    if (!m_dragging && !Navigating())
        ClearPreview();
    return QD_ModelEditorBrush::OnMouseLeave(mouse);
}

bool QD_PatternBrush::OnMouseMove(const OS_MouseState& mouse)
{
    if (m_dragging || Navigating())
        return true;
    ApplyModifierMode(mouse.modifiers);
    RefreshPreview();
    return false;
}

bool QD_PatternBrush::OnKeyDown(const OS_KeyEvent& key)
{
    if (m_dragging || Navigating())
        return true;
    // A pending copy has to be taken first; run later, it would wipe out the turn or shift made by
    // this key.
    m_patternNode.Update();
    bool matched = false;
    if (key.modifiers == 0) {
        matched = true;
        switch (key.keyCode) {
        case OS_KEY_9: m_pattern.TurnAboutAxis(0, 1); break;
        case OS_KEY_0: m_pattern.TurnAboutAxis(1, 1); break;
        case OS_KEY_MINUS: m_pattern.TurnAboutAxis(2, 1); break;
        // Three quarter turns equal one turn the other way, so this undoes MINUS.
        case OS_KEY_PLUS: m_pattern.TurnAboutAxis(2, 3); break;
        case OS_KEY_LEFT: m_offset[0] -= 1; break;
        case OS_KEY_RIGHT: m_offset[0] += 1; break;
        case OS_KEY_DOWN: m_offset[1] -= 1; break;
        case OS_KEY_UP: m_offset[1] += 1; break;
        case OS_KEY_PAGEDOWN: m_offset[2] -= 1; break;
        case OS_KEY_PAGEUP: m_offset[2] += 1; break;
        // Resets only the offset; turns stay until the pattern is copied again.
        case OS_KEY_HOME: m_offset = LRV_Vec3i(0, 0, 0); break;
        default: matched = false;
        }
    }
    // Runs even when the key already matched, so the refresh below uses the mode of the modifiers
    // now held.
    const bool modeChanged = ApplyModifierMode(key.modifiers);
    if (matched || modeChanged) {
        RefreshPreview();
        return true;
    }
    return false;
}

bool QD_PatternBrush::OnKeyUp(const OS_KeyEvent& key)
{
    if (m_dragging || Navigating())
        return true;
    // Letting go of a modifier can change the mode without any mouse move, so the preview is
    // refreshed from here as well.
    if (ApplyModifierMode(key.modifiers)) {
        RefreshPreview();
        return true;
    }
    return false;
}

// The environment must not be null. Marking the node dirty forces a fresh copy, since Deactivate
// emptied the pattern and the list may have changed without the link.
void QD_PatternBrush::Activate(QD_Env* env)
{
    m_env = env;
    if (env->m_patterns)
        env->m_patterns->m_changed.AddLink(&m_patternNode);
    m_patternNode.MarkDirty();
    BindPreviewBuilder([this] { UpdatePatternPreview(); });
    ActivateSculpt(env);
}

void QD_PatternBrush::Deactivate()
{
    // The pattern list must not keep a link to this brush's node, and m_env is still needed to
    // reach it, so this precedes the base call.
    if (m_env && m_env->m_patterns)
        m_env->m_patterns->m_changed.RemoveLink(&m_patternNode);
    m_pattern.Reset(LRV_Vec3i(1, 1, 1));
    // Gives back the voxel storage while the brush is inactive; the next activation copies the
    // pattern again.
    m_pattern.voxels.SetCapacity(0);
    QD_LineBrush::Deactivate();
}
