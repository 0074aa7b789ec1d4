/*
 * Holds what the palette commands share: copying the scene palette, translating between colour
 * index and display position, and exchanging an edited palette with the scene's. Colours are
 * stored by index while the maps decide where each is shown, so edits by position go through a
 * table and back.
 */
#include "commands/voxel/palette_edit.h"

#include "editor/app_event.h"
#include "editor/editor_globals.h"
#include "editor/env.h"
#include "scene/palette.h"
#include "scene/scene.h"

#include <utility>

std::shared_ptr<QD_Palette> GetScenePalette(const QD_Env& env)
{
    return env.m_document.m_scene ? env.m_document.m_scene->palette : nullptr;
}

std::shared_ptr<QD_Palette> CopyScenePalette(const QD_Env& env)
{
    auto copy = std::make_shared<QD_Palette>();
    if (const std::shared_ptr<QD_Palette> scene = GetScenePalette(env))
        copy->Assign(*scene);
    return copy;
}

int ColourAtPosition(const QD_Palette* palette, int position)
{
    if (palette)
        return palette->ColourAt(position);
    return position >= 0 && position < 256 ? position : 0;
}

int PositionOfColour(const QD_Palette* palette, int colour)
{
    if (palette)
        return palette->PositionOf(colour);
    return colour >= 0 && colour < 256 ? colour : 0;
}

QD_DisplayTable ToDisplayOrder(const QD_Palette& palette)
{
    QD_DisplayTable table;
    // Matters for a palette with fewer than 256 entries: positions no stored colour reaches keep
    // the fixed colour.
    table.fill(kPaletteFixedColour);
    for (int c = 1; c < 256 && size_t(c) < palette.colours.size(); ++c)
        table[size_t(PositionOfColour(&palette, c))] = palette.colours[size_t(c)];
    // An index without a valid position lands on 0 in the loop, so the entry is restored
    // afterwards.
    table[0] = kPaletteFixedColour;
    return table;
}

void WriteDisplayOrder(const QD_DisplayTable& table, QD_Palette& palette)
{
    // Gives every index a slot before the loop writes by index. If position 5 shows index 9,
    // table[5] goes to colours[9].
    palette.colours.resize(256);
    for (int p = 0; p < 256; ++p)
        palette.colours[size_t(ColourAtPosition(&palette, p))] = table[size_t(p)];
    palette.colours[0] = kPaletteFixedColour;
}

QD_PositionTable ColoursByPosition(const QD_Palette& palette)
{
    QD_PositionTable table;
    for (int p = 0; p < 256; ++p)
        table[size_t(p)] = uint8_t(ColourAtPosition(&palette, p));
    return table;
}

void SetColoursByPosition(QD_Palette& palette, const QD_PositionTable& table)
{
    // Builds the inverse of the table: table[5] = 9 gives indexMap[9] = 5. Indices the table lacks
    // stay at 0, and ValidateMap must come last to judge the finished map.
    palette.indexMap.assign(256, 0);
    for (int p = 0; p < 256; ++p)
        palette.indexMap[table[size_t(p)]] = uint8_t(p);
    palette.ValidateMap();
}

std::vector<int> EditedIndices()
{
    const QD_EditorGlobals& g = g_editorGlobals;
    if (!g.m_paletteSelection.empty())
        return g.m_paletteSelection;
    return {g.m_colorIndex};
}

void NormalisePalette(QD_Palette& palette)
{
    palette.colours.resize(256);
    for (size_t i = 1; i < palette.colours.size(); ++i)
        palette.colours[i].a = 255;
    palette.colours[0] = kPaletteFixedColour;
}

bool QD_CMD_PaletteEdit::SwapPalette(std::shared_ptr<QD_Palette>& stored, bool notifySelection)
{
    QD_Scene* scene = m_env ? m_env->m_document.m_scene.get() : nullptr;
    if (!scene || !stored)
        return Refuse("no scene is open");
    // Comes before the comparison, so a difference only in alpha or in colour 0 of the stored
    // palette does not count as an edit.
    NormalisePalette(*stored);
    if (scene->palette && stored->Equals(*scene->palette))
        return RefuseUnlessSaid(kRefuseNoChange);
    std::swap(scene->palette, stored);
    QD_BroadcastEvent(QD_EventKind::Palette, QD_PaletteChange::All);
    if (notifySelection)
        QD_BroadcastEvent(QD_EventKind::Palette, QD_PaletteChange::Selection);
    return true;
}

bool QD_CMD_ColourListEdit::HasEffect() const
{
    const std::shared_ptr<QD_Palette> scene = m_env ? GetScenePalette(*m_env) : nullptr;
    // Without both palettes there is nothing to compare, and the edit counts as having an effect.
    return !scene || !m_palette || !scene->Equals(*m_palette);
}

const QD_CMD_ColourListEdit* QD_CMD_ColourListEdit::SameEdit(const std::shared_ptr<LRV_Command>& newer) const
{
    // The class check must come first, since the static_cast below relies on it.
    if (!newer || !IsKindOf(newer->GetClassInfo(), GetClassInfo()))
        return nullptr;
    const auto* other = static_cast<const QD_CMD_ColourListEdit*>(newer.get());
    return other->m_channel == m_channel && other->m_indices == m_indices ? other : nullptr;
}
