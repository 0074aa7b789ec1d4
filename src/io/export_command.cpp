#include "io/export_command.h"

#include "base/file_safety/file_identity.h"
#include "base/lexer.h"
#include "base/file.h"
#include "base/log.h"
#include "base/path.h"
#include "base/file_safety/replace_names.h"
#include "base/text.h"
#include "editor/command_args.h"
#include "editor/editor_globals.h"
#include "editor/env.h"
#include "io/import_commands.h"
#include "io/volume_io.h"
#include "platform/file_system.h"
#include "scene/node.h"
#include "scene/palette.h"
#include "scene/palette_model.h"
#include "scene/scene.h"
#include "scene/traversal.h"
#include "ui/window.h"

#include <cstring>
#include <utility>
#include <vector>

const LRV_ClassInfo QD_CMD_ExportProject::classInfo{"QD_CMD_ExportProject", &QD_CMD::classInfo};

namespace {

const char kCaption[] = "Export";
// How many file names a question or a notice lists before it counts the rest.
constexpr size_t kNamesShown = 4;

// The name of a file without its folder.
std::string NameOf(const std::string& path)
{
    std::string name = path;
    ToFileName(name);
    return name;
}

// The record one shape is exported as: a copy of its model whose colours are
// the scene's display positions, with the scene's colours in display order
// and identity maps.
void BuildExportRecord(const QD_XformNode& node, const QD_ShapeModel& model, const QD_Palette& scene,
                       QD_PaletteModel& out)
{
    out.model = model;
    UnpackToVoxelList(out.model);
    out.name = node.name;
    for (uint32_t& v : out.model.voxels)
        v = (v & 0x00ffffffu) | uint32_t(scene.indexMap[size_t(VoxelColour(v))]) << 24;
    uint32_t mapped[256];
    scene.GetMappedColors(mapped);
    for (size_t i = 0; i < out.palette.colours.size(); ++i)
        out.palette.colours[i] = LRV_RGBA8::FromWord(mapped[i]);
    out.palette.colours[0] = LRV_RGBA8(0, 0, 0, 0);
}

// The first of the files that the export could not write, with the reason
// ("dir.mtl cannot be written in <folder>: it is a folder"); empty when it
// can write them all. folder: the chosen one, whose own trouble the caller
// has said already.
std::string UnwritableFile(const std::vector<std::string>& files, const std::string& folder)
{
    for (const std::string& file : files) {
        std::string target;
        std::string why = WhyNotReplaceable(file, &target);
        // A link may lead into another folder, where a new file may not be
        // made.
        const std::string where = GetDirectoryPart(target.empty() ? file : target);
        if (why.empty() && where != folder) {
            const std::string problem = FolderWriteProblem(where);
            if (!problem.empty())
                why = "the folder " + ShownPath(where.empty() ? "./" : where) + " " + problem;
        }
        if (!why.empty())
            return NameOf(file) + " cannot be written in " + ShownPath(folder.empty() ? "./" : folder) + ": " + why;
    }
    return std::string();
}

} // namespace

std::string SafeFileNamePart(const std::string& name)
{
    std::string out = name;
    for (size_t i = 0; i < out.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(out[i]);
        if (c < 0x20 || c == 0x7f || std::strchr("/\\<>:\"|?*", c))
            out[i] = '_';
    }
    for (size_t i = out.find(".."); i != std::string::npos; i = out.find("..", i)) {
        out[i] = '_';
        out[i + 1] = '_';
    }
    return out;
}

bool QD_CMD_ExportProject::ParseArgs(const char* text)
{
    m_key.clear();
    QD_ArgReader in(*this, text, LRV_LEX_LONG_BLOCKS | LRV_LEX_SLASH_NAMES | LRV_LEX_DOT_NAMES | LRV_LEX_DIGIT_NAMES);
    LRV_Lexer probe = in.Lexer();
    LRV_Token token;
    if (in.AtEnd())
        return true;
    if (probe.NextToken(&token) && (token.flags & (LRV_TOKEN_STRING | LRV_TOKEN_LITERAL)))
        return in.Quoted("format", &m_key) && in.End();
    return in.Word("format", &m_key) && in.End();
}

