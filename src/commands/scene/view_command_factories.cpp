/*
 * Fills a QD_ViewCommands table with functions that each make a new command, put the caller's
 * arguments into its fields and return it as a plain LRV_Command. Nothing is executed here and no
 * argument is checked; both are left to whoever receives the command.
 */
#include "commands/scene/view_command_factories.h"

#include "commands/scene/group_navigation.h"
#include "commands/scene/keyframe_edit.h"
#include "commands/scene/layer_commands.h"
#include "commands/scene/node_create.h"
#include "commands/scene/node_selection.h"

#include <utility>

namespace {

// Works for any command class with an m_nodes field that takes the list, so the three selection
// commands share it.
template <typename C>
std::shared_ptr<LRV_Command> WithNodes(const QD_ViewCommands::Nodes& nodes)
{
    auto c = std::make_shared<C>();
    c->m_nodes = nodes;
    return c;
}

// The lists come in by value and are moved on, so a caller that hands over temporaries pays for no
// copy of the keys.
template <typename C, typename Key>
std::shared_ptr<LRV_Command> WithFrames(std::vector<Key> remove, std::vector<Key> add)
{
    auto c = std::make_shared<C>();
    c->m_framesToRemove = std::move(remove);
    c->m_framesToAdd = std::move(add);
    return c;
}

} // namespace

QD_ViewCommands QD_MakeViewCommands()
{
    QD_ViewCommands v;
    v.selectNodes = WithNodes<QD_CMD_SelectNodes>;
    v.deselectNodes = WithNodes<QD_CMD_DeselectNodes>;
    v.reselectNodes = WithNodes<QD_CMD_ReselectNodes>;
    v.changePath = [](const QD_ViewCommands::Nodes& path) -> std::shared_ptr<LRV_Command> {
        auto c = std::make_shared<QD_CMD_ChangePath>();
        c->m_path = path;
        return c;
    };
    v.setLayer = [](const std::shared_ptr<QD_Layer>& layer) -> std::shared_ptr<LRV_Command> {
        auto c = std::make_shared<QD_CMD_SetLayer>();
        c->m_layer = layer;
        return c;
    };
    v.toggleLayer = [](const std::shared_ptr<QD_Layer>& layer, int mode) -> std::shared_ptr<LRV_Command> {
        auto c = std::make_shared<QD_CMD_ToggleLayer>();
        c->m_layer = layer;
        // Passed on as given; its meaning is up to the command.
        c->m_mode = mode;
        return c;
    };
    v.shapeFrames = WithFrames<QD_CMD_RemoveAndAddShapeFrames, QD_ShapeKey>;
    v.xformFrames = WithFrames<QD_CMD_RemoveAndAddXformFrames, QD_XformKey>;
    v.addPattern = [] { return std::make_shared<QD_CMD_AddPattern>(); };
    return v;
}
