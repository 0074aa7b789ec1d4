// The path tracer's GLSL. Every stage opens with the version line; the
// fragment stages then take the define texts of the option mask and the
// pieces below, in the order the program builder lists them.
//
// Spaces: "world" is the scene's space scaled by world_scale (the camera and
// the ground live there); "volume" is the voxel volume's space, where voxel
// c fills [c, c + 1): volume = world / world_scale - vol_origin. A ray keeps
// its parameter t in both spaces (its volume direction is the world direction
// divided by the scale), so distances along a ray are world distances.

#include "render/pt_glsl.h"

// Supplies the shader source as C++ string constants, to be joined into programs by number. For a
// traced sample, camera_ray turns the image point into a world ray, and trace_scene tests the
// ground and has march step through the volume's blocks, asking hit_primitive about solid cells.
// The trace main loops over bounces, filling the v_ globals before it calls eval_vertex,
// sample_vertex or direct_light, which read them. Random draws share rng_state, so rng_seed must
// run before the first rand. The display and bloom mains read the accumulated picture instead of
// tracing rays.
const char* const QD_PtVersionLine = "#version 330 compatibility\n";

// No matrix is applied, so the vertices drawn must already be in clip coordinates, where -1 to 1
// spans the viewport. The texture coordinate carries the image point: the trace and probe mains
// hand st to camera_ray, so st = (0, 0) looks straight along -view_rot[2]. The trace main also
// takes its random key from floor(st * 2048), so st.x = 0.5 gives column 1024, and a change in the
// scale of st changes both the view and the noise. Stages link by name, so st must keep the name
// and type that kCommon and kDisplay declare.
const char* const QD_PtVertexShader =
    "varying vec2 st; void main( void ) { st = gl_MultiTexCoord0.xy; gl_Position = gl_Vertex; }";

namespace {

// 1: common declarations.
const char* const kCommon = R"GLSL(
varying vec2 st;
const float PI = 3.14159265358979;
const float INF = 1e30;
float max3(vec3 v) { return max(v.x, max(v.y, v.z)); }
float sqr(float x) { return x * x; }
// 1 / v per component, with a tiny non-zero stand-in for a zero component.
vec3 safe_inv(vec3 v)
{
    vec3 s = mix(vec3(-1.0), vec3(1.0), step(vec3(0.0), v));
    return 1.0 / mix(v, s * 1e-20, step(abs(v), vec3(1e-20)));
}
)GLSL";

// 2: random numbers. Each pixel hashes its own stream from a texel of the
// random texture (neighbouring pixels read texels far apart, through
// jitter_mult) and a per-sample salt.
const char* const kRandom = R"GLSL(
uniform sampler2D tex_rand;
uniform vec2 tex_rand_inv_size;
uniform vec4 jitter_mult;
uint rng_state;
uint rng_hash(uint v)
{
    uint s = v * 747796405u + 2891336453u;
    uint w = ((s >> ((s >> 28u) + 4u)) ^ s) * 277803737u;
    return (w >> 22u) ^ w;
}
// A texel of the random texture for a pixel; with jitter_mult 0 every pixel
// reads the same one. The key is spread over the bound texture, whatever its
// size (the tracer's own, or a photo tile's).
float pixel_noise(vec2 pixel)
{
    ivec2 q = ivec2(floor(pixel));
    uvec4 m = uvec4(jitter_mult);
    uint key = rng_hash(uint(q.x) * m.x + m.z) ^ rng_hash(uint(q.y) * m.y + m.w);
    key = m == uvec4(0u) ? 0u : key;
    vec2 inv = tex_rand_inv_size;
    uvec2 size = uvec2(inv.x > 0.0 ? floor(1.0 / inv.x + 0.5) : 1.0, inv.y > 0.0 ? floor(1.0 / inv.y + 0.5) : 1.0);
    return texelFetch(tex_rand, ivec2(key % size.x, (key / size.x) % size.y), 0).r;
}
void rng_seed(vec2 pixel, float salt)
{
    rng_state = rng_hash(floatBitsToUint(pixel_noise(pixel)) ^ rng_hash(floatBitsToUint(salt) + 0x9e3779b9u));
}
float rand()
{
    rng_state = rng_hash(rng_state);
    return float(rng_state >> 8) * (1.0 / 16777216.0);
}
vec2 rand2() { return vec2(rand(), rand()); }
vec3 rand3() { return vec3(rand(), rand(), rand()); }
)GLSL";

// 3: sampling and colour helpers.
const char* const kSampling = R"GLSL(
float luminance(vec3 c) { return dot(c, vec3(0.2126, 0.7152, 0.0722)); }
float power_weight(float a, float b) { return a * a / max(a * a + b * b, 1e-30); }
// A uniform point on the unit disk (concentric mapping of [0, 1)^2).
vec2 sample_disk(vec2 u)
{
    vec2 a = 2.0 * u - 1.0;
    if (a.x == 0.0 && a.y == 0.0)
        return vec2(0.0);
    float r, phi;
    if (abs(a.x) > abs(a.y)) {
        r = a.x;
        phi = (PI / 4.0) * (a.y / a.x);
    } else {
        r = a.y;
        phi = PI / 2.0 - (PI / 4.0) * (a.x / a.y);
    }
    return r * vec2(cos(phi), sin(phi));
}
// A uniform point on the regular n-gon inscribed in the unit circle, turned by rot.
vec2 sample_polygon(vec2 u, float n, float rot)
{
    n = max(n, 3.0);
    float k = floor(u.x * n);
    float a0 = rot + 2.0 * PI * k / n;
    float a1 = a0 + 2.0 * PI / n;
    float s = sqrt(fract(u.x * n));
    return s * mix(vec2(cos(a0), sin(a0)), vec2(cos(a1), sin(a1)), u.y);
}
void make_basis(vec3 n, out vec3 t, out vec3 b)
{
    float s = n.z >= 0.0 ? 1.0 : -1.0;
    float a = -1.0 / (s + n.z);
    float c = n.x * n.y * a;
    t = vec3(1.0 + s * n.x * n.x * a, s * c, -s * n.x);
    b = vec3(c, s + n.y * n.y * a, -n.y);
}
vec3 cosine_hemisphere(vec3 n, vec2 u)
{
    vec2 d = sample_disk(u);
    float z = sqrt(max(0.0, 1.0 - dot(d, d)));
    vec3 t, b;
    make_basis(n, t, b);
    return normalize(t * d.x + b * d.y + n * z);
}
// A direction in the cone of cosine cmax about the third column of frame.
vec3 sample_cone(mat3 frame, float cmax, vec2 u)
{
    float c = 1.0 - u.x * (1.0 - cmax);
    float s = sqrt(max(0.0, 1.0 - c * c));
    float phi = 2.0 * PI * u.y;
    return normalize(frame * vec3(s * cos(phi), s * sin(phi), c));
}
// Henyey-Greenstein: a new direction about the travel direction w.
vec3 sample_hg(vec3 w, float g, vec2 u)
{
    float c;
    if (abs(g) < 1e-3) {
        c = 1.0 - 2.0 * u.x;
    } else {
        float q = (1.0 - g * g) / (1.0 - g + 2.0 * g * u.x);
        c = (1.0 + g * g - q * q) / (2.0 * g);
    }
    c = clamp(c, -1.0, 1.0);
    float s = sqrt(max(0.0, 1.0 - c * c));
    float phi = 2.0 * PI * u.y;
    vec3 t, b;
    make_basis(w, t, b);
    return normalize(t * (s * cos(phi)) + b * (s * sin(phi)) + w * c);
}
float phase_hg(float c, float g)
{
    float d = max(1.0 + g * g - 2.0 * g * c, 1e-6);
    return (1.0 - g * g) / (4.0 * PI * d * sqrt(d));
}
)GLSL";

