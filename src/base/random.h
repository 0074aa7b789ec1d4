#pragma once

// xorshift128 generator. Every generator starts (and is reset) with the state
// 17, 59, 103, 157 unless its owner seeds it otherwise.

#include <cstdint>

struct LRV_Random {
    uint32_t x = 17, y = 59, z = 103, w = 157;

    LRV_Random() = default;
    LRV_Random(uint32_t x_, uint32_t y_, uint32_t z_, uint32_t w_) : x(x_), y(y_), z(z_), w(w_) {}

    void Reset()
    {
        x = 17;
        y = 59;
        z = 103;
        w = 157;
    }

    // One step; returns the new word.
    uint32_t Next()
    {
        uint32_t t = x ^ (x << 11);
        x = y;
        y = z;
        z = w;
        w = w ^ (w >> 19) ^ t ^ (t >> 8);
        return w;
    }

    // A word's low 23 bits as a float in [0, 1).
    static float WordToFloat(uint32_t word)
    {
        return static_cast<float>(static_cast<double>(word & 0x7FFFFFu) * (1.0 / 8388608.0));
    }

    // One step as a float in [0, 1).
    float NextFloat() { return WordToFloat(Next()); }

    // Four steps; out[0] is the newest output, out[3] the oldest.
    void NextFloat4(float out[4])
    {
        uint32_t a = Next();
        uint32_t b = Next();
        uint32_t c = Next();
        uint32_t d = Next();
        out[0] = WordToFloat(d);
        out[1] = WordToFloat(c);
        out[2] = WordToFloat(b);
        out[3] = WordToFloat(a);
    }
};
