/*
 * Turns one kind of editor state into tree-document text and applies such text again.
 * WriteSettingsText picks a writer by kind, which collects key and value pairs and lets
 * AppendBlock format them. ReadSettingsText goes the other way: it parses the text, gathers the
 * matching blocks with BlocksOf and passes them to the reader of that kind. The state itself lives
 * in g_editorGlobals and in the render file and scene reached through QD_Env. Materials are
 * matched by the colour shown at a palette position, so the palette in effect during each call
 * decides which record goes where.
 */
#include "io/settings_file.h"

#include "base/text.h"
#include "base/tree_document.h"
#include "editor/app_event.h"
#include "editor/editor_globals.h"
#include "editor/env.h"
#include "editor/render_automata.h"
#include "editor/render_file_settings.h"
#include "editor/setting_callbacks.h"
#include "io/ibl_command.h"
#include "render/path_tracer.h"
#include "scene/material.h"
#include "scene/palette.h"
#include "scene/scene.h"

#include <cmath>
#include <vector>

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Id of the block that follows the palette entries and is copied without going through the palette
// order. It is also the exclusive upper bound of the palette loops, which therefore cover 1 to 255
// at most.
const int kMaterialBlockLast = 256;

void AppendBlock(std::string& out, const std::string& kind, const Pairs& entries)
{
    out += kind + " : {\n";
    for (const auto& [key, value] : entries) {
        // An empty value means the key is itself the content, as with notes and shader arguments,
        // and it is written as a lone literal.
        if (value.empty())
            out += "    " + QuoteTreeLiteral(key) + "\n";
        else
            out += "    " + TreeKeyText(key) + " = " + QuoteTreeLiteral(value) + "\n";
    }
    out += "}\n";
}

// The palette's colour count and inverse map; 256 colours in index order
// without a scene.
struct PaletteOrder {
    // Keeps a plain pointer into the scene, so a PaletteOrder must not outlive the palette; it is
    // meant as a local within one call.
    explicit PaletteOrder(const QD_Env& env)
    {
        const QD_Scene* scene = env.m_document.m_scene.get();
        if (scene && scene->palette)
            palette = scene->palette.get();
    }
    int Count() const { return palette ? int(palette->colours.size()) : 256; }
    // The colour index shown at display position i.
    int At(int i) const
    {
        // A position beyond the inverse map stands for itself: without a palette, position 7 gives
        // colour 7.
        return palette && size_t(i) < palette->inverseMap.size() ? palette->inverseMap[size_t(i)] : i;
    }
    const QD_Palette* palette = nullptr;
};

std::string WriteRender(const QD_Env& env)
{
    std::string out;
    if (!env.m_renderFile)
        return out;
    std::vector<QD_VoxPairs> blocks;
    env.m_renderFile->WriteSettings(blocks);
    // A group without pairs gets no block at all.
    for (const QD_VoxPairs& block : blocks)
        if (!block.empty())
            AppendBlock(out, "render", block);
    return out;
}

std::string WriteCamera()
{
    std::string out;
    for (int slot = 0; slot < QD_EditorGlobals::kCameraSlots; ++slot) {
        // The slot number travels inside the block, so ReadCameras places a camera by its "_id"
        // and not by its position in the file.
        Pairs entries{{"_id", std::to_string(slot)}};
        g_editorGlobals.m_cameraSlots[slot].Save(entries);
        AppendBlock(out, "camera", entries);
    }
    return out;
}

std::string WriteMaterials(const QD_Env& env)
{
    std::string out;
    const std::shared_ptr<QD_Material> table = env.m_renderFile ? env.m_renderFile->GetMaterials() : nullptr;
    // Record 256 is read below, so the table needs at least 257 records; a shorter one gives an
    // empty text instead of a partial list.
    if (!table || table->records.size() <= size_t(kMaterialBlockLast))
        return out;
    const PaletteOrder order(env);
    const auto block = [&](int id, int record) {
        Pairs entries{{"_id", std::to_string(id)}};
        WriteMaterialDict((*table)[record], entries);
        AppendBlock(out, "mtl", entries);
    };
    // The record of position i is stored under the colour shown there. If position 3 shows colour
    // 10, record 3 is written with "_id" 10; on import into a palette that shows colour 10 at
    // position 7, it lands in record 7. Position 0 is left out.
    for (int i = 1; i < order.Count() && i < kMaterialBlockLast; ++i)
        block(order.At(i), i);
    // Written even when the palette has fewer than 256 colours and the loop ended early.
    block(kMaterialBlockLast, kMaterialBlockLast);
    return out;
}

