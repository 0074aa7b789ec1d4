#pragma once

// Every setting of the path tracer, and the GPU tables it renders with. The
// fields that the user sets carry the names of their setting keys
// ("pt_fov" is pt_fov), so that the settings registry can bind a key to the
// field's address and the render-settings dictionaries can read and write
// them. The display switches "pt_b_*" share the flags word pt_flags, one bit
// each (QD_PtFlag). The rest is state the tracer derives: the palette and
// material tables, the option mask of the built programs, the camera copied
// in by the render actions.

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/vec.h"
#include "platform/texture.h"
#include "platform/vertex_batch.h"

class QD_PT_Scene;
struct QD_Material;

// Bits of pt_flags, by setting key.
enum QD_PtFlag : int {
    kPtEdge = 0x1,           // "pt_b_edge"
    kPtGrid = 0x2,           // "pt_b_grid"
    kPtGround = 0x20,        // "pt_b_gd"
    kPtBgAlpha = 0x80,       // "pt_b_bg_a"
    kPtBgColour = 0x100,     // "pt_b_bg_c"
    kPtShadow = 0x400,       // "pt_b_sw"
    kPtAntiAlias = 0x1000,   // "pt_b_aa"
    kPtMotion = 0x8000,      // "pt_b_motion"
    kPtGroundGrid = 0x10000, // "pt_b_gd_grid"
};

// Which kinds of material the voxels of the scene use (set by the material
// upload, read by the option mask).
struct QD_MaterialKinds {
    bool emissive = false;
    bool metal = false;
    bool dielectric = false;
    bool alpha = false;
    bool scatter = false;
    bool sss = false;
};

constexpr int QD_PaletteEntries = 512;
constexpr int QD_GroundEntry = 256;

struct QD_RenderSettings {
    QD_RenderSettings();
    ~QD_RenderSettings();
    QD_RenderSettings(const QD_RenderSettings&) = delete;
    QD_RenderSettings& operator=(const QD_RenderSettings&) = delete;

    // Frees the GL tables, the full-screen batch, the environment strings and
    // the per-index arrays, and drops the material table and the scene volume.
    void Release();

    std::shared_ptr<QD_PT_Scene> scene;

    float pt_ws_x = 1, pt_ws_y = 1, pt_ws_z = 1;
    int pt_flags = kPtGround | kPtShadow | kPtAntiAlias;
    LRV_RGBA8 pt_gd_col{80, 80, 80, 255};
    LRV_RGBA8 m_entry0Colour{255, 255, 255, 255};
    LRV_RGBA8 pt_edge_col{0, 0, 0, 255};
    LRV_RGBA8 pt_grid_col{0, 0, 0, 255};
    LRV_RGBA8 pt_bg_col{0, 0, 0, 255};
    int pt_grid_spa = 1;
    float pt_grid_w = 0.02f;
    float pt_edge_w = 0.2f;

    std::shared_ptr<QD_Material> m_materials;
    QD_MaterialKinds m_kinds;
    LRV_RGBA8 m_paletteRaw[QD_PaletteEntries] = {};
    float m_paletteLinear[QD_PaletteEntries][4] = {};
    std::vector<float> m_emissionScale;  // per palette index
    std::vector<double> m_emissionTable; // per face bucket, running sums

    int pt_bounce_d = 2, pt_bounce_sp = 5, pt_bounce_sc = 5;
    float pt_clamp = 3;
    int pt_jit = 1, pt_px = 0, pt_tr = 0, pt_mis_ggx = 0, pt_mis_cloud = 0;
    float pt_focus = 0, pt_dof = 0.25f;
    float pt_blade_num = 0, pt_blade_rot = 0;

    // The camera, copied in by the render actions: position, rotation (rows
    // are the camera's x, y and z axes; it looks along -z), half extents (the
    // second is the orthographic view's half height) and projection.
    float m_viewOrigin[3] = {0, 0, 0};
    float m_viewRot[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    float m_viewHalf[2] = {0.41421356f, 0.41421356f};
    bool m_viewOrtho = false;

    float pt_fov = 45;
    int pt_proj = 0; // 0 perspective, 1 stereographic, 2 panorama, 3 cylinder
    float pt_expo = 1, pt_vig = 0, pt_gamma = 2.2f;
    int pt_aces = 1;
    float pt_bloom_mix = 0.5f, pt_bloom_sca = 0, pt_bloom_asp = 0, pt_bloom_thr = 1;
    int pt_spin_frames = 6;
    float pt_spin_angle = 360, pt_spin_blur = 0;
    float m_spinFocus[3] = {0, 0, 0};

    int pt_env = 0; // 0 plain sky, 1 atmosphere, 2 environment image
    float pt_sun_p = 50, pt_sun_y = 50, pt_sun_area = 0.07f;
    LRV_RGBA8 pt_sun_col{255, 255, 255, 255};
    float pt_isun = 0.7f;
    int pt_sun_disk = 0;
    LRV_RGBA8 pt_sky_col{255, 255, 255, 255};
    float pt_isky = 0.7f;
    std::string m_iblPath;
    std::string pt_ibl_name;
    float pt_ibl_i = 1, pt_ibl_rot = 0;
    double m_envTotal = 0;    // the environment table's last running sum
    double m_envIntegral = 0; // its solid-angle integral
    LRV_RGBA8 pt_fog_col{255, 255, 255, 255};
    float pt_fog_et = 0, pt_fog_eg = 0;
    float pt_hor_et = 0.1f;
    LRV_RGBA8 pt_ray_col{45, 104, 255, 255};
    float pt_ray_d = 0.4f;
    LRV_RGBA8 pt_o3_col{105, 255, 110, 255};
    float pt_o3_d = 0;
    LRV_RGBA8 pt_mie_col{255, 255, 255, 255};
    float pt_mie_d = 0.4f, pt_mie_g = 0.85f;
    float pt_cell = 1;

    // The programs and what they were built for.
    uint32_t m_optionMask = 0xffffffffu;
    bool m_canRun = true;            // see QD_PathTracer::CanRun
    std::string m_whyCannotRun;      // why, for the user, when the last build left m_canRun false
    bool m_buildFailureSaid = false; // the log told of the last build's failures
    int m_builtKind = -1;            // -1 until the programs are first built
    GLuint m_traceProgram = 0, m_probeProgram = 0, m_displayProgram = 0, m_bloomProgram = 0;

    R_Texture m_texPalette;  // 1D, 512 x GL_RGBA32F: linear colours
    R_Texture m_texMaterial; // 2D, 2 x 512 GL_RGBA32F: texels A and B per index
    R_Texture m_texLookup;   // 2D, 4 x 256 GL_RGBA8: the corner-code table
    R_Texture m_texEnv;      // 2D environment image
    R_Texture m_texEnvTable; // 2D GL_R32F running sums over its pixels

    R_VertexBatch m_fullScreen;

    // Written by the sun and environment uniforms, read by the light masks.
    float m_sunPower = 0, m_skyPower = 0;
};
