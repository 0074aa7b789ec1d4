#pragma once

// "pal <word> [arguments]": whole-palette operations, undoable, never merged.
// The edited palette is built when the line is read; running the command
// swaps it in (and records nothing when it equals the palette shown).
//
//   bw                      greys from white at position 1 to (1, 1, 1) at 255
//   mac                     the built-in default palette, in display order
//   fill <colour>           every position 1..255
//   mask [<colour>]         colours no model of the scene uses get the colour;
//                           without one they become the palette selection
//   set <position> <colour> the colour shown at the position
//   rgb <colour>            the selected colours (or the current one)
//   paste                   "rgb" with the clipboard's text
//   paste_region            the colours "pal_sel copy_region" stored, back at
//                           their positions, which become the selection
//   grad <cols> <rows> <cell1> <cell2> <r1 g1 b1> <r2 g2 b2>
//                           the rectangle of grid cells between two display
//                           positions, a gradient (or one colour)
//   reset                   display order = colour index order
//   swap <cols> <rows> <from> <to>
//                           the selected colours move in the grid by the
//                           offset between two cells (display order only)
//   sort <keys>             display order by keys r g b h s v, each after an
//                           optional "+" (ascending) or "-"; the last key given
//                           is the primary one; the selected colours only when
//                           more than one is selected
//
// Grid operations refuse a grid of no columns or rows.

#include "commands/voxel/palette_edit.h"

#include <string>

class QD_ArgReader;

class QD_CMD_PAL : public QD_CMD_PaletteEdit {
public:
    static const LRV_ClassInfo classInfo;
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }

    QD_CMD_PAL() { m_tellSelection = true; }

    // Reads the word and runs the operation on a copy of the scene palette.
    bool ParseArgs(const char* args) override;
    // Swaps the copy in; false when it equals the scene palette. "pal mask"
    // without a colour has done its work (the palette selection) already:
    // true, and nothing is recorded.
    bool Execute() override;
    bool IsUndoable() const override { return !m_selectionOnly; }

    std::string m_word; // lower-cased
    bool m_selectionOnly = false;

private:
    bool Mask(QD_ArgReader& in);
    bool Grad(QD_ArgReader& in);
    bool Swap(QD_ArgReader& in);
    bool Sort(QD_ArgReader& in);
    bool PasteRegion();
    void Recolour(const LRV_RGBA8& colour);
};
