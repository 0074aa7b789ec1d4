/*
 * Fills one QD_AppServices record with functions and lambdas and returns it; building it registers
 * nothing. Each callback does its work when the holder of the record calls it, on the registries,
 * environment or loader passed in. The lambdas capture nothing, so they stay valid after this
 * function returns, and shared state such as g_editorGlobals is read at the time of the call.
 */
#include "app/services.h"

#include "brushes/register_brushes.h"
#include "commands/scene/layer_commands.h"
#include "commands/scene/node_attributes.h"
#include "commands/scene/scene_commands.h"
#include "commands/scene/view_command_factories.h"
#include "commands/voxel/palette_commands.h"
#include "commands/voxel/palette_files.h"
#include "commands/voxel/generators.h"
#include "commands/voxel/selection_commands.h"
#include "commands/voxel/shell_commands.h"
#include "commands/voxel/voxel_edit_commands.h"
#include "commands/voxel/voxel_shader_commands.h"
#include "editor/console_table.h"
#include "editor/editor_globals.h"
#include "editor/view_commands.h"
#include "io/io_commands.h"
#include "io/project_commands.h"
#include "io/register_plugins.h"
#include "render/env_renderers.h"
#include "render/model_preview.h"
#include "render/register_render_automata.h"
#include "render/scene_view.h"
#include "render/setting_keys.h"

QD_AppServices QD_MakeAppServices()
{
    QD_AppServices s;
    // A function that fits its field is stored directly; a lambda stands where arguments are added
    // or narrowed, or several calls are joined.
    s.createRenderers = InstallRenderers;
    s.registerPlugins = [](QD_PluginRegistry& all, QD_PluginRegistry& exports) {
        // The path is built when the callback runs, so m_configFolder must be set by then, and
        // must end in a separator because the file name is appended as is.
        RegisterPlugins(all, exports, g_editorGlobals.m_configFolder + "config.txt");
    };
    // Each command family adds its table to the list as it lands.
    s.registerConsoleCommands = [](QD_Env& env) {
        RegisterConsoleCommands(env, {
                                         kShellCommands,
                                         kIoCommands,
                                         kSceneCommands,
                                         kVoxelEditCommands,
                                         kPaletteCommands,
                                         kVoxelSelectionCommands,
                                         kVoxelGeneratorCommands,
                                         kVoxelShaderCommands,
                                     });
    };
    s.registerSettings = [](QD_Env& env) {
        QD_RegisterSettings(env, {MakeNameNodeCommand, MakeLayerNameCommand, MakeLayerColorCommand});
    };
    // Each editor view adds its word as it lands.
    s.registerEditorViews = [](UI_Loader& loader) {
        UI_RegisterSceneView(loader);
        // One command set per call, shared by the side views and the model preview; the scene view
        // is registered without it.
        const QD_ViewCommands commands = QD_MakeViewCommands();
        UI_RegisterSideViews(loader, commands);
        UI_RegisterModelPreview(loader, commands);
    };
    s.registerRenderActions = RegisterRenderAutomata;
    // The address of a static member, usable before any scene view exists.
    s.sceneViewClass = &UI_SceneView::classInfo;
    s.registerBrushes = [](QD_Env& env) { RegisterBrushes(env.m_brushes); };
    s.makeLoadProject = MakeLoadProjectCommand;
    s.makeQuitProject = MakeQuitProjectCommand;
    s.makeImportPalette = MakeImportPaletteCommand;
    return s;
}
