/*
 * Moves palettes between the scene and picture files, with plug-ins doing the file formats. Import
 * takes its path from the line or a dialog, has a plug-in read the picture, turns the pixels into
 * a table by display position and writes that into a copy of the scene palette, which SwapPalette
 * then exchanges. Export lays the palette out as a strip of 256 by 1 pixels. Both directions put
 * position p at pixel p - 1, so an exported strip reads back to the same positions.
 */
#include "commands/voxel/palette_files.h"

#include "base/image.h"
#include "base/lexer.h"
#include "base/log.h"
#include "base/path.h"
#include "base/text.h"
#include "editor/command_args.h"
#include "editor/editor_globals.h"
#include "editor/env.h"
#include "editor/plugin.h"
#include "scene/palette.h"
#include "scene/scene.h"
#include "ui/window.h"

#include <sys/stat.h>

#include <vector>

const LRV_ClassInfo QD_CMD_ImportPalette::classInfo{"QD_CMD_ImportPalette", &QD_CMD::classInfo};
const LRV_ClassInfo QD_CMD_ExportPalette::classInfo{"QD_CMD_ExportPalette", &QD_CMD::classInfo};

namespace {

// Label and pattern each end in a null, and the literal's own closing null follows as an empty
// last entry.
const char kPaletteFilter[] = "PNG (*.png)\0*.png\0";
// The grey given to positions the picture has no colour for.
constexpr LRV_RGBA8 kUnfilled{75, 75, 75, 255};

void NoPaletteName()
{
    LogError("failed to get palette name");
}

// The plug-in's picture of the file; when it refuses one without saying
// why, the reason is said: the file is empty, or no picture of its kind.
bool ReadPicture(QD_Plugin& plugin, const std::string& path, LRV_Image& image)
{
    LRV_LogCapture said;
    if (plugin.ImportImage(path.c_str(), "", &image))
        return true;
    if (said.Errors().empty()) {
        struct stat st;
        // If stat fails the file is not called empty, and the other reason is given.
        const bool empty = stat(path.c_str(), &st) == 0 && st.st_size == 0;
        LogError("cannot read %s: %s", EscapeLineBreaks(path).c_str(),
                 empty ? "it is empty" : ("it is no ." + GetFileExtension(path) + " picture that can be read").c_str());
    }
    return false;
}
} // namespace

bool PaletteFromImage(const LRV_Image& image, QD_DisplayTable& table)
{
    // Filled before the checks, so the table has defined contents even when the function returns
    // false.
    table.fill(kUnfilled);
    table[0] = kPaletteFixedColour;
    const bool rgb8 = image.format == LRV_IMAGE_RGB8 || image.format == LRV_IMAGE_RGBA8;
    // Multiplied in 64 bits, because 65536 by 65536 pixels would already overflow an int.
    const int64_t count = int64_t(image.width) * image.height;
    // The storage must cover every pixel, since the lambda below reads by offset without a check
    // of its own.
    if (!rgb8 || !image.pixels || image.width <= 0 || image.height <= 0 ||
        int64_t(image.storage.size()) < count * image.bytesPerPixel)
        return false;
    auto pixel = [&](int64_t k) {
        const uint8_t* p = image.pixels + k * image.bytesPerPixel;
        return LRV_RGBA8(p[0], p[1], p[2], 255);
    };
    // Decided by pixel count, not shape: a 4 by 4 picture is a strip of 16 that fills positions 1
    // to 16, repeated colours included, and leaves the rest grey.
    if (count <= 256) {
        // A strip: one pixel a position (a 256th pixel has no position).
        for (int64_t k = 0; k < count && k < 255; ++k)
            table[size_t(k + 1)] = pixel(k);
        return true;
    }
    // A picture: its distinct colours in pixel order.
    std::vector<bool> seen(size_t(1) << 24);
    // Position 0 is taken by the fixed colour, so at most 255 distinct colours are collected and
    // the scan stops as soon as the table is full.
    size_t taken = 1;
    for (int64_t k = 0; k < count && taken < 256; ++k) {
        const LRV_RGBA8 c = pixel(k);
        // Packs the channels into a unique 24-bit number, so one lookup tells whether a colour was
        // met before: (1, 2, 3) becomes 1 + 512 + 196608 = 197121.
        const size_t key = size_t(c.r) | size_t(c.g) << 8 | size_t(c.b) << 16;
        if (seen[key])
            continue;
        seen[key] = true;
        table[taken++] = c;
    }
    return true;
}

void PaletteStrip(const QD_Palette& palette, LRV_Image& image)
{
    const QD_DisplayTable table = ToDisplayOrder(palette);
    image.Reset(256, 1, LRV_IMAGE_RGBA8);
    if (!image.pixels)
        return;
    for (int i = 0; i < 256; ++i) {
        // The last pixel has no display position: the empty colour.
        const LRV_RGBA8 c = i < 255 ? table[size_t(i + 1)] : kPaletteFixedColour;
        uint8_t* p = image.pixels + 4 * i;
        p[0] = c.r;
        p[1] = c.g;
        p[2] = c.b;
        p[3] = c.a;
    }
}

