#include "io/export_command.h"

#include "base/lexer.h"
#include "base/log.h"
#include "base/path.h"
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

const char kOverwriteCaption[] = "Export";
const char kOverwriteQuestion[] = "Overwrite Files?";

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
    std::vector<char> filter;
    registry.BuildDialogFilter(filter);
    int filterIndex = row + 1;
    if (!env.m_window->SaveFileDialog(g.m_exportFolder, chosen, filter.data(), filterIndex))
        return Refuse(env.m_window->dialogRefusal.empty() ? std::string(kRefuseNoFile) : env.m_window->dialogRefusal);
    m_plugin = registry.CreateAt(filterIndex - 1);
    if (!m_plugin)
        return Refuse("no format was chosen");
    g.m_exportFormat = registry.rows[size_t(filterIndex - 1)].key;

    doc.CommitEditor();

    int nodeCount = 0, modelCount = 0, leafTotal = 0;
    CountNodes(scene->root, nodeCount, modelCount, leafTotal);
    if (leafTotal <= 0)
        return Refuse("the scene holds no models");
    m_numbered = leafTotal > 1;
    m_asked = false;
    m_failed = false;
    m_written.clear();
    m_unwritten.clear();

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
    const int cut = FindLastPathSeparator(chosen);
    const std::string folder = cut < 0 ? std::string() : chosen.substr(0, size_t(cut) + 1);
    int counter = 0;

    bool go = true;
    if (!g.m_exportSel) {
        go = ExportNode(scene->root, QD_Transform(), folder, baseName, counter);
    } else {
        QD_NodePath open;
        open.path = doc.m_path;
        const QD_Transform w = open.GetWorldTransform();
        if (doc.IsShapeOpen()) {
            go = ExportNode(doc.m_path.back(), w, folder, baseName, counter);
        } else if (!doc.m_selection.selection.empty()) {
            for (const auto& s : doc.m_selection.selection) {
                if (!s)
                    continue;
                const QD_Transform t = QD_Transform::Multiply(w, QD_PackedTransform::ToTransform(s->transform));
                if (!(go = ExportNode(s, t, folder, baseName, counter)))
                    break;
            }
        } else if (!doc.m_path.empty()) {
            go = ExportNode(doc.m_path.back(), w, folder, baseName, counter);
        }
    }
    if (go)
        TellOutcome(folder);
    return go && !m_failed;
}

namespace {

// File names for one line: all of up to four, else the first two and the
// last.
std::string NameList(const std::vector<std::string>& names)
{
    if (names.size() > 4)
        return names[0] + ", " + names[1] + ", ..., " + names.back();
    std::string out;
    for (const std::string& n : names)
        out += (out.empty() ? "" : ", ") + n;
    return out;
}

} // namespace

void QD_CMD_ExportProject::TellOutcome(const std::string& folder) const
{
    std::string line;
    UI_NoticeKind kind = UI_NoticeKind::Refusal;
    if (!m_unwritten.empty()) {
        const auto& [name, why] = m_unwritten.front();
        line = name;
        if (m_unwritten.size() > 1)
            line += " and " + std::to_string(m_unwritten.size() - 1) + " more";
        line += " not exported: " + why;
        if (!m_written.empty())
            line += "; exported " + NameList(m_written);
    } else if (!m_written.empty()) {
        // Numbered names stand in for the name chosen: say so.
        line = "Exported " + NameList(m_written);
        if (!folder.empty())
            line += " in " + folder;
        if (m_numbered)
            line += ": one file for each model";
        kind = UI_NoticeKind::Result;
    } else {
        return; // nothing below the nodes exported
    }
    m_env->TellUser("Export", EscapeLineBreaks(line), kind);
}

bool QD_CMD_ExportProject::ExportNode(const std::shared_ptr<QD_XformNode>& n, const QD_Transform& t,
                                      const std::string& folder, const std::string& baseName, int& counter)
{
    QD_EditorGlobals& g = g_editorGlobals;
    const QD_Palette palette = OpenScenePalette(*m_env);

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
        if (!IsShapeNode(node->child.get()))
            continue;
        const auto& shape = static_cast<const QD_ShapeNode&>(*node->child);
        if (!shape.model)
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
        const std::string path = folder + name;
        if (m_numbered && !m_asked && FileExists(path)) {
            m_asked = true;
            if (m_env->m_window->AskYesNo(kOverwriteCaption, kOverwriteQuestion) != 1)
                return Refuse("the files there were kept");
        }

        QD_PaletteModel record;
        BuildExportRecord(*node, *shape.model, palette, record);
        LRV_LogCapture said; // the writer's reasons
        bool written;
        if (g.m_exportLocal) {
            const QD_Transform identity;
            written = m_plugin->ExportModel(path.c_str(), "1", &record, &identity);
        } else {
            QD_Transform centre;
            for (int i = 0; i < 3; ++i)
                centre.t[i] = -(record.model.size[i] / 2);
            const QD_Transform placed = QD_Transform::Multiply(world, centre);
            written = m_plugin->ExportModel(path.c_str(), "0", &record, &placed);
        }
        if (written) {
            m_written.push_back(name);
        } else {
            std::string why = !said.Errors().empty()     ? said.Errors().front()
                              : record.model.voxels.Empty() ? "the model holds no voxels"
                                                           : "the format could not write it";
            // The folder is the user's own choice: the name says enough.
            if (const size_t at = why.find(path); at != std::string::npos)
                why.replace(at, path.size(), name);
            LogError("failed to export : %s", EscapeLineBreaks(path).c_str());
            m_unwritten.emplace_back(name, std::move(why));
            m_failed = true;
        }
        ++counter;
    }
    return true;
}
