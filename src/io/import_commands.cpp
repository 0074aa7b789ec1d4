#include "io/import_commands.h"

#include "base/command_text.h"
#include "base/file.h"
#include "base/file_path.h"
#include "base/image.h"
#include "base/log.h"
#include "base/path.h"
#include "base/text.h"
#include "editor/command_args.h"
#include "editor/editor_globals.h"
#include "editor/env.h"
#include "editor/plugin.h"
#include "editor/scene_file.h"
#include "io/volume_io.h"
#include "scene/distinct_walk.h"
#include "scene/layer.h"
#include "scene/model_convert.h"
#include "scene/node.h"
#include "scene/palette.h"
#include "scene/palette_model.h"
#include "scene/scene.h"
#include "scene/traversal.h"
#include "scene/vox_file.h"
#include "scene/volume.h"
#include "ui/window.h"

#include <algorithm>
#include <vector>

const LRV_ClassInfo QD_CMD_ImportProject::classInfo{"QD_CMD_ImportProject", &QD_CMD_AddNodes::classInfo};
const LRV_ClassInfo QD_CMD_ImportModel::classInfo{"QD_CMD_ImportModel", &QD_CMD_ModelEdit::classInfo};

namespace {

const char kImportFilter[] = "All Files (*.*)\0*.*\0"
                             "Quadrell/Slab6 (*.vox)\0*.vox\0"
                             "Alias Wavefront (*.obj)\0*.obj\0"
                             "Raw Volume (*.xraw)\0*.xraw\0"
                             "Qubicle Binary (*.qb)\0*.qb\0"
                             "PNG (*.png)\0*.png\0";
const char kDropArgument[] = "<drop>";
// An import that read nothing from the files, where the reader logged no
// reason of its own.
std::string NothingRead(const std::string& files)
{
    return "nothing could be read from " + files;
}

bool SameColours(const QD_Palette& a, const QD_Palette& b)
{
    if (a.colours.size() != b.colours.size())
        return false;
    for (size_t i = 0; i < a.colours.size(); ++i) {
        const LRV_RGBA8 p = a.colours[i], q = b.colours[i];
        if (p.r != q.r || p.g != q.g || p.b != q.b)
            return false;
    }
    return true;
}

std::vector<std::string> DroppedFiles(const QD_Env& env)
{
    std::vector<FilePath> files;
    std::vector<std::string> out;
    if (env.m_clipboard.Get(&files))
        for (const FilePath& f : files)
            if (!f.IsEmpty())
                out.push_back(f.Str());
    return out;
}

// The open dialog of both imports (start folder dir_import, remembered).
bool ChooseImportFile(QD_Env& env, std::string& path)
{
    if (!env.m_window)
        return false;
    int filterIndex = 1;
    return env.m_window->OpenFileDialog(g_editorGlobals.m_importFolder, path, kImportFilter, filterIndex);
}

// A model file through the plug-in its extension names (exactly as written):
// the model, or else a picture stood up as a model, into `out`, whose palette
// starts as the open scene's and whose size starts as `preset` (the box a
// mesh is voxelized into). The voxels are clipped to the model's size, empty
// colours take the current colour, and the colours move into the scene's
// palette. False when nothing was read (an empty result included).
bool ImportThroughPlugin(QD_Env& env, const std::string& path, LRV_Vec3i preset, QD_PaletteModel& out)
{
    const std::shared_ptr<QD_Plugin> plugin = env.m_plugins.CreateToRead(path);
    if (!plugin)
        return false;
    const QD_Palette scene = OpenScenePalette(env);
    out.palette.Assign(scene);
    out.model.Reset(preset);
    if (!plugin->ImportModel(path.c_str(), "", &out)) {
        LRV_Image image;
        if (!plugin->ImportImage(path.c_str(), "", &image))
            return false;
        ImageToModel(image, out);
    }
    UnpackToVoxelList(out.model);
    out.model.size = ClampModelSize(out.model.size);
    out.model.ClipAndColor(out.model.size, g_editorGlobals.m_colorIndex & 255);
    for (size_t i = 1; i < out.palette.colours.size(); ++i)
        out.palette.colours[i].a = 255;
    out.palette.colours[0] = LRV_RGBA8(0, 0, 0, 0);
    uint8_t table[256];
    BuildColorRemap(out.palette, scene, g_editorGlobals.m_importMatch != 0, table);
    ApplyColorRemap(table, out.model.voxels);
    return out.model.voxels.count > 0;
}

} // namespace

bool PluginTakesExtension(const QD_Env& env, const std::string& path)
{
    // As the registry's lookup matches: a row's key, or else its extension.
    const std::string extension = GetFileExtension(path);
    const auto& rows = env.m_plugins.rows;
    return !extension.empty() && std::any_of(rows.begin(), rows.end(), [&](const QD_PluginEntry& row) {
               return row.key == extension || row.extension == extension;
           });
}

