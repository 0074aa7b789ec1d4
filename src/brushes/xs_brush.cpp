/*
 * Runs the loaded voxel shader over the brush's box into the preview volume, which is first
 * resized to the edited model.
 */
#include "brushes/xs_brush.h"

#include "brushes/layer_preview.h"
#include "editor/editor_globals.h"
#include "editor/env.h"
#include "render/model_renderer.h"

void QD_XSBrush::UpdateRegionPreview()
{
    if (!m_env)
        return;
    QD_ModelEditor& ed = Editor();
    if (ed.m_previewStale || ClearForEmptyBox())
        return;
    QD_ModelRenderer* renderer = m_env->m_modelRenderer.get();
    const GLuint program = g_editorGlobals.m_xsProgram;
    if (program == 0 || !renderer) {
        DropPreview(*this);
        return;
    }
    ed.m_previewVolume.Resize(ed.m_size);
    renderer->RunVoxelShader(&program, ed.m_previewVolume, LocalBox(m_box));
    // The shader run reports no written cells here, so the mark covers the whole volume.
    ed.MarkPreviewCells(QD_ModelEditor::kEverywhere);
    ArmPreview(false);
}
