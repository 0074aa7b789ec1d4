// The path tracer's uniform setters: every setting reaches the trace and
// probe programs through these.

#include <algorithm>
#include <cmath>

#include "render/gl_uniform.h"
#include "render/path_tracer.h"
#include "render/pt_options.h"

namespace {

constexpr float kRad = 0.017453292f;
// The solid angle of a full sphere; SetEnvironmentUniforms uses it to set the environment image's
// brightness apart from how bright its file is.
constexpr double kFourPi = 12.566370964050293;

struct Vec3 {
    float v[3];
};

// (c / 255)^gamma per channel.
Vec3 Linear(const LRV_RGBA8& c, float gamma)
{
    // With gamma 2.2, a channel of 128 becomes (128 / 255)^2.2, about 0.22; 0 and 255 stay 0 and 1
    // for any positive gamma.
    return {{std::pow(c.r / 255.0f, gamma), std::pow(c.g / 255.0f, gamma), std::pow(c.b / 255.0f, gamma)}};
}

// min(1, c / 255) per channel.
Vec3 Clamp01(const LRV_RGBA8& c)
{
    return {{std::min(1.0f, c.r / 255.0f), std::min(1.0f, c.g / 255.0f), std::min(1.0f, c.b / 255.0f)}};
}

Vec3 Scaled(const Vec3& a, float s)
{
    return {{a.v[0] * s, a.v[1] * s, a.v[2] * s}};
}

float MaxOf(const Vec3& a)
{
    return std::max({a.v[0], a.v[1], a.v[2]});
}

// The coefficient of a layer of the atmosphere: colour times (10^(1.5 d) - 1) times k.
Vec3 Density(const LRV_RGBA8& colour, float d, float k)
{
    // The power is exponential in d and starts from nothing: d = 0 gives 0, so the layer vanishes,
    // and d = 1 gives about 30.6 * k, or 1.53 for a full channel with k = 0.05.
    return Scaled(Clamp01(colour), (std::pow(10.0f, 1.5f * d) - 1) * k);
}

} // namespace

void QD_PathTracer::SetWorldUniforms(GLuint program)
{
    const R_Uniforms u(program);
    const QD_PT_Scene& s = *scene;
    const bool cornerKind = !s.cube && (s.kind == kPrimClay || s.kind == kPrimMarchingCubes);
    // Kinds built from corner values sit half a cell off the others, so an offset of 10 gives an
    // origin of -9.5 instead of -10.
    const float shift = cornerKind ? 0.5f : 0.0f;
    u.Vec3("world_scale", pt_ws_x, pt_ws_y, pt_ws_z);
    u.Vec3("vol_origin", -(float(s.offset[0]) - shift), -(float(s.offset[1]) - shift), -(float(s.offset[2]) - shift));
    const float bound[6] = {0, 0, 0, float(s.size[0]), float(s.size[1]), float(s.size[2])};
    u.Vec3Array("vol_bound", bound, 2);

    // pt_cell 0 gives 0.25 and 1 gives 0.4999, just short of half a cell.
    const float cell = pt_cell * 0.2499f + 0.25f;
    float g = 0;
    // An orthographic view is judged by its direction, since its position does not say from which
    // side the ground is seen; a perspective view by its height.
    const bool below = m_viewOrtho ? m_viewRot[8] < 0 : m_viewOrigin[2] < 0;
    if (below)
        g = -0.001f;
    if (cornerKind)
        g = -0.005f;
    // The later test wins: a corner kind with one of these options ends at -0.001, not -0.005. The
    // sphere case below adds to the result and must stay last.
    if (OptionSet(kOptAlpha | kOptSss))
        g = -0.001f;
    // Raises the ground by the gap between a sphere and the floor of its cell: 0.25 for pt_cell 0
    // and pt_ws_z 1.
    if (!s.cube && s.kind == kPrimSphere)
        g += (0.5f - cell) * pt_ws_z;
    u.Vec4("ground", 0, 0, g, (pt_flags & kPtGround) ? 1.0f : 0.0f);
    u.Float("cell_sq", cell * cell);
    // The uniform has two components for cubes and one otherwise. OpenGL rejects a setter whose
    // size differs from the declared type, so this choice must follow the shader's declaration.
    if (s.cube)
        u.Vec2("depth_offset", 0, 0);
    else
        u.Float("depth_offset", 0.001f);
}

