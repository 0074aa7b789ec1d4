/*
 * Computes a smooth pseudo-random value for a point by blending gradients from the eight corners
 * of the unit cell around it. Each coordinate is split into a cell number and a fraction: the cell
 * numbers go through chained table lookups that pick a gradient per corner, and the fractions
 * weight the eight dot products. Cell numbers wrap at 256, so the pattern repeats every 256 units
 * along each axis.
 */
#include "base/noise.h"

#include <cmath>

namespace {

constexpr unsigned char kPermutation[256] = {
    151, 160, 137, 91,  90,  15,  131, 13,  201, 95,  96,  53,  194, 233, 7,   225,
    140, 36,  103, 30,  69,  142, 8,   99,  37,  240, 21,  10,  23,  190, 6,   148,
    247, 120, 234, 75,  0,   26,  197, 62,  94,  252, 219, 203, 117, 35,  11,  32,
    57,  177, 33,  88,  237, 149, 56,  87,  174, 20,  125, 136, 171, 168, 68,  175,
    74,  165, 71,  134, 139, 48,  27,  166, 77,  146, 158, 231, 83,  111, 229, 122,
    60,  211, 133, 230, 220, 105, 92,  41,  55,  46,  245, 40,  244, 102, 143, 54,
    65,  25,  63,  161, 1,   216, 80,  73,  209, 76,  132, 187, 208, 89,  18,  169,
    200, 196, 135, 130, 116, 188, 159, 86,  164, 100, 109, 198, 173, 186, 3,   64,
    52,  217, 226, 250, 124, 123, 5,   202, 38,  147, 118, 126, 255, 82,  85,  212,
    207, 206, 59,  227, 47,  16,  58,  17,  182, 189, 28,  42,  223, 183, 170, 213,
    119, 248, 152, 2,   44,  154, 163, 70,  221, 153, 101, 155, 167, 43,  172, 9,
    129, 22,  39,  253, 19,  98,  108, 110, 79,  113, 224, 232, 178, 185, 112, 104,
    218, 246, 97,  228, 251, 34,  242, 193, 238, 210, 144, 12,  191, 179, 162, 241,
    81,  51,  145, 235, 249, 14,  239, 107, 49,  192, 214, 31,  181, 199, 106, 157,
    184, 84,  204, 176, 115, 121, 50,  45,  127, 4,   150, 254, 138, 236, 205, 93,
    222, 114, 67,  29,  24,  72,  243, 141, 128, 195, 78,  66,  215, 61,  156, 180,
};

constexpr bool IsPermutation(const unsigned char (&p)[256])
{
    bool seen[256] = {};
    for (unsigned char v : p) {
        if (seen[v])
            return false;
        seen[v] = true;
    }
    // 256 entries without a repeat must cover all 256 byte values.
    return true;
}
static_assert(IsPermutation(kPermutation), "noise permutation must hold every byte once");

const signed char kGradients[16][3] = {
    {0, 1, 1},  {0, 1, -1},  {0, -1, -1}, {0, -1, 1}, {1, 0, 1}, {1, 0, -1}, {-1, 0, -1}, {-1, 0, 1},
    {1, 1, 0},  {-1, 1, 0},  {-1, -1, 0}, {1, -1, 0}, {0, 1, 1}, {0, 1, -1}, {0, -1, -1}, {0, -1, 1},
};

int Perm(int i) { return kPermutation[i & 255]; }

// Slope and curvature are zero at t = 0 and t = 1, so neighbouring cells join smoothly; Fade(0.5)
// = 0.125 * 4 = 0.5.
float Fade(float t) { return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f); }

float Lerp(float t, float a, float b) { return a + t * (b - a); }

float Grad(int hash, float x, float y, float z)
{
    // The last lookup of the chain happens here, so callers can pass AA + 1 for the next z corner:
    // Perm wraps 256 to 0.
    const signed char* g = kGradients[Perm(hash) & 15];
    return g[0] * x + g[1] * y + g[2] * z;
}

// floor(v) reduced to 0..255 without converting an out-of-range float to int.
int Cell(double floored)
{
    // Floor rather than truncation keeps cells continuous below zero: -1 gives -1 + 256 = 255, the
    // neighbour of cell 0.
    double m = floored - 256.0 * std::floor(floored / 256.0);
    int c = static_cast<int>(m);
    return c & 255;
}

}  // namespace

float PerlinNoise(const LRV_Vec3f& p)
{
    if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2]))
        return 0.0f;

    double fx = std::floor(double(p[0])), fy = std::floor(double(p[1])), fz = std::floor(double(p[2]));
    int X = Cell(fx), Y = Cell(fy), Z = Cell(fz);
    // A fraction can round up to 1.0f, as for -1e-10; Fade then gives 1 and the upper corner alone
    // decides.
    float x = float(double(p[0]) - fx), y = float(double(p[1]) - fy), z = float(double(p[2]) - fz);

    float u = Fade(x), v = Fade(y), w = Fade(z);

    int A = (Perm(X) + Y) & 255;
    int AA = (Perm(A) + Z) & 255;
    int AB = (Perm(A + 1) + Z) & 255;
    int B = (Perm(X + 1) + Y) & 255;
    int BA = (Perm(B) + Z) & 255;
    int BB = (Perm(B + 1) + Z) & 255;

    float z0 = Lerp(v, Lerp(u, Grad(AA, x, y, z), Grad(BA, x - 1, y, z)),
                    Lerp(u, Grad(AB, x, y - 1, z), Grad(BB, x - 1, y - 1, z)));
    float z1 = Lerp(v, Lerp(u, Grad(AA + 1, x, y, z - 1), Grad(BA + 1, x - 1, y, z - 1)),
                    Lerp(u, Grad(AB + 1, x, y - 1, z - 1), Grad(BB + 1, x - 1, y - 1, z - 1)));
    return Lerp(w, z0, z1);
}
