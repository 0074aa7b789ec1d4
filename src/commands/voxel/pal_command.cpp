#include "commands/voxel/pal_command.h"

#include "base/colour.h"
#include "base/lexer.h"
#include "base/text.h"
#include "commands/voxel/arg_parsers.h"
#include "commands/voxel/colour_usage.h"
#include "commands/voxel/palette_select.h"
#include "commands/voxel/word_args.h"
#include "editor/app_event.h"
#include "editor/editor_globals.h"
#include "editor/env.h"
#include "scene/model.h"
#include "scene/node.h"
#include "scene/palette.h"
#include "scene/scene.h"
#include "scene/traversal.h"
#include "ui/window.h"

#include <algorithm>
#include <cstdint>

const LRV_ClassInfo QD_CMD_PAL::classInfo{"QD_CMD_PAL", &QD_CMD::classInfo};

namespace {

// Reads count integers; false when one is missing.
bool ReadInts(const std::string& text, int* out, int count)
{
    LRV_Lexer lexer(text.c_str());
    for (int i = 0; i < count; ++i)
        if (!lexer.ReadInt(&out[i]))
            return false;
    return true;
}

// The grid cell (column, row) of a 1-based display position.
struct Cell {
    int64_t col, row;
};

Cell CellOf(int position, int cols)
{
    return {(position - 1) % cols, (position - 1) / cols};
}

// The key of a colour for "pal sort".
int SortKey(const LRV_RGBA8& c, char key)
{
    const int hi = std::max({c.r, c.g, c.b}), lo = std::min({c.r, c.g, c.b});
    const int range = hi - lo;
    const int s = range == 0 || hi == 0 ? 0 : range * 255 / hi;
    switch (key) {
    case 'r': return c.r;
    case 'g': return c.g;
    case 'b': return c.b;
    case 'v': return hi;
    case 's': return s;
    default: break;
    }
    // Hue; greys after every hue.
    if (s == 0)
        return 359;
    int h;
    if (hi == c.r)
        h = 60 * (c.g - c.b) / range;
    else if (hi == c.g)
        h = 60 * (c.b - c.r) / range + 120;
    else
        h = 60 * (c.r - c.g) / range + 240;
    return h < 0 ? h + 360 : h;
}

} // namespace

bool QD_CMD_PAL::ParseArgs(const char* args)
{
    if (!m_env || !ReadSubWord(args, &m_word, &m_rest))
        return false;
    m_word = LowerWord(m_word);
    m_palette = CopyScenePalette(*m_env);
    QD_Palette& palette = *m_palette;

    if (m_word == "bw" || m_word == "mac" || m_word == "fill") {
        QD_DisplayTable table;
        table.fill(kPaletteFixedColour);
        if (m_word == "bw") {
            for (int p = 1; p < 256; ++p)
                table[size_t(p)] = LRV_RGBA8(uint8_t(256 - p), uint8_t(256 - p), uint8_t(256 - p), 255);
        } else if (m_word == "mac") {
            QD_Palette builtIn;
            builtIn.LoadDefault();
            std::copy(builtIn.colours.begin(), builtIn.colours.begin() + 256, table.begin());
        } else {
            LRV_RGBA8 colour;
            if (!ParseColorArg(m_rest.c_str(), colour))
                return false;
            std::fill(table.begin() + 1, table.end(), colour);
        }
        WriteDisplayOrder(table, palette);
        return true;
    }
    if (m_word == "mask")
        return Mask();
    if (m_word == "set") {
        LRV_Lexer lexer(m_rest.c_str());
        int position = 0;
        LRV_RGBA8 colour;
        if (!lexer.ReadInt(&position) || !ParseColorArg(lexer.cur, colour))
            return false;
        palette.colours[size_t(ColourAtPosition(&palette, position))] = colour;
        return true;
    }
    if (m_word == "rgb")
        return RecolourEdited(m_rest.c_str());
    if (m_word == "paste") {
        std::string text;
        return m_env->m_window && m_env->m_window->GetClipboardText(text) && RecolourEdited(text.c_str());
    }
    if (m_word == "paste_region")
        return PasteRegion();
    if (m_word == "grad")
        return Grad();
    if (m_word == "reset") {
        palette.ResetMaps();
        return true;
    }
    if (m_word == "swap")
        return Swap();
    if (m_word == "sort")
        return Sort();
    return false;
}

bool QD_CMD_PAL::Execute()
{
    return m_env->m_document.m_scene && SwapPalette(m_palette, true);
}

bool QD_CMD_PAL::RecolourEdited(const char* colourText)
{
    LRV_RGBA8 colour;
    if (!ParseColorArg(colourText, colour))
        return false;
    for (int c : EditedIndices())
        if (c >= 0 && c < 256)
            m_palette->colours[size_t(c)] = colour;
    return true;
}