// Reads m_sunPower and m_skyPower, so SetSunUniforms and SetEnvironmentUniforms must have run for
// the current settings first.
void QD_PathTracer::SetLightMasks(GLuint program, bool fast)
{
    const R_Uniforms u(program);
    const float S = m_sunPower, K = m_skyPower;
    // Turns the two powers into shares that sum to 1: sun 3 and sky 1 give 0.75 and 0.25. With
    // both at 0 the weight is 0 rather than a division by zero.
    const float w = S + K > 0 ? 1 / (S + K) : 0;
    u.Vec2("light_mask_sun", OptionSet(kOptSun) ? S * w : 0, OptionSet(kOptSunDisk) ? 1 : 0);
    u.Vec2("light_mask_sky", OptionSet(kOptIbl) ? K * w : 0, 1);
    u.Vec2("light_mask_area", OptionSet(kOptArea) && !fast ? 1 : 0, OptionSet(kOptEmit) ? 1 : 0);
    float diffuse[4] = {1, 1, 1, 1};
    float ggx[4] = {0, 1, 0, 1};
    float cloud[4] = {0, 1, 0, 1};
    if (OptionSet(kOptMisGgx))
        ggx[0] = ggx[2] = 1;
    if (OptionSet(kOptTransmit))
        cloud[0] = cloud[2] = 1;
    // Fog comes last because it clears the first pair of each mask whatever was set above: with
    // GGX sampling as well, ggx ends as 0, 0, 1, 1.
    if (OptionSet(kOptFog))
        for (float* m : {diffuse, ggx, cloud})
            m[0] = m[1] = 0;
    u.Vec4Array("surf_mask_diffuse", diffuse, 1);
    u.Vec4Array("surf_mask_ggx", ggx, 1);
    u.Vec4Array("surf_mask_cloud", cloud, 1);
    u.Vec4("surf_mask_air", 1, 1, 0, 0);
}

void QD_PathTracer::SetViewUniforms(GLuint program)
{
    const R_Uniforms u(program);
    float fov;
    // The meaning of view_fov depends on the projection: the view's half height, a quarter turn in
    // radians, or the tangent of half the field of view. For pt_fov 90 that tangent is 1; stereo
    // takes a quarter of the angle, 22.5 degrees, and gets about 0.41. The clamp keeps the tangent
    // positive and finite.
    if (OptionSet(kOptOrtho))
        fov = m_viewHalf[1];
    else if (OptionSet(kOptPanorama))
        fov = 1.5707964f;
    else
        fov = std::tan(std::clamp(pt_fov * (OptionSet(kOptStereo) ? 0.25f : 0.5f), 1.0f, 89.0f) * kRad);
    u.Float("view_fov", fov);
    u.Vec3("view_origin", m_viewOrigin);
    u.Mat3("view_rot", m_viewRot);
    if (OptionSet(kOptSpin)) {
        u.Vec3("view_focus", m_spinFocus);
        // The part of one frame's turn that is blurred, in radians: 360 degrees over 120 frames
        // with a blur of 0.5 is 1.5 degrees. A frame count of 0 counts as 1.
        u.Float("view_angle", pt_spin_angle * kRad / float(std::max(pt_spin_frames, 1)) * pt_spin_blur);
    }
}

void QD_PathTracer::SetGridUniforms(GLuint program)
{
    const R_Uniforms u(program);
    u.Vec4("parm_grid", (pt_flags & kPtGrid) ? pt_grid_w : 0, (pt_flags & kPtEdge) ? pt_edge_w : 0, float(pt_grid_spa),
           (pt_flags & kPtGroundGrid) ? 1 : 0);
    u.Vec3("K_grid", Linear(pt_grid_col, pt_gamma).v);
    u.Vec3("K_edge", Linear(pt_edge_col, pt_gamma).v);
}