bool QD_CMD_ExportProject::Run()
{
    QD_Env& env = *m_env;
    QD_SceneDocument& doc = env.m_document;
    QD_EditorGlobals& g = g_editorGlobals;
    const std::shared_ptr<QD_Scene> scene = doc.m_scene;
    if (!scene || !scene->root)
        return Refuse("no scene is open");
    if (!env.m_window)
        return Refuse(kRefuseNoWindow);

    std::string chosen = GetFileTitle(scene->name);
    if (chosen.empty())
        chosen = "untitled";
    const QD_PluginRegistry& registry = env.m_exportPlugins;
    int row = registry.IndexOfKey(m_key);
    if (row < 0 && m_key.empty())
        row = registry.IndexOfKey(g.m_exportFormat);
    if (row < 0)
        row = registry.IndexOfKey("vox");
    if (row < 0)
        row = 0;
    // The registry rows the dialog offers, in its order: all of them, or
    // the one chosen once the dialog comes back after a no.
    std::vector<int> offered;
    for (int i = 0; i < int(registry.rows.size()); ++i)
        offered.push_back(i);
    std::vector<char> filter;
    registry.BuildDialogFilter(filter);
    int filterIndex = row + 1;
    // The dialog's folder goes back here when no file can be made in the
    // one chosen.
    const std::string lastGood = g.m_exportFolder;
    std::vector<std::string> kept; // the files of a replacement declined
    std::string folder;
    m_asked = false;
    for (;;) {
        // The export asks about every file it writes itself: the dialog
        // asks about none.
        if (!env.m_window->SaveFileDialog(g.m_exportFolder, chosen, filter.data(), filterIndex, false)) {
            if (kept.empty())
                return Cancel(env.m_window->dialogNote);
            return Cancel("Nothing was exported; " + NamesAndMore(kept, kNamesShown) +
                          (kept.size() == 1 ? " was kept" : " were kept"));
        }
        const int picked = filterIndex >= 1 && filterIndex <= int(offered.size()) ? offered[size_t(filterIndex - 1)] : -1;
        m_plugin = registry.CreateAt(picked);
        if (!m_plugin)
            return Refuse("no format was chosen");
        g.m_exportFormat = registry.rows[size_t(picked)].key;

        doc.CommitEditor();
        if (!Plan(chosen))
            return Refuse("the scene holds no models");
        folder = GetDirectoryPart(chosen);
        const std::string problem = FolderWriteProblem(folder);
        if (!problem.empty()) {
            g.m_exportFolder = lastGood;
            return Refuse("nothing was exported: the folder " + ShownPath(folder.empty() ? "./" : folder) + " " +
                          problem);
        }
        // Every file that would be replaced, asked about once, once every
        // one of them is known to be one the export can write: while one
        // cannot be, nothing is asked and nothing written.
        std::vector<std::string> files, existing;
        for (const Item& item : m_items)
            files.insert(files.end(), item.files.begin(), item.files.end());
        const std::string unwritable = UnwritableFile(files, folder);
        if (!unwritable.empty()) {
            g.m_exportFolder = lastGood;
            return Refuse("nothing was exported: " + unwritable);
        }
        const bool replace = env.m_window->MayReplaceFiles(kCaption, files, &existing);
        m_asked = m_asked || !existing.empty();
        if (replace)
            break;
        // No: nothing is written, and the dialog comes back with the name
        // chosen, in the format chosen.
        kept = existing;
        offered = {picked};
        registry.BuildDialogFilter(filter, picked);
        filterIndex = 1;
    }

    WriteItems();
    if (m_written.empty() && !m_unwritten.empty())
        g.m_exportFolder = lastGood;
    TellOutcome(folder);
    return !m_failed;
}

bool QD_CMD_ExportProject::Plan(const std::string& chosen)
{
    QD_SceneDocument& doc = m_env->m_document;
    const std::shared_ptr<QD_Scene> scene = doc.m_scene;
    int nodeCount = 0, modelCount = 0, leafTotal = 0;
    CountNodes(scene->root, nodeCount, modelCount, leafTotal);
    if (leafTotal <= 0)
        return false;
    m_numbered = leafTotal > 1;
    m_failed = false;
    m_items.clear();
    m_written.clear();
    m_unwritten.clear();
    m_left.clear();

    // One file is the one the dialog confirmed: its extension keeps its
    // spelling. Numbered files take the format's own.
    std::string baseName = chosen;
    ToFileName(baseName);
    m_suffix = "." + m_plugin->extension;
    if (baseName.size() >= m_suffix.size() && HasFileExtension(baseName, m_plugin->extension)) {
        if (!m_numbered)
            m_suffix = baseName.substr(baseName.size() - m_suffix.size());
        baseName.resize(baseName.size() - m_suffix.size());
    }
    const std::string folder = GetDirectoryPart(chosen);
    int counter = 0;

    if (!g_editorGlobals.m_exportSel) {
        ExportNode(scene->root, QD_Transform(), folder, baseName, counter);
    } else {
        QD_NodePath open;
        open.path = doc.m_path;
        const QD_Transform w = open.GetWorldTransform();
        if (doc.IsShapeOpen()) {
            ExportNode(doc.m_path.back(), w, folder, baseName, counter);
        } else if (!doc.m_selection.selection.empty()) {
            for (const auto& s : doc.m_selection.selection)
                if (s)
                    ExportNode(s, QD_Transform::Multiply(w, QD_PackedTransform::ToTransform(s->transform)), folder,
                               baseName, counter);
        } else if (!doc.m_path.empty()) {
            ExportNode(doc.m_path.back(), w, folder, baseName, counter);
        }
    }
    for (Item& item : m_items)
        item.files = m_plugin->ExportFiles(item.path);
    return true;
}

