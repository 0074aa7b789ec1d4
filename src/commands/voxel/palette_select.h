#pragma once

// Choosing colours: the current colour index ("index") and the palette
// selection ("pal_sel"). Neither is undoable; both tell the selection
// observers (palette event -2).
//
//   index <n>         the colour at display position n (1..255); -1 the
//                     position before the current colour's, -2 the one after
//   pal_sel sel       the selection the palette grid "pal" shows
//   pal_sel flag [m]  the colours the open model uses (of its selected voxels
//                     when there are some): m = 0 replaces the selection,
//                     m > 0 adds them, m < 0 removes them
//   pal_sel all | none | inv
//   pal_sel copy      the current colour as "r g b" on the clipboard
//   pal_sel copy_region
//                     the selected colours with their display positions into
//                     the environment's clipboard store ("pal paste_region")

#include "base/vec.h"
#include "editor/command_bases.h"

#include <string>
#include <utility>
#include <vector>

// What "pal_sel copy_region" stores: (colour, display position) pairs.
using QD_PaletteRegion = std::vector<std::pair<LRV_RGBA8, int>>;

class QD_CMD_ColorIndex : public QD_CMD {
public:
    static const LRV_ClassInfo classInfo;
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }

    bool ParseArgs(const char* args) override;
    // False for colour index 0 or beyond the palette.
    bool Execute() override;

    int m_index = 0;
};

class QD_CMD_PaletteSelect : public QD_CMD {
public:
    static const LRV_ClassInfo classInfo;
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }

    // Does the whole work; false for an unknown word, and for "flag" without
    // an open model.
    bool ParseArgs(const char* args) override;
    bool Execute() override { return true; }

    std::string m_word; // lower-cased
    int m_mode = 0; // of "flag"

private:
    bool SelectFromGrid();
    bool SelectUsedColours();
};