bool ImportReadsThroughPlugin(QD_Env& env, const std::string& path)
{
    QD_PaletteModel tried;
    return PluginTakesExtension(env, path) && ImportThroughPlugin(env, path, LRV_Vec3i(1, 1, 1), tried);
}

QD_Palette OpenScenePalette(const QD_Env& env)
{
    QD_Palette p;
    const auto& scene = env.m_document.m_scene;
    if (scene && scene->palette)
        p.Assign(*scene->palette);
    else
        p.LoadDefault();
    return p;
}

void BuildColorRemap(const QD_Palette& imported, const QD_Palette& scene, bool match, uint8_t table[256])
{
    if (!SameColours(imported, scene) && match) {
        std::vector<uint8_t> nearest;
        imported.MatchTo(scene, nearest);
        for (int c = 0; c < 256; ++c)
            table[c] = c < int(nearest.size()) ? nearest[size_t(c)] : uint8_t(0);
        table[0] = 0;
        return;
    }
    // indexMap[colour] is a display position, inverseMap[position] the colour
    // shown there.
    for (int c = 0; c < 256; ++c) {
        const uint8_t position = imported.indexMap[size_t(c)];
        table[c] = scene.inverseMap[position];
    }
    table[0] = 0;
}

bool ApplyColorRemap(const uint8_t table[256], LRV_Array<uint32_t>& voxels)
{
    bool identity = true;
    for (int c = 0; c < 256 && identity; ++c)
        identity = table[c] == c;
    if (identity)
        return false;
    for (uint32_t& v : voxels)
        v = (v & 0x00ffffffu) | uint32_t(table[VoxelColour(v)]) << 24;
    return true;
}

// ---- "i" ----------------------------------------------------------------

namespace {

// The names of the files, for a result: "a.qb", "a.qb and b.ply",
// "a.qb, b.ply and c.vox".
std::string FileNameList(const std::vector<std::string>& paths)
{
    std::string out;
    for (size_t i = 0; i < paths.size(); ++i) {
        std::string name = paths[i];
        ToFileName(name);
        out += (i == 0 ? "" : i + 1 == paths.size() ? " and " : ", ") + name;
    }
    return out;
}

// "a new model", "3 new models", or "3 new nodes" when some of them hold no
// model of their own (groups).
std::string NewNodesText(const QD_SceneDocument::NodeList& nodes)
{
    const bool models = std::all_of(nodes.begin(), nodes.end(), [](const std::shared_ptr<QD_XformNode>& x) {
        return x && IsShapeNode(x->child.get());
    });
    if (nodes.size() == 1)
        return models ? "a new model" : "a new node";
    return std::to_string(nodes.size()) + (models ? " new models" : " new nodes");
}

} // namespace

bool QD_CMD_ImportProject::ParseArgs(const char* text)
{
    return QD_ReadOptionalText(*this, text, "path", &m_path);
}

void QD_CMD_ImportProject::BuildColorRemap(const QD_Palette& palette, uint8_t table[256]) const
{
    ::BuildColorRemap(palette, OpenScenePalette(*m_env), g_editorGlobals.m_importMatch != 0, table);
}

bool QD_CMD_ImportProject::Execute()
{
    QD_Env& env = *m_env;
    std::vector<std::string> files;
    if (m_path == kDropArgument) {
        files = DroppedFiles(env);
    } else if (!m_path.empty()) {
        files.push_back(m_path);
    } else {
        std::string chosen;
        if (!ChooseImportFile(env, chosen))
            return env.m_window ? Cancel() : Refuse(kRefuseNoWindow);
        files.push_back(chosen);
    }
    if (files.empty())
        return Refuse("no file was dropped");
    m_nodes.clear();
    std::vector<std::string> imported;
    for (const std::string& path : files)
        if (ImportFile(path))
            imported.push_back(path);
    if (m_nodes.empty())
        return RefuseUnlessSaid(NothingRead(EscapeLineBreaks(FileNameList(files))).c_str());
    m_refusal.clear(); // a file's reason, when another one gave nodes
    if (env.m_document.IsShapeOpen())
        env.m_document.GoUp();
    // What came in, said before the nodes join the scene (it takes them).
    const std::string result = std::string("Imported ") + FileNameList(imported) + " as " + NewNodesText(m_nodes);
    return QD_CMD_AddNodes::Execute() && SayResult(result);
}

void QD_CMD_ImportProject::RedoImpl()
{
    if (m_env->m_document.IsShapeOpen())
        m_env->m_document.GoUp();
    QD_CMD_AddNodes::RedoImpl();
}

