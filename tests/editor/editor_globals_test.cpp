/*
 * Checks the editor's settings block: the defaults derived from the program folder, the changes a
 * config file makes to them, and the expansion of paths that start with the root sign. The config
 * cases form a table of config texts with a check each; a loop writes the text to a file, loads it
 * into a settings object and runs the check on the result. The expected values show that numbers
 * out of range are brought to the nearest limit, while empty or unreadable values leave the
 * default in place.
 */
#include "editor/editor_globals.h"

#include "test_files.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Ends with a separator, so expected folders are built by plain appending.
const std::string kRoot = "/opt/quadrell/";

// One config case: the label shown on failure, the whole text of the config file, and the checks
// to run on the settings after loading.
struct ConfigCase {
    const char* name;
    const char* text;
    std::function<void(const QD_EditorGlobals&)> check;
};

// A mismatch is reported at the lines in here, so the trace set by the calling loop is what tells
// which case failed.
void Expect(const LRV_RGBA8& c, int r, int g, int b, int a)
{
    EXPECT_EQ(c.r, r);
    EXPECT_EQ(c.g, g);
    EXPECT_EQ(c.b, b);
    EXPECT_EQ(c.a, a);
}

TEST(EditorGlobals, DefaultsFollowTheProgramFolder)
{
    // Given without a trailing separator, which the constructor adds: the root becomes
    // "/opt/quadrell/".
    QD_EditorGlobals g("/opt/quadrell");
    EXPECT_EQ(g.m_rootFolder, kRoot);
    EXPECT_EQ(g.m_configFolder, kRoot + "config/");
    EXPECT_EQ(g.m_uiFolder, kRoot + "config/ui/");
    EXPECT_EQ(g.m_modelFolder, kRoot + "vox/");
    EXPECT_EQ(g.m_patternFolder, kRoot + "vox/");
    EXPECT_EQ(g.m_importFolder, kRoot + "vox/");
    EXPECT_EQ(g.m_exportFolder, kRoot + "export/");
    EXPECT_EQ(g.m_snapshotFolder, kRoot + "export/");
    EXPECT_EQ(g.m_paletteFolder, kRoot + "palette/");
    EXPECT_EQ(g.m_xsShaderFolder, kRoot + "shader/");
    EXPECT_EQ(g.m_pluginFolder, kRoot + "plugin/");
    EXPECT_EQ(g.m_iblSearchFolder, g.m_iblFolder);
    EXPECT_EQ(g.m_notes[0], "NOTE");
    EXPECT_EQ(g.m_notes[1], "");
    EXPECT_EQ(g.m_material.params[kMtlRi], 1.0f);
    EXPECT_EQ(g.m_material.params[kMtlSp], 1.0f);
    EXPECT_EQ(g.m_material.params[kMtlRough], 0.0f);
    EXPECT_EQ(g.m_colorIndex, 1);
    // GPU edits are on by default. Several config cases below depend on this, as they check what
    // turns them off.
    EXPECT_EQ(g.m_gpuEdit, 1);
}

