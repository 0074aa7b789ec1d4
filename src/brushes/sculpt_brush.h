#pragma once

// QD_SculptBrush: the stroke of the brushes that edit voxels. A stroke runs
// from the press to the release as one undoable model edit: the press takes
// the document's before snapshot into a pending QD_CMD_ModelEdit, the brush
// rebuilds its preview (the model editor's preview volume, or its plane
// masks) while the button is held, and the release blends the preview into
// the edited layer on the GPU and hands the command to the environment's
// command hook and history, which takes the after snapshot (no step when
// nothing changed).
//
// Sculpt modes: 1 attach, 2 erase, 3 paint, 4 select (replace the
// selection), 5 add to the selection, 6 remove from it. The base mode is the
// brush's own; modifier keys give the current mode (ApplyModifierMode).
//
// The preview record lives in QD_ModelEditor: m_previewMode, m_previewActive,
// m_previewStale (cleared), m_previewFromPlane (projected),
// m_previewModifiesSelection and m_previewHiddenLayer; m_previewChanged is the
// preview node, whose update runs the active brush's preview builder.

#include "brushes/model_editor_brush.h"

#include <memory>

#include "scene/int_box.h"

class QD_CMD_ModelEdit;
struct QD_Volume;

class QD_SculptBrush : public QD_ModelEditorBrush {
public:
    explicit QD_SculptBrush(int baseMode) : m_baseMode(baseMode), m_mode(baseMode) {}

    // The press of a one-edit stroke: redraw, the stroke flag, the mode of
    // the press's modifiers and the pending edit.
    void BeginStroke(const OS_MouseState& mouse);
    // The release of a shape stroke: the edit committed, the hover status
    // shown and the stroke ended.
    void CommitShapeStroke();
    // The layer a whole-layer selection searches: the preview's hidden layer
    // while one is shown, else the base for modes 4 and 5, the selection for
    // 6, and for the other modes the layer the preview edits.
    int SelectionSourceLayer() const;
    // The current mode from the base mode and a whole modifier mask; true
    // when it changed.
    bool ApplyModifierMode(int modifiers);
    // The pending edit with the document's before snapshot; mode 4 clears
    // the selection first.
    void BeginEdit();
    // Preview up to date, blended, (de)selected for the select modes, the
    // pending edit issued, preview cleared.
    void CommitEdit();
    // The preview into the edited layer; false when there was nothing to do.
    bool ApplyPreview();
    // One GPU pass over the whole of source into dest: bm = the blend rule
    // (1 attach, 2 erase, 3 paint, 4 intersection mask, else a copy), stamp 0
    // none, 2 the preview volume, 3 the plane masks. False without a model
    // renderer or when the program does not compile.
    bool BlendOnGpu(const QD_Volume& source, QD_Volume& dest);
    // The same rules for a volume stamp, on the CPU and only inside the
    // preview box (outside it the stamp is 0, which the rules leave alone).
    // BlendInPlace blends the stamp into target (mode 1..3) and returns the
    // box of the cells that changed; BlendMask writes the intersection mask
    // of source and stamp into dest (sized to source, 0 outside the box);
    // false when the stamp is not of source's size.
    QD_IntBox BlendInPlace(QD_Volume& target) const;
    bool BlendMask(const QD_Volume& source, QD_Volume& dest) const;
    // Resets the preview record (once; a cleared record is left alone).
    void ClearPreview();
    // Inside a preview builder: the record zeroed and marked cleared, without
    // marking the preview node (it is being updated).
    void SetPreviewCleared();
    // Arms the preview record with the current mode and settings.
    void ArmPreview(bool projected);
    // The record zeroed, cleared flag included, and the preview node marked
    // so that the builder runs again.
    void RefreshPreviewRecord();
    void ActivateSculpt(QD_Env* env);
    void DeactivateSculpt();
    // Binds a preview builder to the preview node (an empty one drops it).
    void BindPreviewBuilder(std::function<void()> builder);

    int m_baseMode = 0;
    int m_mode = 0;
    bool m_blendOnCommit = true;
    std::shared_ptr<QD_CMD_ModelEdit> m_pendingEdit;
};

// The blend rule of one cell: a the source value, t the stamp value.
int BlendCell(int bm, int a, int t);
// The bm uniform of a sculpt mode (the selection modes all take the
// intersection mask).
int BlendRuleOfMode(int mode);