// 4: materials and surface scattering. Texel A of an index: (x transparency
// (sqrt; negative: subsurface, -sqrt(t / 2)), y refractive index - 1 (<= 0 none),
// z roughness^2 (-1: an invisible surface), w metalness); emitters have
// A.x = 8 + scale, A.y the scale seen by the camera, A.z the area-light pdf.
// Texel B: the medium (x phase g or -2, y emission, z absorption, w
// scattering density).
const char* const kMaterials = R"GLSL(
uniform sampler1D tex_pal;
uniform sampler2D tex_mtl;
uniform int max_num_diffuse;
uniform int max_num_specular;
uniform int max_num_scatter;
uniform float clamp_L;
uniform vec4 dices[16];
uniform vec2 lobes[16];

struct Material {
    vec3 albedo;
    float specular;
    vec4 A;
    vec4 B;
};
Material get_material(int index)
{
    Material m;
    vec4 p = texelFetch(tex_pal, index, 0);
    m.albedo = max(p.rgb, vec3(0.0));
    m.specular = -p.a;
    m.A = texelFetch(tex_mtl, ivec2(0, index), 0);
    m.B = texelFetch(tex_mtl, ivec2(1, index), 0);
    return m;
}
bool is_emitter(Material m) { return m.A.x >= 8.0; }
float transparency(Material m) { return m.A.x < 0.0 ? min(2.0 * m.A.x * m.A.x, 1.0) : min(m.A.x * m.A.x, 1.0); }
bool is_subsurface(Material m) { return m.A.x < 0.0; }
float index_of_refraction(Material m) { return 1.0 + max(m.A.y, 0.0); }
float ggx_alpha(Material m) { return clamp(4.0 * sqrt(max(m.A.z, 0.0)), 1e-3, 1.0); }
bool is_mirror(Material m) { return m.A.w >= 0.999 && ggx_alpha(m) < 0.02; }

// Reflectance of a dielectric boundary; eta = transmitted / incident index.
float fresnel_dielectric(float cosi, float eta)
{
    float c = abs(cosi);
    float g2 = eta * eta - 1.0 + c * c;
    if (g2 < 0.0)
        return 1.0;
    float g = sqrt(g2);
    float a = (g - c) / (g + c);
    float b = (c * (g + c) - 1.0) / (c * (g - c) + 1.0);
    return clamp(0.5 * a * a * (1.0 + b * b), 0.0, 1.0);
}
vec3 fresnel_schlick(vec3 f0, float c) { return f0 + (1.0 - f0) * pow(1.0 - clamp(c, 0.0, 1.0), 5.0); }
float ggx_D(float nh, float a)
{
    float a2 = a * a;
    float d = nh * nh * (a2 - 1.0) + 1.0;
    return a2 / (PI * d * d);
}
float smith_G1(float nv, float a)
{
    float a2 = a * a;
    return 2.0 * nv / (nv + sqrt(a2 + (1.0 - a2) * nv * nv));
}
vec3 sample_ggx_normal(vec3 n, float a, vec2 u)
{
    float c2 = (1.0 - u.x) / (1.0 + (a * a - 1.0) * u.x);
    float c = sqrt(c2), s = sqrt(max(0.0, 1.0 - c2));
    float phi = 2.0 * PI * u.y;
    vec3 t, b;
    make_basis(n, t, b);
    return normalize(t * (s * cos(phi)) + b * (s * sin(phi)) + n * c);
}

// The vertex being shaded: a surface (Lambert and GGX metal mixed by the
// metalness) or a medium (Henyey-Greenstein phase).
bool v_medium;
vec3 v_n;
vec3 v_out; // towards where the light goes (the way back along the path)
Material v_mat;
float v_g;

// Scattering function times the cosine for light arriving from direction l
// (pointing away from the vertex), and the pdf of sample_vertex choosing l.
vec3 eval_vertex(vec3 l, out float pdf)
{
    if (v_medium) {
        float p = phase_hg(dot(-v_out, l), v_g);
        pdf = p;
        return vec3(p);
    }
    float nl = dot(v_n, l), nv = dot(v_n, v_out);
    pdf = 0.0;
    if (nl <= 0.0 || nv <= 0.0)
        return vec3(0.0);
    float metal = clamp(v_mat.A.w, 0.0, 1.0);
    vec3 f = v_mat.albedo * ((1.0 - metal) * nl / PI);
    pdf = (1.0 - metal) * nl / PI;
    if (metal > 0.0) {
        float a = ggx_alpha(v_mat);
        vec3 h = normalize(l + v_out);
        float nh = max(dot(v_n, h), 0.0), vh = max(dot(v_out, h), 1e-4);
        float D = ggx_D(nh, a);
        float G = smith_G1(nv, a) * smith_G1(nl, a);
        f += metal * fresnel_schlick(v_mat.albedo, vh) * (D * G / (4.0 * nv));
        pdf += metal * D * nh / (4.0 * vh);
    }
    return f;
}

// Chooses the next direction; returns the throughput factor (function times
// cosine over pdf) and the pdf.
vec3 sample_vertex(vec2 u, float lobe, out vec3 l, out float pdf)
{
    if (v_medium) {
        l = sample_hg(-v_out, v_g, u);
        pdf = phase_hg(dot(-v_out, l), v_g);
        return vec3(1.0);
    }
    float metal = clamp(v_mat.A.w, 0.0, 1.0);
    if (lobe < metal) {
        vec3 h = sample_ggx_normal(v_n, ggx_alpha(v_mat), u);
        l = reflect(-v_out, h);
    } else {
        l = cosine_hemisphere(v_n, u);
    }
    vec3 f = eval_vertex(l, pdf);
    return pdf > 0.0 ? f / pdf : vec3(0.0);
}
)GLSL";

// 5: volume access.
const char* const kVolume = R"GLSL(
uniform sampler3D tex_df;
uniform vec3 tex_df_inv_size;
#ifdef OPT_SPARSE
uniform sampler3D tex_lut;
uniform vec3 tex_lut_inv_size;
#endif
uniform vec3 world_scale;
uniform vec3 vol_origin;
uniform vec3 vol_bound[2];
uniform vec4 ground;
uniform float cell_sq;
#ifdef PRIM_CUBE
uniform vec2 depth_offset;
float surface_eps() { return 2e-3 + depth_offset.x; }
#else
uniform float depth_offset;
float surface_eps() { return 2e-3 + depth_offset; }
#endif
#if defined(PRIM_CLAY) || defined(PRIM_MC)
uniform sampler2D tex_mc;
uniform sampler3D tex_ct;
#endif

vec3 to_volume(vec3 w) { return w / world_scale - vol_origin; }
vec3 to_world(vec3 v) { return (v + vol_origin) * world_scale; }
bool in_volume(ivec3 c) { return all(greaterThanEqual(c, ivec3(0))) && all(lessThan(vec3(c), vol_bound[1])); }

// The cell at c: x its value byte, y its size byte (0: never merges), z the
// edge of the aligned block around c that a ray may cross in one step.
ivec3 fetch_cell(ivec3 c)
{
    if (!in_volume(c))
        return ivec3(0, 1, 1);
#ifdef OPT_SPARSE
    ivec4 slot = ivec4(texelFetch(tex_lut, c >> 3, 0) * 255.0 + 0.5);
    if (slot.w > 0)
        return ivec3(slot.z, slot.w, slot.w * 8);
    ivec2 v = ivec2(texelFetch(tex_df, slot.xyz * 8 + (c & 7), 0).rg * 255.0 + 0.5);
#else
    ivec2 v = ivec2(texelFetch(tex_df, c, 0).rg * 255.0 + 0.5);
#endif
    return ivec3(v, max(v.y, 1));
}
int value_at(ivec3 c) { return fetch_cell(c).x; }
)GLSL";

