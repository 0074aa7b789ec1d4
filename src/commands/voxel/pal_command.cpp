/*
 * Does the editing while the line is read: ParseArgs copies the scene palette into m_palette, and
 * the branch for the word changes that copy. A refused line therefore leaves the scene's palette
 * as it was, and Execute only hands the copy to SwapPalette. Colour words write the colours array
 * and leave the maps alone; swap, sort and reset change the display order instead. "mask" without
 * a colour and "paste_region" also replace the global palette selection, and do so during parsing.
 */
#include "commands/voxel/pal_command.h"

#include "base/colour.h"
#include "base/text.h"
#include "commands/voxel/colour_usage.h"
#include "commands/voxel/palette_select.h"
#include "commands/voxel/word_args.h"
#include "editor/app_event.h"
#include "editor/command_args.h"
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

// Reads the named integers in order, then the end of the text.
bool ReadInts(QD_ArgReader& in, const char* const* names, int* out, int count)
{
    // Stops at the first integer that cannot be read, so on false the rest of out is unset and
    // must not be used.
    for (int i = 0; i < count; ++i)
        if (!in.Int(names[i], &out[i]))
            return false;
    return in.End();
}

// The grid cell (column, row) of a 1-based display position.
struct Cell {
    // 64 bits wide, so that row * cols cannot overflow when a line gives a huge column count.
    int64_t col, row;
};

// With 8 columns, position 10 is column 1 of row 1: 9 % 8 and 9 / 8. cols must not be 0, which is
// why Swap refuses such a grid before calling this.
Cell CellOf(int position, int cols)
{
    return {(position - 1) % cols, (position - 1) / cols};
}

// The key of a colour for "pal sort".
int SortKey(const LRV_RGBA8& c, char key)
{
    const int hi = std::max({c.r, c.g, c.b}), lo = std::min({c.r, c.g, c.b});
    const int range = hi - lo;
    // Saturation on a scale of 0 to 255: (200, 100, 50) has range 150, giving 150 * 255 / 200 =
    // 191. The result is 0 only for greys, because a range of 1 or more yields at least 255 / hi.
    // The test on s below thus also guards the hue divisions by range.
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
    // The red branch goes negative when blue exceeds green: (200, 50, 100) gives 60 * -50 / 150 =
    // -20, which becomes 340.
    return h < 0 ? h + 360 : h;
}

} // namespace

bool QD_CMD_PAL::ParseArgs(const char* args)
{
    if (!m_env)
        return false;
    QD_ArgReader in(*this, args);
    if (!in.Word("word", &m_word))
        return false;
    m_word = LowerWord(m_word);
    // Every branch below works on this copy, so returning false at any later point simply abandons
    // it.
    m_palette = CopyScenePalette(*m_env);
    QD_Palette& palette = *m_palette;

    if (m_word == "bw" || m_word == "mac" || m_word == "fill") {
        QD_DisplayTable table;
        table.fill(kPaletteFixedColour);
        if (m_word == "bw") {
            for (int p = 1; p < 256; ++p)
                table[size_t(p)] = LRV_RGBA8(uint8_t(256 - p), uint8_t(256 - p), uint8_t(256 - p), 255);
        } else if (m_word == "mac") {
            // Entry n of the default palette goes to display position n. The write below looks up
            // which index is shown there, so a rearranged palette keeps its order and still looks
            // like the default.
            QD_Palette builtIn;
            builtIn.LoadDefault();
            std::copy(builtIn.colours.begin(), builtIn.colours.begin() + 256, table.begin());
        } else {
            LRV_RGBA8 colour;
            if (!in.Colour("colour", &colour))
                return false;
            // Starts at 1 because entry 0 is the empty colour and keeps the fixed value.
            std::fill(table.begin() + 1, table.end(), colour);
        }
        if (!in.End())
            return false;
        WriteDisplayOrder(table, palette);
        return true;
    }
    if (m_word == "mask")
        return Mask(in);
    if (m_word == "set") {
        int position = 0;
        LRV_RGBA8 colour;
        // Position 0 is accepted too. Whatever ends up in colour index 0 is replaced by the fixed
        // colour when SwapPalette normalises the copy.
        if (!in.Int("position", &position, 0, 255) || !in.Colour("colour", &colour) || !in.End())
            return false;
        palette.colours[size_t(ColourAtPosition(&palette, position))] = colour;
        return true;
    }
    if (m_word == "rgb") {
        LRV_RGBA8 colour;
        if (!in.Colour("colour", &colour) || !in.End())
            return false;
        Recolour(colour);
        return true;
    }
    if (m_word == "paste") {
        std::string text;
        if (!in.End())
            return false;
        if (!m_env->m_window || !m_env->m_window->GetClipboardText(text))
            return Refuse("the clipboard holds no text");
        // A second reader applies the colour syntax of "rgb" to the clipboard text, which must
        // hold one colour and nothing after it.
        QD_ArgReader clip(*this, text.c_str());
        LRV_RGBA8 colour;
        if (!clip.Colour("clipboard colour", &colour) || !clip.End())
            return false;
        Recolour(colour);
        return true;
    }
    if (m_word == "paste_region")
        return in.End() && PasteRegion();
    if (m_word == "grad")
        return Grad(in);
    if (m_word == "reset") {
        if (!in.End())
            return false;
        palette.ResetMaps();
        return true;
    }
    if (m_word == "swap")
        return Swap(in);
    if (m_word == "sort")
        return Sort(in);
    return Refuse("word must be bw, mac, fill, mask, set, rgb, paste, paste_region, grad, reset, swap or sort, not " +
                  m_word);
}

