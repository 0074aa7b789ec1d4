/*
 * Marks the brush's box in the model editor's preview plane masks and arms the preview, unless the
 * preview is stale or the box is empty.
 */
#include "brushes/box_brush.h"

#include "editor/editor_globals.h"
#include "scene/brush_shapes.h"

void QD_BoxBrush::UpdateRegionPreview()
{
    if (!m_env)
        return;
    QD_ModelEditor& ed = Editor();
    if (ed.m_previewStale || ClearForEmptyBox())
        return;
    // MarkBoxInPlaneMasks gets an inclusive maximum: local cells 2 to 5 exclusive become 2 to 4.
    QD_IntBox box = LocalBox(m_box);
    for (int i = 0; i < 3; ++i)
        box.max[i] -= 1;
    ed.m_previewPlane.assign(kPlaneMaskEntries, 0u);
    const auto& g = g_editorGlobals;
    const int value = m_mode == 1 || m_mode == 3 ? g.m_colorIndex : 255;
    MarkBoxInPlaneMasks(ed.m_size, reinterpret_cast<uint8_t*>(ed.m_previewPlane.data()), box,
                        LRV_Vec3i(g.m_bMirror[0], g.m_bMirror[1], g.m_bMirror[2]),
                        LRV_Vec3i(g.m_bAxis[0], g.m_bAxis[1], g.m_bAxis[2]), value);
    ArmPreview(true);
}