// 6: voxel primitives inside a solid cell.
const char* const kPrimitives = R"GLSL(
bool hit_box(vec3 o, vec3 d, vec3 lo, vec3 hi, float t0, float t1, out float t, out vec3 n)
{
    vec3 inv = safe_inv(d);
    vec3 a = (lo - o) * inv, b = (hi - o) * inv;
    vec3 mn = min(a, b), mx = max(a, b);
    float tn = max(max(mn.x, mn.y), mn.z), tf = min(min(mx.x, mx.y), mx.z);
    if (tf < tn || tn < t0 || tn > t1)
        return false;
    t = tn;
    n = mn.x >= mn.y && mn.x >= mn.z ? vec3(-sign(d.x), 0.0, 0.0)
                                     : (mn.y >= mn.z ? vec3(0.0, -sign(d.y), 0.0) : vec3(0.0, 0.0, -sign(d.z)));
    return true;
}
bool hit_sphere(vec3 o, vec3 d, vec3 c, float r2, float t0, float t1, out float t, out vec3 n)
{
    vec3 oc = o - c;
    float a = dot(d, d), b = dot(oc, d), cc = dot(oc, oc) - r2;
    float disc = b * b - a * cc;
    if (disc < 0.0)
        return false;
    float ta = (-b - sqrt(disc)) / a;
    if (ta < t0 || ta > t1)
        return false;
    t = ta;
    n = oc + d * ta;
    return true;
}
// An upright cylinder of squared radius r2 about cxy between heights z0 and z1.
bool hit_cylinder(vec3 o, vec3 d, vec2 cxy, float r2, float z0, float z1, float t0, float t1, out float t,
                  out vec3 n)
{
    bool found = false;
    float best = t1;
    vec2 oc = o.xy - cxy;
    float a = dot(d.xy, d.xy);
    if (a > 1e-12) {
        float b = dot(oc, d.xy), c = dot(oc, oc) - r2;
        float disc = b * b - a * c;
        if (disc >= 0.0) {
            float ta = (-b - sqrt(disc)) / a;
            float z = o.z + d.z * ta;
            if (ta >= t0 && ta <= best && z >= z0 && z <= z1) {
                best = ta;
                n = vec3(oc + d.xy * ta, 0.0);
                found = true;
            }
        }
    }
    if (abs(d.z) > 1e-12) {
        float zc = d.z < 0.0 ? z1 : z0;
        float tc = (zc - o.z) / d.z;
        vec2 q = o.xy + d.xy * tc - cxy;
        if (tc >= t0 && tc <= best && dot(q, q) <= r2) {
            best = tc;
            n = vec3(0.0, 0.0, d.z < 0.0 ? 1.0 : -1.0);
            found = true;
        }
    }
    t = best;
    return found;
}
// Where a ray that is inside the primitive of cell c leaves it.
float primitive_exit(vec3 o, vec3 d, ivec3 c, out vec3 n)
{
    vec3 centre = vec3(c) + 0.5;
#ifdef PRIM_SPHR
    vec3 oc = o - centre;
    float a = dot(d, d), b = dot(oc, d), cc = dot(oc, oc) - cell_sq;
    float t = (-b + sqrt(max(b * b - a * cc, 0.0))) / a;
    n = oc + d * t;
    return max(t, 0.0);
#elif defined(PRIM_CYLI)
    vec2 oc = o.xy - centre.xy;
    float a = max(dot(d.xy, d.xy), 1e-12), b = dot(oc, d.xy), cc = dot(oc, oc) - cell_sq;
    float t = (-b + sqrt(max(b * b - a * cc, 0.0))) / a;
    n = vec3(oc + d.xy * t, 0.0);
    if (abs(d.z) > 1e-12) {
        float tz = ((d.z > 0.0 ? float(c.z) + 1.0 : float(c.z)) - o.z) / d.z;
        if (tz < t) {
            t = tz;
            n = vec3(0.0, 0.0, sign(d.z));
        }
    }
    return max(t, 0.0);
#else
    vec3 inv = safe_inv(d);
    vec3 a = (vec3(c) - o) * inv, b = (vec3(c) + 1.0 - o) * inv;
    vec3 mx = max(a, b);
    float t = min(min(mx.x, mx.y), mx.z);
    n = mx.x <= mx.y && mx.x <= mx.z ? vec3(sign(d.x), 0.0, 0.0)
                                     : (mx.y <= mx.z ? vec3(0.0, sign(d.y), 0.0) : vec3(0.0, 0.0, sign(d.z)));
    return max(t, 0.0);
#endif
}

#if defined(PRIM_CLAY) || defined(PRIM_MC)
// The colour of the solid corner of a clay or marching-cube cell nearest to q.
int corner_colour(ivec3 c, int code, vec3 q)
{
    ivec3 k = ivec3(clamp(floor(q + 0.5), 0.0, 1.0));
    int l = k.x + 2 * k.y + 4 * k.z;
    if (((code >> l) & 1) == 0) {
        for (int i = 0; i < 8; ++i)
            if (((code >> i) & 1) != 0) {
                l = i;
                break;
            }
    }
    ivec3 corner = ivec3(l & 1, (l >> 1) & 1, (l >> 2) & 1);
    return int(texelFetch(tex_ct, c + corner, 0).r * 255.0 + 0.5);
}
float clay_field(int code, vec3 q)
{
    q = clamp(q, 0.0, 1.0);
    float f = 0.0;
    for (int l = 0; l < 8; ++l) {
        if (((code >> l) & 1) == 0)
            continue;
        vec3 w = mix(1.0 - q, q, vec3(ivec3(l & 1, (l >> 1) & 1, (l >> 2) & 1)));
        f += w.x * w.y * w.z;
    }
    return f;
}
#endif

// The primitive of the solid cell c (value v) between t0 and t1. For cubes
// entered through a face, n_in is that face's normal. index receives the
// palette index of the surface.
bool hit_primitive(vec3 o, vec3 d, ivec3 c, int v, float t0, float t1, vec3 n_in, out float t, out vec3 n,
                   out int index)
{
    index = v;
#if defined(PRIM_CUBE)
#ifdef OPT_PX
    float h = sqrt(cell_sq);
    return hit_box(o, d, vec3(c) + 0.5 - h, vec3(c) + 0.5 + h, t0 - 1e-5, t1, t, n);
#else
    t = t0;
    n = n_in;
    if (n == vec3(0.0)) {
        vec3 a = abs(d);
        n = a.x >= a.y && a.x >= a.z ? vec3(-sign(d.x), 0.0, 0.0)
                                     : (a.y >= a.z ? vec3(0.0, -sign(d.y), 0.0) : vec3(0.0, 0.0, -sign(d.z)));
    }
    return true;
#endif
#elif defined(PRIM_SPHR)
    return hit_sphere(o, d, vec3(c) + 0.5, cell_sq, t0, t1, t, n);
#elif defined(PRIM_CYLI)
    return hit_cylinder(o, d, vec2(c.xy) + 0.5, cell_sq, float(c.z), float(c.z) + 1.0, t0, t1, t, n);
#elif defined(PRIM_LEGO)
    return hit_box(o, d, vec3(c), vec3(c) + 1.0, t0 - 1e-5, t1, t, n);
#elif defined(PRIM_CLAY)
    // The trilinear blend of the corners, cut at one half.
    int code = v;
    float prev = t0;
    vec3 q0 = o + d * t0 - vec3(c);
    if (clay_field(code, q0) >= 0.5)
        return false;
    for (int i = 1; i <= 8; ++i) {
        float ti = mix(t0, t1, float(i) / 8.0);
        if (clay_field(code, o + d * ti - vec3(c)) >= 0.5) {
            float lo = prev, hi = ti;
            for (int k = 0; k < 6; ++k) {
                float mid = 0.5 * (lo + hi);
                if (clay_field(code, o + d * mid - vec3(c)) >= 0.5)
                    hi = mid;
                else
                    lo = mid;
            }
            t = hi;
            vec3 q = o + d * t - vec3(c);
            const float e = 0.01;
            n = -vec3(clay_field(code, q + vec3(e, 0, 0)) - clay_field(code, q - vec3(e, 0, 0)),
                      clay_field(code, q + vec3(0, e, 0)) - clay_field(code, q - vec3(0, e, 0)),
                      clay_field(code, q + vec3(0, 0, e)) - clay_field(code, q - vec3(0, 0, e)));
            if (dot(n, n) < 1e-12)
                n = -d;
            index = corner_colour(c, code, q);
            return true;
        }
        prev = ti;
    }
    return false;
#elif defined(PRIM_MC)
    // One plane per cell from the corner-code table; the solid side is below it.
    int code = v;
    vec4 e0 = texelFetch(tex_mc, ivec2(0, code), 0) * 255.0;
    vec4 e1 = texelFetch(tex_mc, ivec2(1, code), 0) * 255.0;
    if (e0.w < 128.0)
        return false;
    vec3 pn = (e0.xyz - 127.5) / 127.5;
    float pd = (e1.x - 127.5) / 127.5;
    float s0 = dot(pn, o + d * t0 - vec3(c) - 0.5) - pd;
    float s1 = dot(pn, o + d * t1 - vec3(c) - 0.5) - pd;
    if (s0 <= 0.0)
        t = t0;
    else if (s1 <= 0.0)
        t = t0 + (t1 - t0) * s0 / (s0 - s1);
    else
        return false;
    n = pn;
    index = corner_colour(c, code, o + d * t - vec3(c));
    return true;
#else
    t = t0;
    n = -d;
    return true;
#endif
}
)GLSL";

