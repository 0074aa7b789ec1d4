#include "commands/scene/scene_commands.h"

#include "commands/scene/grouping.h"
#include "commands/scene/node_boolean.h"
#include "commands/scene/node_clipboard.h"
#include "commands/scene/node_size.h"
#include "commands/scene/selection_transforms.h"
#include "commands/scene/transform_nodes.h"

namespace {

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
};

} // namespace

const QD_CommandFamily kSceneCommands(kRows);
