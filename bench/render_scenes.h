#pragma once

// Voxel models shared by the renderer benchmarks.

#include <algorithm>
#include <memory>

#include "base/noise.h"
#include "platform/view.h"
#include "scene/model.h"

// A solid n-cube whose colours follow low-frequency noise in eight bands, so
// that uniform regions and mixed bricks alternate as in a real model; shift
// moves the noise under the cube (another model of the same kind).
inline std::shared_ptr<QD_ShapeModel> NoiseColouredSolid(int n, const LRV_Vec3f& shift = LRV_Vec3f(0, 0, 0))
{
    auto m = std::make_shared<QD_ShapeModel>(LRV_Vec3i(n, n, n));
    m->voxels.Reserve(n * n * n);
    for (int z = 0; z < n; ++z)
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                const float v = PerlinNoise((LRV_Vec3f(float(x), float(y), float(z)) + shift) * (1.0f / 24.0f));
                const int band = std::min(7, std::max(0, int((v + 1.0f) * 4.0f)));
                m->voxels.Push(PackVoxel(x, y, z, 1 + 16 * band));
            }
    return m;
}

// A perspective view from eye toward target with world z up.
inline R_View LookAtView(const LRV_Vec3f& eye, const LRV_Vec3f& target)
{
    R_View view;
    view.position = eye;
    view.axisZ = (eye - target).Normalized();
    view.axisX = LRV_Vec3f(0, 0, 1).Cross(view.axisZ).Normalized();
    view.axisY = view.axisZ.Cross(view.axisX);
    view.orthographic = false;
    return view;
}