// 7: marching through the block sizes, and the ground.
const char* const kMarch = R"GLSL(
struct Hit {
    float t;
    vec3 n;     // normal (volume space in march, world space from trace_scene)
    int index;  // palette index; 256 the ground
    ivec3 cell;
    bool ground;
};

// Walks a ray (volume space) from tmin to tmax. mode 0 stops at the first
// cell whose primitive the ray meets; mode 1 at the first cell whose value
// differs from ref (the end of a medium). Empty and uniform blocks are
// crossed in one step each.
bool march(vec3 o, vec3 d, float tmin, float tmax, int mode, int ref, out Hit h)
{
    h.t = tmax;
    h.n = vec3(0.0);
    h.index = 0;
    h.cell = ivec3(0);
    h.ground = false;
    vec3 inv = safe_inv(d);
    vec3 lo = vol_bound[0], hi = vol_bound[1];
    vec3 a = (lo - o) * inv, b = (hi - o) * inv;
    vec3 mn = min(a, b), mx = max(a, b);
    float tn = max(max(mn.x, mn.y), mn.z), tf = min(min(mx.x, mx.y), mx.z);
    float t = max(tmin, tn);
    float tend = min(tmax, tf);
    if (t >= tend)
        return false;
    vec3 stp = sign(d);
    vec3 nrm = vec3(0.0);
    if (tn > tmin)
        nrm = mn.x >= mn.y && mn.x >= mn.z ? vec3(-stp.x, 0.0, 0.0)
                                           : (mn.y >= mn.z ? vec3(0.0, -stp.y, 0.0) : vec3(0.0, 0.0, -stp.z));
    vec3 p0 = o + d * t;
    ivec3 cell = ivec3(clamp(floor(p0 + stp * 1e-5), lo, hi - 1.0));
    // Every step enters a new cell through one face, moving on along one
    // axis, so no path through the volume takes more steps than its three
    // extents together.
    vec3 extent = hi - lo;
    int steps = int(extent.x + extent.y + extent.z) + 3;
    for (int i = 0; i < steps; ++i) {
        ivec3 c = fetch_cell(cell);
        bool stop = mode == 0 ? c.x != 0 : c.x != ref;
        int s = stop ? 1 : c.z;
        vec3 bmin = vec3((cell / s) * s);
        vec3 bmax = bmin + float(s);
        vec3 texit = (mix(bmin, bmax, step(0.0, d)) - o) * inv;
        float te = min(min(texit.x, texit.y), texit.z);
        if (stop) {
            float th;
            vec3 nh;
            int index;
            if (mode == 1) {
                h.t = t;
                h.n = nrm;
                h.index = c.x;
                h.cell = cell;
                return true;
            }
            if (hit_primitive(o, d, cell, c.x, t, min(te, tend), nrm, th, nh, index)) {
                h.t = th;
                h.n = normalize(nh);
                h.index = index;
                h.cell = cell;
                return true;
            }
        }
#ifdef PRIM_LEGO
        // The open cell above a brick holds its stud.
        if (mode == 0 && c.x == 0 && c.y == 0 && cell.z > 0) {
            int below = value_at(cell - ivec3(0, 0, 1));
            float th;
            vec3 nh;
            if (below != 0 && hit_cylinder(o, d, vec2(cell.xy) + 0.5, 0.09, float(cell.z), float(cell.z) + 0.2, t,
                                           min(te, tend), th, nh)) {
                h.t = th;
                h.n = normalize(nh);
                h.index = below;
                h.cell = cell - ivec3(0, 0, 1);
                return true;
            }
        }
#endif
        if (te >= tend)
            return false;
        int k = texit.x <= texit.y && texit.x <= texit.z ? 0 : (texit.y <= texit.z ? 1 : 2);
        vec3 pe = o + d * te;
        ivec3 next = ivec3(clamp(floor(pe), bmin, bmax - 1.0));
        if (k == 0)
            next.x = d.x > 0.0 ? int(bmax.x) : int(bmin.x) - 1;
        else if (k == 1)
            next.y = d.y > 0.0 ? int(bmax.y) : int(bmin.y) - 1;
        else
            next.z = d.z > 0.0 ? int(bmax.z) : int(bmin.z) - 1;
        nrm = vec3(0.0);
        nrm[k] = -stp[k];
        t = te;
        cell = next;
        if (!in_volume(cell))
            return false;
    }
    return false;
}

// The nearest voxel or ground hit of a world-space ray before tmax.
bool trace_scene(vec3 ro, vec3 rd, float tmax, out Hit h)
{
    h.t = tmax;
    h.n = vec3(0.0, 0.0, 1.0);
    h.index = 0;
    h.cell = ivec3(0);
    h.ground = false;
    bool hit = false;
#ifdef OPT_GROUND
    if (ground.w > 0.5 && rd.z < 0.0 && ro.z > ground.z) {
        float tg = (ground.z - ro.z) / rd.z;
        if (tg < h.t) {
            h.t = tg;
            h.index = 256;
            h.ground = true;
            hit = true;
        }
    }
#endif
    Hit v;
    if (march(to_volume(ro), rd / world_scale, 0.0, h.t, 0, 0, v)) {
        h = v;
        h.n = normalize(v.n / world_scale);
        hit = true;
    }
    return hit;
}
)GLSL";

