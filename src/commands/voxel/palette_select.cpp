/*
 * Changes the current colour index and the palette selection, both kept in the editor globals.
 * Palettes list colours by index while users and the grid speak of display positions, so
 * PositionOfColour and ColourAtPosition translate between the two. "index" resolves its argument
 * while parsing and applies it in Execute; "pal_sel" has finished its work when ParseArgs returns.
 * Changes to the selection end in TellSelection, whereas the two copy words only write to a
 * clipboard and tell nobody.
 */
#include "commands/voxel/palette_select.h"

#include "base/text.h"
#include "commands/voxel/palette_edit.h"
#include "commands/voxel/word_args.h"
#include "editor/app_event.h"
#include "editor/command_args.h"
#include "editor/editor_globals.h"
#include "editor/env.h"
#include "editor/view_attribute.h"
#include "scene/palette.h"
#include "ui/palette_grid.h"
#include "ui/window.h"

#include <algorithm>
#include <set>

const LRV_ClassInfo QD_CMD_ColorIndex::classInfo{"QD_CMD_ColorIndex", &QD_CMD::classInfo};
const LRV_ClassInfo QD_CMD_PaletteSelect::classInfo{"QD_CMD_PaletteSelect", &QD_CMD::classInfo};

namespace {

void TellSelection()
{
    QD_BroadcastEvent(QD_EventKind::Palette, QD_PaletteChange::Selection);
}

// Without a palette the count is 256, so loops from 1 still cover indices 1 to 255.
int ColourCount(const QD_Palette* palette)
{
    return palette ? int(palette->colours.size()) : 256;
}

} // namespace

bool QD_CMD_ColorIndex::ParseArgs(const char* args)
{
    QD_ArgReader in(*this, args);
    int n = 0;
    if (!in.Int("position", &n) || !in.End())
        return false;
    const std::shared_ptr<QD_Palette> palette = m_env ? GetScenePalette(*m_env) : nullptr;
    // Steps go through display order, not index order: with the current colour at position 7, -1
    // leads to position 6 and -2 to position 8, whatever indices those hold.
    const int current = PositionOfColour(palette.get(), g_editorGlobals.m_colorIndex);
    int position = n;
    // The two step values must be tested before the range check, which would refuse them as below
    // 1.
    if (n == -1) {
        if (current <= 1)
            return Refuse("no colour before the first position (-1 steps back)");
        position = current - 1;
    } else if (n == -2) {
        if (current >= 255)
            return Refuse("no colour after the last position (-2 steps on)");
        position = current + 1;
    } else if (n < 1 || n > 255) {
        return Refuse(FormatString("position %d is outside 1 to 255 (or -1 back, -2 on)", n));
    }
    m_index = ColourAtPosition(palette.get(), position);
    return true;
}

bool QD_CMD_ColorIndex::Execute()
{
    const std::shared_ptr<QD_Palette> palette = GetScenePalette(*m_env);
    // A position can map to an index that the palette lacks: with 200 colours, index 200 is
    // refused and the globals stay as they were.
    if (m_index < 1 || m_index >= ColourCount(palette.get()))
        return Refuse(FormatString("the position holds colour index %d, which is no colour", m_index));
    QD_EditorGlobals& g = g_editorGlobals;
    g.m_colorIndex = m_index;
    // The selection shrinks to the new current colour, dropping a wider choice made before.
    g.m_paletteSelection = {m_index};
    TellSelection();
    return true;
}