bool QD_CMD_ImportProject::ImportFile(const std::string& path)
{
    LogInfo("import : %s", EscapeLineBreaks(path).c_str());
    QD_Env& env = *m_env;
    QD_SceneDocument& doc = env.m_document;

    if (HasFileExtension(path, "vox")) {
        // A scene file (or, through the reader's fallback, a raw volume): its
        // nodes and models with its palette; nothing of the editor's state.
        QD_VoxReadReport report;
        const std::shared_ptr<QD_Scene> loaded = LoadVoxScene(env, path, kVoxScene | kVoxPalette, nullptr, &report);
        if (!loaded || !loaded->root || !IsGroupNode(loaded->root->child.get())) {
            // The reason of the first file that gave nothing, unless one was
            // given: what the reader met in a file that is there (the open
            // said why any other is not read).
            if (m_refusal.empty() && WhyNoRegularFile(path).empty())
                Refuse(NothingRead(EscapeLineBreaks(FileNameList({path}))) + ": " +
                       (!report.faults.Empty() ? VoxFaultsInWords(report.faults)
                                               : "it is neither a scene file nor a raw volume"));
            return false;
        }
        // What came in is what could be read, or what the reader changed:
        // said as the open says it.
        if (!report.faults.Empty())
            LogWarning("%s was read with errors: %s", EscapeLineBreaks(FileNameList({path})).c_str(),
                       VoxFaultsInWords(report.faults).c_str());
        if (loaded->palette) {
            uint8_t table[256];
            BuildColorRemap(*loaded->palette, table);
            int nodeCount = 0, modelCount = 0;
            NumberNodesAndModels(loaded->root, nodeCount, modelCount);
            std::vector<std::shared_ptr<QD_ShapeModel>> models(size_t(std::max(modelCount, 0)));
            CollectModelsById(loaded->root, models);
            for (const auto& m : models) {
                if (m && ApplyColorRemap(table, m->voxels)) {
                    m->facesDirty = 1;
                    m->edgesDirty = 1;
                }
            }
        }
        // Layers by index: the open scene's layer of the same index, else the
        // current layer.
        const auto& open = doc.m_scene;
        ForEachDistinctNode(loaded->root, [&](const std::shared_ptr<QD_XformNode>& x) {
            if (x->layer) {
                const int index = x->layer->index;
                if (open && index >= 0 && index < int(open->layers.size()))
                    x->layer = open->layers[size_t(index)];
                else
                    x->layer = doc.m_layer;
                x->MarkParentDirty();
            }
            return true;
        });
        auto& group = static_cast<QD_GroupNode&>(*loaded->root->child);
        QD_SceneDocument::NodeList children = group.children;
        group.RemoveAllChildren(QD_PackedTransform());
        const size_t before = m_nodes.size();
        for (auto& x : children)
            if (x)
                m_nodes.push_back(x);
        return m_nodes.size() > before;
    }

    QD_PaletteModel pm;
    const LRV_Vec3i preset = doc.IsShapeOpen() ? env.m_modelEditor.m_size
                                               : LRV_Vec3i(g_editorGlobals.m_newModelSize[0],
                                                           g_editorGlobals.m_newModelSize[1],
                                                           g_editorGlobals.m_newModelSize[2]);
    if (!ImportThroughPlugin(env, path, preset, pm))
        return false;
    auto model = std::make_shared<QD_ShapeModel>(pm.model.size);
    model->voxels = std::move(pm.model.voxels);
    QD_Transform t;
    t.t[2] = model->size[2] / 2;
    auto x = MakeXformNode(t, std::make_shared<QD_ShapeNode>(model));
    x->name = CleanNodeName(GetFileTitle(path));
    x->layer = doc.m_layer;
    m_nodes.push_back(x);
    return true;
}

// ---- "i_model" ----------------------------------------------------------

bool QD_CMD_ImportModel::ParseArgs(const char* text)
{
    return QD_ReadOptionalText(*this, text, "path", &m_path);
}

bool QD_CMD_ImportModel::Apply(const QD_Volume& /*source*/, QD_Volume& destination)
{
    QD_Env& env = *m_env;
    std::string path;
    if (m_path == kDropArgument) {
        const std::vector<std::string> dropped = DroppedFiles(env);
        if (dropped.empty())
            return Refuse("no file was dropped");
        path = dropped.front();
    } else if (!m_path.empty()) {
        path = m_path;
    } else if (!ChooseImportFile(env, path)) {
        return env.m_window ? Cancel() : Refuse(kRefuseNoWindow);
    }
    return !path.empty() && ImportFile(path, destination);
}

bool QD_CMD_ImportModel::ImportFile(const std::string& path, QD_Volume& scratch)
{
    LogInfo("import : %s", EscapeLineBreaks(path).c_str());
    QD_PaletteModel pm;
    if (!ImportThroughPlugin(*m_env, path, m_env->m_modelEditor.m_size, pm))
        return RefuseUnlessSaid(NothingRead(EscapeLineBreaks(FileNameList({path}))).c_str());
    ScatterVoxels(pm.model.size, pm.model.voxels, scratch);
    return SayResult(std::string("Imported ") + FileNameList({path}) + " into the open model");
}
