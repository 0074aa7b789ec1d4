/*
 * Moves voxels between the model editor's base and selection layers, and between those layers and
 * the clipboard. Selecting by colour builds a mask volume and hands it to the editor, while copy
 * and cut turn one layer into a node copy that paste reads back, rotates, shifts and scatters into
 * the selection layer. Commands that write a layer's cells directly must refresh that layer
 * afterwards. Refusals come before the first change to the layers, so a refused command leaves the
 * voxels alone.
 */
#include "commands/voxel/selection_commands.h"

#include "base/meta_data.h"
#include "editor/command_args.h"
#include "editor/editor_globals.h"
#include "editor/env.h"
#include "scene/model.h"
#include "scene/node.h"
#include "scene/node_path.h"

#include <algorithm>

const LRV_ClassInfo QD_CMD_SelectInvVoxels::classInfo{"QD_CMD_SelectInvVoxels", &QD_CMD_ModelEdit::classInfo};
const LRV_ClassInfo QD_CMD_SelectAllVoxels::classInfo{"QD_CMD_SelectAllVoxels", &QD_CMD_ModelEdit::classInfo};
const LRV_ClassInfo QD_CMD_DeselectAllVoxels::classInfo{"QD_CMD_DeselectAllVoxels", &QD_CMD_ModelEdit::classInfo};
const LRV_ClassInfo QD_CMD_SelectByColor::classInfo{"QD_CMD_SelectByColor", &QD_CMD_ModelEdit::classInfo};
const LRV_ClassInfo QD_CMD_PasteVoxels::classInfo{"QD_CMD_PasteVoxels", &QD_CMD_ModelEdit::classInfo};
const LRV_ClassInfo QD_CMD_CutVoxels::classInfo{"QD_CMD_CutVoxels", &QD_CMD_ModelEdit::classInfo};
const LRV_ClassInfo QD_CMD_CopyVoxels::classInfo{"QD_CMD_CopyVoxels", &QD_CMD::classInfo};

namespace {

// The layer that copy and cut take: the selection when it holds voxels.
int ClipboardLayer(const QD_ModelEditor& editor)
{
    return editor.m_selection.isEmpty ? QD_ModelEditor::kBaseLayer : QD_ModelEditor::kSelectionLayer;
}

// Returns the editor's own volume, not a copy, so clearing it through the reference changes the
// model.
QD_Volume& LayerVolume(QD_ModelEditor& editor, int layer)
{
    return layer == QD_ModelEditor::kBaseLayer ? editor.m_base : editor.m_selection;
}

// The layer's voxels, at their edit-volume cells, as one node copy in the
// open node's world orientation on the document's current layer; it
// replaces the clipboard entry.
void StoreLayerCopy(QD_Env& env, const QD_Volume& layer)
{
    QD_ModelEditor& editor = env.m_modelEditor;
    QD_Model model(ClampModelSize(editor.m_size));
    layer.ToVoxelList(model.voxels);
    QD_NodeCopy copy;
    MakeNodeCopyFromModel(copy, editor.m_transform, model, env.m_document.m_layer);
    env.m_clipboard.Put(copy);
}

} // namespace

bool QD_CMD_SelectInvVoxels::Execute()
{
    if (!m_env)
        return false;
    QD_ModelEditor& editor = m_env->m_modelEditor;
    // Both flags are read before anything moves, because the calls below change them.
    const bool baseEmpty = editor.m_base.isEmpty;
    const bool selectionEmpty = editor.m_selection.isEmpty;
    if (baseEmpty && selectionEmpty)
        return Refuse("the model holds no voxels");
    // With one layer empty, inverting means moving the other layer across as a whole. Only when
    // both hold voxels are the layers exchanged, and then both need a refresh.
    if (selectionEmpty) {
        editor.SelectAll();
    } else if (baseEmpty) {
        editor.DeselectAll();
    } else {
        editor.ExchangeLayers();
        editor.RefreshLayers();
    }
    return true;
}

bool QD_CMD_SelectAllVoxels::Execute()
{
    if (!m_env)
        return false;
    m_env->m_modelEditor.SelectAll();
    return true;
}

