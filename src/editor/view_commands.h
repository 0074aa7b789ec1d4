#pragma once

// The commands the editor's side views (the outliner, the layer list, the
// timeline and the pattern preview) build from a click or a drag, each with
// its fields set and no argument text. The command classes belong to the
// scene-command library above this one, which supplies the factories when the
// views are registered; a view whose factory is missing runs nothing for that
// gesture.

#include "editor/scene_document.h"
#include "scene/keyframe.h"

#include <functional>
#include <memory>
#include <vector>

class LRV_Command;
class QD_CMD_SnapshotEdit;
struct QD_Layer;

struct QD_ViewCommands {
    using Nodes = QD_SceneDocument::NodeList;
    using Make = std::shared_ptr<LRV_Command>;

    // The outliner: add to, take from or replace the selection of the open
    // group's children; open the path from the root to a node.
    std::function<Make(const Nodes&)> selectNodes;
    std::function<Make(const Nodes&)> deselectNodes;
    std::function<Make(const Nodes&)> reselectNodes;
    std::function<Make(const Nodes&)> changePath;
    // The layer list: move the selected nodes onto a layer; change a layer's
    // visibility (mode 2 toggles).
    std::function<Make(const std::shared_ptr<QD_Layer>&)> setLayer;
    std::function<Make(const std::shared_ptr<QD_Layer>&, int mode)> toggleLayer;
    // The timeline: remove these keys of the edited node and add those.
    std::function<Make(std::vector<QD_ShapeKey> remove, std::vector<QD_ShapeKey> add)> shapeFrames;
    std::function<Make(std::vector<QD_XformKey> remove, std::vector<QD_XformKey> add)> xformFrames;
    // The pattern preview: the current pattern as new selected nodes of the
    // open group; the preview rewrites its after-snapshot at the release.
    std::function<std::shared_ptr<QD_CMD_SnapshotEdit>()> addPattern;
};

class UI_Loader;

// Registers "graph", "sceneLayer" and "anim" with the layout loader; every
// view made gets its own copy of the factories.
void UI_RegisterSideViews(UI_Loader& loader, const QD_ViewCommands& commands);
