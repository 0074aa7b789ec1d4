/*
 * Binds seven console words to the command classes that run them and publishes the rows as one
 * command family.
 */
#include "commands/voxel/shell_family.h"

#include "commands/voxel/camera_command.h"
#include "commands/voxel/cmd_command.h"
#include "commands/voxel/note_command.h"
#include "commands/voxel/reset_command.h"
#include "commands/voxel/scene_report.h"
#include "commands/voxel/ui_command.h"

namespace {

// A row holds the word, its group and a function that makes the command; a new word needs its own
// row here.
const QD_CommandFactory kRows[] = {
    {"reset", kGeneralCommands, NewCommand<QD_CMD_Reset>}, {"note", kGeneralCommands, NewCommand<QD_CMD_Note>},
    {"cmd", kGeneralCommands, NewCommand<QD_CMD_Cmd>},     {"ui", kGeneralCommands, NewCommand<QD_CMD_UI>},
    {"cam", kGeneralCommands, NewCommand<QD_CMD_Camera>},  {"info", kGeneralCommands, NewCommand<QD_CMD_Info>},
    {"log", kGeneralCommands, NewCommand<QD_CMD_Log>},
};

} // namespace

const QD_CommandFamily kShellFamilyRows{kRows};
