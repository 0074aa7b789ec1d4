/*
 * Ties the console keywords of the whole-model voxel edits to the classes that carry them out, as
 * a constant table. Each row pairs a keyword with the group kGeneralCommands and the NewCommand
 * instance for its class, so the class declarations must be visible here. The table is private to
 * this source and is handed out through one exported family object.
 */
#include "commands/voxel/voxel_edit_commands.h"

#include "commands/voxel/fill_edits.h"
#include "commands/voxel/transform_edits.h"

namespace {

const QD_CommandFactory kRows[] = {
    {"zero", kGeneralCommands, NewCommand<QD_CMD_Clear>},
    {"full", kGeneralCommands, NewCommand<QD_CMD_Full>},
    {"fill", kGeneralCommands, NewCommand<QD_CMD_Fill>},
    {"rev", kGeneralCommands, NewCommand<QD_CMD_Reverse>},
    {"del_col", kGeneralCommands, NewCommand<QD_CMD_RemoveByColor>},
    {"flood", kGeneralCommands, NewCommand<QD_CMD_FloodFill>},
    {"dil", kGeneralCommands, NewCommand<QD_CMD_Dilation>},
    {"ero", kGeneralCommands, NewCommand<QD_CMD_Erosion>},
    {"prim", kGeneralCommands, NewCommand<QD_CMD_Prim>},
    {"flip", kGeneralCommands, NewCommand<QD_CMD_Flip>},
    {"loop", kGeneralCommands, NewCommand<QD_CMD_Loop>},
    {"scale", kGeneralCommands, NewCommand<QD_CMD_Scale>},
    {"x2", kGeneralCommands, NewCommand<QD_CMD_Scale2X>},
    {"xh", kGeneralCommands, NewCommand<QD_CMD_ScaleHalf>},
    {"shear", kGeneralCommands, NewCommand<QD_CMD_Shear>},
    {"rot", kGeneralCommands, NewCommand<QD_CMD_Rotate>},
    {"rot90", kGeneralCommands, NewCommand<QD_CMD_Rot90>},
    {"repeat", kGeneralCommands, NewCommand<QD_CMD_Repeat>},
    {"mir", kGeneralCommands, NewCommand<QD_CMD_MirrorModel>},
    {"dia", kGeneralCommands, NewCommand<QD_CMD_DiagonalModel>},
};

} // namespace

// The extern declaration in the included header gives this const object external linkage; without
// it, it would be private to this source like kRows.
const QD_CommandFamily kVoxelEditCommands{kRows};