// 8: lights and shadow rays.
const char* const kLights = R"GLSL(
uniform mat3 sun_rot;
uniform vec3 sun_I;
uniform float sun_cmax;
uniform vec2 sun_r;
uniform vec2 light_mask_sun;
uniform vec2 light_mask_sky;
uniform vec2 light_mask_area;
uniform vec4 surf_mask_diffuse;
uniform vec4 surf_mask_ggx;
uniform vec4 surf_mask_cloud;
uniform vec4 surf_mask_air;
uniform vec2 area_r;
uniform vec3 area_p;
uniform vec3 area_n;
uniform vec3 area_L;
uniform float area_pdf;
uniform float env_r;
#ifdef OPT_FOG
uniform vec3 air_Ks;
uniform float air_et;
uniform float air_eg;
// The fog fills the layer from the ground to the top of the volume.
vec2 fog_range(vec3 ro, vec3 rd, float tmax)
{
    float z0 = ground.z, z1 = (vol_bound[1].z + vol_origin.z) * world_scale.z;
    float a = 0.0, b = tmax;
    if (abs(rd.z) < 1e-8) {
        if (ro.z < z0 || ro.z > z1)
            return vec2(0.0);
    } else {
        float ta = (z0 - ro.z) / rd.z, tb = (z1 - ro.z) / rd.z;
        a = max(a, min(ta, tb));
        b = min(b, max(ta, tb));
    }
    return b > a ? vec2(a, b) : vec2(0.0);
}
#endif

// What one unit of light keeps along a medium segment of a transparent voxel.
vec3 medium_transmittance(Material m, float len)
{
    vec3 T = vec3(1.0);
    if (m.B.z > 0.0)
        T *= pow(max(m.albedo, vec3(1e-4)), vec3(m.B.z * len));
    if (m.B.w > 0.0)
        T *= exp(-m.B.w * len);
    return T;
}

// The light that reaches x + rd * tmax from x: 0 when a voxel or the ground
// blocks it. With OPT_TR transparent voxels dim it instead of blocking it.
vec3 visibility(vec3 x, vec3 rd, float tmax)
{
    vec3 T = vec3(1.0);
#ifdef OPT_SHADOW
#ifdef OPT_GROUND
    if (ground.w > 0.5 && rd.z < 0.0 && x.z > ground.z && (ground.z - x.z) / rd.z < tmax)
        return vec3(0.0);
#endif
    vec3 o = to_volume(x), d = rd / world_scale;
    float t = 0.0;
    for (int k = 0; k < 8; ++k) {
        Hit h;
        if (!march(o, d, t, tmax, 0, 0, h))
            break;
#ifdef OPT_TR
        Material m = get_material(h.index);
        float tr = transparency(m);
        if (tr <= 0.0 || is_emitter(m))
            return vec3(0.0);
        T *= tr;
        Hit e;
        float tx = march(o, d, h.t + 1e-4, tmax, 1, h.index, e) ? e.t : tmax;
        T *= medium_transmittance(m, tx - h.t);
        t = tx + 1e-4;
        if (t >= tmax || max3(T) < 1e-4)
            break;
#else
        return vec3(0.0);
#endif
    }
#endif
#ifdef OPT_FOG
    vec2 f = fog_range(x, rd, tmax > 1e20 ? 1e6 : tmax);
    T *= exp(-air_et * (f.y - f.x));
#endif
    return T;
}
)GLSL";

// 9: sky, sun, atmosphere, environment image, ground and line colours.
const char* const kEnvironment = R"GLSL(
uniform vec3 Le;
uniform float hor_et;
uniform vec4 parm_grid;
uniform vec3 K_grid;
uniform vec3 K_edge;
#ifdef OPT_IBL
uniform sampler2D tex_ibl;
uniform sampler2D tex_ibl_cdf;
uniform vec2 tex_ibl_size;
uniform float ibl_I;
uniform vec2 ibl_rot;
uniform float ibl_total;
uniform vec3 ibl_r;
vec2 ibl_coord(vec3 d)
{
    float phi = atan(d.y, d.x);
    return vec2(fract(phi / (2.0 * PI) + ibl_rot.x), acos(clamp(d.z, -1.0, 1.0)) / PI);
}
vec3 ibl_radiance(vec3 d) { return texture(tex_ibl, ibl_coord(d)).rgb * ibl_I; }
float ibl_cdf(int i)
{
    int w = int(tex_ibl_size.x);
    return texelFetch(tex_ibl_cdf, ivec2(i % w, i / w), 0).r;
}
float ibl_weight(int i) { return ibl_cdf(i) - (i > 0 ? ibl_cdf(i - 1) : 0.0); }
// Solid-angle pdf of sample_ibl choosing d.
float ibl_pdf(vec3 d)
{
    vec2 uv = ibl_coord(d);
    ivec2 s = ivec2(tex_ibl_size);
    ivec2 p = clamp(ivec2(uv * tex_ibl_size), ivec2(0), s - 1);
    float sinth = sqrt(max(0.0, 1.0 - d.z * d.z));
    return ibl_weight(p.y * s.x + p.x) / ibl_total * float(s.x * s.y) / (2.0 * PI * PI * max(sinth, 1e-4));
}
// A direction drawn in proportion to the image's brightness.
vec3 sample_ibl(vec3 u, out float pdf)
{
    ivec2 s = ivec2(tex_ibl_size);
    int lo = 0, hi = s.x * s.y - 1;
    float target = u.x * ibl_total;
    for (int k = 0; k < 32 && lo < hi; ++k) {
        int mid = (lo + hi) / 2;
        if (ibl_cdf(mid) > target)
            hi = mid;
        else
            lo = mid + 1;
    }
    int x = lo % s.x, y = lo / s.x;
    float phi = 2.0 * PI * ((float(x) + u.y) / float(s.x) - ibl_rot.x);
    float th = PI * (float(y) + u.z) / float(s.y);
    vec3 d = vec3(sin(th) * cos(phi), sin(th) * sin(phi), cos(th));
    pdf = ibl_weight(lo) / ibl_total * float(s.x * s.y) / (2.0 * PI * PI * max(sin(th), 1e-4));
    return d;
}
#endif

#ifdef OPT_ATMO
uniform vec2 R_H;
uniform vec3 k_ray;
uniform vec3 k_mie;
uniform vec3 k_ext;
uniform float g_mie;
// Distance from o (inside) to the sphere of radius r along d.
float sphere_exit(vec3 o, vec3 d, float r)
{
    float b = dot(o, d), c = dot(o, o) - r * r;
    return -b + sqrt(max(b * b - c, 0.0));
}
// Density integral (scale height 1) along d from o to the top.
float column(vec3 o, vec3 d)
{
    float len = sphere_exit(o, d, R_H.y);
    float ds = len / 4.0, sum = 0.0;
    for (int i = 0; i < 4; ++i)
        sum += exp(-(length(o + d * ((float(i) + 0.5) * ds)) - R_H.x)) * ds;
    return sum;
}
// Sunlight at the ground: the sun dimmed through the whole column.
vec3 sun_at_ground() { return sun_I * exp(-k_ext * column(vec3(0.0, 0.0, R_H.x), sun_rot[2])); }
// Single scattering of sunlight along a view direction.
vec3 atmosphere(vec3 dir)
{
    vec3 d = normalize(vec3(dir.xy, max(dir.z, 0.0) + 1e-3));
    vec3 o = vec3(0.0, 0.0, R_H.x);
    vec3 sd = sun_rot[2];
    float len = sphere_exit(o, d, R_H.y);
    float ds = len / 8.0, depth = 0.0;
    vec3 sum = vec3(0.0);
    for (int i = 0; i < 8; ++i) {
        vec3 p = o + d * ((float(i) + 0.5) * ds);
        float rho = exp(-(length(p) - R_H.x));
        depth += rho * ds * 0.5;
        sum += rho * ds * exp(-k_ext * (depth + column(p, sd)));
        depth += rho * ds * 0.5;
    }
    float mu = dot(d, sd);
    vec3 scatter = k_ray * (3.0 / (16.0 * PI)) * (1.0 + mu * mu) + k_mie * phase_hg(mu, g_mie);
    return sun_I * sum * scatter;
}
#endif

