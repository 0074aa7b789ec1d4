#pragma once

// The palette grid (layout word "palette"): the 255 colours of the edited
// palette as a grid of cells drawn from a small texture, turning clicks and
// drags into selections and into command lines. The widget keeps a copy of
// the colours and of the selection; the editor finds it by the name "pal",
// fills colours, flags and selected, calls UploadTexture and asks for a
// redraw, and its palette commands read the selection back. Every palette
// edit is done by the command lines in "onMulti", "onCopy", "onSwap" and
// "onGroup"; the widget only builds their arguments. Over the grid the view
// named "cmd" shows "index:<n>" of the cell under the cursor.
//
// Cell (col, row), col 0 at the left and row 0 at the bottom, holds palette
// index row * cols + col + 1; texel 255 (the top-right cell of a full grid)
// is opaque black.
//
// Gestures by the exact modifier mask of the press:
//   none or other 1 select   Shift 5 add         Shift+Alt 6 remove
//   Ctrl 3 swap              Ctrl+Shift 2 copy   Alt 4 pick (screen colour)
//   Ctrl+Alt 7 group
//
// Attribute word: "dim" (columns and rows, rounded up to powers of two, at
// most 256 cells).

#include "platform/texture.h"
#include "platform/vertex_batch.h"
#include "ui/view.h"

enum UI_PaletteGesture : int {
    UI_PALETTE_NONE = 0,
    UI_PALETTE_SELECT = 1,
    UI_PALETTE_COPY = 2,
    UI_PALETTE_SWAP = 3,
    UI_PALETTE_PICK = 4,
    UI_PALETTE_ADD = 5,
    UI_PALETTE_REMOVE = 6,
    UI_PALETTE_GROUP = 7,
};

class UI_Palette : public UI_View {
public:
    static const LRV_ClassInfo classInfo; // parent: UI_View
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }

    UI_Palette();
    // Gives back the texture (the GL context must be current when it exists).
    ~UI_Palette() override;

    void SetAttributes(const LRV_Dict& attributes) override;
    void OnGLInit() override;
    bool OnMouseEnter(const OS_MouseState& m) override;
    bool OnMouseMove(const OS_MouseState& m) override;
    bool OnMouseLeave(const OS_MouseState& m) override;
    bool OnLeftDown(const OS_MouseState& m) override;
    bool OnLeftDrag(const OS_MouseState& m) override;
    bool OnLeftUp(const OS_MouseState& m) override;
    void Draw(UI_Batch& batch, const LRV_Rect& clip) override;

    void CreateTexture();
    void UploadTexture();
    // The palette index (1..255) of the cell under a point.
    int HitIndex(const LRV_Vec2f& point) const;
    // flags = savedFlags, then value on every cell of the rectangle spanned
    // by the cells of indices a and b.
    void SelectRect(int a, int b, int value);
    void UpdateHoverHint();
    // The gesture of a press with a modifier mask.
    static int GestureFor(int modifiers);

    LRV_RGBA8 colours[256];
    int selected = 1;
    int flags[256] = {};
    int savedFlags[256] = {};
    int cols = 8;
    int rows = 32;
    uint32_t dragColour = 0xFFFFFFFFu; // RGBA8 word; opaque white when there is none
    float pad = 2;
    int gesture = UI_PALETTE_NONE;
    int press = 1;
    int cur = 1;
    int hoverIndex = -1;
    R_Texture texture;
    R_VertexBatch cellBatch;
    R_VertexBatch lineBatch;

private:
    void BuildGeometry();
    void DrawHighlight(int index);
    void SetSelected(int index);
    void SetCommandBarDefault(const std::string& text);
    void RunIfSet(const char* attribute, const std::string& arguments);
    // The cell of an index, clamped into the grid.
    void CellOf(int index, int* col, int* row) const;
    bool glReady = false;
};
