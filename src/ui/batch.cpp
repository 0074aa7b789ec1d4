/*
 * Gathers coloured triangles, glyph quads and borrowed textured batches, then replays them through
 * OpenGL in a fixed layering. The fill and box calls only append vertices; drawing waits for
 * Render, which runs DrawGlyphs between textured passes 1 and 2. Glyphs depend on one text program
 * shared by the batches, and they are skipped while it is not built. Each textured entry holds a
 * texture reference until Clear or the destructor gives it back.
 */
#include "ui/batch.h"

#include <algorithm>
#include <cstring>

#include "base/log.h"
#include "base/text.h"
#include "platform/gl_entry.h"
#include "ui/glyph_atlas.h"
#include "ui/rect.h"

namespace {

constexpr int kTriangleGranularity = 512;
constexpr int kGlyphGranularity = 1024;

R_Program g_textProgram;

const char* const kTextVertexSource = R"(#version 120
uniform vec2 u_size;
varying vec2 v_uv;
varying vec4 v_colour;
void main()
{
    v_colour = gl_Color;
    v_uv = gl_MultiTexCoord0.xy / u_size;
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
}
)";

// The fwidth term measures how many texels one pixel spans, so the edge softens as text shrinks.
// At the cap, s = 0.35, alpha climbs from 0 at d = 0.15 to 1 at d = 0.85, with one half at d =
// 0.5.
const char* const kTextFragmentSource = R"(#version 120
uniform sampler2D u_sdf;
uniform vec2 u_size;
varying vec2 v_uv;
varying vec4 v_colour;
void main()
{
    float s = min(0.15 * length(fwidth(u_size * v_uv)), 0.35);
    float d = texture2D(u_sdf, v_uv).r;
    float alpha = smoothstep(-s, s, d - 0.5);
    gl_FragColor = vec4(v_colour.rgb, alpha * v_colour.a);
}
)";

void ResetBatch(R_VertexBatch& b, GLenum mode, int granularity)
{
    b.Clear();
    b.mode = mode;
    b.vertices.granularity = granularity;
}

void SetColourFromWord(R_VertexBatch& b, uint32_t colour)
{
    // For 0x80FF0000 red and green are 0, blue 255 becomes 1.0 and alpha 128 about 0.5.
    const LRV_RGBA8 c = LRV_RGBA8::FromWord(colour);
    b.SetColour(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f);
}

} // namespace

R_Program& UI_TextProgram()
{
    return g_textProgram;
}

bool UI_BuildTextProgram()
{
    std::string log;
    if (g_textProgram.Build(kTextVertexSource, kTextFragmentSource, &log))
        return true;
    LogError("the window cannot draw text: its text program did not build: %s",
             EscapeLineBreaks(FirstLogLine(log)).c_str());
    return false;
}

void UI_ForgetTextProgram()
{
    // Zero is what DrawGlyphs tests. No GL delete is made, because the id belonged to a context
    // that is already gone.
    g_textProgram.program = 0;
}

UI_Batch::UI_Batch()
{
    ResetBatch(triangles, GL_TRIANGLES, kTriangleGranularity);
    ResetBatch(glyphs, GL_QUADS, kGlyphGranularity);
}

UI_Batch::~UI_Batch()
{
    for (UI_TexturedBatch& t : textured)
        t.texture.Release();
}

void UI_Batch::Clear()
{
    ResetBatch(triangles, GL_TRIANGLES, kTriangleGranularity);
    ResetBatch(glyphs, GL_QUADS, kGlyphGranularity);
    for (UI_TexturedBatch& t : textured)
        t.texture.Release();
    textured.clear();
}

void UI_Batch::AddTextured(R_VertexBatch* batch, const R_Texture& texture, int pass)
{
    UI_TexturedBatch t;
    t.batch = batch;
    // The vertex batch, unlike the texture, is only borrowed: its owner must keep it alive until
    // the entry is cleared or no longer rendered.
    t.texture = texture.Share();
    t.pass = pass;
    textured.push_back(std::move(t));
}

