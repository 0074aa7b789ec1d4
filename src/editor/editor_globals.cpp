/*
 * Builds the settings block with its defaults, then lays the values of a configuration text over
 * them. The constructor derives the folders from one root, so a block is usable before any file is
 * read. Loading goes from file to text to tree, and each section found is handed to a reader that
 * writes straight into the block. Numbers are checked on the way in, and the view and render
 * readers add a line to a shared list of notes when they alter one; that list is the return value.
 * The workspace reader depends on the root folder already being set, since "$" paths expand
 * against it.
 */
#include "editor/editor_globals.h"

#include "base/file.h"
#include "base/path.h"
#include "base/text.h"
#include "base/tree_document.h"
#include "editor/config_value.h"
#include "platform/file_system.h"

#include <algorithm>
#include <cmath>

QD_EditorGlobals g_editorGlobals;

namespace {

std::string Folder(const std::string& root, const char* sub)
{
    std::string f = root + sub;
    AppendPathSeparator(f);
    return f;
}

} // namespace

QD_EditorGlobals::QD_EditorGlobals() : QD_EditorGlobals(GetExecutableDirectory()) {}

QD_EditorGlobals::QD_EditorGlobals(const std::string& rootFolder) : m_rootFolder(rootFolder)
{
    // Must come first: Folder joins by plain concatenation, so a root of "/opt/ed" would otherwise
    // give "/opt/edconfig/".
    AppendPathSeparator(m_rootFolder);
    m_configFolder = Folder(m_rootFolder, "config/");
    m_uiFolder = Folder(m_rootFolder, "config/ui/");
    m_pluginFolder = Folder(m_rootFolder, "plugin/");
    m_xsShaderFolder = Folder(m_rootFolder, "shader/");
    m_modelFolder = Folder(m_rootFolder, "vox/");
    m_patternFolder = Folder(m_rootFolder, "vox/");
    m_paletteFolder = Folder(m_rootFolder, "palette/");
    m_iblFolder = Folder(m_rootFolder, "ibl/");
    m_importFolder = Folder(m_rootFolder, "vox/");
    m_exportFolder = Folder(m_rootFolder, "export/");
    m_snapshotFolder = Folder(m_rootFolder, "export/");
    m_iblSearchFolder = m_iblFolder;

    m_material.type = 0;
    m_material.mediaType = 0;
    std::fill(std::begin(m_material.params), std::end(m_material.params), 0.0f);
    m_material.params[kMtlRi] = 1.0f;
    m_material.params[kMtlSp] = 1.0f;

    m_notes[0] = "NOTE";
}

void ExpandRootPath(const QD_EditorGlobals& globals, std::string& path)
{
    const int sep = FindFirstPathSeparator(path);
    // A separator at index 1 means the first component is one character long, so "$/vox/" is
    // expanded while "$abc/x" is left alone. It also guarantees at least two characters, which
    // keeps substr(2) in range; for "$/" the rest is simply empty.
    if (sep == 1 && path[0] == '$') {
        std::string rest = path.substr(2);
        path = globals.m_rootFolder;
        if (!path.empty() && !IsPathSeparator(path.back()))
            path += '/';
        path += rest;
    }
    // Runs for paths without "$" as well, and after the root is inserted, so backslashes in the
    // root are converted too.
    std::replace(path.begin(), path.end(), '\\', '/');
}

namespace {

// What became of the values that were not taken as written.
using ConfigNotes = std::vector<std::string>;

// "a b c" of the first n numbers, each as "%g" writes it.
std::string NumbersText(const float* v, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i) {
        if (i > 0)
            out += ' ';
        out += FormatString("%g", double(v[i]));
    }
    return out;
}

