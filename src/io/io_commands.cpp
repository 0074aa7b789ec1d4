#include "io/io_commands.h"

#include "io/project_commands.h"

namespace {

const QD_CommandFactory kRows[] = {
    {"new", kGeneralCommands, NewCommand<QD_CMD_NewProject>},
    {"open", kGeneralCommands, NewCommand<QD_CMD_LoadProject>},
    {"recover", kGeneralCommands, NewCommand<QD_CMD_RecoverProject>},
    {"save", kGeneralCommands, NewCommand<QD_CMD_SaveProject>},
    {"saveas", kGeneralCommands, NewCommand<QD_CMD_SaveAsProject>},
    {"name", kGeneralCommands, NewCommand<QD_CMD_RenameProject>},
    {"del", kGeneralCommands, NewCommand<QD_CMD_DeleteProject>},
    {"dup", kGeneralCommands, NewCommand<QD_CMD_DupProject>},
};

} // namespace

const QD_CommandFamily kIoCommands(kRows);