bool QD_CMD_DeselectAllVoxels::Execute()
{
    if (!m_env)
        return false;
    m_env->m_modelEditor.DeselectAll();
    return true;
}

bool QD_CMD_SelectByColor::ParseArgs(const char* args)
{
    QD_ArgReader in(*this, args);
    m_mode = 0;
    // The mode is optional and stays 0 when absent; text after it makes parsing fail.
    return (in.AtEnd() || in.Int("mode", &m_mode)) && in.End();
}

bool QD_CMD_SelectByColor::Execute()
{
    if (!m_env)
        return false;
    QD_ModelEditor& editor = m_env->m_modelEditor;
    // Mode 0 first returns the old selection to the base layer, so that its voxels can be matched
    // again along with the rest.
    if (m_mode == 0)
        editor.DeselectAll();
    // Removing searches the selected voxels, adding searches those not yet selected.
    const QD_Volume& source = m_mode < 0 ? editor.m_selection : editor.m_base;
    // The editor's merge volume serves as scratch space, so whatever it held is overwritten.
    QD_Volume& mask = editor.m_mergeVolume;
    const std::vector<int>& selected = g_editorGlobals.m_paletteSelection;
    if (selected.empty()) {
        source.SelectByColor(mask, g_editorGlobals.m_colorIndex, 255);
    } else {
        // One lookup per cell replaces a search through the selected colours. With colours 3 and 7
        // selected, cells holding 3 or 7 become 255 in the mask and cells of other colours 0.
        uint8_t table[256] = {};
        for (int colour : selected)
            if (colour >= 0 && colour < 256)
                table[colour] = 255;
        mask.Resize(source.size);
        mask.Clear();
        const size_t count = std::min(source.cells.size(), mask.cells.size());
        for (size_t i = 0; i < count; ++i)
            mask.cells[i] = table[source.cells[i]];
    }
    if (m_mode < 0)
        editor.DeselectVoxels(mask);
    else
        editor.SelectVoxels(mask);
    return true;
}

bool QD_CMD_CopyVoxels::Execute()
{
    if (!m_env)
        return false;
    QD_SceneDocument& doc = m_env->m_document;
    QD_ModelEditor& editor = m_env->m_modelEditor;
    if (doc.m_path.empty() || !doc.IsShapeOpen())
        return Refuse(WhyNoModelOpen(*m_env));
    if (editor.m_base.isEmpty && editor.m_selection.isEmpty)
        return Refuse("the model holds no voxels");
    doc.FlushEditorLinks();
    StoreLayerCopy(*m_env, LayerVolume(editor, ClipboardLayer(editor)));
    return true;
}

bool QD_CMD_CutVoxels::Execute()
{
    if (!m_env)
        return false;
    QD_ModelEditor& editor = m_env->m_modelEditor;
    if (editor.m_base.isEmpty && editor.m_selection.isEmpty)
        return Refuse("the model holds no voxels");
    // Chosen once and kept, because clearing the volume can change the answer that decides which
    // layer to refresh.
    const int layer = ClipboardLayer(editor);
    QD_Volume& volume = LayerVolume(editor, layer);
    editor.ResetLayerModel(layer);
    // Must come before Clear(): volume refers to the live layer, and afterwards there would be
    // nothing left to copy.
    StoreLayerCopy(*m_env, volume);
    volume.Clear();
    if (layer == QD_ModelEditor::kBaseLayer)
        editor.RefreshBaseLayer();
    else
        editor.RefreshSelectionLayer();
    return true;
}

