/*
 * Binds each console word of the palette family to the factory that creates its command object,
 * and publishes the rows as one family.
 */
#include "commands/voxel/palette_commands.h"

#include "commands/voxel/colour_edits.h"
#include "commands/voxel/material_commands.h"
#include "commands/voxel/pal_command.h"
#include "commands/voxel/palette_files.h"
#include "commands/voxel/palette_select.h"

namespace {

const QD_CommandFactory kRows[] = {
    {"i_pal", kGeneralCommands, NewCommand<QD_CMD_ImportPalette>},
    {"o_pal", kGeneralCommands, NewCommand<QD_CMD_ExportPalette>},
    {"index", kGeneralCommands, NewCommand<QD_CMD_ColorIndex>},
    {"rgb", kGeneralCommands, NewCommand<QD_CMD_RGB>},
    {"pal", kGeneralCommands, NewCommand<QD_CMD_PAL>},
    {"pal_sel", kGeneralCommands, NewCommand<QD_CMD_PaletteSelect>},
    {"pal_set", kGeneralCommands, NewCommand<QD_CMD_PaletteSetColor>},
    {"pal_add", kGeneralCommands, NewCommand<QD_CMD_PaletteAddColor>},
    {"pal_mul", kGeneralCommands, NewCommand<QD_CMD_PaletteMulColor>},
    {"mtl_reset", kGeneralCommands, NewCommand<QD_CMD_Material_Reset>},
    {"mtl_copy", kGeneralCommands, NewCommand<QD_CMD_Material_Copy>},
    {"mtl_paste", kGeneralCommands, NewCommand<QD_CMD_Material_Paste>},
};

} // namespace

// A const at namespace scope is local to its source file by default; the extern declaration in the
// included header is what lets other files link to this one.
const QD_CommandFamily kPaletteCommands{kRows};