bool QD_CMD_PaletteSelect::ParseArgs(const char* args)
{
    static const char* const kWords[] = {"sel", "flag", "all", "none", "inv", "copy", "copy_region", nullptr};
    QD_ArgReader in(*this, args);
    if (!in.Word("word", &m_word))
        return false;
    // Lower-cased once here, because the comparisons below are case-sensitive.
    m_word = LowerWord(m_word);
    if (FindStringIndexNoCase(kWords, m_word.c_str()) < 0)
        return Refuse("word must be sel, flag, all, none, inv, copy or copy_region, not " + m_word);
    m_mode = 0;
    // Only "flag" may have a number after it; with another word the number is left over and End()
    // fails.
    if (m_word == "flag" && !in.AtEnd() && !in.Int("mode", &m_mode))
        return false;
    if (!in.End())
        return false;
    QD_EditorGlobals& g = g_editorGlobals;
    const std::shared_ptr<QD_Palette> palette = m_env ? GetScenePalette(*m_env) : nullptr;
    const int count = ColourCount(palette.get());
    if (m_word == "sel")
        return SelectFromGrid();
    if (m_word == "flag")
        return SelectUsedColours();
    if (m_word == "all") {
        g.m_paletteSelection.clear();
        // Starts at 1 because index 0 stands for no colour.
        for (int i = 1; i < count; ++i)
            g.m_paletteSelection.push_back(i);
    } else if (m_word == "none") {
        // Selects the current colour alone rather than leaving the selection empty.
        g.m_paletteSelection = {g.m_colorIndex};
    } else if (m_word == "inv") {
        // The old selection is copied before it is cleared. With 256 colours, a selection of 3 and
        // 5 turns into the other 253; inverting a full selection leaves it empty.
        const std::set<int> was(g.m_paletteSelection.begin(), g.m_paletteSelection.end());
        g.m_paletteSelection.clear();
        for (int i = 1; i < count; ++i)
            if (!was.count(i))
                g.m_paletteSelection.push_back(i);
    } else if (m_word == "copy") {
        if (palette && g.m_colorIndex >= 0 && g.m_colorIndex < count && m_env->m_window) {
            const LRV_RGBA8 c = palette->colours[size_t(g.m_colorIndex)];
            m_env->m_window->SetClipboardText(FormatString("%d %d %d", c.r, c.g, c.b));
        }
        return true;
    } else if (m_word == "copy_region") {
        QD_PaletteRegion region;
        // Keeps the order of the selection and skips indices beyond the palette. Without a palette
        // an empty region is stored.
        for (int c : g.m_paletteSelection)
            if (palette && c >= 0 && c < count)
                region.emplace_back(palette->colours[size_t(c)], PositionOfColour(palette.get(), c));
        m_env->m_clipboard.Put(region);
        return true;
    }
    TellSelection();
    return true;
}

bool QD_CMD_PaletteSelect::SelectFromGrid()
{
    UI_Palette* grid = m_env ? FindWindowViewOf<UI_Palette>(*m_env, "pal") : nullptr;
    if (!grid)
        return true;
    const std::shared_ptr<QD_Palette> palette = GetScenePalette(*m_env);
    QD_EditorGlobals& g = g_editorGlobals;
    g.m_paletteSelection.clear();
    // The grid's flags are indexed by display position, so each set flag is translated to a colour
    // index first.
    for (int p = 1; p < 256; ++p)
        if (grid->flags[p])
            g.m_paletteSelection.push_back(ColourAtPosition(palette.get(), p));
    g.m_colorIndex = ColourAtPosition(palette.get(), grid->selected);
    // With no flag set, the selection falls back to the current colour, so it is not left empty.
    if (g.m_paletteSelection.empty())
        g.m_paletteSelection.push_back(g.m_colorIndex);
    TellSelection();
    return true;
}

bool QD_CMD_PaletteSelect::SelectUsedColours()
{
    if (!m_env || !m_env->m_document.IsShapeOpen())
        return Refuse("no model is open");
    m_env->m_document.CommitEditor();
    const int mode = m_mode;
    const QD_ModelEditor& editor = m_env->m_modelEditor;
    // Reads one layer only: when voxels are selected, colours found just in the base layer do not
    // count.
    const QD_Volume& layer = editor.m_selection.isEmpty ? editor.m_base : editor.m_selection;
    bool used[256] = {};
    // Bounded by both the stored cells and the product of the dimensions, so a mismatch between
    // them cannot cause a read past the end.
    const size_t cells = std::min(layer.cells.size(), size_t(layer.size[0]) * size_t(layer.size[1]) * size_t(layer.size[2]));
    for (size_t i = 0; i < cells; ++i)
        used[layer.cells[i]] = true;
    QD_EditorGlobals& g = g_editorGlobals;
    std::set<int> chosen;
    // With 2 and 9 selected and 9 and 12 used by the model, mode 0 gives 9 and 12, mode 1 gives 2,
    // 9 and 12, and mode -1 leaves 2.
    if (mode != 0)
        chosen.insert(g.m_paletteSelection.begin(), g.m_paletteSelection.end());
    for (int c = 1; c < 256; ++c) {
        if (!used[c])
            continue;
        if (mode >= 0)
            chosen.insert(c);
        else
            chosen.erase(c);
    }
    // The loop above starts at 1, so a 0 can only come from the earlier selection.
    chosen.erase(0);
    g.m_paletteSelection.assign(chosen.begin(), chosen.end());
    TellSelection();
    return true;
}