void QD_CMD_ExportProject::TellOutcome(const std::string& folder) const
{
    const std::string where = ShownPath(folder.empty() ? "./" : folder);
    std::string line;
    UI_NoticeKind kind = UI_NoticeKind::Refusal;
    if (!m_unwritten.empty()) {
        const auto& [name, why] = m_unwritten.front();
        line = name;
        if (m_unwritten.size() > 1)
            line += " and " + std::to_string(m_unwritten.size() - 1) + " more";
        line += " not exported: " + why;
        if (!m_written.empty())
            line += "; exported " + NamesAndMore(m_written, kNamesShown) + " in " + where;
        if (!m_left.empty())
            line += "; " + NamesAndMore(m_left, kNamesShown) + (m_written.empty() ? " in " + where : "") +
                    (m_left.size() == 1 ? " was" : " were") + " replaced before the failure";
    } else if (!m_written.empty()) {
        // Numbered names stand in for the name chosen: say so.
        line = "Exported " + NamesAndMore(m_written, kNamesShown) + " in " + where;
        const size_t each = m_items.empty() ? 1 : m_items.front().files.size();
        if (m_numbered)
            line += each == 1 ? ": one file for each model" : ": " + std::to_string(each) + " files for each model";
        kind = UI_NoticeKind::Result;
    } else {
        return; // nothing below the nodes exported
    }
    m_env->TellUser("Export", EscapeLineBreaks(line), kind);
}

void QD_CMD_ExportProject::ExportNode(const std::shared_ptr<QD_XformNode>& n, const QD_Transform& t,
                                      const std::string& folder, const std::string& baseName, int& counter)
{
    // Depth first in child order, each node with its world transform.
    std::vector<std::pair<std::shared_ptr<QD_XformNode>, QD_Transform>> stack{{n, t}};
    while (!stack.empty()) {
        auto [node, world] = std::move(stack.back());
        stack.pop_back();
        if (!node || !node->child)
            continue;
        if (IsGroupNode(node->child.get())) {
            const auto& children = static_cast<const QD_GroupNode&>(*node->child).children;
            for (auto it = children.rbegin(); it != children.rend(); ++it)
                if (*it)
                    stack.emplace_back(*it,
                                       QD_Transform::Multiply(world, QD_PackedTransform::ToTransform((*it)->transform)));
            continue;
        }
        if (!IsShapeNode(node->child.get()) || !static_cast<const QD_ShapeNode&>(*node->child).model)
            continue;

        std::string name = baseName;
        if (m_numbered) {
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
// GCC 12 at -O3 takes the text put before the moved string for a copy of
// more than 2^63 bytes that may overlap: a false positive of its -Wrestrict
// on "text" + std::string.
#pragma GCC diagnostic ignored "-Wrestrict"
#endif
            name += "-" + std::to_string(counter);
            if (!node->name.empty())
                name += "-" + SafeFileNamePart(node->name);
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
        }
        name += m_suffix;
        std::string path = folder + name;
        m_items.push_back(Item{node, world, std::move(name), std::move(path), {}});
        ++counter;
    }
}

void QD_CMD_ExportProject::WriteItems()
{
    QD_EditorGlobals& g = g_editorGlobals;
    const QD_Palette palette = OpenScenePalette(*m_env);
    for (const Item& item : m_items) {
        const auto& shape = static_cast<const QD_ShapeNode&>(*item.node->child);
        const std::string& target = item.path;
        std::vector<LRV_FileIdentity> before;
        for (const std::string& file : item.files)
            before.push_back(StampOfFile(file));

        QD_PaletteModel record;
        BuildExportRecord(*item.node, *shape.model, palette, record);
        LRV_LogCapture said; // the writer's reasons
        bool written;
        if (g.m_exportLocal) {
            const QD_Transform identity;
            written = m_plugin->ExportModel(target.c_str(), "1", &record, &identity);
        } else {
            QD_Transform centre;
            for (int i = 0; i < 3; ++i)
                centre.t[i] = -(record.model.size[i] / 2);
            const QD_Transform placed = QD_Transform::Multiply(item.world, centre);
            written = m_plugin->ExportModel(target.c_str(), "0", &record, &placed);
        }
        if (written) {
            for (const std::string& file : item.files)
                m_written.push_back(NameOf(file));
            continue;
        }
        // A failed export leaves no part of its set: the files it made go
        // again. Those it had replaced already cannot come back: they are
        // named.
        for (size_t i = 0; i < item.files.size(); ++i) {
            const LRV_FileIdentity now = StampOfFile(item.files[i]);
            if (!now.exists || now == before[i])
                continue;
            std::string made; // the file itself, where a link named it
            if (!before[i].exists && ResolveLinks(item.files[i], made, true) && std::remove(made.c_str()) == 0)
                LogInfoPath("a file of a failed export is removed", made);
            else
                m_left.push_back(NameOf(item.files[i]));
        }
        std::string why = !said.Errors().empty()     ? said.Errors().front()
                          : record.model.voxels.Empty() ? "the model holds no voxels"
                                                       : "the format could not write it";
        // The folder is the user's own choice: the name says enough.
        if (const size_t at = why.find(target); at != std::string::npos)
            why.replace(at, target.size(), item.name);
        LogError("failed to export : %s", EscapeLineBreaks(target).c_str());
        m_unwritten.emplace_back(item.name, std::move(why));
        m_failed = true;
    }
}
