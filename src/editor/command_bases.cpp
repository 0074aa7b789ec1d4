/*
 * Runs undoable edits: Do takes a before snapshot, calls the command's Execute and takes an after
 * snapshot, and Undo and Redo move the document between the two. When the creator has already
 * taken the before snapshot, Do skips Execute and records the document as it stands. Whole-volume
 * edits supply Apply, whose result Execute checks in the merge volume and then swaps into one
 * layer. A refusal travels back as false, with its reason kept in the command.
 */
#include "editor/command_bases.h"

#include "base/text.h"
#include "editor/command_args.h"
#include "editor/editor_globals.h"
#include "editor/env.h"
#include "editor/user_actions.h"
#include "scene/node.h"
#include "scene/model.h"
#include "scene/palette.h"
#include "scene/scene.h"

#include <algorithm>

const LRV_ClassInfo QD_ICMD::classInfo{"QD_ICMD", &LRV_Command::classInfo};
const LRV_ClassInfo QD_CMD::classInfo{"QD_CMD", &QD_ICMD::classInfo};

bool QD_CMD::ParseArgs(const char* args)
{
    return QD_NoArguments(*this, args);
}
const LRV_ClassInfo QD_CMD_ModelEdit::classInfo{"QD_CMD_ModelEdit", &QD_CMD::classInfo};
const LRV_ClassInfo QD_CMD_NodeEdit::classInfo{"QD_CMD_NodeEdit", &QD_CMD::classInfo};

namespace {

// An equal model replaces the newer copy in the before snapshot, so that both
// snapshots hold one object when a layer did not change.
void ShareIfEqual(std::shared_ptr<QD_Model>& before, const std::shared_ptr<QD_Model>& after)
{
    // The address test comes first, so the content comparison runs only for two distinct, non-null
    // models.
    if (before && after && before != after && before->Equals(*after))
        before = after;
}

} // namespace

std::string WhyNoModelOpen(const QD_Env& env)
{
    const QD_SceneDocument& doc = env.m_document;
    const auto& selected = doc.m_selection.selection;
    // A selected entry may be null or have no child, so both are tested before the kind.
    const bool modelSelected = std::any_of(selected.begin(), selected.end(), [](const auto& x) {
        return x && x->child && x->child->template IsKindOf<QD_ShapeNode>();
    });
    // The hint is added only when a selected node holds a shape and no shape is open yet;
    // otherwise the plain reason stands.
    if (!modelSelected || doc.IsShapeOpen())
        return kRefuseNoModelOpen;
    return std::string(kRefuseNoModelOpen) + "; open the selected one with " + ActionWithKey(env, "olevel -2");
}

bool QD_CMD_ModelEdit::Do()
{
    if (!m_env)
        return false;
    QD_SceneDocument& doc = m_env->m_document;
    if (!doc.IsShapeOpen())
        return Refuse(WhyNoModelOpen(*m_env));
    if (!m_before.IsTaken()) {
        doc.SaveState(m_before);
        if (!Execute())
            return false;
    }
    doc.SaveState(m_after);
    ShareIfEqual(m_before.m_editor.baseModel, m_after.m_editor.baseModel);
    ShareIfEqual(m_before.m_editor.selectionModel, m_after.m_editor.selectionModel);
    // Equal models were made one object above, so comparing addresses is enough to tell whether
    // either layer changed.
    if (m_before.m_editor.baseModel == m_after.m_editor.baseModel &&
        m_before.m_editor.selectionModel == m_after.m_editor.selectionModel) {
        doc.RestoreState(m_before);
        return RefuseUnlessSaid(kRefuseNoChange);
    }
    return true;
}

bool QD_CMD_NodeEdit::Do()
{
    if (!m_env)
        return false;
    // Also true when the creator took the before snapshot, so the after snapshot then records the
    // creator's own changes.
    if (!SnapshotAndExecute())
        return false;
    m_env->m_document.SaveState(m_after);
    return true;
}

bool QD_CMD_SnapshotEdit::SnapshotAndExecute()
{
    if (m_before.IsTaken())
        return true;
    // The commit precedes the snapshot, so the before state holds the open node with its pending
    // edit already in its model, and undoing this step goes back no further than that.
    CommitPendingModelEdit();
    m_env->m_document.SaveState(m_before);
    return Execute();
}

void QD_CMD_SnapshotEdit::CommitPendingModelEdit()
{
    m_env->m_document.CommitEditor();
}