TEST(EditorGlobals, ConfigFileCases)
{
    const ConfigCase cases[] = {
        {"scale above the default range", "view : { ui_scale : '9' }",
         [](const QD_EditorGlobals& g) { EXPECT_FLOAT_EQ(g.m_uiScale, 4.0f); }},
        {"range low end raised to 0.1", "view : { ui_scale_range : '0 3' }",
         [](const QD_EditorGlobals& g) {
             // Only the low end is changed, from 0 to 0.1; the high end of 3 is kept.
             EXPECT_FLOAT_EQ(g.m_uiScaleRange[0], 0.1f);
             EXPECT_FLOAT_EQ(g.m_uiScaleRange[1], 3.0f);
         }},
        {"inverted range collapses", "view : { ui_scale_range : '2 1' }",
         [](const QD_EditorGlobals& g) {
             // The high end may not lie below the low one, so 1 is raised to 2 and the range holds
             // a single value.
             EXPECT_FLOAT_EQ(g.m_uiScaleRange[0], 2.0f);
             EXPECT_FLOAT_EQ(g.m_uiScaleRange[1], 2.0f);
         }},
        {"one number fills the range", "view : { ui_scale_range : '2' ui_scale : '1' }",
         [](const QD_EditorGlobals& g) {
             // The single number serves as both ends, which is why a scale of 1 is raised to 2.
             EXPECT_FLOAT_EQ(g.m_uiScaleRange[1], 2.0f);
             EXPECT_FLOAT_EQ(g.m_uiScale, 2.0f);
         }},
        {"the range applies to the scale whatever the order in the file",
         "view : { ui_scale : '3' ui_scale_range : '0.5 2' }",
         [](const QD_EditorGlobals& g) {
             // The scale of 3 is read before its range, yet ends at 2. Limiting it at the moment
             // it is read would use the default range and leave it at 3.
             EXPECT_FLOAT_EQ(g.m_uiScaleRange[1], 2.0f);
             EXPECT_FLOAT_EQ(g.m_uiScale, 2.0f);
         }},
        {"buffers clamped and rounded to powers of two", "render : { sparse_buffer : '5' dense_buffer : '300' }",
         [](const QD_EditorGlobals& g) {
             // 5 is raised to the minimum of 16. 300 is rounded up to 512, although 256 is nearer.
             EXPECT_EQ(g.m_sparseBufferMB, 16);
             EXPECT_EQ(g.m_denseBufferMB, 512);
         }},
        {"buffers above the limit", "render : { sparse_buffer : '5000' dense_buffer : '1000' }",
         [](const QD_EditorGlobals& g) {
             // 5000 is cut to the limit of 1024, while 1000 reaches the same number by rounding
             // up.
             EXPECT_EQ(g.m_sparseBufferMB, 1024);
             EXPECT_EQ(g.m_denseBufferMB, 1024);
         }},
        {"buffer that is no number keeps its default", "render : { sparse_buffer : 'lots' }",
         [](const QD_EditorGlobals& g) { EXPECT_EQ(g.m_sparseBufferMB, 256); }},
        {"colour of three numbers is opaque", "view : { ground_color : '10 20 30' bg_color : '1 2 3 4' }",
         [](const QD_EditorGlobals& g) {
             // A fourth number, where given, is the alpha. The edge colour is not in the text and
             // must keep its default.
             Expect(g.m_groundColor, 10, 20, 30, 255);
             Expect(g.m_bgColor, 1, 2, 3, 4);
             Expect(g.m_edgeColor, 17, 17, 17, 255);
         }},
        {"fade and ambient", "view : { bg_fade : '0.25' ambient_color : '0.5' }",
         [](const QD_EditorGlobals& g) {
             // One number sets the ambient components alike; the first and last are checked.
             EXPECT_FLOAT_EQ(g.m_bgFade, 0.25f);
             EXPECT_FLOAT_EQ(g.m_ambientColor[0], 0.5f);
             EXPECT_FLOAT_EQ(g.m_ambientColor[2], 0.5f);
         }},
        {"compute gl keeps GPU edits", "model_editor : { compute : 'gl' }",
         [](const QD_EditorGlobals& g) {
             // The value is compared with its case, unlike section names: 'gl' keeps the edits on
             // and 'GL' in the next case turns them off.
             EXPECT_EQ(g.m_gpuEdit, 1);
             EXPECT_EQ(g.m_gpuEditAuto, 0);
         }},
        {"compute GL turns them off", "model_editor : { compute : 'GL' }",
         [](const QD_EditorGlobals& g) { EXPECT_EQ(g.m_gpuEdit, 0); }},
        {"compute auto leaves the choice to the renderer", "model_editor : { compute : 'auto' }",
         [](const QD_EditorGlobals& g) {
             // The edit flag is the same as for 'gl'; only the auto flag tells the two settings
             // apart.
             EXPECT_EQ(g.m_gpuEdit, 1);
             EXPECT_EQ(g.m_gpuEditAuto, 1);
         }},

        {"a model_editor section without compute turns them off", "model_editor : { }",
         [](const QD_EditorGlobals& g) { EXPECT_EQ(g.m_gpuEdit, 0); }},
        {"folder below the program folder", "workspace : { dir_model : '$/models' }",
         [](const QD_EditorGlobals& g) { EXPECT_EQ(g.m_modelFolder, kRoot + "models/"); }},
        {"backslashes become slashes", R"(workspace : { dir_export : 'D:\\work\\out' })",
         [](const QD_EditorGlobals& g) { EXPECT_EQ(g.m_exportFolder, "D:/work/out/"); }},
        {"light folder sets both light folders", "workspace : { dir_ibl : '/data/hdr/' }",
         [](const QD_EditorGlobals& g) {
             // The one key writes both folders, and a separator already at the end is not doubled.
             EXPECT_EQ(g.m_iblFolder, "/data/hdr/");
             EXPECT_EQ(g.m_iblSearchFolder, "/data/hdr/");
         }},
        {"empty values change nothing", "workspace : { dir_model : '' rename_prefix : '' rename_suffix : '_b' }",
         [](const QD_EditorGlobals& g) {
             // Empty values keep "vox/" and "-", and they do not stop the suffix beside them from
             // being applied.
             EXPECT_EQ(g.m_modelFolder, kRoot + "vox/");
             EXPECT_EQ(g.m_renamePrefix, "-");
             EXPECT_EQ(g.m_renameSuffix, "_b");
         }},
        // Every float is a number within its range before use.
        {"range beyond float", "view : { ui_scale_range : '1e999' ui_scale : '1e999' }",
         [](const QD_EditorGlobals& g) {
             // 1e999 is too large even for a double. It ends as the largest scale rather than as
             // infinity or the default.
             EXPECT_FLOAT_EQ(g.m_uiScaleRange[0], QD_EditorGlobals::kMaxUiScale);
             EXPECT_FLOAT_EQ(g.m_uiScaleRange[1], QD_EditorGlobals::kMaxUiScale);
             EXPECT_FLOAT_EQ(g.m_uiScale, QD_EditorGlobals::kMaxUiScale);
         }},
        {"range from minus to plus infinity", "view : { ui_scale_range : '-1e999 1e999' ui_scale : '-1e999' }",
         [](const QD_EditorGlobals& g) {
             // Each end is limited on its own side, giving the widest range allowed, so the scale
             // falls to its minimum.
             EXPECT_FLOAT_EQ(g.m_uiScaleRange[0], QD_EditorGlobals::kMinUiScale);
             EXPECT_FLOAT_EQ(g.m_uiScaleRange[1], QD_EditorGlobals::kMaxUiScale);
             EXPECT_FLOAT_EQ(g.m_uiScale, QD_EditorGlobals::kMinUiScale);
         }},
        {"range above the largest scale", "view : { ui_scale_range : '20 30' ui_scale : '25' }",
         [](const QD_EditorGlobals& g) {
             // These numbers are finite, but both ends exceed the maximum and meet there, leaving
             // one possible scale.
             EXPECT_FLOAT_EQ(g.m_uiScaleRange[0], QD_EditorGlobals::kMaxUiScale);
             EXPECT_FLOAT_EQ(g.m_uiScaleRange[1], QD_EditorGlobals::kMaxUiScale);
             EXPECT_FLOAT_EQ(g.m_uiScale, QD_EditorGlobals::kMaxUiScale);
         }},
        {"fade and ambient beyond float", "view : { bg_fade : '1e999' ambient_color : '1e999 -1e999 0.5' }",
         [](const QD_EditorGlobals& g) {
             // The components are limited one by one: too large becomes kMaxAmbient, negative
             // becomes 0, and 0.5 passes unchanged.
             EXPECT_FLOAT_EQ(g.m_bgFade, 1.0f);
             EXPECT_FLOAT_EQ(g.m_ambientColor[0], QD_EditorGlobals::kMaxAmbient);
             EXPECT_FLOAT_EQ(g.m_ambientColor[1], 0.0f);
             EXPECT_FLOAT_EQ(g.m_ambientColor[2], 0.5f);
         }},
        {"fade below zero", "view : { bg_fade : '-2' }",
         [](const QD_EditorGlobals& g) { EXPECT_FLOAT_EQ(g.m_bgFade, 0.0f); }},
        {"section names ignore case", "VIEW : { ui_scale : '2' }",
         [](const QD_EditorGlobals& g) { EXPECT_FLOAT_EQ(g.m_uiScale, 2.0f); }},
    };
    const std::string path = TestTempPath("editor_", "config.txt");
    for (const ConfigCase& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFileBytes(path, std::string(c.text));
        // Built anew for each case, since some check defaults: an earlier case sets dir_model to
        // '$/models', and the one with empty values expects "vox/" again.
        QD_EditorGlobals g(kRoot);
        LoadConfigFile(g, path);
        c.check(g);
    }
}

