#pragma once

// Improved 3D gradient noise with the reference permutation.

#include "base/vec.h"

// Roughly in [-1, 1]; 0 at every integer point. Non-finite input gives 0.
float PerlinNoise(const LRV_Vec3f& p);