bool QD_CMD_PasteVoxels::Execute()
{
    if (!m_env)
        return false;
    QD_NodeCopy copy;
    if (!m_env->m_clipboard.Get(&copy))
        return Refuse("nothing was copied (copy, cut)");
    // The node commands share this clipboard entry, so it can hold several nodes or a group; only
    // a single shape node can become voxels.
    if (copy.selection.size() != 1 || !copy.selection[0])
        return Refuse("the clipboard holds several nodes, not one model");
    const QD_XformNode& node = *copy.selection[0];
    if (!node.child || !node.child->IsKindOf<QD_ShapeNode>())
        return Refuse("the clipboard holds a group, not a model");
    const auto& shape = static_cast<const QD_ShapeNode&>(*node.child);
    if (!shape.model || shape.model->voxels.Count() == 0)
        return Refuse("the copied model holds no voxels");

    // The model in the edit volume's orientation; the node's translation is
    // not used.
    QD_Model model(static_cast<const QD_Model&>(*shape.model));
    // Only the rotation is taken from the transform. The bounds are measured after it, since
    // turning the model can exchange its extents along the axes.
    model.Rotate(QD_PackedTransform::ToTransform(node.transform).r);
    const QD_IntBox bounds = model.GetBounds();
    if (!bounds.IsValid())
        return Refuse("the copied model holds no voxels");

    // Moved into the edit volume where it passes it, from index 0 when it is
    // larger; what still lies outside is cut off.
    QD_ModelEditor& editor = m_env->m_modelEditor;
    const LRV_Vec3i size = editor.m_size;
    LRV_Vec3i offset(0, 0, 0);
    // Each axis is handled alone, with max lying one past the last voxel. In a size of 40, bounds
    // 30 to 50 get offset -10 and land at 20 to 40. Bounds 0 to 60 first get -20, which would put
    // the minimum below 0, so the offset returns to 0 and cells 40 to 59 are cut off. Bounds -5 to
    // 10 get offset 5.
    for (int i = 0; i < 3; ++i) {
        if (bounds.max[i] > size[i])
            offset[i] = size[i] - bounds.max[i];
        if (bounds.min[i] + offset[i] < 0)
            offset[i] = -bounds.min[i];
    }
    LRV_Array<uint32_t>& voxels = model.voxels;
    int i = 0;
    while (i < voxels.Count()) {
        const uint32_t v = voxels[i];
        const LRV_Vec3i p = LRV_Vec3i(VoxelX(v), VoxelY(v), VoxelZ(v)) + offset;
        if (p[0] < 0 || p[1] < 0 || p[2] < 0 || p[0] >= size[0] || p[1] >= size[1] || p[2] >= size[2]) {
            // The last voxel takes the freed slot, so i stays where it is and that voxel is tested
            // next.
            voxels.RemoveSwapLast(i);
            continue;
        }
        // Packed only after the range test, so no negative or oversized coordinate reaches
        // PackVoxel.
        voxels[i] = PackVoxel(p[0], p[1], p[2], VoxelColour(v));
        ++i;
    }
    if (voxels.Count() == 0)
        return Refuse("no copied voxel fits into the model");

    // The last refusal lies behind, so the editor may change from here on. The old selection goes
    // down to the base layer first, leaving the pasted voxels as the whole selection.
    editor.DeselectAll();
    editor.ResetLayerModel(QD_ModelEditor::kSelectionLayer);
    ScatterVoxels(size, voxels, editor.m_selection);
    // The scatter writes cells directly, so the layer has to be refreshed after it.
    editor.RefreshSelectionLayer();
    return true;
}

namespace {

// Each typed word is paired with a factory for its command class; a new command needs a row here
// to be found by name.
const QD_CommandFactory kRows[] = {
    {"sel_col", kGeneralCommands, NewCommand<QD_CMD_SelectByColor>},
    {"sel_none", kGeneralCommands, NewCommand<QD_CMD_DeselectAllVoxels>},
    {"sel_all", kGeneralCommands, NewCommand<QD_CMD_SelectAllVoxels>},
    {"sel_inv", kGeneralCommands, NewCommand<QD_CMD_SelectInvVoxels>},
    {"copy", kGeneralCommands, NewCommand<QD_CMD_CopyVoxels>},
    {"paste", kGeneralCommands, NewCommand<QD_CMD_PasteVoxels>},
    {"cut", kGeneralCommands, NewCommand<QD_CMD_CutVoxels>},
};

} // namespace

const QD_CommandFamily kVoxelSelectionCommands{kRows};