void QD_PathTracer::SetSunUniforms(GLuint program)
{
    const R_Uniforms u(program);
    const float p = pt_sun_p * kRad, y = pt_sun_y * kRad;
    // Yaw and pitch both 0 point along -y; a pitch of 90 degrees points straight up +z whatever
    // the yaw.
    LRV_Vec3f d(std::sin(y) * std::cos(p), -std::cos(y) * std::cos(p), std::sin(p));
    d.Normalize();
    LRV_Vec3f h;
    // The helper axis is never the one d leans to most, so the cross product below cannot come out
    // near zero and its normalisation stays stable.
    const float ax = std::fabs(d[0]), ay = std::fabs(d[1]), az = std::fabs(d[2]);
    if (az >= ax && az >= ay)
        h = LRV_Vec3f(1, 0, 0);
    else if (ay > ax)
        h = LRV_Vec3f(0, 0, 1);
    else
        h = LRV_Vec3f(0, 1, 0);
    const LRV_Vec3f t = d.Cross(h).Normalized();
    const LRV_Vec3f b = t.Cross(d);
    // The three triples form a right-handed basis (b x t = d) with the sun's direction last. For d
    // = (0, -1, 0), t is (-1, 0, 0) and b is (0, 0, 1).
    const float rot[9] = {b[0], b[1], b[2], t[0], t[1], t[2], d[0], d[1], d[2]};
    u.Mat3("sun_rot", rot);
    const Vec3 I = Scaled(Linear(pt_sun_col, pt_gamma), pt_isun * 5 * (pt_env == 1 ? 2 : 1));
    u.Vec3("sun_I", I.v);
    // Kept for SetLightMasks, which weighs the sun against the sky by it.
    m_sunPower = MaxOf(I);
}

void QD_PathTracer::SetEnvironmentUniforms(GLuint program)
{
    const R_Uniforms u(program);
    const Vec3 Le = pt_env == 0 ? Scaled(Linear(pt_sky_col, pt_gamma), pt_isky) : Vec3{{0, 0, 0}};
    u.Vec3("Le", Le.v);
    m_skyPower = 0;
    if (OptionSet(kOptIbl)) {
        // Divides by the image's own integral, so images of different brightness light the scene
        // alike. An image of constant 1 has the integral 4 pi and gets exactly pt_ibl_i; with no
        // image the integral is 0 and so is the factor.
        u.Float("ibl_I", m_envIntegral > 0 ? float(pt_ibl_i * kFourPi / m_envIntegral) : 0.0f);
        u.Vec2("ibl_rot", pt_ibl_rot / 360, 0);
        u.Float("ibl_total", float(m_envTotal));
        m_skyPower = float(pt_ibl_i * kFourPi);
    }
    if (OptionSet(kOptAtmosphere)) {
        const Vec3 ray = Density(pt_ray_col, pt_ray_d, 0.05f);
        const Vec3 mie = Density(pt_mie_col, pt_mie_d, 0.0033333334f);
        const Vec3 o3 = Density(pt_o3_col, pt_o3_d, 0.05f);
        const float m = std::max(MaxOf(ray), MaxOf(mie));
        u.Vec3("k_ray", ray.v);
        u.Vec3("k_mie", mie.v);
        // The logarithm counts the e-folds that bring the denser layer down to about 1e-6: a
        // coefficient of 1 adds 13.8 and gives 10013.8. The small term keeps the logarithm finite,
        // and 0, when both layers are empty.
        u.Vec2("R_H", 10000, float(10000 + std::log((double(m) + 1e-6) / 1e-6)));
        u.Float("g_mie", pt_mie_g);
        u.Vec3("k_ext", ray.v[0] + o3.v[0] + 1.1f * mie.v[0], ray.v[1] + o3.v[1] + 1.1f * mie.v[1],
               ray.v[2] + o3.v[2] + 1.1f * mie.v[2]);
        // Must follow the image branch above, whose sky power it overrides.
        m_skyPower = 0;
    }
    if (OptionSet(kOptFog)) {
        u.Vec3("air_Ks", Clamp01(pt_fog_col).v);
        u.Float("air_et", pt_fog_et * 0.001f);
        u.Float("air_eg", pt_fog_eg);
    }
    u.Float("hor_et", pt_hor_et * 0.0005f);
}