void UI_Batch::Render()
{
    if (IsEmpty())
        return;
    glEnable(GL_MULTISAMPLE);
    glDisable(GL_POLYGON_SMOOTH);
    auto drawTextured = [this](int pass) {
        for (const UI_TexturedBatch& t : textured) {
            // Entries of one pass draw in the order they were added; a pass outside 0 to 2 never
            // shows. A texture id of 0 draws the batch untextured.
            if (t.pass != pass || !t.batch)
                continue;
            if (t.texture.id) {
                glBindTexture(t.texture.target, t.texture.id);
                glEnable(t.texture.target);
            }
            t.batch->Draw();
            if (t.texture.id) {
                glDisable(t.texture.target);
                glBindTexture(t.texture.target, 0);
            }
        }
    };
    drawTextured(0);
    triangles.Draw();
    drawTextured(1);
    DrawGlyphs();
    drawTextured(2);
    glDisable(GL_MULTISAMPLE);
}

void UI_Batch::DrawGlyphs()
{
    if (glyphs.Count() == 0)
        return;
    UI_GlyphAtlas& atlas = UI_GlyphAtlas::Get();
    // Uploading first means the id and size read below describe the texture as the upload leaves
    // it.
    atlas.Upload();
    const GLuint program = g_textProgram.program;
    if (!program || !atlas.texture.id)
        return; // no GL text yet: nothing to draw with
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    GLEntryTable::glUseProgram(program);
    GLEntryTable::glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, atlas.texture.id);
    // Uniforms go to the program in use, so this must follow glUseProgram. The sampler value 0
    // names texture unit 0; u_size scales texels to 0 to 1, so texel 256 of a 1024 wide atlas
    // becomes 0.25.
    GLEntryTable::glUniform1i(GLEntryTable::glGetUniformLocation(program, "u_sdf"), 0);
    GLEntryTable::glUniform2f(GLEntryTable::glGetUniformLocation(program, "u_size"), float(atlas.texture.size[0]),
                              float(atlas.texture.size[1]));
    glyphs.Draw();
    glBindTexture(GL_TEXTURE_2D, 0);
    GLEntryTable::glUseProgram(0);
    glDisable(GL_BLEND);
}

void UI_Batch::FillRect(R_VertexBatch& b, uint32_t colour, const LRV_Rect& rect, int corner, float radius)
{
    if (UI_RectIsEmpty(rect) || (colour >> 24) == 0)
        return;
    SetColourFromWord(b, colour);
    b.AddRoundedRect(rect.x0, rect.y0, rect.Width(), rect.Height(), corner, radius);
}

void UI_Batch::DrawBox(R_VertexBatch& b, const UI_BoxStyle& style, const LRV_Rect& rect)
{
    if (UI_RectIsEmpty(rect) || style.bgColor.a == 0)
        return;
    SetColourFromWord(b, style.bgColor.ToWord());
    if (style.outline > 0)
        b.AddRoundedRectBorder(rect.x0, rect.y0, rect.Width(), rect.Height(), style.radius, style.outline);
    else
        b.AddRoundedRect(rect.x0, rect.y0, rect.Width(), rect.Height(), style.corner, style.radius);
}

namespace {

// FNV-style mixing of whole 64-bit words (a tail of fewer bytes is padded).
uint64_t HashBytes(const void* bytes, size_t size, uint64_t h)
{
    const unsigned char* p = static_cast<const unsigned char*>(bytes);
    // Twelve bytes take two rounds: a full word, then four bytes with the rest of w left zero.
    for (size_t i = 0; i < size; i += 8) {
        uint64_t w = 0;
        std::memcpy(&w, p + i, std::min<size_t>(8, size - i));
        h = (h ^ w) * 0x100000001b3ull;
        h ^= h >> 29;
    }
    return h;
}

uint64_t HashVertices(const R_VertexBatch& batch, uint64_t h)
{
    const int count = batch.Count();
    // The count goes in first, so the same bytes split differently between two batches hash
    // differently.
    h = HashBytes(&count, sizeof count, h);
    h = HashBytes(&batch.mode, sizeof batch.mode, h);
    return count > 0 ? HashBytes(batch.vertices.data, size_t(count) * sizeof(R_Vertex), h) : h;
}

} // namespace

uint64_t UI_BatchWord(const UI_Batch& batch, uint64_t seed)
{
    uint64_t h = HashBytes(&seed, sizeof seed, 0xcbf29ce484222325ull);
    h = HashVertices(batch.triangles, h);
    h = HashVertices(batch.glyphs, h);
    for (const UI_TexturedBatch& t : batch.textured) {
        // Textures count by id, not by their pixels.
        h = HashBytes(&t.texture.id, sizeof t.texture.id, h);
        h = HashBytes(&t.pass, sizeof t.pass, h);
        if (t.batch)
            h = HashVertices(*t.batch, h);
    }
    return h;
}
