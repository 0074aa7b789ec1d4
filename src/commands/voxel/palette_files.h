#pragma once

// Palettes from and to picture files, through the image plug-ins chosen by
// the file's extension.
//
//   i_pal <word> [path]   the colours of a picture become the palette in
//                         display order: a strip of up to 256 pixels gives
//                         positions 1..255 its first 255 pixels, a larger
//                         picture its first 255 distinct colours; positions
//                         it does not fill become grey (75, 75, 75). The word
//                         "sel" with the setting "import_pal_sel" on changes
//                         only the selected colours (each takes the picture's
//                         colour at its own position). Undoable. Without a
//                         path the open dialog asks in the palette folder.
//   o_pal                 writes the palette as a 256 x 1 RGBA picture:
//                         pixel i holds display position i + 1, the last
//                         pixel the empty colour (0, 0, 0, 0). The save
//                         dialog proposes the scene's name in the palette
//                         folder.
//
// Only 8-bit RGB and RGBA pictures hold a palette; any other picture is
// refused like an unreadable file.

#include "commands/voxel/palette_edit.h"

#include <memory>
#include <string>

class LRV_Image;

class QD_CMD_ImportPalette : public QD_CMD_PaletteEdit {
public:
    static const LRV_ClassInfo classInfo;
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }

    QD_CMD_ImportPalette() { m_tellSelection = true; }

    // A word (else false), then an optional quoted path or long block.
    bool ParseArgs(const char* args) override;
    // LoadInto a copy of the scene palette, then swap it in.
    bool Execute() override;

    // Reads the file (asking for one when there is no path) into palette;
    // false, with an "[Error]" line, when there is none or it holds no
    // palette.
    bool LoadInto(QD_Palette& palette);

    bool m_selectionOnly = false;
    std::string m_path;
};

class QD_CMD_ExportPalette : public QD_CMD {
public:
    static const LRV_ClassInfo classInfo;
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }

    bool Execute() override;
};

// The import of a file dropped on the palette grid: selected colours only
// when the setting "import_pal_sel" is on, as "i_pal sel <path>".
std::shared_ptr<LRV_Command> MakeImportPaletteCommand(const std::string& path);

// The display table of a palette picture: positions filled from the pixels of
// an 8-bit RGB or RGBA picture, the rest grey. False for any other format.
bool PaletteFromImage(const LRV_Image& image, QD_DisplayTable& table);

// The picture o_pal writes.
void PaletteStrip(const QD_Palette& palette, LRV_Image& image);
