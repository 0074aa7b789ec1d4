#pragma once

// Small value types shared by every layer: fixed-size vectors, rectangles,
// rays, 3x3 and 4x4 float matrices and 8-bit RGBA colours.

#include <cmath>
#include <cstdint>

template <int N, typename T>
struct LRV_Vec {
    T v[N];

    constexpr LRV_Vec() : v{} {}
    constexpr explicit LRV_Vec(T s)
    {
        for (int i = 0; i < N; ++i)
            v[i] = s;
    }
    constexpr LRV_Vec(T x, T y) requires(N == 2) : v{x, y} {}
    constexpr LRV_Vec(T x, T y, T z) requires(N == 3) : v{x, y, z} {}
    constexpr LRV_Vec(T x, T y, T z, T w) requires(N == 4) : v{x, y, z, w} {}

    template <typename U>
    constexpr explicit LRV_Vec(const LRV_Vec<N, U>& o)
    {
        for (int i = 0; i < N; ++i)
            v[i] = static_cast<T>(o.v[i]);
    }

    constexpr T& operator[](int i) { return v[i]; }
    constexpr const T& operator[](int i) const { return v[i]; }

    constexpr T& x() { return v[0]; }
    constexpr T& y() requires(N >= 2) { return v[1]; }
    constexpr T& z() requires(N >= 3) { return v[2]; }
    constexpr T x() const { return v[0]; }
    constexpr T y() const requires(N >= 2) { return v[1]; }
    constexpr T z() const requires(N >= 3) { return v[2]; }

    constexpr LRV_Vec& operator+=(const LRV_Vec& o)
    {
        for (int i = 0; i < N; ++i)
            v[i] += o.v[i];
        return *this;
    }
    constexpr LRV_Vec& operator-=(const LRV_Vec& o)
    {
        for (int i = 0; i < N; ++i)
            v[i] -= o.v[i];
        return *this;
    }
    constexpr LRV_Vec& operator*=(T s)
    {
        for (int i = 0; i < N; ++i)
            v[i] *= s;
        return *this;
    }
    constexpr LRV_Vec& operator/=(T s)
    {
        for (int i = 0; i < N; ++i)
            v[i] /= s;
        return *this;
    }
    friend constexpr LRV_Vec operator+(LRV_Vec a, const LRV_Vec& b) { return a += b; }
    friend constexpr LRV_Vec operator-(LRV_Vec a, const LRV_Vec& b) { return a -= b; }
    friend constexpr LRV_Vec operator*(LRV_Vec a, T s) { return a *= s; }
    friend constexpr LRV_Vec operator*(T s, LRV_Vec a) { return a *= s; }
    friend constexpr LRV_Vec operator/(LRV_Vec a, T s) { return a /= s; }
    friend constexpr LRV_Vec operator-(LRV_Vec a)
    {
        for (int i = 0; i < N; ++i)
            a.v[i] = -a.v[i];
        return a;
    }
    friend constexpr bool operator==(const LRV_Vec& a, const LRV_Vec& b)
    {
        for (int i = 0; i < N; ++i)
            if (!(a.v[i] == b.v[i]))
                return false;
        return true;
    }

    constexpr T Dot(const LRV_Vec& o) const
    {
        T s{};
        for (int i = 0; i < N; ++i)
            s += v[i] * o.v[i];
        return s;
    }
    constexpr LRV_Vec Cross(const LRV_Vec& o) const requires(N == 3)
    {
        return LRV_Vec(v[1] * o.v[2] - v[2] * o.v[1], v[2] * o.v[0] - v[0] * o.v[2],
                       v[0] * o.v[1] - v[1] * o.v[0]);
    }
    T Length() const { return static_cast<T>(std::sqrt(static_cast<double>(Dot(*this)))); }

    // Divides by the length; a zero vector stays zero.
    void Normalize()
    {
        T len = Length();
        if (len != T(0))
            *this /= len;
    }
    LRV_Vec Normalized() const
    {
        LRV_Vec r = *this;
        r.Normalize();
        return r;
    }
    // Per component: min below min, else max above max, else the value.
    void Clamp(T lo, T hi)
    {
        for (int i = 0; i < N; ++i)
            v[i] = v[i] < lo ? lo : (v[i] > hi ? hi : v[i]);
    }
};