// ---------------------------------------------------------------- i_pal

std::shared_ptr<LRV_Command> MakeImportPaletteCommand(const std::string& path)
{
    auto cmd = std::make_shared<QD_CMD_ImportPalette>();
    cmd->m_path = path;
    // Restricts the import to the selected colours only while the global m_importPalSel is set as
    // well; otherwise LoadInto writes the whole palette.
    cmd->m_selectionOnly = true;
    return cmd;
}

bool QD_CMD_ImportPalette::ParseArgs(const char* args)
{
    // What the user must write, said in place of the reader's terms.
    static const char kHow[] =
        "write a word (sel: the selected colours only; any other: the whole palette), then the picture's path in "
        "quotes, as in: i_pal all \"palette.png\"";
    QD_ArgReader in(*this, args, LRV_LEX_LONG_BLOCKS);
    std::string word;
    if (!in.Word("word", &word))
        return Refuse(kHow);
    m_selectionOnly = EqualsNoCaseASCII(word, "sel");
    m_path.clear();
    // The path may be left out; it then stays empty and LoadInto asks for a file.
    if (!in.AtEnd() && !in.Quoted("path", &m_path))
        return Refuse(kHow);
    return in.End();
}

bool QD_CMD_ImportPalette::Execute()
{
    if (!m_env->m_document.m_scene)
        return Refuse("no scene is open");
    m_palette = CopyScenePalette(*m_env);
    // The order matters: a failed load ends here with only the copy touched, and the scene keeps
    // its palette.
    return LoadInto(*m_palette) && SwapPalette(m_palette, true);
}

bool QD_CMD_ImportPalette::LoadInto(QD_Palette& palette)
{
    QD_EditorGlobals& g = g_editorGlobals;
    ExpandRootPath(g, m_path);
    if (m_path.empty()) {
        int filterIndex = 0;
        if (!m_env->m_window || !m_env->m_window->OpenFileDialog(g.m_paletteFolder, m_path, kPaletteFilter, filterIndex)) {
            NoPaletteName();
            // Closing the dialog counts as a cancel; without a window no dialog could be shown,
            // and the command plainly fails.
            return m_env->m_window ? Cancel() : false; // closing the dialog is no failure
        }
    }
    LRV_Image image;
    QD_DisplayTable table;
    const std::shared_ptr<QD_Plugin> plugin = m_env->m_plugins.CreateToRead(m_path);
    // Each step needs the one before, and the first failure skips the rest: no plug-in means no
    // picture, and no picture means no table.
    if (!plugin || !ReadPicture(*plugin, m_path, image) || !PaletteFromImage(image, table)) {
        // Pixels are present when a picture was delivered but could not be used, so this more
        // exact message goes before the general one.
        if (plugin && image.pixels)
            LogError("cannot read %s: its pixels are not of 8-bit RGB or RGBA", EscapeLineBreaks(m_path).c_str());
        LogError("failed to import image : %s", EscapeLineBreaks(m_path).c_str());
        return false;
    }
    if (m_selectionOnly && g.m_importPalSel) {
        for (int c : g.m_paletteSelection)
            if (c >= 0 && c < 256 && size_t(c) < palette.colours.size())
                palette.colours[size_t(c)] = table[size_t(PositionOfColour(&palette, c))];
        return true;
    }
    WriteDisplayOrder(table, palette);
    return true;
}

// ---------------------------------------------------------------- o_pal

bool QD_CMD_ExportPalette::Execute()
{
    QD_Env& env = *m_env;
    QD_EditorGlobals& g = g_editorGlobals;
    // Suggests the scene's own file title in the dialog; a missing scene or an empty name gives
    // "untitled".
    std::string path = env.m_document.m_scene ? GetFileTitle(env.m_document.m_scene->name) : std::string();
    if (path.empty())
        path = "untitled";
    if (!HasFileExtension(path, "png"))
        path += ".png";
    int filterIndex = 0;
    if (!env.m_window || !env.m_window->SaveFileDialog(g.m_paletteFolder, path, kPaletteFilter, filterIndex)) {
        NoPaletteName();
        return env.m_window ? Cancel(env.m_window->dialogNote) : false; // closing the dialog is no failure
    }
    LRV_Image image;
    // The copy is never null, so the export also works without a scene palette.
    const std::shared_ptr<QD_Palette> palette = CopyScenePalette(env);
    PaletteStrip(*palette, image);
    // Chosen by the extension of the path as it stands after the dialog.
    const std::shared_ptr<QD_Plugin> plugin = env.m_plugins.Create(GetFileExtension(path));
    if (!plugin || !plugin->ExportImage(path.c_str(), "", &image)) {
        LogError("failed to export palette : %s", EscapeLineBreaks(path).c_str());
        return false;
    }
    return true;
}
