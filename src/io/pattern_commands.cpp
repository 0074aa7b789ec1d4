/*
 * Two commands that fill the editor's pattern list, one from a file and one from the current
 * selection. The import loads models from a given or picked path and hands them to the list in one
 * step. The other takes the selected part of an open shape as a single model, or else collects the
 * selected scene nodes. Both return false at once when the environment has no pattern list.
 */
#include "io/pattern_commands.h"

#include "base/command_text.h"
#include "base/file.h"
#include "base/path.h"
#include "base/text.h"
#include "commands/scene/scene_targets.h"
#include "editor/command_args.h"
#include "editor/editor_globals.h"
#include "editor/env.h"
#include "editor/pattern_list.h"
#include "io/import_commands.h"
#include "io/pattern_sources.h"
#include "io/plugin_slab.h"
#include "platform/os_window.h"
#include "ui/window.h"
#include "scene/model.h"
#include "scene/node.h"

const LRV_ClassInfo QD_CMD_ImportPattern::classInfo{"QD_CMD_ImportPattern", &QD_CMD::classInfo};
const LRV_ClassInfo QD_CMD_CreatePatternFromSelection::classInfo{"QD_CMD_CreatePatternFromSelection",
                                                                 &QD_CMD::classInfo};

namespace {

// Label and mask are each ended by a null; the literal's own terminator adds the second null that
// closes the list.
const char kPatternFilter[] = "Quadrell (.vox)\0*.vox\0";

// Why the file a path names gave no patterns: the file read is the path with
// ".vox" added when it has another extension, which is said with the reason
// when that file is missing or no file to read (a pipe, a device).
std::string WhyNoPatterns(const std::string& path)
{
    std::string opened = path;
    if (!HasFileExtension(opened, "vox"))
        opened += ".vox";
    // The checks run from the outside in: a readable file, then the scene file's opening id, and
    // only then its models, so the first one that fails gives the reason.
    const std::string why = WhyNoRegularFile(opened);
    std::string name = opened;
    ToFileName(name);
    if (!why.empty())
        return opened == path ? why
                              : "patterns are read from .vox files, and " + EscapeLineBreaks(name) + " cannot be read: " +
                                    why;
    if (!FileStartsWithVoxId(opened.c_str()))
        return "it is not a scene file";
    return "it holds no model that could be read";
}

} // namespace

// ---- "i_patt" -----------------------------------------------------------

bool QD_CMD_ImportPattern::ParseArgs(const char* text)
{
    return QD_ReadOptionalText(*this, text, "path", &m_path);
}

bool QD_CMD_ImportPattern::Execute()
{
    QD_Env& env = *m_env;
    if (!env.m_patterns)
        return false;
    std::string path = m_path;
    ExpandRootPath(g_editorGlobals, path);
    if (!path.empty()) {
        // A path given as text also sets the folder that a later dialog is handed.
        g_editorGlobals.m_patternFolder = GetDirectoryPart(path);
    } else {
        int filterIndex = 1;
        if (!env.m_window)
            return Refuse(kRefuseNoWindow);
        if (!env.m_window->OpenFileDialog(g_editorGlobals.m_patternFolder, path, kPatternFilter, filterIndex))
            return Cancel();
    }
    std::vector<std::shared_ptr<QD_ShapeModel>> models;
    // Models go into a local list first, so a failed load leaves the present patterns in place.
    if (!LoadPatternModels(path, OpenScenePalette(env), g_editorGlobals.m_importPattMatch != 0, models))
        return Refuse("no patterns could be read from " + EscapeLineBreaks(path) + ": " + WhyNoPatterns(path));
    env.m_patterns->SetModels(models);
    return true;
}

// ---- "s_patt" -----------------------------------------------------------

bool QD_CMD_CreatePatternFromSelection::ParseArgs(const char* text)
{
    QD_ArgReader in(*this, text);
    // The option may be left out, but text after it fails the parse.
    return (in.AtEnd() || in.Int("option", &m_option)) && in.End();
}

bool QD_CMD_CreatePatternFromSelection::Execute()
{
    QD_Env& env = *m_env;
    if (!env.m_patterns)
        return false;
    QD_SceneDocument& doc = env.m_document;
    QD_PatternList& patterns = *env.m_patterns;
    doc.CommitEditor();
    patterns.Clear();
    // With a shape open the pattern comes from the model editor, and m_option plays no part.
    if (doc.IsShapeOpen()) {
        QD_PaletteModel pattern = MakeSelectionPattern(env.m_modelEditor);
        patterns.AddModel(pattern.model);
        return true;
    }
    const std::vector<std::shared_ptr<QD_ShapeNode>> nodes =
        CollectPatternNodes(doc.m_selection.selection, m_option != 0);
    // The list was cleared above, so it is empty after this refusal.
    if (nodes.empty())
        return Refuse(doc.m_selection.selection.empty() ? WhyNoSelection(doc) : "the selected nodes hold no models");
    AssignNonNullRefs(nodes.begin(), nodes.end(), patterns.m_nodes);
    patterns.m_nodes.shrink_to_fit();
    patterns.Select(0);
    return true;
}
