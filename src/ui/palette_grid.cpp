/*
 * Shows a grid of colours as one texture and turns mouse gestures over it into marks and command
 * lines. A press chooses the gesture from the modifiers and records press, cur and savedFlags;
 * drags move cur, rebuild the flags or sample a colour; the release runs the gesture's command and
 * returns to UI_PALETTE_NONE. Colours are not edited here: changes go out as commands. Cells are
 * numbered from 1, row by row, and the texture is not created before OnGLInit.
 */
#include "ui/palette_grid.h"

#include <algorithm>
#include <cmath>

#include "base/text.h"
#include "ui/batch.h"
#include "ui/window.h"

const LRV_ClassInfo UI_Palette::classInfo{"UI_Palette", &UI_View::classInfo};

namespace {

// Read as a colour this is opaque white, so the ring in DrawHighlight is white while no colour is
// carried.
constexpr uint32_t kNoDragColour = 0xFFFFFFFFu;

// The smallest power of two not below v: 5 gives 8, 8 stays 8, and anything below 2 gives 1.
// Callers clamp v to 256 first, which keeps p from overflowing.
int NextPowerOfTwo(int v)
{
    int p = 1;
    while (p < v)
        p *= 2;
    return p;
}

void SetColour(R_VertexBatch& b, const LRV_RGBA8& c)
{
    b.SetColour(float(c.r) / 255.0f, float(c.g) / 255.0f, float(c.b) / 255.0f, float(c.a) / 255.0f);
}

// Red is the lowest byte and alpha the highest, so 0xFF0000FF is opaque red. The order has to
// match ToWord, because dragColour makes the round trip.
LRV_RGBA8 FromWord(uint32_t w)
{
    return LRV_RGBA8(uint8_t(w), uint8_t(w >> 8), uint8_t(w >> 16), uint8_t(w >> 24));
}

void AddRect(R_VertexBatch& b, const LRV_RGBA8& c, float x, float y, float w, float h)
{
    SetColour(b, c);
    b.AddRectQuad(LRV_Rect{x, y, x + w, y + h});
}

// floor(v) as an int within [lo, hi]; the clamp comes first.
int FloorClamped(double v, int lo, int hi)
{
    // Negated so that NaN, which fails every comparison, also yields lo. Values too large for an
    // int never reach the cast.
    if (!(v >= lo))
        return lo;
    if (v >= hi)
        return hi;
    return std::clamp(int(std::floor(v)), lo, hi);
}

} // namespace

UI_Palette::UI_Palette()
{
    cellBatch.mode = GL_QUADS;
    lineBatch.mode = GL_QUADS;
}

UI_Palette::~UI_Palette()
{
    texture.Release();
}

void UI_Palette::SetAttributes(const LRV_Dict& attrs)
{
    UI_View::SetAttributes(attrs);
    std::string s;
    LRV_Vec2i dim;
    if (TryGetDictValue(attrs, "dim", &s) && ParseVec2i(s, &dim)) {
        // At most 256 columns, so that a grid always has a row.
        cols = NextPowerOfTwo(std::clamp(dim.x(), 1, 256));
        // Rows give way to columns to keep the grid within 256 cells: a dim of 20 by 10 becomes 32
        // columns, then min(256 / 32, 16) = 8 rows.
        rows = std::min(256 / cols, NextPowerOfTwo(std::clamp(dim.y(), 1, 256)));
        // Before OnGLInit only the size is recorded; the texture is then created with it.
        if (glReady)
            CreateTexture();
        SetNeedsDisplay();
    }
}

void UI_Palette::OnGLInit()
{
    glReady = true;
    CreateTexture();
}