std::string WriteNotes()
{
    Pairs entries;
    // Empty notes are written too: ReadNotes assigns texts by position, so leaving one out would
    // shift those after it.
    for (const std::string& note : g_editorGlobals.m_notes)
        entries.emplace_back(note, std::string());
    std::string out;
    AppendBlock(out, "note", entries);
    return out;
}

std::string WriteShaderArguments()
{
    Pairs entries;
    for (const QD_XsArg& arg : g_editorGlobals.m_xsArgs) {
        // Ends the list instead of skipping the argument, because ReadShaderArguments pairs values
        // with arguments by position.
        if (arg.index < 0)
            break;
        // "%f" keeps six decimals, so 0.1234567 is stored as 0.123457.
        entries.emplace_back(FormatString("%f", double(arg.value)), std::string());
    }
    std::string out;
    if (!entries.empty())
        AppendBlock(out, "arg", entries);
    return out;
}

// The lists that follow the top-level keys equal to the kind, in file order.
std::vector<LRV_TreeNode> BlocksOf(const LRV_TreeDoc& doc, const std::string& kind)
{
    std::vector<LRV_TreeNode> out;
    for (const LRV_TreeNode entry : doc.Root()) {
        if (!entry.IsChain())
            continue;
        const LRV_TreeNode key = entry.FirstElement();
        if (key.IsValue() && key.Token().EqualsNoCase(kind))
            out.push_back(key.Next());
    }
    return out;
}

std::vector<LRV_Dict> DictsOf(const std::vector<LRV_TreeNode>& blocks)
{
    std::vector<LRV_Dict> out(blocks.size());
    for (size_t i = 0; i < blocks.size(); ++i)
        blocks[i].ToDict(&out[i]);
    return out;
}

// The "_id" of a block when it reads as an integer in [0, limit).
bool BlockId(const LRV_Dict& dict, int limit, int& id)
{
    const auto it = dict.find("_id");
    // The id may already hold the parsed number when the range check fails, so use it only after a
    // true result. With a limit of 10, "9" is accepted and "10" is not.
    return it != dict.end() && ParseInt(it->second, &id) && id >= 0 && id < limit;
}

// What an import of materials or render settings leaves behind: the running
// action restarts, the observers hear of it, and the document has unsaved
// changes (never a clean mark: the scene file was not written).
void AfterRenderImport(QD_Env& env, int ptArgument)
{
    // The modified mark is left to the two callers; ReadRender sets it only after the light import
    // has run.
    QD_InvalidateTask(env, RenderRestartFlag::RESTART);
    QD_BroadcastEvent(QD_EventKind::PathTrace, ptArgument);
}

void ReadMaterials(QD_Env& env, const std::vector<LRV_TreeNode>& blocks)
{
    const std::shared_ptr<QD_Material> table = env.m_renderFile ? env.m_renderFile->GetMaterials() : nullptr;
    if (!table || table->records.size() < size_t(QD_Material::kCount))
        return;
    // Blocks are read into this default table first and copied from there. A palette entry whose
    // colour has no block in the file is thus reset to the default rather than left as it was.
    QD_Material fresh; // every record at its default
    for (const LRV_Dict& dict : DictsOf(blocks)) {
        int id = 0;
        if (BlockId(dict, QD_Material::kCount, id))
            ReadMaterialDict(fresh[id], dict, id);
    }
    const PaletteOrder order(env);
    // With m_importPalSel set, only selected positions from 1 to 255 take a new record and the
    // others stay untouched. Record 256 is replaced in both cases.
    if (g_editorGlobals.m_importPalSel) {
        for (int p : g_editorGlobals.m_paletteSelection)
            if (p > 0 && p < kMaterialBlockLast)
                (*table)[p] = fresh[order.At(p)];
    } else {
        for (int i = 1; i < order.Count() && i < kMaterialBlockLast; ++i)
            (*table)[i] = fresh[order.At(i)];
    }
    (*table)[kMaterialBlockLast] = fresh[kMaterialBlockLast];
    AfterRenderImport(env, 0);
    env.m_history.MarkModified();
}

