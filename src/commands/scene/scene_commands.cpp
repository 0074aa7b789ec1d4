/*
 * Binds the console keywords of the scene-graph commands to the classes that carry them out.
 * Nothing runs here: a row only pairs a keyword with a NewCommand instantiation, and the whole
 * table is handed out as one family object. Arguments are left to the classes; QD_CMD_MoveObjects,
 * for one, reads the text in its ParseArgs and keeps the result for Execute. A new command needs
 * its header included above and a row in the table.
 */
#include "commands/scene/scene_commands.h"

#include "commands/scene/anim_frame.h"
#include "commands/scene/child_order.h"
#include "commands/scene/group_navigation.h"
#include "commands/scene/grouping.h"
#include "commands/scene/keyframe_edit.h"
#include "commands/scene/layer_commands.h"
#include "commands/scene/node_attributes.h"
#include "commands/scene/node_boolean.h"
#include "commands/scene/node_clipboard.h"
#include "commands/scene/node_create.h"
#include "commands/scene/node_selection.h"
#include "commands/scene/node_size.h"
#include "commands/scene/selection_transforms.h"
#include "commands/scene/transform_nodes.h"

namespace {

// A keyword alone does not identify a row: "shrink", "aadd", "adel" and "arev" each stand twice,
// once under kModelCommands and once under kWorldCommands, with a different class each time.
// "shrink", for example, crops the open model through QD_CMD_FitShapeSize in one row and the
// models under the selected nodes through QD_CMD_FitNodesSize in the other. Keep the pair of
// keyword and second column unique when adding rows. QD_CMD_SelectNodes, QD_CMD_DeselectNodes and
// QD_CMD_ReselectNodes have no row because their node lists are filled in by code.
const QD_CommandFactory kRows[] = {
    // Transforms, clipboard, grouping, booleans and sizes.
    {"size", kGeneralCommands, NewCommand<QD_CMD_Resize>},
    {"shrink", kModelCommands, NewCommand<QD_CMD_FitShapeSize>},
    {"shrink", kWorldCommands, NewCommand<QD_CMD_FitNodesSize>},
    {"ocopy", kGeneralCommands, NewCommand<QD_CMD_CopyNodes>},
    {"ocut", kGeneralCommands, NewCommand<QD_CMD_CutNodes>},
    {"opaste", kGeneralCommands, NewCommand<QD_CMD_PasteNodes>},
    {"ooper", kGeneralCommands, NewCommand<QD_CMD_OperandNodes>},
    {"opos", kGeneralCommands, NewCommand<QD_CMD_PosObjects>},
    {"omove", kGeneralCommands, NewCommand<QD_CMD_MoveObjects>},
    {"orot", kGeneralCommands, NewCommand<QD_CMD_RotObjects>},
    {"oflip", kGeneralCommands, NewCommand<QD_CMD_FlipObjects>},
    {"oalign", kGeneralCommands, NewCommand<QD_CMD_AlignObjects>},
    {"m_copy", kGeneralCommands, NewCommand<QD_CMD_CopyTransform>},
    {"m_paste", kGeneralCommands, NewCommand<QD_CMD_PasteTransform>},
    {"ounion", kGeneralCommands, NewCommand<QD_CMD_UnionSelection>},
    {"ointer", kGeneralCommands, NewCommand<QD_CMD_IntersectSelection>},
    {"osub", kGeneralCommands, NewCommand<QD_CMD_SubtractSelection>},
    {"orep", kGeneralCommands, NewCommand<QD_CMD_ReplaceSelection>},
    {"ogroup", kGeneralCommands, NewCommand<QD_CMD_GroupSelection>},
    {"oungroup", kGeneralCommands, NewCommand<QD_CMD_UngroupSelection>},
    {"opack", kGeneralCommands, NewCommand<QD_CMD_PackSelection>},
    {"ounpack", kGeneralCommands, NewCommand<QD_CMD_UnpackSelection>},
    // Nodes, selection, navigation, order, attributes, layers, animation.
    {"onew", kGeneralCommands, NewCommand<QD_CMD_NewNode>},
    {"onewpatt", kGeneralCommands, NewCommand<QD_CMD_AddPattern>},
    {"odel", kGeneralCommands, NewCommand<QD_CMD_DeleteSelection>},
    {"osel_all", kGeneralCommands, NewCommand<QD_CMD_SelectAllNodes>},
    {"osel_none", kGeneralCommands, NewCommand<QD_CMD_DeselectAllNodes>},
    {"osel_inv", kGeneralCommands, NewCommand<QD_CMD_SelectInvNodes>},
    {"osel_layer", kGeneralCommands, NewCommand<QD_CMD_SelectNodesByLayer>},
    {"oref2obj", kGeneralCommands, NewCommand<QD_CMD_RefsToObjects>},
    {"olevel", kGeneralCommands, NewCommand<QD_CMD_LevelMove>},
    {"order", kGeneralCommands, NewCommand<QD_CMD_Order>},
    {"sort", kGeneralCommands, NewCommand<QD_CMD_Sort>},
    {"oname", kGeneralCommands, NewCommand<QD_CMD_NameNode>},
    {"ohide", kGeneralCommands, NewCommand<QD_CMD_HideNode>},
    {"oexpand", kGeneralCommands, NewCommand<QD_CMD_ExpandNode>},
    {"lay_sel", kGeneralCommands, NewCommand<QD_CMD_SetLayer>},
    {"lay_vis", kGeneralCommands, NewCommand<QD_CMD_ToggleLayer>},
    {"lay_name", kGeneralCommands, NewCommand<QD_CMD_LayerName>},
    {"lay_col", kGeneralCommands, NewCommand<QD_CMD_LayerColor>},
    {"lay_sort", kGeneralCommands, NewCommand<QD_CMD_SortLayersByName>},
    {"aset", kGeneralCommands, NewCommand<QD_CMD_AnimSet>},
    {"asel", kGeneralCommands, NewCommand<QD_CMD_AnimSelect>},
    {"astep", kGeneralCommands, NewCommand<QD_CMD_StepFrame>},
    {"aadd", kModelCommands, NewCommand<QD_CMD_AddShapeFrame>},
    {"adel", kModelCommands, NewCommand<QD_CMD_DeleteShapeFrames>},
    {"arev", kModelCommands, NewCommand<QD_CMD_ReverseShapeFrames>},
    {"aadd", kWorldCommands, NewCommand<QD_CMD_AddXformFrame>},
    {"adel", kWorldCommands, NewCommand<QD_CMD_DeleteXformFrames>},
    {"arev", kWorldCommands, NewCommand<QD_CMD_ReverseXformFrames>},
};

} // namespace

// The extern declaration in the header gives this const object external linkage; without that
// include it would be private to this file and users of the header would fail to link.
const QD_CommandFamily kSceneCommands(kRows);