// The sun as it lights the scene.
vec3 sun_light()
{
#ifdef OPT_ATMO
    return sun_at_ground();
#else
    return sun_I;
#endif
}
// Sky and image light seen along d (the sun's disk not included).
vec3 sky_radiance(vec3 d)
{
    vec3 L = Le;
#ifdef OPT_IBL
    L += ibl_radiance(d);
#endif
#ifdef OPT_ATMO
    L += atmosphere(d);
#endif
    return L;
}
// The sun's disk seen along d.
vec3 sun_disk(vec3 d)
{
#if defined(OPT_SUN) && defined(OPT_SUN_DISK)
    if (light_mask_sun.y > 0.5 && dot(d, sun_rot[2]) >= sun_cmax)
        return sun_light() / (2.0 * PI * max(1.0 - sun_cmax, 1e-6));
#endif
    return vec3(0.0);
}

// Distance from q to the nearest multiple of the spacing.
float grid_distance(float q, float spacing) { return abs(q - spacing * floor(q / spacing + 0.5)); }

// Grid and edge lines replace the surface colour where they run.
bool line_colour(Hit h, vec3 x, out vec3 colour)
{
#ifdef OPT_GRID
    if (h.ground) {
        if (parm_grid.w > 0.5) {
            float spacing = max(parm_grid.z, 1.0), w = max(parm_grid.x, 0.02) * 0.5;
            vec2 q = x.xy / world_scale.xy;
            if (min(grid_distance(q.x, spacing), grid_distance(q.y, spacing)) < w) {
                colour = K_grid;
                return true;
            }
        }
        return false;
    }
    vec3 pv = to_volume(x);
    vec3 an = abs(h.n);
    int k = an.x >= an.y && an.x >= an.z ? 0 : (an.y >= an.z ? 1 : 2);
    int u = (k + 1) % 3, v = (k + 2) % 3;
    if (parm_grid.y > 0.0) {
        vec3 local = clamp(pv - vec3(h.cell), 0.0, 1.0);
        ivec3 out_step = ivec3(0);
        out_step[k] = h.n[k] > 0.0 ? 1 : -1;
        for (int e = 0; e < 4; ++e) {
            int axis = e < 2 ? u : v;
            int side = (e & 1) == 0 ? -1 : 1;
            float dist = side < 0 ? local[axis] : 1.0 - local[axis];
            if (dist >= parm_grid.y * 0.5)
                continue;
            ivec3 across = h.cell;
            across[axis] += side;
            if (value_at(across) == 0 || value_at(across + out_step) != 0) {
                colour = K_edge;
                return true;
            }
        }
    }
    if (parm_grid.x > 0.0) {
        float spacing = max(parm_grid.z, 1.0), w = parm_grid.x * 0.5;
        vec3 q = pv + vol_origin;
        if (min(grid_distance(q[u], spacing), grid_distance(q[v], spacing)) < w) {
            colour = K_grid;
            return true;
        }
    }
#endif
    return false;
}
)GLSL";

// 10: camera rays.
const char* const kCamera = R"GLSL(
uniform float view_fov;
uniform vec3 view_origin;
uniform mat3 view_rot;
#ifdef OPT_SPIN
uniform vec3 view_focus;
uniform float view_angle;
uniform float view_rand;
#endif
#ifdef OPT_DOF
uniform vec2 dof_rand;
uniform vec4 dof_lens;
#endif
// The ray through image point s (half-height units from the centre), from
// aperture point lens (unit disk) at turntable time (0..1).
void camera_ray(vec2 s, vec2 lens, float time, out vec3 ro, out vec3 rd)
{
    ro = view_origin;
#if defined(OPT_ORTH)
    ro = view_origin + view_rot * vec3(s * view_fov, 0.0);
    rd = -view_rot[2];
#elif defined(OPT_SG)
    float r = length(s);
    float th = 2.0 * atan(r * view_fov);
    vec2 dir = r > 0.0 ? s / r : vec2(0.0);
    rd = view_rot * vec3(dir * sin(th), -cos(th));
#elif defined(OPT_PANO)
    float lon = s.x * view_fov, lat = clamp(s.y * view_fov, -0.5 * PI, 0.5 * PI);
    rd = view_rot * vec3(sin(lon) * cos(lat), sin(lat), -cos(lon) * cos(lat));
#elif defined(OPT_CYLI)
    float lon = s.x * view_fov;
    rd = view_rot * vec3(sin(lon), s.y * view_fov, -cos(lon));
#else
    rd = view_rot * vec3(s * view_fov, -1.0);
#endif
    rd = normalize(rd);
#ifdef OPT_DOF
    // Thin lens: the aperture scales with the focus distance, so the blur
    // does not depend on the scene's size.
    vec3 fwd = -view_rot[2];
    float tf = dof_lens.y / max(dot(rd, fwd), 1e-4);
    vec3 pf = ro + rd * tf;
    ro += view_rot * vec3(lens * dof_lens.x * dof_lens.y, 0.0);
    rd = normalize(pf - ro);
#endif
#ifdef OPT_SPIN
    float a = (time - 0.5) * view_angle;
    mat2 r2 = mat2(cos(a), sin(a), -sin(a), cos(a));
    ro.xy = view_focus.xy + r2 * (ro.xy - view_focus.xy);
    rd.xy = r2 * rd.xy;
#endif
}
)GLSL";

// 11: the probe: what lies under one pixel. Mode 0: (distance, 0, 0,
// material index (256 the ground)), or zero when the ray meets nothing;
// mode 1: the hit position in scene units, and 1.
const char* const kProbeMain = R"GLSL(
uniform vec4 parm;
void main(void)
{
    vec3 ro, rd;
    camera_ray(st, vec2(0.0), 0.5, ro, rd);
    Hit h;
    if (!trace_scene(ro, rd, INF, h)) {
        gl_FragColor = vec4(0.0);
        return;
    }
    if (parm.x > 0.5)
        gl_FragColor = vec4((ro + rd * h.t) / world_scale, 1.0);
    else
        gl_FragColor = vec4(h.t, 0.0, 0.0, float(h.index));
}
)GLSL";

// 12: the path tracer: one radiance sample per pixel and pass. Alpha is the
// coverage (0 where the camera ray reaches the sky) under OPT_BG, else 1.
const char* const kTraceMain = R"GLSL(
vec3 clamp_radiance(vec3 L)
{
    float m = max3(L);
    return clamp_L > 0.0 && m > clamp_L ? L * (clamp_L / m) : L;
}

// Light from the sun, the image and the emitters at the current vertex x,
// with the vertex's light mask lm (x image, y emitters, z and w: weight the
// image and emitter samples against the scattering function's own).
vec3 direct_light(vec3 x, vec4 lm)
{
    vec3 Ld = vec3(0.0);
    float ps = light_mask_sun.x, pk = light_mask_sky.x;
    float u = fract(env_r + rand());
#ifdef OPT_SUN
    if (u < ps || pk <= 0.0) {
        vec3 l = sample_cone(sun_rot, sun_cmax, fract(sun_r + rand2()));
        float pdf;
        vec3 f = eval_vertex(l, pdf);
        if (max3(f) > 0.0)
            Ld += f * sun_light() * visibility(x, l, INF) / max(pk <= 0.0 ? 1.0 : ps, 1e-6);
    }
#endif
#ifdef OPT_IBL
    if (u >= ps && pk > 0.0 && lm.x > 0.0) {
        float lpdf;
        vec3 l = sample_ibl(fract(ibl_r + rand3()), lpdf);
        if (lpdf > 0.0) {
            float bpdf;
            vec3 f = eval_vertex(l, bpdf);
            float w = lm.z > 0.0 ? power_weight(lpdf * pk, bpdf) : 1.0;
            if (max3(f) > 0.0)
                Ld += f * ibl_radiance(l) * visibility(x, l, INF) * w / (lpdf * pk);
        }
    }
#endif
#ifdef OPT_AREA
    if (lm.y > 0.0 && light_mask_area.x > 0.0 && area_pdf > 0.0) {
        vec2 ab = fract(area_r + rand2());
        vec3 an = abs(area_n);
        vec3 e1 = an.x > 0.5 ? vec3(0, 1, 0) : vec3(1, 0, 0);
        vec3 e2 = an.z > 0.5 ? vec3(0, 1, 0) : vec3(0, 0, 1);
        vec3 y = to_world(area_p + e1 * ab.x + e2 * ab.y);
        vec3 dl = y - x;
        float d2 = dot(dl, dl), dist = sqrt(d2);
        vec3 l = dl / dist;
        float cosl = dot(area_n, -l);
        if (cosl > 0.0) {
            float bpdf;
            vec3 f = eval_vertex(l, bpdf);
            float lpdf = area_pdf * d2 / cosl;
            float w = lm.w > 0.0 ? power_weight(lpdf, bpdf) : 1.0;
            if (max3(f) > 0.0)
                Ld += f * area_L * visibility(x, l, dist - 2.0 * surface_eps()) * w / lpdf;
        }
    }
#endif
    return Ld;
}