TEST(EditorGlobals, MissingConfigFileKeepsDefaultsSilently)
{
    QD_EditorGlobals g(kRoot);
    testing::internal::CaptureStdout();
    LoadConfigFile(g, TestTempPath("editor_", "absent.txt"));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_FLOAT_EQ(g.m_uiScale, 1.0f);
    EXPECT_EQ(g.m_sparseBufferMB, 256);
    // Without a file the edits stay on, whereas a model_editor section that lacks compute turns
    // them off.
    EXPECT_EQ(g.m_gpuEdit, 1);
}

TEST(EditorGlobals, ExpandRootPath)
{
    // The sign is replaced only at the very start and only before a slash or backslash, so "$",
    // "$x/y" and "/abs/$/x" stay as they are. Backslashes become slashes even in a path without
    // the sign.
    const struct {
        const char* in;
        std::string out;
    } cases[] = {
        {"$/cache/backup.vox", kRoot + "cache/backup.vox"},
        {"$\\cache\\a.vox", kRoot + "cache/a.vox"},
        {"$", "$"},
        {"$x/y", "$x/y"},
        {"a\\b", "a/b"},
        {"/abs/$/x", "/abs/$/x"},
        {"", ""},
    };
    QD_EditorGlobals g(kRoot);
    for (const auto& c : cases) {
        // A copy, because the path is expanded in place.
        std::string p = c.in;
        ExpandRootPath(g, p);
        EXPECT_EQ(p, c.out) << c.in;
    }
    QD_EditorGlobals noSlash("/opt/q");
    // Set after construction, as the constructor would add the separator. The result must still
    // have exactly one between root and rest.
    noSlash.m_rootFolder = "/opt/q"; // a root given without its separator
    std::string p = "$/a";
    ExpandRootPath(noSlash, p);
    EXPECT_EQ(p, "/opt/q/a");
}

} // namespace
