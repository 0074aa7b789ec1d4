#pragma once

// The scene view's camera as the driver's "camera scene" step prints it, and
// the view fractions of world points under it (where an e2e case clicks or
// drags to reach a manipulator handle or a node).

#include "base/vec.h"
#include "e2e_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

// Position, axes X, Y, Z, centre, half extents; the orthographic flag.
struct Camera {
    LRV_Vec3f p, x, y, z, c, h;
    bool ortho = false;
};

// The first "e2e: camera scene" line of the output; false without one.
inline bool ReadCamera(const std::string& output, Camera& cam)
{
    const std::string prefix = "e2e: camera scene";
    const size_t at = output.find(prefix);
    if (at == std::string::npos)
        return false;
    std::istringstream line(output.substr(at + prefix.size(), output.find('\n', at) - at - prefix.size()));
    for (LRV_Vec3f* v : {&cam.p, &cam.x, &cam.y, &cam.z, &cam.c, &cam.h})
        line >> (*v)[0] >> (*v)[1] >> (*v)[2];
    int o = 0;
    line >> o;
    cam.ortho = o != 0;
    return bool(line);
}

// The scene view's camera after the start-up lines, printed by a run of its
// own named name (case file <dir>/<name>.txt); false (with the output as a
// failure) without one.
inline bool LookCamera(const std::filesystem::path& dir, const std::string& name, const std::string& start,
                       Camera& cam)
{
    std::ofstream(dir / (name + ".txt")) << start << "camera scene\n";
    const E2E_Outcome look = RunE2ECase(name, (dir / (name + ".txt")).string());
    const bool ok = ReadCamera(look.output, cam);
    EXPECT_TRUE(ok) << look.output;
    return ok;
}

// The view fractions of a world point.
inline LRV_Vec2f Project(const Camera& cam, const LRV_Vec3f& w)
{
    const LRV_Vec3f d = w - cam.p;
    float sx = d.Dot(cam.x), sy = d.Dot(cam.y);
    if (!cam.ortho) {
        const float depth = -d.Dot(cam.z);
        sx /= depth;
        sy /= depth;
    }
    return LRV_Vec2f((sx - cam.c[0] + cam.h[0]) / (2 * cam.h[0]), (sy - cam.c[1] + cam.h[1]) / (2 * cam.h[1]));
}
