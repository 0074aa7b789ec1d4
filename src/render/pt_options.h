#pragma once

// The option mask of the path tracer's programs and the "#define" texts it
// stands for. The programs are specialised by preprocessor switches rather
// than by branches on settings per pixel; the mask says which switches hold
// for the current settings, the materials in use and the scene volume, and a
// program is rebuilt only when it changes. GL-free.

#include <cstdint>
#include <string>

struct QD_RenderSettings;
class QD_PT_Scene;

enum QD_PtOption : uint32_t {
    kOptOrtho = 0x1,
    kOptStereo = 0x2,
    kOptPanorama = 0x4,
    kOptCylinder = 0x8,
    kOptDof = 0x10,
    kOptBlade = 0x20,
    kOptSpin = 0x40,
    kOptMisGgx = 0x80,
    kOptMisMedia = 0x100,
    kOptShadow = 0x200,
    kOptTransmit = 0x400,
    kOptPixel = 0x800,
    kOptScale = 0x1000,
    kOptSparse = 0x2000,
    kOptSun = 0x4000,
    kOptSunDisk = 0x8000,
    kOptAtmosphere = 0x10000,
    kOptIbl = 0x20000,
    kOptFog = 0x40000,
    kOptHorizon = 0x80000,
    kOptLightEstimate = 0x100000,
    kOptGround = 0x200000,
    kOptGridLines = 0x400000,
    kOptBackground = 0x800000,
    kOptArea = 0x2000000,
    kOptEmit = 0x4000000,
    kOptMetal = 0x8000000,
    kOptDielectric = 0x10000000,
    kOptAlpha = 0x20000000,
    kOptScatter = 0x40000000,
    kOptSss = 0x80000000,
};

// The mask for the settings (their material kinds, emission table,
// environment table and camera) and the scene volume.
uint32_t ComputeOptionMask(const QD_RenderSettings& settings, const QD_PT_Scene& scene);

// The three define texts of a mask: A the volume (scale, sparse, primitive,
// ground), B the projection, C every other switch, each line
// "#define NAME\n" in a fixed order.
struct QD_ShaderDefines {
    std::string volume;     // A
    std::string projection; // B
    std::string options;    // C
};
QD_ShaderDefines BuildShaderDefines(uint32_t mask, const QD_PT_Scene& scene);
