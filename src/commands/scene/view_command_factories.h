#pragma once

// The scene-graph, layer and keyframe commands the editor's side views build
// (the outliner, the layer list, the timeline), as the factories those views
// take when they are registered.

#include "editor/view_commands.h"

QD_ViewCommands QD_MakeViewCommands();
