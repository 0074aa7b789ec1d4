/*
 * Turns render settings and the scene volume into a bit mask, and the mask into the preprocessor
 * text that specialises the path tracer's programs. ComputeOptionMask settles the dependencies
 * between settings, so that a switch is set only when what it needs is present. BuildShaderDefines
 * then translates bits to lines without weighing the settings again, though it still takes the
 * primitive and sparseness from the scene. The material kinds and the emission table must be up to
 * date before the mask is computed.
 */
#include "render/pt_options.h"

#include <algorithm>
#include <cmath>

#include "render/pt_scene.h"
#include "render/render_settings.h"

namespace {

float MaxChannel01(const LRV_RGBA8& c)
{
    return std::min(1.0f, float(std::max({c.r, c.g, c.b})) / 255.0f);
}

struct NamedBit {
    uint32_t bit;
    const char* line;
};

// The options text, in its fixed order; OPT_MARCH (bit 0) follows its own rule.
const NamedBit kOptionLines[] = {
    {kOptPixel, "#define OPT_PX\n"},
    {kOptShadow, "#define OPT_SHADOW\n"},
    {kOptTransmit, "#define OPT_TR\n"},
    {kOptMisGgx, "#define OPT_MIS_GGX\n"},
    {kOptMisMedia, "#define OPT_MIS_MEDIA\n"},
    {kOptSun, "#define OPT_SUN\n"},
    {kOptSunDisk, "#define OPT_SUN_DISK\n"},
    {kOptAtmosphere, "#define OPT_ATMO\n"},
    {kOptIbl, "#define OPT_IBL\n"},
    {kOptArea, "#define OPT_AREA\n"},
    {kOptDof, "#define OPT_DOF\n"},
    {kOptBlade, "#define OPT_BLADE\n"},
    {kOptSpin, "#define OPT_SPIN\n"},
    {kOptEmit, "#define OPT_EMIT\n"},
    {kOptMetal, "#define OPT_METAL\n"},
    {kOptDielectric, "#define OPT_DIELECTRIC\n"},
    {kOptAlpha, "#define OPT_ALPHA\n"},
    {kOptScatter, "#define OPT_SCATTER\n"},
    {kOptSss, "#define OPT_SSS\n"},
    {0, "#define OPT_MARCH\n"},
    {kOptFog, "#define OPT_FOG\n"},
    {kOptLightEstimate, "#define OPT_LE\n"},
    {kOptBackground, "#define OPT_BG\n"},
    {kOptHorizon, "#define OPT_HOR\n"},
    {kOptGridLines, "#define OPT_GRID\n"},
};

// Indexed by scene.kind for 1 .. 5, so the order must follow those numbers. Entry 0 is picked by
// scene.cube instead.
const char* const kPrimitiveLines[] = {"#define PRIM_CUBE\n", "#define PRIM_SPHR\n", "#define PRIM_CYLI\n",
                                       "#define PRIM_LEGO\n", "#define PRIM_CLAY\n", "#define PRIM_MC\n"};

} // namespace