void main(void)
{
    vec2 pixel = floor(st * 2048.0);
    rng_seed(pixel, dices[0].x + dices[0].y * 0.618034);
    vec2 lens = vec2(0.0);
    float time = 0.5;
#ifdef OPT_DOF
    vec2 lu = fract(dof_rand + rand2());
#ifdef OPT_BLADE
    lens = sample_polygon(lu, floor(dof_lens.z + 0.5), dof_lens.w);
#else
    lens = sample_disk(lu);
#endif
#endif
#ifdef OPT_SPIN
    time = fract(view_rand + rand());
#endif
    vec3 ro, rd;
    camera_ray(st, lens, time, ro, rd);

    vec3 L = vec3(0.0), T = vec3(1.0);
    float alpha = 1.0;
    int nd = 0, ns = 0, nsc = 0;
    bool delta = true;       // the path so far is a camera ray or specular
    float last_pdf = 0.0;    // pdf of the last sampled direction
    vec4 last_mask = vec4(0.0);
    int medium = 0;          // the value of the voxels the ray travels in
    ivec3 medium_cell = ivec3(0);
    Material mm;
    mm.albedo = vec3(0.0);
    mm.specular = 0.0;
    mm.A = vec4(0.0);
    mm.B = vec4(0.0);
    float eps = surface_eps();

    for (int bounce = 0; bounce < 64; ++bounce) {
        Hit h;
        bool hit;
        if (medium != 0) {
            // Through the voxels of one medium to where it ends.
            vec3 o = to_volume(ro), d = rd / world_scale;
            vec3 out_n;
            float seg;
            int next = 0;
#if defined(PRIM_SPHR) || defined(PRIM_CYLI)
            seg = primitive_exit(o, d, medium_cell, out_n);
            out_n = normalize(out_n / world_scale);
#else
            Hit e;
            if (march(o, d, 0.0, INF, 1, medium, e)) {
                seg = e.t;
                out_n = -e.n;
                next = e.index;
                h = e;
            } else {
                seg = 0.0;
                out_n = rd;
            }
#endif
            if (mm.B.y > 0.0)
                L += T * mm.albedo * mm.B.y * seg;
            float density = mm.B.w;
            if (density > 0.0) {
                float ts = -log(max(1.0 - rand(), 1e-12)) / density;
                if (ts < seg) {
                    // Scattered inside the voxels.
                    ro += rd * ts;
                    T *= mm.albedo;
                    if (++nsc > max_num_scatter)
                        break;
                    v_medium = true;
                    v_out = -rd;
                    v_g = mm.B.x <= -1.5 ? 0.0 : mm.B.x;
                    // Light reaches a point inside only through transparent voxels.
                    vec4 lm = surf_mask_cloud.x > 0.0 ? surf_mask_cloud : vec4(0.0);
                    if (lm.x > 0.0)
                        L += T * clamp_radiance(direct_light(ro, lm));
                    float pdf;
                    sample_vertex(rand2(), 0.0, rd, pdf);
                    delta = lm.x <= 0.0;
                    last_pdf = pdf;
                    last_mask = lm;
                    continue;
                }
            }
            if (mm.B.z > 0.0)
                T *= pow(max(mm.albedo, vec3(1e-4)), vec3(mm.B.z * seg));
            ro += rd * seg;
            if (next != 0) {
                // Into another solid: shade it below like a surface met from outside.
                medium = 0;
                h.n = normalize(h.n / world_scale);
                h.t = 0.0;
                hit = true;
            } else {
                // Leaving the medium into the air.
                if (mm.A.y > 0.0) {
                    float eta = index_of_refraction(mm);
                    float F = fresnel_dielectric(dot(rd, out_n), 1.0 / eta);
                    vec3 tdir = refract(rd, -out_n, eta);
                    if (tdir == vec3(0.0) || rand() < F) {
                        rd = reflect(rd, -out_n);
                        ro -= out_n * eps;
                        if (++ns > max_num_specular)
                            break;
                        continue;
                    }
                    rd = normalize(tdir);
                } else if (is_subsurface(mm)) {
                    rd = cosine_hemisphere(out_n, rand2());
                }
                ro += out_n * eps;
                medium = 0;
                continue;
            }
        } else {
            hit = trace_scene(ro, rd, INF, h);
#ifdef OPT_FOG
            vec2 fr = fog_range(ro, rd, hit ? h.t : 1e6);
            if (fr.y > fr.x && air_et > 0.0) {
                float ts = fr.x - log(max(1.0 - rand(), 1e-12)) / air_et;
                if (ts < fr.y) {
                    ro += rd * ts;
                    T *= air_Ks;
                    if (++nsc > max_num_scatter)
                        break;
                    v_medium = true;
                    v_out = -rd;
                    v_g = air_eg;
                    L += T * clamp_radiance(direct_light(ro, surf_mask_air));
                    float pdf;
                    sample_vertex(rand2(), 0.0, rd, pdf);
                    delta = false;
                    last_pdf = pdf;
                    last_mask = vec4(surf_mask_air.xy, 0.0, 0.0);
                    continue;
                }
            }
#endif
        }

        if (!hit) {
            vec3 Ls = sky_radiance(rd);
#ifdef OPT_IBL
            if (!delta && last_mask.x > 0.0)
                Ls -= ibl_radiance(rd) * (last_mask.z > 0.0 ? 1.0 - power_weight(last_pdf, ibl_pdf(rd) * light_mask_sky.x) : 1.0);
#endif
            if (delta)
                Ls += sun_disk(rd);
            L += bounce == 0 ? T * Ls : T * clamp_radiance(Ls);
#ifdef OPT_BG
            if (bounce == 0)
                alpha = 0.0;
#endif
            break;
        }

        vec3 x = ro + rd * h.t;
        vec3 n = h.n;
        if (dot(n, rd) > 0.0)
            n = -n;
#ifdef OPT_HOR
        if (h.ground && rand() > exp(-hor_et * h.t)) {
            // The ground fades into the sky towards the horizon.
            vec3 flat_dir = normalize(vec3(rd.xy, 1e-3));
            L += T * (bounce == 0 ? sky_radiance(flat_dir) : clamp_radiance(sky_radiance(flat_dir)));
            break;
        }
#endif
        Material m = get_material(h.index);
        vec3 line;
        if (line_colour(h, x, line)) {
            m.albedo = line;
            m.A = vec4(0.0, -1.0, 0.0, 0.0);
            m.B = vec4(-2.0, 0.0, 0.0, 0.0);
        }

        if (is_emitter(m)) {
#ifdef OPT_EMIT
            if (light_mask_area.y > 0.5) {
                float w = 1.0;
#ifdef OPT_AREA
                if (!delta && last_mask.y > 0.0 && light_mask_area.x > 0.0) {
                    float cosl = abs(dot(n, rd));
                    float lpdf = m.A.z * h.t * h.t / max(cosl, 1e-6);
                    w = last_mask.w > 0.0 ? power_weight(last_pdf, lpdf) : 0.0;
                }
#endif
                vec3 Le_hit = m.albedo * (bounce == 0 ? m.A.y : m.A.x - 8.0);
                L += bounce == 0 ? T * Le_hit * w : T * clamp_radiance(Le_hit * w);
            }
#endif
            break;
        }

        float tr = transparency(m);
        if (tr > 0.0 && rand() < tr) {
            // Through the surface into the voxels' medium.
            ro = x;
            if (m.A.y > 0.0) {
                float eta = index_of_refraction(m);
                float F = min(fresnel_dielectric(dot(rd, n), eta) * max(m.specular, 0.0), 1.0);
                if (rand() < F) {
                    rd = reflect(rd, n);
                    ro = x + n * eps;
                    if (++ns > max_num_specular)
                        break;
                    delta = true;
                    continue;
                }
                rd = normalize(refract(rd, n, 1.0 / eta));
            } else if (is_subsurface(m)) {
                rd = cosine_hemisphere(-n, rand2());
            }
            if (++ns > max_num_specular)
                break;
            ro = x - n * eps;
            medium = h.index;
            medium_cell = h.cell;
            mm = m;
            delta = m.A.y > 0.0 || !is_subsurface(m);
            continue;
        }

        // The opaque part: Lambert and GGX metal.
        v_medium = false;
        v_n = n;
        v_out = -rd;
        v_mat = m;
        bool mirror = is_mirror(m);
        if (mirror) {
            if (++ns > max_num_specular)
                break;
        } else if (++nd > max_num_diffuse) {
#ifdef OPT_LE
            L += T * clamp_radiance(m.albedo * Le);
#endif
            break;
        }
        vec3 xo = x + n * eps;
        vec4 lm = m.A.w > 0.5 ? surf_mask_ggx : surf_mask_diffuse;
        if (!mirror) {
            vec3 Ld = T * direct_light(xo, lm);
            L += bounce == 0 ? Ld : clamp_radiance(Ld);
        }
        float pdf;
        vec3 w = sample_vertex(rand2(), fract(lobes[bounce & 15].x + rand()), rd, pdf);
        if (max3(w) <= 0.0)
            break;
        T *= w;
        ro = xo;
        delta = mirror;
        last_pdf = pdf;
        last_mask = mirror ? vec4(0.0) : lm;
        if (bounce >= 3) {
            float q = min(max3(T), 0.95);
            if (rand() > q)
                break;
            T /= q;
        }
    }
    if (any(isnan(L)) || any(isinf(L)))
        L = vec3(0.0);
    gl_FragColor = vec4(max(L, vec3(0.0)), alpha);
}
)GLSL";