// The first restore tells whether the document stood where the command
// left it; when it did not, the document is only brought there.
bool QD_CMD_SnapshotEdit::Undo()
{
    // Cleared on each call, so StepDeferred speaks only of the latest undo or redo.
    m_stepDeferred = false;
    if (!m_env)
        return false;
    if (!m_env->m_document.RestoreState(m_after)) {
        m_stepDeferred = true;
        return false;
    }
    // UndoImpl runs while the after state is in place. The before snapshot is restored last and so
    // has the final word on what it covers, such as selection, transforms and models.
    UndoImpl();
    m_env->m_document.RestoreState(m_before);
    return true;
}

bool QD_CMD_SnapshotEdit::Redo()
{
    m_stepDeferred = false;
    if (!m_env)
        return false;
    // Mirrors Undo: the document must stand at the before state before RedoImpl may run.
    if (!m_env->m_document.RestoreState(m_before)) {
        m_stepDeferred = true;
        return false;
    }
    RedoImpl();
    m_env->m_document.RestoreState(m_after);
    return true;
}

bool QD_CMD_BufferEdit::Execute()
{
    if (!m_env)
        return false;
    QD_ModelEditor& editor = m_env->m_modelEditor;
    // The choice is stored in m_layer, so the refusal texts, the reset and the refresh below all
    // speak of the same layer.
    if (m_layer != QD_ModelEditor::kBaseLayer && m_layer != QD_ModelEditor::kSelectionLayer)
        m_layer = editor.m_selection.isEmpty ? QD_ModelEditor::kBaseLayer : QD_ModelEditor::kSelectionLayer;
    QD_Volume& layer = m_layer == QD_ModelEditor::kBaseLayer ? editor.m_base : editor.m_selection;
    QD_Volume& merge = editor.m_mergeVolume;
    // Apply reads the layer as const and writes to the merge volume, so a refusal up to the size
    // check leaves the layer's cells alone.
    if (!Apply(layer, merge)) {
        // Apply gives its own reason where it has one; otherwise an edit that
        // finds nothing to work on, or makes no difference, did nothing.
        if (layer.isEmpty)
            return RefuseUnlessSaid(m_layer == QD_ModelEditor::kBaseLayer ? "the model holds no voxels"
                                                                          : "the selection holds no voxels");
        return RefuseUnlessSaid(kRefuseNoChange);
    }

    const LRV_Vec3i s = merge.size;
    const LRV_Vec3i e = editor.m_size;
    // A result the edit volume cannot hold would leave a layer of another
    // size than its twin; refuse it before anything changes.
    for (int i = 0; i < 3; ++i)
        if (s[i] < 1 || s[i] > 256 || merge.CellCount() < s[0] * s[1] * s[2])
            return Refuse(FormatString("a result of %d x %d x %d cells is no model size (1 to 256 an axis)", s[0],
                                       s[1], s[2]));
    // The new box is centred on the old volume, in old cell coordinates. An axis going from 40 to
    // 20 cells gives min 20 - 10 = 10 and max 30; from 40 to 80 it gives min 20 - 40 = -20 and max
    // 60.
    if (s != e) {
        QD_IntBox box;
        for (int i = 0; i < 3; ++i) {
            box.min[i] = e[i] / 2 - s[i] / 2;
            box.max[i] = box.min[i] + s[i];
        }
        editor.Resize(box);
    } else {
        editor.ResetLayerModel(m_layer);
    }
    // Swapped after the resize or reset, which work on the old layer; the refresh follows because
    // it must see the new cells.
    layer.Swap(merge);
    if (m_layer == QD_ModelEditor::kBaseLayer)
        editor.RefreshBaseLayer();
    else
        editor.RefreshSelectionLayer();
    return true;
}

bool QD_CMD_BufferEdit::ParseColorIndex(const char* text, int* colour)
{
    QD_ArgReader in(*this, text);
    if (in.AtEnd()) {
        *colour = g_editorGlobals.m_colorIndex;
        return true;
    }
    int position = 0;
    if (!in.Int("colour", &position, 0, 255) || !in.End())
        return false;
    const std::shared_ptr<QD_Scene>& scene = m_env ? m_env->m_document.m_scene : nullptr;
    // Without a scene or palette, or with a position beyond either table, the current colour index
    // is used instead.
    const QD_Palette* palette = scene ? scene->palette.get() : nullptr;
    // The project's maps: inverseMap[display position] = colour index.
    if (palette && position < int(palette->colours.size()) && position < int(palette->inverseMap.size()))
        *colour = palette->inverseMap[size_t(position)];
    else
        *colour = g_editorGlobals.m_colorIndex;
    return true;
}