bool QD_CMD_PAL::Execute()
{
    // For "mask" without a colour the copy was never edited, and SwapPalette would refuse an equal
    // palette as no change; the short circuit keeps the command a success.
    return m_selectionOnly || SwapPalette(m_palette, true);
}

void QD_CMD_PAL::Recolour(const LRV_RGBA8& colour)
{
    // The list comes from global state, so indices outside the 256 entries are skipped instead of
    // written.
    for (int c : EditedIndices())
        if (c >= 0 && c < 256)
            m_palette->colours[size_t(c)] = colour;
}

bool QD_CMD_PAL::Mask(QD_ArgReader& in)
{
    LRV_RGBA8 colour;
    const bool recolour = !in.AtEnd();
    if ((recolour && !in.Colour("colour", &colour)) || !in.End())
        return false;
    QD_SceneDocument& doc = m_env->m_document;
    // Must precede the counting, so that the counts see the models as they are after the commit.
    doc.CommitEditor();
    // Starts at zero for every index. Without a scene or a root it stays so, and all indices from
    // 1 to 255 count as unused.
    QD_ColourCounts counts{};
    if (doc.m_scene && doc.m_scene->root) {
        int nodes = 0, models = 0, leaves = 0;
        CountNodes(doc.m_scene->root, nodes, models, leaves);
        // Sized by the model count found just before; the clamp keeps a negative count from
        // turning into a huge size. Slots left null are skipped below.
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
    // The old selection is replaced, not extended, and the new one comes out in ascending index
    // order.
    selection.clear();
    for (int c = 1; c < 256; ++c)
        if (counts[size_t(c)] == 0)
            selection.push_back(c);
    QD_BroadcastEvent(QD_EventKind::Palette, QD_PaletteChange::Selection);
    // Makes Execute skip the swap and IsUndoable answer false.
    m_selectionOnly = true;
    return true;
}

bool QD_CMD_PAL::PasteRegion()
{
    QD_PaletteRegion region;
    if (!m_env->m_clipboard.Get(&region) || region.empty())
        return Refuse("no palette region was copied");
    std::vector<int>& selection = g_editorGlobals.m_paletteSelection;
    selection.clear();
    for (const auto& [colour, position] : region) {
        // The region stores positions, while the palette and the selection are addressed by colour
        // index. If position 5 now shows index 9, entry 9 is recoloured and 9 is selected, even if
        // another index was shown there at copy time.
        const int c = ColourAtPosition(m_palette.get(), position);
        m_palette->colours[size_t(c)] = colour;
        selection.push_back(c);
    }
    QD_BroadcastEvent(QD_EventKind::Palette, QD_PaletteChange::Selection);
    return true;
}

bool QD_CMD_PAL::Grad(QD_ArgReader& in)
{
    static const char* const kNames[] = {"columns", "rows", "first cell", "last cell", "red",
                                         "green",   "blue", "red",        "green",     "blue"};
    int v[10];
    if (!ReadInts(in, kNames, v, 10))
        return false;
    // A grid without columns or rows has no cells (and no cell arithmetic).
    if (v[0] <= 0 || v[1] <= 0)
        return Refuse(FormatString("a grid of %d columns and %d rows has no cells", v[0], v[1]));
    // Clamps before narrowing: a bare cast to uint8_t would turn 300 into 44.
    auto channel = [&](int i) { return uint8_t(in.Clamp(kNames[i], v[i], 0, 255)); };
    const LRV_RGBA8 a(channel(4), channel(5), channel(6), 255);
    const LRV_RGBA8 b(channel(7), channel(8), channel(9), 255);
    // The grid in display order: cell n is display position n.
    QD_Palette grid;
    // FillCells is run on a scratch palette whose entries are laid out by position, so its cell
    // numbers match what the grid shows. The result is written back through the maps, which leaves
    // the display order unchanged.
    const QD_DisplayTable before = ToDisplayOrder(*m_palette);
    std::copy(before.begin(), before.end(), grid.colours.begin());
    grid.FillCells(LRV_Vec2i(v[0], v[1]), v[2], v[3], a, b);
    QD_DisplayTable after;
    std::copy(grid.colours.begin(), grid.colours.begin() + 256, after.begin());
    WriteDisplayOrder(after, *m_palette);
    return true;
}

bool QD_CMD_PAL::Swap(QD_ArgReader& in)
{
    static const char* const kNames[] = {"columns", "rows", "from", "to"};
    int v[4];
    if (!ReadInts(in, kNames, v, 4))
        return false;
    const int cols = v[0], rows = v[1], from = v[2], to = v[3];
    if (cols <= 0 || rows <= 0)
        return Refuse(FormatString("a grid of %d columns and %d rows has no cells", cols, rows));
    if (from == to)
        return Refuse("from and to are the same cell");
    const Cell f = CellOf(from, cols), t = CellOf(to, cols);
    // The offset applied to every selected colour. With 16 columns, from 1 to 18 means cell (0, 0)
    // to cell (1, 1), so both differences are 1.
    const int64_t dc = t.col - f.col, dr = t.row - f.row;

    QD_Palette& palette = *m_palette;
    QD_PositionTable shown = ColoursByPosition(palette);
    std::vector<int> positions;
    for (int c : g_editorGlobals.m_paletteSelection) {
        const int p = PositionOfColour(&palette, c);
        // Position 0 belongs to the empty colour and is also the answer for an index out of range,
        // so it never takes part in the move.
        if (p >= 1)
            positions.push_back(p);
    }
    // The cells leading the move go first, so that no moved colour is moved
    // again.
    auto key = [&](int n) {
        const Cell c = CellOf(n, cols);
        // Mirrors the column when moving right, as the next line does for rows when moving down,
        // so the leading cell gets the smallest key. Example with 8 columns, positions 1 and 2
        // moving right by one: their keys are 8 and 7, so 2 swaps with 3 first and then 1 with 2,
        // turning A B C into C A B. The other way round, A would be carried on to position 3.
        const int64_t col = dc > 0 ? cols - c.col - 1 : c.col;
        const int64_t row = dr > 0 ? rows - c.row - 1 : c.row;
        return row * cols + col + 1;
    };
    std::stable_sort(positions.begin(), positions.end(), [&](int a, int b) { return key(a) < key(b); });
    for (int n : positions) {
        const Cell c = CellOf(n, cols);
        const int64_t col = c.col + dc, row = c.row + dr;
        const int64_t target = row * cols + col + 1;
        // The column test stops a move from wrapping into the neighbouring row. A colour whose
        // target lies outside the grid or beyond position 255 stays where it is, while the others
        // still move.
        if (col >= 0 && col < cols && row >= 0 && row < rows && target <= 255)
            std::swap(shown[size_t(n)], shown[size_t(target)]);
    }
    SetColoursByPosition(palette, shown);
    return true;
}

bool QD_CMD_PAL::Sort(QD_ArgReader& in)
{
    // The keys: letters r, g, b, h, s, v, each after an optional + or -.
    std::string keys(in.Lexer().cur, in.Lexer().end);
    // Checks the whole text before anything is sorted. Characters up to the blank are allowed as
    // separators, and the unsigned cast keeps bytes above 127 from passing as negative values.
    for (char ch : keys) {
        const char k = LowerASCII(ch);
        if (static_cast<unsigned char>(ch) > 0x20 && k != '+' && k != '-' && k != 'r' && k != 'g' && k != 'b' &&
            k != 'h' && k != 's' && k != 'v')
            return Refuse("sort keys are r, g, b, h, s, v, each with an optional + or -, not '" +
                          EscapeLineBreaks(keys) + "'");
    }
    QD_Palette& palette = *m_palette;
    std::vector<int> positions;
    const std::vector<int>& selection = g_editorGlobals.m_paletteSelection;
    if (selection.size() > 1) {
        for (int c : selection)
            if (int p = PositionOfColour(&palette, c); p >= 1)
                positions.push_back(p);
        // With positions 9, 3 and 7 selected, the sorted colours fill 3, 7 and 9 in that order;
        // colours at other positions do not move.
        std::sort(positions.begin(), positions.end());
    } else {
        for (int p = 1; p < 256; ++p)
            positions.push_back(p);
    }
    QD_PositionTable shown = ColoursByPosition(palette);
    // Kept as int because the list can be empty when the selected indices have no position: n - 1
    // is then -1 and the loops do not run, where an unsigned size would wrap.
    const int n = int(positions.size());
    // A sign holds for the next key only; after each key the order falls back to ascending. "-r v"
    // sorts by red descending, then by value ascending, with red deciding among equal values.
    bool ascending = true;
    for (char ch : keys) {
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
                // References into the position table, so the swap exchanges which colour index is
                // shown at the two positions; the colours array is not touched.
                uint8_t& a = shown[size_t(positions[size_t(j)])];
                uint8_t& b = shown[size_t(positions[size_t(j + 1)])];
                const int ka = SortKey(palette.colours[a], k), kb = SortKey(palette.colours[b], k);
                // Strict comparisons leave equal keys in place, which preserves the order made by
                // the keys before.
                if (ascending ? ka > kb : ka < kb)
                    std::swap(a, b);
            }
        ascending = true;
    }
    SetColoursByPosition(palette, shown);
    return true;
}
