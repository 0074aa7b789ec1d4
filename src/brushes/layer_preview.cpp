/*
 * Previews a change of a whole layer by running a map program into the preview volume, then
 * follows or commits that change for a brush. RunLayerPreview fills the volume first and sets the
 * preview record last, so a failed start leaves the record as it was.
 */
#include "brushes/layer_preview.h"

#include "brushes/sculpt_brush.h"
#include "editor/env.h"
#include "render/map_program.h"
#include "render/model_renderer.h"

const QD_Volume& EditedLayer(const QD_ModelEditor& editor)
{
    return editor.m_selection.isEmpty ? editor.m_base : editor.m_selection;
}

bool RunLayerPreview(QD_Env& env, GLuint* program, const char* snippet, const QD_IntBox& srcBound,
                     const QD_IntBox& dstBound, const std::function<void(GLuint)>& setUniforms)
{
    QD_ModelRenderer* renderer = env.m_modelRenderer.get();
    if (dstBound.IsEmpty() || !renderer || !CompileMapProgram(program, snippet))
        return false;
    QD_ModelEditor& ed = env.m_modelEditor;
    const bool toSelection = !ed.m_selection.isEmpty;
    ed.m_previewVolume.Resize(ed.m_size);
    // The program must be current before setUniforms runs, because glUniform calls act on the
    // bound program.
    GLEntryTable::glUseProgram(*program);
    setUniforms(*program);
    renderer->RunMapProgram(program, EditedLayer(ed), ed.m_previewVolume, srcBound, dstBound);
    ed.MarkPreviewCells(QD_ModelEditor::kEverywhere);
    GLEntryTable::glUseProgram(0);
    ed.m_previewMode = 1;
    ed.m_previewActive = true;
    ed.m_previewStale = false;
    ed.m_previewFromPlane = false;
    // The flag and the hidden layer both follow the layer EditedLayer chose, so the preview
    // replaces exactly its own source.
    ed.m_previewModifiesSelection = toSelection;
    ed.m_previewHiddenLayer = toSelection ? QD_ModelEditor::kSelectionLayer : QD_ModelEditor::kBaseLayer;
    return true;
}

void FollowLayerChange(QD_SculptBrush& brush, bool changed)
{
    if (!brush.m_env)
        return;
    if (changed)
        brush.RefreshPreviewRecord();
    else
        brush.ClearPreview();
}

void CommitLayerChange(QD_SculptBrush& brush, bool changed)
{
    if (!brush.m_env)
        return;
    if (changed) {
        brush.BeginEdit();
        brush.CommitEdit();
    } else {
        brush.ClearPreview();
    }
}

void DropPreview(QD_SculptBrush& brush)
{
    brush.RefreshPreviewRecord();
    // Set after the refresh; the line and face brushes' UpdatePreview return at once while it is
    // set.
    brush.Editor().m_previewStale = true;
}