bool QD_CMD_PAL::Mask()
{
    LRV_RGBA8 colour;
    const bool recolour = !m_rest.empty();
    if (recolour && !ParseColorArg(m_rest.c_str(), colour))
        return false;
    QD_SceneDocument& doc = m_env->m_document;
    doc.CommitEditor();
    QD_ColourCounts counts{};
    if (doc.m_scene && doc.m_scene->root) {
        int nodes = 0, models = 0, leaves = 0;
        CountNodes(doc.m_scene->root, nodes, models, leaves);
        std::vector<std::shared_ptr<QD_ShapeModel>> table(size_t(std::max(models, 0)));
        CollectShapeModels(doc.m_scene->root, table);
        for (const std::shared_ptr<QD_ShapeModel>& m : table)
            if (m)
                AddColourCounts(*m, counts);
    }
    if (recolour) {
        for (int c = 1; c < 256; ++c)
            if (counts[size_t(c)] == 0)
                m_palette->colours[size_t(c)] = colour;
        return true;
    }
    std::vector<int>& selection = g_editorGlobals.m_paletteSelection;
    selection.clear();
    for (int c = 1; c < 256; ++c)
        if (counts[size_t(c)] == 0)
            selection.push_back(c);
    QD_BroadcastEvent(QD_EventKind::Palette, QD_PaletteChange::Selection);
    return true;
}

bool QD_CMD_PAL::PasteRegion()
{
    QD_PaletteRegion region;
    if (!m_env->m_clipboard.Get(&region) || region.empty())
        return false;
    std::vector<int>& selection = g_editorGlobals.m_paletteSelection;
    selection.clear();
    for (const auto& [colour, position] : region) {
        const int c = ColourAtPosition(m_palette.get(), position);
        m_palette->colours[size_t(c)] = colour;
        selection.push_back(c);
    }
    QD_BroadcastEvent(QD_EventKind::Palette, QD_PaletteChange::Selection);
    return true;
}

bool QD_CMD_PAL::Grad()
{
    int v[10];
    if (!ReadInts(m_rest, v, 10))
        return false;
    // A grid without columns or rows has no cells (and no cell arithmetic).
    if (v[0] <= 0 || v[1] <= 0)
        return false;
    auto channel = [](int c) { return uint8_t(std::clamp(c, 0, 255)); };
    const LRV_RGBA8 a(channel(v[4]), channel(v[5]), channel(v[6]), 255);
    const LRV_RGBA8 b(channel(v[7]), channel(v[8]), channel(v[9]), 255);
    // The grid in display order: cell n is display position n.
    QD_Palette grid;
    const QD_DisplayTable before = ToDisplayOrder(*m_palette);
    std::copy(before.begin(), before.end(), grid.colours.begin());
    grid.FillCells(LRV_Vec2i(v[0], v[1]), v[2], v[3], a, b);
    QD_DisplayTable after;
    std::copy(grid.colours.begin(), grid.colours.begin() + 256, after.begin());
    WriteDisplayOrder(after, *m_palette);
    return true;
}

bool QD_CMD_PAL::Swap()
{
    int v[4];
    if (!ReadInts(m_rest, v, 4))
        return false;
    const int cols = v[0], rows = v[1], from = v[2], to = v[3];
    if (from == to || cols <= 0 || rows <= 0)
        return false;
    const Cell f = CellOf(from, cols), t = CellOf(to, cols);
    const int64_t dc = t.col - f.col, dr = t.row - f.row;

    QD_Palette& palette = *m_palette;
    QD_PositionTable shown = ColoursByPosition(palette);
    std::vector<int> positions;
    for (int c : g_editorGlobals.m_paletteSelection) {
        const int p = PositionOfColour(&palette, c);
        if (p >= 1)
            positions.push_back(p);
    }
    // The cells leading the move go first, so that no moved colour is moved
    // again.
    auto key = [&](int n) {
        const Cell c = CellOf(n, cols);
        const int64_t col = dc > 0 ? cols - c.col - 1 : c.col;
        const int64_t row = dr > 0 ? rows - c.row - 1 : c.row;
        return row * cols + col + 1;
    };
    std::stable_sort(positions.begin(), positions.end(), [&](int a, int b) { return key(a) < key(b); });
    for (int n : positions) {
        const Cell c = CellOf(n, cols);
        const int64_t col = c.col + dc, row = c.row + dr;
        const int64_t target = row * cols + col + 1;
        if (col >= 0 && col < cols && row >= 0 && row < rows && target <= 255)
            std::swap(shown[size_t(n)], shown[size_t(target)]);
    }
    SetColoursByPosition(palette, shown);
    return true;
}

bool QD_CMD_PAL::Sort()
{
    QD_Palette& palette = *m_palette;
    std::vector<int> positions;
    const std::vector<int>& selection = g_editorGlobals.m_paletteSelection;
    if (selection.size() > 1) {
        for (int c : selection)
            if (int p = PositionOfColour(&palette, c); p >= 1)
                positions.push_back(p);
        std::sort(positions.begin(), positions.end());
    } else {
        for (int p = 1; p < 256; ++p)
            positions.push_back(p);
    }
    QD_PositionTable shown = ColoursByPosition(palette);
    const int n = int(positions.size());
    bool ascending = true;
    for (char ch : m_rest) {
        const char k = LowerASCII(ch);
        if (k == '+' || k == '-') {
            ascending = k == '+';
            continue;
        }
        if (k != 'r' && k != 'g' && k != 'b' && k != 'h' && k != 's' && k != 'v')
            continue;
        // One stable bubble sort per key.
        for (int pass = 0; pass < n - 1; ++pass)
            for (int j = 0; j < n - 1; ++j) {
                uint8_t& a = shown[size_t(positions[size_t(j)])];
                uint8_t& b = shown[size_t(positions[size_t(j + 1)])];
                const int ka = SortKey(palette.colours[a], k), kb = SortKey(palette.colours[b], k);
                if (ascending ? ka > kb : ka < kb)
                    std::swap(a, b);
            }
        ascending = true;
    }
    SetColoursByPosition(palette, shown);
    return true;
}
