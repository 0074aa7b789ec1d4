#pragma once

// The undoable base of the palette commands and the palette terms they share.
//
// The scene has one palette. A display position p (0..255) of the palette
// grid shows colour index inverseMap[p]; colour index c is shown at position
// indexMap[c]. The current colour index and the palette selection are colour
// indices (g_editorGlobals.m_colorIndex, m_paletteSelection).
//
// A palette edit keeps the other palette in m_palette: after Execute the
// palette from before the edit, the scene the edited one. Undo and redo
// exchange the two. Palette edits do not count toward the periodic backup.

#include "base/vec.h"
#include "editor/command_bases.h"

#include <array>
#include <cstdint>
#include <string>
#include <memory>
#include <vector>

class QD_Env;
class QD_Palette;

// The colour of entry 0 (the empty colour) in every palette the commands make.
constexpr LRV_RGBA8 kPaletteFixedColour{0, 0, 0, 0};

// A palette in display order: table[p] is the colour shown at position p.
using QD_DisplayTable = std::array<LRV_RGBA8, 256>;

// The scene's palette; null when the scene has none (yet).
std::shared_ptr<QD_Palette> GetScenePalette(const QD_Env& env);
// A copy of the scene's palette; an empty palette with identity maps when the
// scene has none.
std::shared_ptr<QD_Palette> CopyScenePalette(const QD_Env& env);

// The colour index shown at a display position; 0 out of range. Without a
// palette the maps count as identity.
int ColourAtPosition(const QD_Palette* palette, int position);
// The display position of a colour index; 0 out of range.
int PositionOfColour(const QD_Palette* palette, int colour);

// table[indexMap[c]] = colours[c]; table[0] the fixed colour.
QD_DisplayTable ToDisplayOrder(const QD_Palette& palette);
// colours[inverseMap[p]] = table[p] for every position; colours[0] the fixed
// colour.
void WriteDisplayOrder(const QD_DisplayTable& table, QD_Palette& palette);

// The display order itself: table[p] is the colour index shown at position p.
using QD_PositionTable = std::array<uint8_t, 256>;
QD_PositionTable ColoursByPosition(const QD_Palette& palette);
// Makes the palette show table[p] at position p and checks the maps (an order
// that is no permutation is reported and reset to the identity).
void SetColoursByPosition(QD_Palette& palette, const QD_PositionTable& table);

// The colour indices a colour edit changes: the palette selection, or the
// current colour index when nothing is selected.
std::vector<int> EditedIndices();

// Alpha 255 from index 1 on; colour 0 the fixed colour.
void NormalisePalette(QD_Palette& palette);

// No class record of its own: records of its subclasses name QD_CMD.
class QD_CMD_PaletteEdit : public QD_CMD {
public:
    bool IsUndoable() const override { return true; }
    // Undo and redo exchange the palettes again.
    void UndoImpl() override { SwapPalette(m_palette, m_tellSelection); }
    void RedoImpl() override { SwapPalette(m_palette, m_tellSelection); }

    // Normalises the stored palette, and when it differs from the scene's
    // (colours or display order) exchanges the two and tells the observers
    // (all entries; the selection too when notifySelection). False, nothing
    // exchanged, when they are equal.
    bool SwapPalette(std::shared_ptr<QD_Palette>& stored, bool notifySelection);

    std::shared_ptr<QD_Palette> m_palette;

protected:
    // Whether undo and redo also tell the selection observers.
    bool m_tellSelection = false;
};

// A palette edit of listed colour indices: m_palette is a copy of the scene
// palette taken when the command runs. "Same edit" for merging: the same
// class, channel text and index list.
class QD_CMD_ColourListEdit : public QD_CMD_PaletteEdit {
public:
    // The scene palette differs from the stored one.
    bool HasEffect() const override;
    // The newer command when it is of this command's class with the same
    // channel text and index list (same values, same order); else null.
    const QD_CMD_ColourListEdit* SameEdit(const std::shared_ptr<LRV_Command>& newer) const;

    std::vector<int> m_indices;
    std::string m_channel;
};