uint32_t ComputeOptionMask(const QD_RenderSettings& s, const QD_PT_Scene& scene)
{
    // Orthographic view overrides pt_proj, so at most one of the four projection bits is set. None
    // of them means perspective.
    const bool ortho = s.m_viewOrtho;
    const bool cube = scene.cube;
    const bool shaped = cube || scene.kind == 1 || scene.kind == 2;
    const int flags = s.pt_flags;
    const QD_MaterialKinds& k = s.m_kinds;
    uint32_t m = 0;
    // Bits are only ever added, so the order of the calls below has no effect on the result.
    auto set = [&m](uint32_t bit, bool on) {
        if (on)
            m |= bit;
    };
    set(kOptOrtho, ortho);
    set(kOptStereo, !ortho && s.pt_proj == 1);
    set(kOptPanorama, !ortho && s.pt_proj == 2);
    set(kOptCylinder, !ortho && s.pt_proj == 3);
    set(kOptDof, s.pt_focus != 0 && s.pt_dof > 0);
    set(kOptBlade, s.pt_blade_num >= 3 && (ortho || s.pt_proj == 0));
    set(kOptSpin, (flags & kPtMotion) && s.pt_spin_blur > 0);
    set(kOptMisGgx, s.pt_mis_ggx != 0 && (k.metal || k.dielectric));
    set(kOptMisMedia, s.pt_mis_cloud != 0 && s.pt_tr != 0 && k.scatter);
    set(kOptShadow, flags & kPtShadow);
    set(kOptTransmit, s.pt_tr != 0 && k.alpha && cube);
    set(kOptPixel, s.pt_px != 0 && cube);
    set(kOptScale, std::fabs(s.pt_ws_x - 1) > 1e-6f || std::fabs(s.pt_ws_y - 1) > 1e-6f ||
                       std::fabs(s.pt_ws_z - 1) > 1e-6f);
    set(kOptSparse, scene.sparse);
    // A sun of zero intensity or black colour counts as no sun, which also drops its disk and the
    // atmosphere whatever their own settings say.
    const bool sun = s.pt_isun > 0 && MaxChannel01(s.pt_sun_col) > 0;
    set(kOptSun, sun);
    set(kOptSunDisk, sun && s.pt_sun_disk != 0 && s.pt_sun_area > 0);
    set(kOptAtmosphere, sun && s.pt_env == 1);
    set(kOptIbl, s.pt_env == 2 && s.m_envTotal > 0);
    // Fog rules out the horizon switch, as do an orthographic view, a background colour, a missing
    // ground and pt_env 2.
    const bool fog = s.pt_fog_et > 0;
    set(kOptFog, fog);
    set(kOptHorizon, s.pt_hor_et > 0 && (flags & kPtGround) && !(flags & kPtBgColour) && !fog && !ortho &&
                         s.pt_env != 2);
    set(kOptLightEstimate, s.pt_bounce_d <= 0 && s.pt_env == 0);
    set(kOptGround, flags & kPtGround);
    set(kOptGridLines, cube ? (flags & (kPtEdge | kPtGrid)) != 0 : (flags & kPtGrid) != 0);
    set(kOptBackground, flags & kPtBgColour);
    set(kOptArea, k.emissive && !s.m_emissionTable.empty() && s.m_emissionTable.back() > 0 && cube);
    set(kOptEmit, k.emissive);
    set(kOptMetal, k.metal);
    set(kOptDielectric, k.dielectric);
    set(kOptAlpha, k.alpha && shaped);
    set(kOptScatter, k.scatter && shaped);
    set(kOptSss, k.sss && shaped);
    return m;
}

QD_ShaderDefines BuildShaderDefines(uint32_t mask, const QD_PT_Scene& scene)
{
    QD_ShaderDefines d;
    if (mask & kOptScale)
        d.volume += "#define OPT_SCALE\n";
    if (scene.sparse)
        d.volume += "#define OPT_SPARSE\n";
    // The primitive has no bit of its own in the mask, so two scenes with equal masks can still
    // give different texts here. A kind outside 1 .. 5 adds no line.
    if (scene.cube)
        d.volume += kPrimitiveLines[0];
    else if (scene.kind >= 1 && scene.kind <= 5)
        d.volume += kPrimitiveLines[scene.kind];
    if (mask & kOptGround)
        d.volume += "#define OPT_GROUND\n";

    if (mask & kOptOrtho)
        d.projection = "#define OPT_ORTH\n";
    else if (mask & kOptStereo)
        d.projection = "#define OPT_SG\n";
    else if (mask & kOptPanorama)
        d.projection = "#define OPT_PANO\n";
    else if (mask & kOptCylinder)
        d.projection = "#define OPT_CYLI\n";
    else
        d.projection = "#define OPT_PERS\n";

    for (const NamedBit& o : kOptionLines) {
        // A table bit of 0 would never match the mask, so that row is tied to alpha or subsurface
        // materials. For kOptShadow | kOptAlpha the text is OPT_SHADOW, OPT_ALPHA, OPT_MARCH, in
        // table order.
        const bool on = o.bit != 0 ? (mask & o.bit) != 0 : (mask & (kOptAlpha | kOptSss)) != 0;
        if (on)
            d.options += o.line;
    }
    return d;
}