void UI_Palette::CreateTexture()
{
    texture.Release();
    const int size[3] = {cols, rows, 0};
    texture.SetImage(GL_TEXTURE_2D, GL_RGBA8, size, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // The texture has one texel per cell and is stretched over the whole grid; nearest filtering
    // keeps each cell a flat colour.
    SetTextureParams(texture, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE, GL_NEAREST);
    UploadTexture();
}

void UI_Palette::UploadTexture()
{
    if (!texture.id)
        return;
    LRV_RGBA8 texels[256];
    // Texel t shows colour t + 1, since index 0 has no cell. The array is sized for the largest
    // grid; the upload reads only the first cols * rows texels.
    for (int t = 0; t < 255; ++t)
        texels[t] = colours[t + 1];
    texels[255] = LRV_RGBA8(0, 0, 0, 255);
    const int offset[3] = {0, 0, 0};
    const int size[3] = {cols, rows, 0};
    texture.SetSubImage(offset, size, GL_RGBA, GL_UNSIGNED_BYTE, texels);
}

// Scales the point's position within the padded frame to a column and row, then to an index. In a
// 16 by 16 grid, halfway across and a quarter down is column 8, row 4, so 4 * 16 + 8 + 1 = 73.
// Points outside clamp to the edge cells, so a drag may leave the frame; the 256th cell reports
// 255.
int UI_Palette::HitIndex(const LRV_Vec2f& p) const
{
    // A frame no larger than its insets puts every point on the first cell.
    const double w = double(frame.Width()) - 2.0 * pad, h = double(frame.Height()) - 2.0 * pad;
    const double fx = w > 0 ? (p.x() - (frame.x0 + pad)) / w : 0.0;
    const double fy = h > 0 ? (p.y() - (frame.y0 + pad)) / h : 0.0;
    const int col = FloorClamped(cols * fx, 0, std::max(cols - 1, 0));
    const int row = FloorClamped(rows * fy, 0, std::max(rows - 1, 0));
    return std::clamp(row * cols + col + 1, 1, 255);
}

// Undoes HitIndex's numbering: with 16 columns, index 73 gives column 72 % 16 = 8 and row 72 / 16
// = 4. An index past the end of a small grid lands in its last row.
void UI_Palette::CellOf(int index, int* col, int* row) const
{
    const int c = std::max(cols, 1);
    *col = std::clamp((index - 1) % c, 0, std::max(cols - 1, 0));
    *row = std::clamp((index - 1) / c, 0, std::max(rows - 1, 0));
}

// Starts again from the flags saved at the press, so cells regain their earlier state when a drag
// shrinks. The rectangle has a and b as opposite corners in either order: with 16 columns, 1 and
// 18 cover 1, 2, 17 and 18.
void UI_Palette::SelectRect(int a, int b, int value)
{
    std::copy(savedFlags, savedFlags + 256, flags);
    int ca, ra, cb, rb;
    CellOf(a, &ca, &ra);
    CellOf(b, &cb, &rb);
    for (int row = std::min(ra, rb); row <= std::max(ra, rb); ++row)
        for (int col = std::min(ca, cb); col <= std::max(ca, cb); ++col) {
            const int index = row * cols + col + 1;
            if (index >= 1 && index <= 255)
                flags[index] = value;
        }
    SetNeedsDisplay();
}

int UI_Palette::GestureFor(int modifiers)
{
    // The modifiers are compared as a whole, so an unlisted combination, such as all three keys,
    // is a plain selection.
    switch (modifiers) {
    case OS_MOD_SHIFT:
        return UI_PALETTE_ADD;
    case OS_MOD_SHIFT | OS_MOD_ALT:
        return UI_PALETTE_REMOVE;
    case OS_MOD_CTRL:
        return UI_PALETTE_SWAP;
    case OS_MOD_CTRL | OS_MOD_SHIFT:
        return UI_PALETTE_COPY;
    case OS_MOD_ALT:
        return UI_PALETTE_PICK;
    case OS_MOD_CTRL | OS_MOD_ALT:
        return UI_PALETTE_GROUP;
    default:
        return UI_PALETTE_SELECT;
    }
}

void UI_Palette::SetSelected(int index)
{
    index = std::clamp(index, 1, 255);
    if (index == selected)
        return;
    selected = index;
    SetNeedsDisplay();
}

void UI_Palette::RunIfSet(const char* attribute, const std::string& arguments)
{
    const std::string& command = GetDictValue(attributes, attribute);
    if (!command.empty())
        RunCommand(command + arguments);
}

bool UI_Palette::OnLeftDown(const OS_MouseState& m)
{
    // A press during a running gesture is refused; it would overwrite press and savedFlags.
    if (gesture != UI_PALETTE_NONE)
        return false;
    press = cur = HitIndex(m.position);
    gesture = GestureFor(m.modifiers);
    // Add and remove build on the existing marks. Swap keeps them only when the pressed cell is
    // one of them, so the marks can follow the drag together; otherwise the pressed cell becomes
    // the sole mark.
    const bool keep = gesture == UI_PALETTE_ADD || gesture == UI_PALETTE_REMOVE ||
                      (gesture == UI_PALETTE_SWAP && flags[press] != 0);
    if (!keep) {
        std::fill(flags, flags + 256, 0);
        flags[press] = 1;
    }
    // Must follow the reset above and precede SelectRect, which restores from this copy.
    std::copy(flags, flags + 256, savedFlags);
    SetSelected(cur);
    if (gesture == UI_PALETTE_SELECT || gesture == UI_PALETTE_ADD || gesture == UI_PALETTE_REMOVE ||
        gesture == UI_PALETTE_GROUP)
        SelectRect(press, cur, gesture == UI_PALETTE_REMOVE ? 0 : 1);
    RunIfSet("onMulti", std::string());
    const bool carries = gesture == UI_PALETTE_COPY || gesture == UI_PALETTE_SWAP || gesture == UI_PALETTE_PICK ||
                         gesture == UI_PALETTE_GROUP;
    dragColour = carries ? colours[press].ToWord() : kNoDragColour;
    SetNeedsDisplay();
    return true;
}

bool UI_Palette::OnLeftDrag(const OS_MouseState& m)
{
    UpdateHoverHint();
    switch (gesture) {
    case UI_PALETTE_NONE:
        return false;
    case UI_PALETTE_SELECT:
    case UI_PALETTE_ADD:
    case UI_PALETTE_REMOVE:
    case UI_PALETTE_GROUP:
        cur = HitIndex(m.position);
        SelectRect(press, cur, gesture == UI_PALETTE_REMOVE ? 0 : 1);
        break;
    case UI_PALETTE_COPY:
    case UI_PALETTE_SWAP:
        cur = HitIndex(m.position);
        break;
    // cur stays on the pressed cell, which is the one that receives the colour. Returning to that
    // cell restores its own colour; elsewhere the screen pixel is taken, and one with zero alpha
    // leaves the last colour in place.
    case UI_PALETTE_PICK:
        if (HitIndex(m.position) == press) {
            dragColour = colours[press].ToWord();
        } else if (window) {
            LRV_RGBA8 c;
            window->GetScreenPixel(c, m.position);
            if (c.a != 0)
                dragColour = c.ToWord();
        }
        break;
    default:
        break;
    }
    SetNeedsDisplay();
    return true;
}

bool UI_Palette::OnLeftUp(const OS_MouseState&)
{
    if (gesture == UI_PALETTE_NONE) {
        dragColour = kNoDragColour;
        SetNeedsDisplay();
        return true;
    }
    const LRV_RGBA8 from = colours[press], to = colours[cur];
    switch (gesture) {
    case UI_PALETTE_COPY:
        // Nothing is sent for a copy onto the same cell or onto equal red, green and blue; alpha
        // is not compared. The target index comes before the source colour.
        if (press != cur && (from.r != to.r || from.g != to.g || from.b != to.b))
            RunIfSet("onCopy", FormatString(" %d %d %d %d", cur, from.r, from.g, from.b));
        break;
    case UI_PALETTE_SWAP:
        RunIfSet("onSwap", FormatString(" %d %d %d %d", cols, rows, press, cur));
        break;
    case UI_PALETTE_PICK: {
        const LRV_RGBA8 picked = FromWord(dragColour);
        RunIfSet("onCopy", FormatString(" %d %d %d %d", press, picked.r, picked.g, picked.b));
        break;
    }
    case UI_PALETTE_GROUP:
        if (press != cur)
            RunIfSet("onGroup", FormatString(" %d %d %d %d %d %d %d %d %d %d", cols, rows, press, cur, from.r,
                                             from.g, from.b, to.r, to.g, to.b));
        break;
    default:
        break;
    }
    SetSelected(cur);
    // A copy leaves the target as the only mark, swap and pick keep the flags as they are, and the
    // others apply their rectangle a last time.
    if (gesture == UI_PALETTE_COPY) {
        std::fill(flags, flags + 256, 0);
        flags[cur] = 1;
    } else if (gesture != UI_PALETTE_SWAP && gesture != UI_PALETTE_PICK) {
        SelectRect(press, cur, gesture == UI_PALETTE_REMOVE ? 0 : 1);
    }
    // Runs once the flags are final but before gesture is reset, so the command sees the finished
    // marks.
    RunIfSet("onMulti", std::string());
    gesture = UI_PALETTE_NONE;
    dragColour = kNoDragColour;
    SetNeedsDisplay();
    return true;
}

void UI_Palette::SetCommandBarDefault(const std::string& text)
{
    if (!window || !window->GetRoot())
        return;
    if (UI_View* bar = UI_View::FindView(window->GetRoot(), "cmd", &UI_View::classInfo))
        bar->SetAttributes(LRV_Dict{{"default", text}});
}

void UI_Palette::UpdateHoverHint()
{
    if (!window || window->hover != this)
        return;
    const int i = HitIndex(window->mouse.position);
    // Only a change of cell renews the hint, which spares a tree search on each small movement.
    if (i == hoverIndex)
        return;
    hoverIndex = i;
    SetCommandBarDefault(FormatString("index:%d", i));
}

bool UI_Palette::OnMouseEnter(const OS_MouseState&)
{
    UpdateHoverHint();
    return false;
}

bool UI_Palette::OnMouseMove(const OS_MouseState&)
{
    UpdateHoverHint();
    return false;
}

bool UI_Palette::OnMouseLeave(const OS_MouseState&)
{
    SetCommandBarDefault("console");
    // No cell has index -1, so entering again on the same cell sends its hint again.
    hoverIndex = -1;
    return false;
}

void UI_Palette::DrawHighlight(int index)
{
    // The 2 matches the inner rectangle of BuildGeometry, one unit wider than the padding on each
    // side; the two must agree or the highlight slips off its cell.
    const float cw = (frame.Width() - 2 * pad + 2) / float(cols);
    const float ch = (frame.Height() - 2 * pad + 2) / float(rows);
    int col, row;
    CellOf(index, &col, &row);
    const float cx = frame.x0 + pad - 1 + float(col) * cw, cy = frame.y0 + pad - 1 + float(row) * ch;
    const LRV_RGBA8 black(0, 0, 0, 255);
    // Painted from back to front: a black border, a ring in the carried colour, a black edge, then
    // the cell's own colour.
    AddRect(lineBatch, black, cx - 4, cy - 4, cw + 8, ch + 8);
    AddRect(lineBatch, FromWord(dragColour), cx - 2, cy - 2, cw + 4, ch + 4);
    AddRect(lineBatch, black, cx, cy, cw, ch);
    AddRect(lineBatch, colours[std::clamp(index, 0, 255)], cx + 1, cy + 1, cw - 2, ch - 2);
}

void UI_Palette::BuildGeometry()
{
    const LRV_Rect inner{frame.x0 + pad - 1, frame.y0 + pad - 1, frame.x1 - pad + 1, frame.y1 - pad + 1};
    const float cw = inner.Width() / float(cols), ch = inner.Height() / float(rows);

    cellBatch.Clear();
    cellBatch.mode = GL_QUADS;
    cellBatch.SetColour(1, 1, 1, 1);
    cellBatch.AddRectQuad(inner);

    lineBatch.Clear();
    lineBatch.mode = GL_QUADS;
    const LRV_RGBA8 black(0, 0, 0, 255);
    // Runs to rows inclusive, since n cells need n + 1 lines; each line is 2 thick and centred on
    // its boundary.
    for (int i = 0; i <= rows; ++i)
        AddRect(lineBatch, black, frame.x0, inner.y0 + float(i) * ch - 1, frame.Width(), 2);
    for (int i = 0; i <= cols; ++i)
        AddRect(lineBatch, black, inner.x0 + float(i) * cw - 1, frame.y0, 2, frame.Height());

    DrawHighlight(gesture == UI_PALETTE_NONE ? selected : cur);

    bool others = false;
    // A lone selection already has the highlight, so the dots appear only when another cell is
    // flagged.
    for (int i = 1; i < 256 && !others; ++i)
        others = flags[i] != 0 && i != selected;
    if (!others)
        return;
    const bool swapping = gesture == UI_PALETTE_SWAP;
    int dc = 0, dr = 0;
    // During a swap the dots preview the move: all shift by the offset from press to cur. With 16
    // columns, dragging from 1 to 18 moves them one column right and one row down; those leaving
    // the grid are skipped.
    if (swapping) {
        int pc, pr, cc, cr;
        CellOf(press, &pc, &pr);
        CellOf(cur, &cc, &cr);
        dc = cc - pc;
        dr = cr - pr;
    }
    const int* marks = swapping ? savedFlags : flags;
    const LRV_RGBA8 white(255, 255, 255, 255);
    const float half = 1.25f;
    for (int i = 1; i < 256; ++i) {
        if (!marks[i])
            continue;
        int col, row;
        CellOf(i, &col, &row);
        col += dc;
        row += dr;
        if (col < 0 || col >= cols || row < 0 || row >= rows || row * cols + col + 1 > 255)
            continue;
        const float mx = inner.x0 + (float(col) + 0.5f) * cw, my = inner.y0 + (float(row) + 0.5f) * ch;
        AddRect(lineBatch, white, mx - half, my - half, 2 * half, 2 * half);
    }
}

void UI_Palette::Draw(UI_Batch& batch, const LRV_Rect&)
{
    if (hidden || cols <= 0 || rows <= 0)
        return;
    BuildGeometry();
    // The order is the stacking: black ground, colour cells, then lines, highlight and dots.
    batch.FillRect(LRV_RGBA8(0, 0, 0, 255).ToWord(), frame);
    batch.AddTextured(&cellBatch, texture, 2);
    batch.AddTextured(&lineBatch, R_Texture{}, 2);
}