void QD_PathTracer::SetLensSample(GLuint program, LRV_Random& random)
{
    const R_Uniforms u(program);
    if (pt_focus != 0 && pt_dof > 0) {
        // Drawn in two statements because C++ leaves the evaluation order of arguments open; the
        // same seed then gives the same lens point. With the lens off nothing is drawn, so later
        // draws shift.
        const float o1 = random.NextFloat();
        const float o2 = random.NextFloat();
        u.Vec2("dof_rand", o2, o1);
        u.Vec4("dof_lens", pt_dof * 0.03f, pt_focus, pt_blade_num, -pt_blade_rot * kRad);
    }
    if (OptionSet(kOptSpin))
        u.Float("view_rand", random.NextFloat());
}

// Picks one emitting face at random: first a bucket in proportion to its weight in the running
// sums of m_emissionTable, then a face evenly within that bucket.
void QD_PathTracer::SetAreaLightSample(GLuint program, LRV_Random& random)
{
    if (!m_kinds.emissive)
        return;
    const R_Uniforms u(program);
    const QD_PT_Scene& s = *scene;
    const double T = m_emissionTable.empty() ? 0.0 : m_emissionTable.back();
    const double x = random.NextFloat() * T;
    bool found = false;
    // Without emission T is 0, so x < T fails and the zero light at the end is sent.
    if (x >= 0 && x < T && int(m_emissionTable.size()) >= QD_FaceBuckets) {
        // First entry above x.
        const int i = int(std::upper_bound(m_emissionTable.begin(), m_emissionTable.begin() + QD_FaceBuckets, x) -
                          m_emissionTable.begin());
        // Running sums 0, 2, 2, 5 and x = 2 give bucket 3; bucket 2 adds nothing and cannot be
        // picked. Bucket 0 is refused because the start of a bucket's faces is read from the entry
        // before it.
        const int n = i > 0 && i < QD_FaceBuckets ? s.FaceCount(i) : 0;
        // The face list is gone after the host caches were released.
        const bool listed = n > 0 && size_t(s.faceCounts[i]) <= s.faces.size();
        if (listed) {
            // A bucket holds one palette entry and one direction: bucket 9 is entry 1 facing +y.
            const int index = i / 6, dir = i % 6;
            const uint32_t pick = random.Next() % uint32_t(n);
            LRV_Vec3i p = UnpackFace(s.faces[size_t(s.faceCounts[i - 1]) + pick]);
            static const int kDir[6][3] = {{-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}};
            // Odd directions are the positive ones, whose face lies on the far side of its cell,
            // so the corner moves one cell along the normal.
            if (dir & 1)
                p = p + LRV_Vec3i(kDir[dir][0], kDir[dir][1], kDir[dir][2]);
            const float r0 = random.NextFloat();
            const float r1 = random.NextFloat();
            u.Vec2("area_r", r0, r1);
            u.Vec3("area_p", float(p[0]), float(p[1]), float(p[2]));
            u.Vec3("area_n", float(kDir[dir][0]), float(kDir[dir][1]), float(kDir[dir][2]));
            const float scale = index < int(m_emissionScale.size()) ? m_emissionScale[size_t(index)] : 0.0f;
            const float L[3] = {m_paletteLinear[index][0] * scale, m_paletteLinear[index][1] * scale,
                                m_paletteLinear[index][2] * scale};
            u.Vec3("area_L", L);
            u.Float("area_pdf", float(std::max({L[0], L[1], L[2]}) / T));
            found = true;
        }
    }
    // A program keeps its uniforms between draws, so the light of an earlier sample must be
    // cleared explicitly.
    if (!found) {
        u.Float("area_pdf", 0);
        u.Vec3("area_L", 0, 0, 0);
    }
}

void QD_PathTracer::SetSampleDice(GLuint program, LRV_Random& random)
{
    const R_Uniforms u(program);
    float dices[16 * 4];
    for (int i = 0; i < 16; ++i)
        random.NextFloat4(dices + 4 * i);
    float lobes[16 * 2];
    // The first draw goes to the second component. Swapping the two changes the picture a given
    // seed produces.
    for (int i = 0; i < 16; ++i) {
        const float first = random.NextFloat();
        lobes[2 * i + 1] = first;
        lobes[2 * i] = random.NextFloat();
    }
    u.Vec4Array("dices", dices, 16);
    u.Vec2Array("lobes", lobes, 16);
}
