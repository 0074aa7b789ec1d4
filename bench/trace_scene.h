#pragma once

// The path-tracer benchmarks' scene: one 64-cubed noise-coloured model on the
// ground (its centre 32 above it).

#include <memory>

#include "render_scenes.h"
#include "scene/node.h"
#include "scene/scene.h"

inline std::shared_ptr<QD_Scene> NoiseModelOnTheGround()
{
    auto scene = std::make_shared<QD_Scene>();
    scene->NewRoot();
    auto group = AsGroupNode(scene->root->child);
    QD_Transform t;
    t.t[2] = 32;
    group->SetChildren({MakeXformNode(t, std::make_shared<QD_ShapeNode>(NoiseColouredSolid(64)))});
    group->UpdateBounds(false);
    return scene;
}