// Clamped to 16..1024 MB, then rounded up to a power of two; a size that
// changes is noted under its key.
int BufferSize(const char* key, int mb, ConfigNotes& notes)
{
    int p = 16;
    // Doubling from 16 stops at the first power that reaches the clamped request: 300 gives 512,
    // 256 stays 256, 5000 is clamped and gives 1024, and 0 or a negative size gives 16.
    while (p < std::clamp(mb, 16, 1024))
        p *= 2;
    if (p != mb)
        notes.push_back(FormatString("%s %d became %d (a power of two from 16 to 1024)", key, mb, p));
    return p;
}

// The value's numbers clamped into [lo, hi]; false, writing nothing, when one
// is not a number (so infinities land on an end and NaN never gets in). A
// value clamped is noted under its key.
template <typename Parse>
bool ReadClamped(Parse parse, const LRV_TreeNode& section, const char* key, float* out, int n, float lo, float hi,
                 ConfigNotes& notes)
{
    const std::string text = section.FindChild(key).GetText();
    // Room for three numbers, so n may be at most 3 and parse must fill at least the first n.
    float v[3];
    if (!parse(text, v))
        return false;
    // All the numbers are tested before the first write, so out is never half updated. The test is
    // needed because std::clamp hands a NaN back unchanged: its comparisons are all false.
    for (int i = 0; i < n; ++i)
        if (std::isnan(v[i]))
            return false;
    bool clamped = false;
    for (int i = 0; i < n; ++i) {
        out[i] = std::clamp(v[i], lo, hi);
        clamped = clamped || out[i] != v[i];
    }
    if (clamped)
        notes.push_back(FormatString("%s %s clamped to %s (it takes %g to %g)", key, NumbersText(v, n).c_str(),
                                     NumbersText(out, n).c_str(), double(lo), double(hi)));
    return true;
}

void ReadView(QD_EditorGlobals& g, const LRV_TreeNode& view, ConfigNotes& notes)
{
    using G = QD_EditorGlobals;
    // These adapters give the three parsers one signature, text in and floats out, so that
    // ReadClamped can take any of them.
    auto one = [](const std::string& t, float* v) { return ParseFloat(t, v); };
    auto two = [](const std::string& t, float* v) { return ParseVec2(t, v); };
    auto three = [](const std::string& t, float* v) {
        LRV_Vec3f c;
        if (!ParseVec3(t, &c))
            return false;
        std::copy(c.v, c.v + 3, v);
        return true;
    };
    // Read into a local so that a reversed pair is put right before it reaches the settings.
    float range[2];
    if (ReadClamped(two, view, "ui_scale_range", range, 2, G::kMinUiScale, G::kMaxUiScale, notes)) {
        // The pair serves as the bounds of the clamp on ui_scale below, and std::clamp requires
        // low <= high. A range of "3 1" becomes 3 3; the note is written first, while the old end
        // is still there to quote.
        if (range[0] > range[1]) {
            notes.push_back(FormatString("ui_scale_range %g %g became %g %g (its end is not below its start)",
                                         double(range[0]), double(range[1]), double(range[0]), double(range[0])));
            range[1] = range[0];
        }
        g.m_uiScaleRange[0] = range[0];
        g.m_uiScaleRange[1] = range[1];
    }
    float scale;
    // Read after the range because it is clamped to the range now in force: with "1 2" accepted
    // above, a scale of 3 becomes 2.
    if (ReadClamped(one, view, "ui_scale", &scale, 1, g.m_uiScaleRange[0], g.m_uiScaleRange[1], notes))
        g.m_uiScale = scale;
    ParseColor(view.FindChild("ground_color").GetText(), &g.m_groundColor);
    ParseColor(view.FindChild("edge_color").GetText(), &g.m_edgeColor);
    ParseColor(view.FindChild("bg_color").GetText(), &g.m_bgColor);
    ReadClamped(one, view, "bg_fade", &g.m_bgFade, 1, 0.0f, 1.0f, notes);
    ReadClamped(three, view, "ambient_color", g.m_ambientColor, 3, 0.0f, G::kMaxAmbient, notes);
}