using LRV_Vec2f = LRV_Vec<2, float>;
using LRV_Vec3f = LRV_Vec<3, float>;
using LRV_Vec2i = LRV_Vec<2, int>;
using LRV_Vec3i = LRV_Vec<3, int>;

inline float Clamp(float x, float lo, float hi)
{
    return x < lo ? lo : (hi < x ? hi : x);
}

// A 64-bit intermediate narrowed to int32, held at the int32 limits.
inline int32_t SaturateToInt32(int64_t v)
{
    return v > INT32_MAX ? INT32_MAX : (v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v));
}

struct LRV_Rect {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;

    float Width() const { return x1 - x0; }
    float Height() const { return y1 - y0; }
    bool NearlyEquals(const LRV_Rect& o, float tolerance) const
    {
        return std::fabs(x0 - o.x0) <= tolerance && std::fabs(y0 - o.y0) <= tolerance &&
               std::fabs(x1 - o.x1) <= tolerance && std::fabs(y1 - o.y1) <= tolerance;
    }
    friend bool operator==(const LRV_Rect&, const LRV_Rect&) = default;
};

// Bytes r, g, b, a in that order; as a little-endian 32-bit word 0xAABBGGRR.
struct LRV_RGBA8 {
    uint8_t r = 0, g = 0, b = 0, a = 0;

    constexpr LRV_RGBA8() = default;
    constexpr LRV_RGBA8(uint8_t r_, uint8_t g_, uint8_t b_, uint8_t a_ = 255) : r(r_), g(g_), b(b_), a(a_) {}
    constexpr uint32_t ToWord() const
    {
        return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16 | uint32_t(a) << 24;
    }
    static constexpr LRV_RGBA8 FromWord(uint32_t w)
    {
        return LRV_RGBA8(uint8_t(w), uint8_t(w >> 8), uint8_t(w >> 16), uint8_t(w >> 24));
    }
    friend constexpr bool operator==(const LRV_RGBA8&, const LRV_RGBA8&) = default;
};

// 3x3 float matrix, row-major: m[3 * row + column].
struct LRV_Mat3 {
    float m[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

    float& operator()(int row, int col) { return m[3 * row + col]; }
    float operator()(int row, int col) const { return m[3 * row + col]; }
    LRV_Vec3f Row(int r) const { return LRV_Vec3f(m[3 * r], m[3 * r + 1], m[3 * r + 2]); }
    void SetRow(int r, const LRV_Vec3f& v)
    {
        m[3 * r] = v[0];
        m[3 * r + 1] = v[1];
        m[3 * r + 2] = v[2];
    }

    // Rotation by angle (radians) about the unit axis, Rodrigues' formula.
    void FromAxisAngle(const LRV_Vec3f& axis, float angle);
    // Re-orthonormalises the rows, keeping row 0's direction and row 2's side.
    void Orthonormalize();
    // out = a x b; out must not alias an input.
    static void Multiply(const LRV_Mat3& a, LRV_Mat3& out, const LRV_Mat3& b);
};

// 4x4 float matrix, row-major: m[4 * row + column]; translation in m[3], m[7], m[11].
struct LRV_Mat4 {
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

struct LRV_Ray {
    LRV_Vec3f origin;
    LRV_Vec3f dir;
    LRV_Vec3f invDir;

    // Normalises dir and sets invDir = 1 / dir; a zero dir leaves dir and invDir zero.
    void Normalize();
    // Sets invDir = 1 / dir per component (infinities for zero components).
    void UpdateInverse()
    {
        for (int i = 0; i < 3; ++i)
            invDir[i] = 1.0f / dir[i];
    }

    // Ray tests; none of them normalises dir.
    float IntersectPlane(const float plane[4], LRV_Vec3f& hit) const;
    void IntersectBox(const float box[6], float& tNear, float& tFar) const;
    bool IntersectSphere(const LRV_Vec3f& centre, float radius, float& t0, float& t1) const;
    bool ExitIntBox(const int box[6], float& tMax, LRV_Vec3i& cell, int& face) const;
    bool EnterBox(const float box[6], float& t, LRV_Vec3f& point, int& face) const;
    bool ClosestOnAxis(bool useRayDir, const LRV_Vec3f& point, const LRV_Vec3f& axis, float& t) const;
};
