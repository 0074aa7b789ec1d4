#pragma once

// The 2D drawing layer of the toolkit. Views do not draw with GL directly:
// UI_View::Draw appends primitives to the batch of the layer it lives in, and
// the layer hands the batch to the frame as a render command. A batch holds
// triangles (boxes, rounded rectangles, outlines), glyph quads (texture
// coordinates in atlas texels, drawn with the distance-field text program)
// and textured draws added by widgets. Render draws, in this order: textured
// pass 0, triangles, textured pass 1, glyphs, textured pass 2.
//
// Vertices are in UI points; the render command's view maps them to pixels.

#include <string>
#include <vector>

#include "platform/program.h"
#include "platform/texture.h"
#include "platform/vertex_batch.h"
#include "ui/styles.h"

struct UI_TexturedBatch {
    R_VertexBatch* batch = nullptr; // owned by the widget that added it
    R_Texture texture;              // holds its own reference on the texture
    int pass = 0;                   // 0, 1 or 2
};

class UI_Batch {
public:
    UI_Batch();
    ~UI_Batch();
    UI_Batch(const UI_Batch&) = delete;
    UI_Batch& operator=(const UI_Batch&) = delete;

    // Empties both vertex batches (modes and granularities back to their
    // start) and the textured list, giving back each entry's texture reference.
    void Clear();
    bool IsEmpty() const { return triangles.Count() == 0 && glyphs.Count() == 0 && textured.empty(); }
    // Draws the batch with the current matrices (a render command's view).
    void Render();
    // Draws the glyph quads with the text program and the atlas texture;
    // uploads the atlas's changed rows first.
    void DrawGlyphs();
    // Adds a textured draw; the record takes its own reference on the texture.
    void AddTextured(R_VertexBatch* batch, const R_Texture& texture, int pass);

    // Fills rect with a colour given as a word (bytes from low to high: red,
    // green, blue, alpha); nothing for an empty rect or alpha 0.
    static void FillRect(R_VertexBatch& triangles, uint32_t colour, const LRV_Rect& rect, int corner, float radius);
    // The box style over rect: nothing for an empty rect or a transparent
    // colour; a band of the outline's width when outline > 0 (all corners
    // rounded), else the filled rectangle with the style's corners.
    static void DrawBox(R_VertexBatch& triangles, const UI_BoxStyle& style, const LRV_Rect& rect);
    void FillRect(uint32_t colour, const LRV_Rect& rect, int corner = 0, float radius = 0)
    {
        FillRect(triangles, colour, rect, corner, radius);
    }
    void DrawBox(const UI_BoxStyle& style, const LRV_Rect& rect) { DrawBox(triangles, style, rect); }

    // Text in rect with a style. DrawText takes bytes [start, start + count)
    // of UTF-8 text (count < 0: to the end; both clipped to the text) and
    // draws them as UTF-16. With markup: "*key" draws the key's translation
    // (or the key), "^x41" draws the code unit 0x41, "^65" the code unit 65,
    // "^" alone nothing. Text wider than the usable width loses its trailing
    // characters, whole characters only.
    void DrawText(const UI_TextStyle& style, const LRV_Rect& rect, const std::string& text, int start = 0,
                  int count = -1, bool markup = false);
    void DrawWideText(const UI_TextStyle& style, LRV_Rect rect, const std::u16string& text, int start = 0,
                      int count = -1, bool markup = false);

    R_VertexBatch triangles; // GL_TRIANGLES, granularity 512
    R_VertexBatch glyphs;    // GL_QUADS, granularity 1024
    std::vector<UI_TexturedBatch> textured;

private:
    void DrawRun(const UI_TextStyle& style, LRV_Rect rect, const std::u16string& text, int start, int count);
};

// A 64-bit hash of what the batch draws (its vertices, glyphs and textured
// draws), continued from seed.
uint64_t UI_BatchWord(const UI_Batch& batch, uint64_t seed);

// The width in points of a run of text in a style's font and size (the sum of
// the glyph advances, as DrawText places them; no markup); 0 without a usable
// font or size.
float UI_TextWidth(const UI_TextStyle& style, const std::u16string& text);
// The advance of each code unit of the text, as UI_TextWidth sums them (all 0
// without a usable font or size).
std::vector<float> UI_TextAdvances(const UI_TextStyle& style, const std::u16string& text);

// The characters a text shows: with markup "*key" gives the key's
// translation (or the key), "^x41" and "^65" the one code unit, "^" alone
// nothing; otherwise, and without markup, the text itself.
std::u16string UI_ShownText(const std::u16string& text, bool markup);

// The width a style leaves a text inside rect (less the border on both
// sides, and the offset for left and right alignment): the widest run that
// shows whole.
float UI_TextRoom(const UI_TextStyle& style, const LRV_Rect& rect);
// The frame width a text of that width needs to show whole in the style: the
// width for which UI_TextRoom gives it (at least 0).
float UI_TextFrameWidth(const UI_TextStyle& style, float textWidth);

// The program that draws glyph quads: the vertex colour with the alpha of a
// smoothed threshold of the atlas's red channel at 0.5. Built by the window
// once its GL context is ready; forgotten (not deleted) when that context is
// gone.
R_Program& UI_TextProgram();
bool UI_BuildTextProgram();
void UI_ForgetTextProgram();