void ReadRender(QD_Env& env, const std::vector<LRV_TreeNode>& blocks)
{
    if (!env.m_renderFile)
        return;
    for (const LRV_Dict& dict : DictsOf(blocks))
        env.m_renderFile->ReadSettings(dict);
    AfterRenderImport(env, 1);
    // The light the settings name: handed over as the command's data.
    const std::string light = env.m_pathTracer ? env.m_pathTracer->m_iblPath : env.m_renderFile->GetLightName();
    // The name is looked up after the blocks have been applied, so this call must stay behind the
    // ReadSettings loop. The tracer's own path takes precedence when there is a tracer.
    RunImportIBL(env, light);
    env.m_history.MarkModified();
}

// A block without a usable "_id" is skipped, and slots the file does not mention keep their
// camera.
void ReadCameras(const std::vector<LRV_TreeNode>& blocks)
{
    for (const LRV_Dict& dict : DictsOf(blocks)) {
        int id = 0;
        if (BlockId(dict, QD_EditorGlobals::kCameraSlots, id))
            g_editorGlobals.m_cameraSlots[id].Load(dict);
    }
}

// The key texts of a block's entries, in order (for an entry without key,
// its one value).
std::vector<std::string> EntryTexts(const LRV_TreeNode& block)
{
    std::vector<std::string> out;
    for (const LRV_TreeNode entry : block)
        out.push_back(entry.FirstElement().GetText());
    return out;
}

void ReadNotes(const LRV_TreeNode& block)
{
    const std::vector<std::string> texts = EntryTexts(block);
    // Every slot is assigned: a block with five texts clears the sixth note and those after it,
    // and surplus texts are ignored. The observers are told once, when all notes are in place.
    for (int k = 0; k < QD_EditorGlobals::kNoteCount; ++k)
        g_editorGlobals.m_notes[k] = size_t(k) < texts.size() ? texts[size_t(k)] : std::string();
    QD_BroadcastEvent(QD_EventKind::Palette, QD_PaletteChange::Notes);
}

// Sets every argument, not only those the block lists. A missing, unreadable or non-finite text
// counts as 0 and is then held to the range, so an argument limited to 1..5 becomes 1. An argument
// not in use is set to plain 0.
void ReadShaderArguments(QD_Env& env, const LRV_TreeNode& block)
{
    const std::vector<std::string> texts = EntryTexts(block);
    for (int i = 0; i < QD_EditorGlobals::kXsArgCount; ++i) {
        QD_XsArg& arg = g_editorGlobals.m_xsArgs[i];
        float value = 0;
        if (arg.index >= 0 && size_t(i) < texts.size() &&
            !(ParseFloat(texts[size_t(i)], &value) && std::isfinite(value)))
            value = 0;
        // Through the argument's setting, so its widgets follow; held to the
        // argument's range as a value set there would be.
        if (arg.index >= 0)
            value = ClampSettingValue(value, arg.rangeMin, arg.rangeMax);
        env.SetFloatValue(&arg.value, value);
    }
}

} // namespace

std::string WriteSettingsText(const QD_Env& env, const std::string& kind)
{
    if (kind == "render")
        return WriteRender(env);
    if (kind == "camera")
        return WriteCamera();
    if (kind == "mtl")
        return WriteMaterials(env);
    if (kind == "note")
        return WriteNotes();
    if (kind == "arg")
        return WriteShaderArguments();
    return std::string();
}

void ReadSettingsText(QD_Env& env, const std::string& kind, const char* text)
{
    LRV_TreeDoc doc;
    doc.Parse(text); // errors are printed; what was read (nothing) applies
    const std::vector<LRV_TreeNode> blocks = BlocksOf(doc, kind);
    // This return keeps the current state: without it, a file holding no note block would reach
    // front() on an empty list.
    if (blocks.empty())
        return;
    if (kind == "mtl")
        ReadMaterials(env, blocks);
    else if (kind == "render")
        ReadRender(env, blocks);
    else if (kind == "camera")
        ReadCameras(blocks);
    else if (kind == "note")
        ReadNotes(blocks.front());
    else if (kind == "arg")
        ReadShaderArguments(env, blocks.front());
}