void ReadRender(QD_EditorGlobals& g, const LRV_TreeNode& render, ConfigNotes& notes)
{
    int mb;
    if (GetConfigInt(render.FindChild("sparse_buffer"), &mb))
        g.m_sparseBufferMB = BufferSize("sparse_buffer", mb, notes);
    if (GetConfigInt(render.FindChild("dense_buffer"), &mb))
        g.m_denseBufferMB = BufferSize("dense_buffer", mb, notes);
}

void ReadWorkspace(QD_EditorGlobals& g, const LRV_TreeNode& ws)
{
    // Pairs each key with a pointer to the member it sets, so one loop treats every folder alike;
    // a further configurable folder needs just another row.
    const struct {
        const char* key;
        std::string QD_EditorGlobals::*folder;
    } folders[] = {
        {"dir_model", &QD_EditorGlobals::m_modelFolder},
        {"dir_pattern", &QD_EditorGlobals::m_patternFolder},
        {"dir_import", &QD_EditorGlobals::m_importFolder},
        {"dir_export", &QD_EditorGlobals::m_exportFolder},
        {"dir_palette", &QD_EditorGlobals::m_paletteFolder},
        {"dir_snapshot", &QD_EditorGlobals::m_snapshotFolder},
        {"dir_xs_shader", &QD_EditorGlobals::m_xsShaderFolder},
        {"dir_ibl", &QD_EditorGlobals::m_iblFolder},
        {"dir_plugin", &QD_EditorGlobals::m_pluginFolder},
    };
    for (const auto& f : folders) {
        std::string dir;
        if (!GetConfigString(ws.FindChild(f.key), &dir))
            continue;
        // The separator goes on before expansion, so a bare "$" becomes "$/" and is recognised as
        // the root folder.
        AppendPathSeparator(dir);
        ExpandRootPath(g, dir);
        g.*f.folder = dir;
    }
    // Copied again after the loop, since dir_ibl may have replaced the folder the constructor
    // copied.
    g.m_iblSearchFolder = g.m_iblFolder;
    GetConfigString(ws.FindChild("rename_prefix"), &g.m_renamePrefix);
    GetConfigString(ws.FindChild("rename_suffix"), &g.m_renameSuffix);
}

} // namespace

std::vector<std::string> LoadConfigFile(const std::string& path)
{
    return LoadConfigFile(g_editorGlobals, path);
}

std::vector<std::string> LoadConfigFile(QD_EditorGlobals& g, const std::string& path)
{
    // Without the file the defaults stand, and nothing is said of it.
    std::vector<char> text;
    std::string quiet;
    if (ReadWholeFile(&text, path, &quiet))
        return LoadConfigText(g, text.data());
    return {};
}

std::vector<std::string> LoadConfigText(QD_EditorGlobals& g, const char* text)
{
    LRV_TreeDoc doc;
    doc.Parse(text);
    const LRV_TreeNode root = doc.Root();

    ConfigNotes notes;
    if (LRV_TreeNode view = root.FindChild("view"); !view.IsNil())
        ReadView(g, view, notes);
    if (LRV_TreeNode render = root.FindChild("render"); !render.IsNil())
        ReadRender(g, render, notes);
    if (LRV_TreeNode editor = root.FindChild("model_editor"); !editor.IsNil()) {
        const std::string compute = editor.FindChild("compute").GetText();
        // "auto" sets both switches, "gl" sets m_gpuEdit alone, and any other text clears both,
        // even though m_gpuEdit starts at 1. The match is case-sensitive. This line must precede
        // the next, which reads its result.
        g.m_gpuEditAuto = compute == "auto" ? 1 : 0;
        g.m_gpuEdit = compute == "gl" || g.m_gpuEditAuto ? 1 : 0;
    }
    if (LRV_TreeNode ws = root.FindChild("workspace"); !ws.IsNil())
        ReadWorkspace(g, ws);
    return notes;
}
