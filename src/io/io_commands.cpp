/*
 * Links the names of the project, import, export, pattern, component and image commands to
 * functions that create the matching command objects, and hands the whole list over as one command
 * family.
 */
#include "io/io_commands.h"

#include "io/component_commands.h"
#include "io/denoise_command.h"
#include "io/export_command.h"
#include "io/ibl_command.h"
#include "io/import_commands.h"
#include "io/pattern_commands.h"
#include "io/project_commands.h"
#include "io/snap_command.h"

namespace {

// Each row pairs a name with NewCommand instantiated for one class, so adding a command takes a
// row here and the header that declares its class.
const QD_CommandFactory kRows[] = {
    {"new", kGeneralCommands, NewCommand<QD_CMD_NewProject>},
    {"open", kGeneralCommands, NewCommand<QD_CMD_LoadProject>},
    {"recover", kGeneralCommands, NewCommand<QD_CMD_RecoverProject>},
    {"save", kGeneralCommands, NewCommand<QD_CMD_SaveProject>},
    {"saveas", kGeneralCommands, NewCommand<QD_CMD_SaveAsProject>},
    {"name", kGeneralCommands, NewCommand<QD_CMD_RenameProject>},
    {"del", kGeneralCommands, NewCommand<QD_CMD_DeleteProject>},
    {"dup", kGeneralCommands, NewCommand<QD_CMD_DupProject>},
    {"i", kGeneralCommands, NewCommand<QD_CMD_ImportProject>},
    {"i_model", kGeneralCommands, NewCommand<QD_CMD_ImportModel>},
    {"o", kGeneralCommands, NewCommand<QD_CMD_ExportProject>},
    {"i_patt", kGeneralCommands, NewCommand<QD_CMD_ImportPattern>},
    {"s_patt", kGeneralCommands, NewCommand<QD_CMD_CreatePatternFromSelection>},
    {"o_comp", kGeneralCommands, NewCommand<QD_CMD_ExportComponent>},
    {"i_comp", kGeneralCommands, NewCommand<QD_CMD_ImportComponent>},
    {"ibl", kGeneralCommands, NewCommand<QD_CMD_ImportIBL>},
    {"snap", kGeneralCommands, NewCommand<QD_CMD_Snap>},
    {"denoise", kGeneralCommands, NewCommand<QD_CMD_Denoiser>},
};

} // namespace

// Defined after kRows because objects in one file are initialised in order of definition, so the
// rows are ready when this constructor receives them.
const QD_CommandFamily kIoCommands(kRows);