// 13: display: exposure, vignette, ACES or clamp, gamma, background and the
// fade from the previous picture.
const char* const kDisplay = R"GLSL(
varying vec2 st;
uniform sampler2D tex_accum;
uniform sampler2D tex_last;
uniform sampler2D tex_bloom;
uniform float weight;
uniform float gamma;
uniform float vig;
uniform float expo;
uniform float aces;
uniform float bloom;
uniform vec2 image_size;
uniform vec2 tex_size;
uniform vec2 frag_origin;
uniform int blend_mode;
uniform vec3 Lb;
vec3 aces_curve(vec3 x)
{
    x *= aces;
    return clamp((x * (2.51 * x + 0.03)) / (x * (2.43 * x + 0.59) + 0.14), 0.0, 1.0);
}
void main(void)
{
    vec2 uv = gl_FragCoord.xy / tex_size;
    vec4 c = texture(tex_accum, uv);
    vec3 col = max(c.rgb, vec3(0.0));
    if (bloom > 0.0)
        col += bloom * texture(tex_bloom, uv).rgb;
    col *= expo;
    vec2 q = (gl_FragCoord.xy + frag_origin) / max(image_size, vec2(1.0)) - 0.5;
    q.x *= image_size.x / max(image_size.y, 1.0);
    col *= max(0.0, 1.0 - vig * dot(q, q));
    col = aces > 0.0 ? aces_curve(col) : clamp(col, 0.0, 1.0);
    col = pow(col, vec3(gamma));
    float a = 1.0;
    if (blend_mode == 1)
        col = mix(pow(clamp(Lb, 0.0, 1.0), vec3(gamma)), col, clamp(c.a, 0.0, 1.0));
    else if (blend_mode == 2)
        a = clamp(c.a, 0.0, 1.0);
    vec4 outc = vec4(col, a);
    if (weight < 1.0)
        outc = mix(texture(tex_last, uv), outc, weight);
    gl_FragColor = outc;
}
)GLSL";

// 14: bloom: the bright part of the accumulated picture, spread along the
// arms of a star. One sample places one pair of taps per iteration on a
// log-uniform radius, weighted by the kernel c / (c + r)^2 over its pdf.
const char* const kBloomMain = R"GLSL(
uniform sampler2D tex_accum;
uniform float threshold;
uniform int numIters;
uniform mat2 rot;
uniform mat2 dr;
uniform float xxx_mix;
uniform vec2 xx_b_log;
uniform float xxx_b;
uniform float clamp_b;
uniform float inv_num_samples;
uniform vec2 image_size;
uniform vec2 tex_size;
uniform vec2 sample_rand[24];
vec3 bright(vec2 pixel)
{
    if (any(lessThan(pixel, vec2(0.0))) || any(greaterThanEqual(pixel, image_size)))
        return vec3(0.0);
    vec3 c = texture(tex_accum, (floor(pixel) + 0.5) / tex_size).rgb;
    return min(max(c - threshold, vec3(0.0)), vec3(clamp_b));
}
void main(void)
{
    vec2 pixel = gl_FragCoord.xy;
    rng_seed(pixel, sample_rand[0].x);
    float jitter = rand();
    float c = xxx_b * image_size.y;
    vec2 dir = vec2(1.0, 0.0);
    vec3 star = vec3(0.0);
    int iters = clamp(numIters, 1, 24);
    for (int i = 0; i < 24; ++i) {
        if (i >= iters)
            break;
        vec2 u = fract(sample_rand[i] + jitter);
        float r = exp(mix(xx_b_log.x, xx_b_log.y, u.x));
        float w = c * r * (xx_b_log.y - xx_b_log.x) / sqr(c + r);
        vec2 off = (dir * rot) * r;
        star += 0.5 * w * (bright(pixel + off) + bright(pixel - off));
        dir = dir * dr;
    }
    star /= float(iters);
    gl_FragColor = vec4(xxx_mix * star + (1.0 - xxx_mix) * bright(pixel), 1.0);
}
)GLSL";

} // namespace

// The index is the number in the comment above each piece; entry 0 is null to make the count start
// at 1, and must not be passed on as source text. GLSL needs names declared before use, so a
// program takes its pieces in rising order: 7 calls fetch_cell from 5 and hit_primitive from 6,
// and 8 calls get_material from 4 and march from 7. Pieces 11 to 14 each define main, so one
// program can hold just one of them. Piece 13 declares its own st and uses no helper piece, while
// 14 needs sqr from 1 and rand from 2.
const char* const QD_PtPieces[15] = {nullptr,   kCommon,      kRandom, kSampling,  kMaterials,
                                     kVolume,   kPrimitives,  kMarch,  kLights,    kEnvironment,
                                     kCamera,   kProbeMain,   kTraceMain, kDisplay, kBloomMain};
