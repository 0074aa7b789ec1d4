/*
 * Registers the widget types through which a layout creates the side views; each factory holds its
 * own copy of the commands, independent of the caller's argument.
 */
#include "editor/anim_view.h"
#include "editor/scene_graph.h"
#include "editor/scene_layer.h"
#include "editor/view_commands.h"
#include "ui/loader.h"

void UI_RegisterSideViews(UI_Loader& loader, const QD_ViewCommands& commands)
{
    loader.RegisterWidgetType("graph", UI_WidgetType{[commands] { return new UI_SceneGraph(commands); }, {}});
    loader.RegisterWidgetType("sceneLayer", UI_WidgetType{[commands] { return new UI_SceneLayer(commands); }, {}});
    loader.RegisterWidgetType("anim", UI_WidgetType{[commands] { return new UI_Anim(commands); }, {}});
}
