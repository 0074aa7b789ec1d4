#include "render/scene_renderer.h"

#include <algorithm>
#include <array>
#include <map>
#include <climits>
#include <cmath>

#include "base/frustum.h"
#include "editor/editor_globals.h"
#include "editor/model_editor.h"
#include "platform/gl_matrix.h"
#include "platform/program.h"
#include "render/gl_uniform.h"
#include "render/model_renderer_glsl.h"
#include "scene/layer.h"
#include "scene/node.h"
#include "scene/node_iterator.h"
#include "scene/node_path.h"
#include "scene/palette.h"
#include "scene/scene.h"
#include "scene/traversal.h"

namespace {

// Every vertex stage places the model's vertex by its instance: rotation
// g_rot and translation g_origin. Faces come from the face buffers: a_face
// holds the cell of a rectangle's corner and its colour, and the corner (the
// vertex number & 3) with the direction's g_plane, g_axisP and g_axisQ gives
// the position. With g_face < 0 the vertex is gl_Vertex (boxes drawn from
// client arrays).
const char* const kVertexVersion = "#version 130\n";
const char* const kInstanceVertex = R"(
uniform mat3 g_rot;
uniform vec3 g_origin;
uniform int g_face;
uniform vec3 g_plane;
uniform vec3 g_axisP;
uniform vec3 g_axisQ;
attribute vec4 a_face;
varying vec3 v_cell; // the place in the model's cells
vec4 ModelVertex()
{
    if (g_face < 0) {
        v_cell = gl_Vertex.xyz;
        return gl_Vertex;
    }
    int corner = gl_VertexID & 3;
    vec3 p = a_face.xyz + g_plane + g_axisP * float(corner == 1 || corner == 2) + g_axisQ * float(corner >= 2);
    v_cell = p;
    return vec4(p, a_face.w);
}
vec3 WorldPosition(vec4 v)
{
    return g_rot * v.xyz + g_origin;
}
float EyeDepth(vec3 pos)
{
    return -(gl_ModelViewMatrix * vec4(pos, 1.0)).z;
}
)";

// The light on a face of a normal: from both sides, the far side dimmer.
const char* const kFaceLight = R"(
uniform vec3 g_light;
float FaceDiffuse(vec3 normal)
{
    float d = dot(g_light, normal);
    return (max(d, 0.0) + 0.8 * max(-d, 0.0)) * 1.3;
}
)";

// The faces' vertex stage: position, normal, colour coordinate and light.
const char* const kFaceVertex = R"(
varying vec3 v_pos;
varying vec3 v_normal;
varying float v_colour;
varying float v_diffuse;
void main()
{
    vec4 v = ModelVertex();
    vec3 pos = WorldPosition(v);
    vec3 normal = g_rot * gl_Normal;
    v_pos = pos;
    v_normal = normal;
    v_colour = (v.w + 0.5) / 256.0;
    v_diffuse = FaceDiffuse(normal);
    gl_Position = gl_ModelViewProjectionMatrix * vec4(pos, 1.0);
}
)";

const char* const kFragmentVersion = "#version 120\n";
// The cells' stages: each sample runs the fragment stage on its own.
const char* const kCellVersion = "#version 130\n#extension GL_ARB_sample_shading : require\n";

// The shading of a face, by its faces or by its cells: the palette colour
// (at colourCoord), an optional voxel grid over the face's coordinates uv
// (GridCoords) whose change across a pixel is w, the light (diffuse) over
// the ambient colour, and the fade toward the background.
const char* const kFaceShading = R"(
uniform sampler1D g_tex_pal;
uniform vec3 g_ambient;
uniform vec4 g_grid;
uniform vec4 g_fade;
uniform vec4 option_line;
uniform vec4 option_shading;
vec2 GridCoords(vec3 pos, vec3 normal)
{
    return vec2(dot(pos, normal.zxy), dot(pos, normal.yzx));
}
vec3 FaceColour(float colourCoord, vec2 uv, vec2 w, float diffuse)
{
    vec3 colour = texture1D(g_tex_pal, colourCoord).rgb;
    if (option_line.x > 0.0) {
        vec2 g = abs(uv - floor(uv + 0.5)) / w;
        float grid = min(smoothstep(0.0, 3.0, min(g.x, g.y)) + g_grid.w, 1.0);
        colour = mix(g_grid.rgb, colour, grid);
    }
    if (option_shading.z <= 0.0)
        colour *= g_ambient + vec3(diffuse);
    return mix(g_fade.rgb, colour, g_fade.w);
}
)";

// The faces' fragment stage, after the colour coordinate (FaceColourCoord)
// of the rectangle (kRectangleColour) or of the cell (kPlainFaceColour).
const char* const kFaceFragment = R"(
varying vec3 v_pos;
varying vec3 v_normal;
varying float v_diffuse;
void main()
{
    vec2 uv = GridCoords(v_pos, v_normal);
    vec2 w = max(max(abs(dFdx(uv)), abs(dFdy(uv))), vec2(1e-6));
    gl_FragColor = vec4(FaceColour(FaceColourCoord(), uv, w, v_diffuse), 1.0);
}
)";
const char* const kRectangleColour = R"(
varying float v_colour;
float FaceColourCoord()
{
    return v_colour;
}
)";

// Faces merged whatever their colours (see m_plainFacesAboveRects): each
// sample takes the colour of the cell its face belongs to from g_cells
// (colour index / 255), so that it gets what the rectangle of that colour
// covering it would give. The place is where the sample's ray through the
// window (g_window_to_cells, as the cells' program casts it) meets the
// face's plane: the interpolated place can stray by more than a cell from
// the rectangle that covers the sample where a model's cells are smaller
// than the pixels. A sample on the edge of a face (to rounding) keeps to the
// cells of the model and, where it would read an empty cell, takes the
// filled one across the nearer cell border.
const char* const kPlainFaceCell = R"(
uniform sampler3D g_cells;
uniform mat4 g_window_to_cells;
uniform int g_face;
varying vec3 v_cell;
float CellColourIndex()
{
    vec2 w = floor(gl_FragCoord.xy) + gl_SamplePosition;
    vec4 a = g_window_to_cells * vec4(w, -1.0, 1.0);
    vec4 b = g_window_to_cells * vec4(w, 1.0, 1.0);
    vec3 o = a.xyz / a.w;
    vec3 d = b.xyz / b.w - o;
    int axis = g_face / 2;
    float plane = floor(v_cell[axis] + 0.5);
    vec3 at = o + d * ((plane - o[axis]) / (abs(d[axis]) > 1e-20 ? d[axis] : 1e-20));
    at[axis] = plane + ((g_face & 1) == 1 ? -0.5 : 0.5);
    ivec3 size = textureSize(g_cells, 0);
    ivec3 c = clamp(ivec3(floor(at)), ivec3(0), size - 1);
    float value = texelFetch(g_cells, c, 0).r;
    if (value == 0.0) {
        vec3 f = at - floor(at) - 0.5;
        f[axis] = 0.0;
        int across = abs(f.x) >= abs(f.y) && abs(f.x) >= abs(f.z) ? 0 : (abs(f.y) >= abs(f.z) ? 1 : 2);
        c[across] += f[across] < 0.0 ? -1 : 1;
        value = texelFetch(g_cells, clamp(c, ivec3(0), size - 1), 0).r;
    }
    return floor(value * 255.0 + 0.5);
}
)";

const char* const kPlainFaceColour = R"(
float FaceColourCoord()
{
    return (CellColourIndex() + 0.5) / 256.0;
}
)";

// Node numbers, depth and colour index. The identifier colour reaches the
// target through a varying of its own: the built-in vertex colour would be
// clamped to 0..1 on its way.
const char* const kInfoPickVertex = R"(
varying vec4 v_out;
varying float v_depth;
void main()
{
    vec4 v = ModelVertex();
    vec3 pos = WorldPosition(v);
    v_depth = EyeDepth(pos);
    v_out = vec4(gl_Color.r, gl_Color.g, v_depth, v.w);
    gl_Position = gl_ModelViewProjectionMatrix * vec4(pos, 1.0);
}
)";

// World position and face code (1 -X, 2 +X, 3 -Y, 4 +Y, 5 -Z, 6 +Z).
const char* const kVoxelPickVertex = R"(
varying vec4 v_out;
varying float v_depth;
void main()
{
    vec3 pos = WorldPosition(ModelVertex());
    vec3 n = g_rot * gl_Normal;
    float face = 1.0 + dot(max(n, 0.0), vec3(1.0, 3.0, 5.0)) + dot(max(-n, 0.0), vec3(0.0, 2.0, 4.0));
    v_depth = EyeDepth(pos);
    v_out = vec4(pos, face);
    gl_Position = gl_ModelViewProjectionMatrix * vec4(pos, 1.0);
}
)";

// Both picks: nothing deeper than zbuffer (when it is not negative).
const char* const kPickFragment = R"(
uniform float zbuffer;
varying vec4 v_out;
varying float v_depth;
void main()
{
    gl_FragColor = (zbuffer >= 0.0 && v_depth > zbuffer) ? vec4(0.0) : v_out;
}
)";

// The node pick of plain faces: the colour index from the cells.
const char* const kPlainInfoPickFragment = R"(
uniform float zbuffer;
varying vec4 v_out;
varying float v_depth;
void main()
{
    gl_FragColor = (zbuffer >= 0.0 && v_depth > zbuffer) ? vec4(0.0) : vec4(v_out.xyz, CellColourIndex());
}
)";

// Models drawn by their cells: the box of the model's cells (gl_Vertex, in
// cells) placed by the instance, its far faces drawn, so that every pixel
// the box covers is reached once; there each sample casts its own ray (see
// kCellHit). v_id carries the pick identifier colour unclamped.
const char* const kCellVertex = R"(
varying vec2 v_id;
void main()
{
    v_id = gl_Color.rg;
    gl_Position = gl_ModelViewProjectionMatrix * vec4(WorldPosition(ModelVertex()), 1.0);
}
)";

// The cells (g_cells: colour index / 255, 0 empty; border 0) of a model of
// g_size cells placed by g_rot and g_origin, and what occupied() means for
// the march.
const char* const kCellVolume = R"(
uniform sampler3D g_cells;
uniform vec3 g_inv_cells;
uniform vec3 g_size;
uniform mat3 g_rot;
uniform vec3 g_origin;
uniform mat4 g_window_to_cells;
uniform vec2 g_depth_offset;
uniform int g_facing;
varying vec2 v_id;
float CellValue(vec3 c)
{
    return texture3D(g_cells, (c + 0.5) * g_inv_cells).r;
}
float occupied(vec3 c)
{
    return CellValue(c) > 0.0 ? 1.0 : 0.0;
}
)";

// The face a sample shows, as the faces would show it: each sample casts the
// ray through its own place in the window (from the near plane on), and the
// first face on it, where the ray enters a filled cell (or, starting inside
// one, where it leaves it), is the hit. Under a polygon offset (factor,
// units) the faces would be compared by their depths with the offset added,
// which grows with a face's slope in the window: so the faces behind the
// first one are visited while their plain depth is below the best offset
// depth so far, and the least wins (of the directions drawn by faces,
// g_facing, as FacingDirections leaves them). For the grid's width and the slope, the
// face's plane is met by the rays of the pixels to the right and above.
const char* const kCellHit = R"(
struct Ray {
    vec3 o;
    vec3 d;
};
struct CellHit {
    vec3 cell;   // the filled cell the face belongs to
    vec3 n;      // its normal, in cells
    vec3 e;      // the axis across the face
    float plane; // where the face lies on that axis, in cells
    vec3 pos;    // the point on the face, in world units
    vec3 normal; // the normal in world units
    float depth; // the window depth, offset as a polygon offset would
};
// The ray under window point w, in cells, from the near plane to the far.
Ray WindowRay(vec2 w)
{
    vec4 a = g_window_to_cells * vec4(w, -1.0, 1.0);
    vec4 b = g_window_to_cells * vec4(w, 1.0, 1.0);
    Ray r;
    r.o = a.xyz / a.w;
    r.d = normalize(b.xyz / b.w - r.o);
    r.d = mix(r.d, vec3(1e-6), vec3(lessThan(abs(r.d), vec3(1e-6))));
    return r;
}
vec3 ToWorld(vec3 p)
{
    return g_rot * p + g_origin;
}
float WindowDepth(vec3 pos)
{
    vec4 clip = gl_ModelViewProjectionMatrix * vec4(pos, 1.0);
    return 0.5 * (gl_DepthRange.diff * (clip.z / clip.w) + gl_DepthRange.near + gl_DepthRange.far);
}
// Where the ray meets the plane x[axis] = plane (e the axis' unit vector).
vec3 OnPlane(Ray r, vec3 e, float plane)
{
    vec3 p = r.o + r.d * ((plane - dot(r.o, e)) / dot(r.d, e));
    return p * (1.0 - e) + e * plane;
}
// The face between cells a and b (neighbours along e), one of them filled.
CellHit FaceBetween(Ray r, Ray rx, Ray ry, vec3 a, vec3 b, vec3 e, bool slopes)
{
    CellHit h;
    bool intoB = occupied(b) > 0.0;
    float plane = max(dot(a, e), dot(b, e));
    vec3 along = e * sign(dot(r.d, e));
    h.cell = intoB ? b : a;
    h.n = intoB ? -along : along;
    h.e = e;
    h.plane = plane;
    h.pos = ToWorld(OnPlane(r, e, plane));
    h.normal = g_rot * h.n;
    h.depth = WindowDepth(h.pos);
    if (slopes) {
        // The window depth over a plane changes alike from pixel to pixel.
        float x = WindowDepth(ToWorld(OnPlane(rx, e, plane)));
        float y = WindowDepth(ToWorld(OnPlane(ry, e, plane)));
        h.depth += g_depth_offset.x * max(abs(x - h.depth), abs(y - h.depth)) + g_depth_offset.y;
    }
    return h;
}
// The face's point in world units under window point w.
vec3 FaceAt(CellHit h, vec2 w)
{
    return ToWorld(OnPlane(WindowRay(w), h.e, h.plane));
}
// The cell after c on the ray, leaving it at parameter t through axis e.
vec3 NextCell(Ray r, vec3 c, out float t, out vec3 e)
{
    vec3 tb = (c + step(0.0, r.d) - r.o) / r.d;
    t = min(tb.x, min(tb.y, tb.z));
    e = t == tb.x ? vec3(1.0, 0.0, 0.0) : (t == tb.y ? vec3(0.0, 1.0, 0.0) : vec3(0.0, 0.0, 1.0));
    return c + e * sign(r.d);
}
bool FindCellHit(out CellHit h)
{
    vec2 w = floor(gl_FragCoord.xy) + gl_SamplePosition;
    Ray r = WindowRay(w);
    Ray rx = r;
    Ray ry = r;
    bool offset = g_depth_offset != vec2(0.0);
    bool slopes = offset;
    if (slopes) {
        rx = WindowRay(w + vec2(1.0, 0.0));
        ry = WindowRay(w + vec2(0.0, 1.0));
    }
    float axis;
    vec2 span = box_span(r.o, r.d, vec3(0.0), g_size, axis);
    float t0 = max(span.x, 0.0);
    if (span.y <= t0)
        return false;
    vec3 c = floor(r.o + r.d * (t0 + 0.0005));
    float t;
    vec3 e;
    if (span.x < 0.0 && occupied(c) > 0.0) {
        // Inside a filled cell (the near plane cuts the model): the face
        // where the ray leaves the filled cells (beyond the box cells read
        // empty).
        bool left = false;
        for (int i = 0; i < 1200 && !left; ++i) {
            vec3 next = NextCell(r, c, t, e);
            left = occupied(next) == 0.0;
            if (left)
                h = FaceBetween(r, rx, ry, c, next, e, slopes);
            else
                c = next;
        }
        if (!left)
            return false;
    } else {
        vec3 cell;
        if (!march(r.o, r.d, t0, span.y, axis, t, cell))
            return false;
        e = axis_vector(axis);
        c = cell;
        h = FaceBetween(r, rx, ry, cell - e * sign(r.d), cell, e, slopes);
    }
    if (!offset)
        return true;
    // The faces behind, while one of them could still come out in front.
    for (int i = 0; i < 256; ++i) {
        vec3 next = NextCell(r, c, t, e);
        if (t > span.y + 0.001 || WindowDepth(ToWorld(r.o + r.d * t)) > h.depth)
            break;
        if (occupied(next) != occupied(c)) {
            CellHit behind = FaceBetween(r, rx, ry, c, next, e, slopes);
            int k = int(dot(abs(behind.n), vec3(0.0, 2.0, 4.0))) + (dot(behind.n, vec3(1.0)) > 0.0 ? 1 : 0);
            if (((g_facing >> k) & 1) != 0 && behind.depth < h.depth)
                h = behind;
        }
        c = next;
    }
    return true;
}
)";

// A face's colour is shaded once per pixel, at the pixel's centre, as the
// faces are: the grid's coordinates there (on the face's plane, also where
// the centre lies beyond the face) and their change across the pixel's 2 x 2
// block, from its left column and lower row.
const char* const kCellFragment = R"(
void main()
{
    CellHit h;
    if (!FindCellHit(h))
        discard;
    vec2 uv = vec2(0.0);
    vec2 w = vec2(1.0);
    if (option_line.x > 0.0) {
        vec2 pixel = floor(gl_FragCoord.xy);
        vec2 block = floor(pixel * 0.5) * 2.0 + 0.5;
        vec2 centre = pixel + 0.5;
        uv = GridCoords(FaceAt(h, centre), h.normal);
        vec2 dx = GridCoords(FaceAt(h, vec2(block.x + 1.0, centre.y)), h.normal) -
                  GridCoords(FaceAt(h, vec2(block.x, centre.y)), h.normal);
        vec2 dy = GridCoords(FaceAt(h, vec2(centre.x, block.y + 1.0)), h.normal) -
                  GridCoords(FaceAt(h, vec2(centre.x, block.y)), h.normal);
        w = max(max(abs(dx), abs(dy)), vec2(1e-6));
    }
    float index = floor(CellValue(h.cell) * 255.0 + 0.5);
    gl_FragColor = vec4(FaceColour((index + 0.5) / 256.0, uv, w, FaceDiffuse(h.normal)), 1.0);
    gl_FragDepth = h.depth;
}
)";

// The picks by cells: what kInfoPickVertex and kVoxelPickVertex give a face.
// PickHit finds the sample's face, sets its window depth and gives its depth
// in front of the eye; false (and the sample discarded) for none. Beyond
// zbuffer (when it is not negative) the pick's colour is 0.
const char* const kCellPickHit = R"(
uniform float zbuffer;
bool PickHit(out CellHit h, out float depth)
{
    if (!FindCellHit(h))
        return false;
    depth = -(gl_ModelViewMatrix * vec4(h.pos, 1.0)).z;
    gl_FragDepth = h.depth;
    return true;
}
bool BeyondLimit(float depth)
{
    return zbuffer >= 0.0 && depth > zbuffer;
}
)";

const char* const kCellInfoPickFragment = R"(
void main()
{
    CellHit h;
    float depth;
    if (!PickHit(h, depth))
        discard;
    float index = floor(CellValue(h.cell) * 255.0 + 0.5);
    gl_FragColor = BeyondLimit(depth) ? vec4(0.0) : vec4(v_id, depth, index);
}
)";

const char* const kCellVoxelPickFragment = R"(
void main()
{
    CellHit h;
    float depth;
    if (!PickHit(h, depth))
        discard;
    vec3 n = h.normal;
    float face = 1.0 + dot(max(n, 0.0), vec3(1.0, 3.0, 5.0)) + dot(max(-n, 0.0), vec3(0.0, 2.0, 4.0));
    gl_FragColor = BeyondLimit(depth) ? vec4(0.0) : vec4(h.pos, face);
}
)";

const float kFaceNormals[6][3] = {{-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}};

// Identity pick colours end at 2^32 - 1 nodes; counts saturate rather than wrap.
int AddCount(int a, int b)
{
    return SaturateToInt32(int64_t(a) + int64_t(std::max(b, 0)));
}

int LeafCount(const std::shared_ptr<QD_XformNode>& x)
{
    return x && x->child ? std::max(x->child->leafCount, 0) : 0;
}

bool IsHidden(const QD_XformNode& x)
{
    return x.hidden || (x.layer && x.layer->hidden);
}

// The box (max exclusive) under t against the view; an empty box misses.
bool BoxInFrustum(const LRV_Frustum& f, const QD_Transform& t, const QD_IntBox& box)
{
    if (box.IsEmpty())
        return false;
    const QD_IntBox b = QD_IntBox::Transformed(t, box);
    LRV_Vec3f centre, half;
    for (int i = 0; i < 3; ++i) {
        centre[i] = (float(b.min[i]) + float(b.max[i])) * 0.5f;
        half[i] = (float(b.max[i]) - float(b.min[i])) * 0.5f;
    }
    return f.OverlapsBox(centre, half);
}

void SetIdColour(int id)
{
    float rgb[3];
    EncodePickId(id, rgb);
    glColor4f(rgb[0], rgb[1], rgb[2], 1.0f);
}

// g_rot and g_origin of the program in use.
void SetInstanceTransform(GLint rotLocation, GLint originLocation, const int rotation[9], const int translation[3])
{
    float r[9];
    for (int i = 0; i < 9; ++i)
        r[i] = float(rotation[i]);
    if (rotLocation >= 0)
        GLEntryTable::glUniformMatrix3fv(rotLocation, 1, GL_TRUE, r);
    if (originLocation >= 0)
        GLEntryTable::glUniform3f(originLocation, float(translation[0]), float(translation[1]),
                                  float(translation[2]));
}

// The box (0, 0, 0)..n as twelve triangles, counter-clockwise seen from
// outside.
void CellBoxTriangles(const LRV_Vec3i& n, float out[36 * 3])
{
    // Per face: its axis, its side and two in-plane axes in the order that
    // makes (p, q, normal) right-handed.
    int at = 0;
    for (int k = 0; k < 6; ++k) {
        const int a = k >> 1, side = k & 1;
        int p = (a + 1) % 3, q = (a + 2) % 3;
        if (side == 0)
            std::swap(p, q);
        const int corners[6][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 0}, {1, 1}, {0, 1}};
        for (const auto& c : corners) {
            float v[3];
            v[a] = side ? float(n[a]) : 0.0f;
            v[p] = c[0] ? float(n[p]) : 0.0f;
            v[q] = c[1] ? float(n[q]) : 0.0f;
            for (int i = 0; i < 3; ++i)
                out[at++] = v[i];
        }
    }
}

int Determinant(const int r[9])
{
    return r[0] * (r[4] * r[8] - r[5] * r[7]) - r[1] * (r[3] * r[8] - r[5] * r[6]) + r[2] * (r[3] * r[7] - r[4] * r[6]);
}

// From window coordinates (x, y in pixels, z as the normalised device depth)
// to world units, for the matrices and viewport in force; ToCells goes on into
// an instance's cells. Column-major, in doubles until handed over.
struct WindowToWorld {
    double m[16];

    // c = a * b, column-major 4 x 4.
    static void Multiply(const double* a, const double* b, double* c)
    {
        for (int col = 0; col < 4; ++col)
            for (int row = 0; row < 4; ++row) {
                double v = 0;
                for (int k = 0; k < 4; ++k)
                    v += a[k * 4 + row] * b[col * 4 + k];
                c[col * 4 + row] = v;
            }
    }
    // The inverse by Gauss-Jordan elimination with partial pivoting;
    // false for a singular matrix.
    static bool Invert(const double* in, double* out)
    {
        double a[4][8];
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) {
                a[r][c] = in[c * 4 + r];
                a[r][4 + c] = r == c ? 1.0 : 0.0;
            }
        for (int c = 0; c < 4; ++c) {
            int pivot = c;
            for (int r = c + 1; r < 4; ++r)
                if (std::fabs(a[r][c]) > std::fabs(a[pivot][c]))
                    pivot = r;
            if (a[pivot][c] == 0.0)
                return false;
            std::swap(a[c], a[pivot]);
            const double inv = 1.0 / a[c][c];
            for (double& v : a[c])
                v *= inv;
            for (int r = 0; r < 4; ++r) {
                if (r == c || a[r][c] == 0.0)
                    continue;
                const double f = a[r][c];
                for (int k = 0; k < 8; ++k)
                    a[r][k] -= f * a[c][k];
            }
        }
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                out[c * 4 + r] = a[r][4 + c];
        return true;
    }

    std::array<float, 16> ToCells(const QD_SceneRenderer::Instance& in) const
    {
        // world -> cells: R^T (p - t), R a signed permutation.
        double back[16] = {};
        for (int r = 0; r < 3; ++r) {
            double t = 0;
            for (int c = 0; c < 3; ++c) {
                back[c * 4 + r] = double(in.rotation[c * 3 + r]);
                t -= double(in.rotation[c * 3 + r]) * double(in.translation[c]);
            }
            back[12 + r] = t;
        }
        back[15] = 1;
        double toCells[16];
        Multiply(back, m, toCells);
        std::array<float, 16> out;
        for (int i = 0; i < 16; ++i)
            out[size_t(i)] = float(toCells[i]);
        return out;
    }
};

WindowToWorld CurrentWindowToWorld()
{
    GLdouble mv[16], proj[16];
    GLint vp[4] = {0, 0, 1, 1};
    glGetDoublev(GL_MODELVIEW_MATRIX, mv);
    glGetDoublev(GL_PROJECTION_MATRIX, proj);
    glGetIntegerv(GL_VIEWPORT, vp);
    double clip[16], fromClip[16];
    WindowToWorld::Multiply(proj, mv, clip);
    WindowToWorld w{};
    if (!WindowToWorld::Invert(clip, fromClip))
        return w;
    // Window (x, y, ndc z, 1) to normalised device coordinates.
    const double toNdc[16] = {2.0 / std::max(vp[2], 1), 0, 0, 0, 0, 2.0 / std::max(vp[3], 1), 0, 0, 0, 0, 1, 0,
                              -1.0 - 2.0 * vp[0] / std::max(vp[2], 1), -1.0 - 2.0 * vp[1] / std::max(vp[3], 1), 0, 1};
    WindowToWorld::Multiply(fromClip, toNdc, w.m);
    return w;
}

// The eye of the matrices in force: its place (or, for an orthographic
// projection, the direction it looks along) in world units, the depth of its
// near plane, and whether the depth test keeps what lies nearer (the depth
// stored growing with the distance and a less-than test, or the reverse).
struct ViewEye {
    float mv[16];
    bool orthographic = false;
    float eye[3] = {0, 0, 0}; // the place, or the direction looked along
    float nearDepth = 0;
    bool nearerWins = false;

    // The depth of a world point in front of the eye.
    float Depth(const float p[3]) const { return -(mv[2] * p[0] + mv[6] * p[1] + mv[10] * p[2] + mv[14]); }

    // The corner c (bit i: max on axis i) of the instance's box.
    static void Corner(const QD_SceneRenderer::Instance& in, const LRV_Vec3i& size, int c, float out[3])
    {
        const float v[3] = {float((c & 1) ? size[0] : 0), float((c & 2) ? size[1] : 0), float((c & 4) ? size[2] : 0)};
        for (int r = 0; r < 3; ++r)
            out[r] = float(in.rotation[r * 3]) * v[0] + float(in.rotation[r * 3 + 1]) * v[1] +
                     float(in.rotation[r * 3 + 2]) * v[2] + float(in.translation[r]);
    }

    // The squared distance from the eye to the centre of the instance's box;
    // for an orthographic projection its depth.
    float Distance(const QD_SceneRenderer::Instance& in, const LRV_Vec3i& size) const
    {
        float lo[3], hi[3];
        Corner(in, size, 0, lo);
        Corner(in, size, 7, hi);
        float centre[3];
        for (int i = 0; i < 3; ++i)
            centre[i] = (lo[i] + hi[i]) * 0.5f;
        if (orthographic)
            return Depth(centre);
        float d = 0;
        for (int i = 0; i < 3; ++i)
            d += (centre[i] - eye[i]) * (centre[i] - eye[i]);
        return d;
    }

    // Bit k set for the face directions of the instance that may face the
    // eye; a direction whose every face turns away is left out, but only
    // while the whole box lies beyond the near plane (else its inside may
    // show).
    int FacingDirections(const QD_SceneRenderer::Instance& in, const LRV_Vec3i& size) const
    {
        if (!nearerWins)
            return 0x3f;
        for (int c = 0; c < 8; ++c) {
            float p[3];
            Corner(in, size, c, p);
            if (!(Depth(p) > nearDepth * 1.01f + 1e-3f))
                return 0x3f;
        }
        // The eye (or the direction) in the model's cells: R^T (eye - t).
        float e[3];
        for (int a = 0; a < 3; ++a) {
            e[a] = 0;
            for (int r = 0; r < 3; ++r)
                e[a] += float(in.rotation[r * 3 + a]) * (orthographic ? eye[r] : eye[r] - float(in.translation[r]));
        }
        int facing = 0x3f;
        for (int a = 0; a < 3; ++a) {
            // +a faces lie on planes 1..size, -a faces on 0..size - 1.
            const bool plusAway = orthographic ? e[a] >= 0.0f : e[a] <= 0.0f;
            const bool minusAway = orthographic ? e[a] <= 0.0f : e[a] >= float(size[a]);
            if (plusAway)
                facing &= ~(1 << (2 * a + 1));
            if (minusAway)
                facing &= ~(1 << (2 * a));
        }
        return facing;
    }
};

ViewEye CurrentViewEye()
{
    ViewEye v;
    float proj[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, v.mv);
    glGetFloatv(GL_PROJECTION_MATRIX, proj);
    v.orthographic = proj[15] != 0.0f;
    const float* m = v.mv;
    for (int i = 0; i < 3; ++i)
        v.eye[i] = v.orthographic ? -m[i * 4 + 2] : -(m[i * 4] * m[12] + m[i * 4 + 1] * m[13] + m[i * 4 + 2] * m[14]);
    v.nearDepth = v.orthographic ? (1.0f + proj[14]) / proj[10] : proj[14] / (proj[10] - 1.0f);
    // The device depth grows with the distance when its slope is positive:
    // -P23 / d^2 in perspective, -P22 orthographic.
    const bool deeperGrows = (v.orthographic ? proj[10] : proj[14]) < 0.0f;
    GLfloat range[2] = {0, 1};
    glGetFloatv(GL_DEPTH_RANGE, range);
    GLint func = GL_LESS;
    glGetIntegerv(GL_DEPTH_FUNC, &func);
    const bool storedGrows = deeperGrows == (range[1] > range[0]);
    v.nearerWins = range[1] != range[0] && (storedGrows ? (func == GL_LESS || func == GL_LEQUAL)
                                                        : (func == GL_GREATER || func == GL_GEQUAL));
    return v;
}

void AddFloatBox(R_VertexBatch& batch, const QD_IntBox& b)
{
    const float box[6] = {float(b.min[0]), float(b.min[1]), float(b.min[2]),
                          float(b.max[0]), float(b.max[1]), float(b.max[2])};
    batch.AddBoxLines(box);
}

void AddLine(R_VertexBatch& batch, float x0, float y0, float x1, float y1)
{
    batch.AddVertex(LRV_Vec3f(x0, y0, 0));
    batch.AddVertex(LRV_Vec3f(x1, y1, 0));
}

void AddSquare(R_VertexBatch& batch, float h)
{
    AddLine(batch, -h, -h, h, -h);
    AddLine(batch, h, -h, h, h);
    AddLine(batch, h, h, -h, h);
    AddLine(batch, -h, h, -h, -h);
}

} // namespace

void EncodePickId(int id, float rgb[3])
{
    const uint32_t u = uint32_t(id);
    rgb[0] = float(u % 65536u);
    rgb[1] = float(u / 65536u);
    rgb[2] = 0.0f;
}

int DecodePickId(float red, float green)
{
    auto part = [](float v) -> int64_t {
        const double p = std::floor(double(v) + 0.5);
        if (!(p > 0.0))
            return 0; // negative, zero or not a number
        return int64_t(std::min(p, 4294967295.0)) & 0xffff;
    };
    return int(part(green) * 65536 + part(red) - 1);
}

bool PickGroundVoxel(const LRV_Rect& rect, const R_View& view, const LRV_Vec2f& cursor, QD_VoxelHit& hit,
                     float maxDistance)
{
    const float w = rect.Width(), h = rect.Height();
    if (!(w > 0.0f && h > 0.0f))
        return false;
    LRV_Ray ray;
    view.GetRay(ray, LRV_Vec2f((cursor[0] - rect.x0) / w, (cursor[1] - rect.y0) / h));
    if (!(std::fabs(ray.dir[2]) > 1e-6f))
        return false;
    const float t = -ray.origin[2] / ray.dir[2];
    if (!(t >= 0.0f))
        return false;
    if (maxDistance >= 0.0f && t >= maxDistance)
        return false;
    LRV_Vec3f p = ray.origin + ray.dir * t;
    p.Clamp(-1000.0f, 1000.0f);
    hit.face = 5;
    hit.layer = QD_VoxelHit::kGround;
    hit.cell[0] = int(std::floor(p[0]));
    hit.cell[1] = int(std::floor(p[1]));
    hit.cell[2] = int(std::floor(p[2] + 0.5f));
    return true;
}

QD_SceneRenderer::QD_SceneRenderer()
{
    m_sceneNode.name = "scene renderer";
    m_boxBatch.mode = GL_LINES;
    m_groundBatch.mode = GL_LINES;
    m_boxBatch.vertices.granularity = 256;
    m_groundBatch.vertices.granularity = 64;
}

QD_SceneRenderer::~QD_SceneRenderer()
{
    ReleaseMeshes();
    for (GLuint* p : {&m_faceProgram, &m_infoPickProgram, &m_voxelPickProgram, &m_plainFaceProgram,
                      &m_plainInfoPickProgram, &m_cellProgram, &m_cellInfoPickProgram, &m_cellVoxelPickProgram}) {
        if (*p != 0)
            GLEntryTable::glDeleteProgram(*p);
        *p = 0;
    }
    if (m_pickFramebuffer != 0)
        GLEntryTable::glDeleteFramebuffers(1, &m_pickFramebuffer);
    if (m_pickDepth != 0)
        GLEntryTable::glDeleteRenderbuffers(1, &m_pickDepth);
    m_pickTexture.Release();
    m_paletteTexture.Release();
}

void QD_SceneRenderer::InitGL()
{
    const int pickSize[3] = {m_pickSize, m_pickSize, 1};
    m_pickTexture.SetImage(GL_TEXTURE_2D, GL_RGBA32F, pickSize, GL_RGBA, GL_FLOAT, nullptr);
    SetTextureParams(m_pickTexture, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE, GL_NEAREST);

    if (m_pickDepth == 0)
        GLEntryTable::glGenRenderbuffers(1, &m_pickDepth);
    GLEntryTable::glBindRenderbuffer(GL_RENDERBUFFER, m_pickDepth);
    GLEntryTable::glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT, m_pickSize, m_pickSize);
    GLEntryTable::glBindRenderbuffer(GL_RENDERBUFFER, 0);

    if (m_pickFramebuffer == 0)
        GLEntryTable::glGenFramebuffers(1, &m_pickFramebuffer);
    GLEntryTable::glBindFramebuffer(GL_FRAMEBUFFER, m_pickFramebuffer);
    GLEntryTable::glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_pickTexture.id, 0);
    GLEntryTable::glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_pickDepth);
    GLEntryTable::glBindFramebuffer(GL_FRAMEBUFFER, 0);

    QD_Palette palette;
    palette.LoadDefault();
    const int palSize[3] = {256, 1, 1};
    m_paletteTexture.SetImage(GL_TEXTURE_1D, GL_RGBA8, palSize, GL_RGBA, GL_UNSIGNED_BYTE, palette.colours.data());
    SetTextureParams(m_paletteTexture, GL_REPEAT, GL_REPEAT, GL_REPEAT, GL_NEAREST);

    CompileShaders();
}

void QD_SceneRenderer::CompileShaders()
{
    struct Source {
        GLuint* handle;
        std::initializer_list<const char*> vertex;
        std::initializer_list<const char*> fragment;
    };
    const Source sources[] = {
        {&m_faceProgram,
         {kVertexVersion, kInstanceVertex, kFaceLight, kFaceVertex},
         {kFragmentVersion, kFaceShading, kRectangleColour, kFaceFragment}},
        {&m_infoPickProgram, {kVertexVersion, kInstanceVertex, kInfoPickVertex}, {kFragmentVersion, kPickFragment}},
        {&m_voxelPickProgram, {kVertexVersion, kInstanceVertex, kVoxelPickVertex}, {kFragmentVersion, kPickFragment}},
        {&m_plainFaceProgram,
         {kVertexVersion, kInstanceVertex, kFaceLight, kFaceVertex},
         {kCellVersion, kFaceShading, kPlainFaceCell, kPlainFaceColour, kFaceFragment}},
        {&m_plainInfoPickProgram,
         {kVertexVersion, kInstanceVertex, kInfoPickVertex},
         {kCellVersion, kPlainFaceCell, kPlainInfoPickFragment}},
        {&m_cellProgram,
         {kVertexVersion, kInstanceVertex, kCellVertex},
         {kCellVersion, kFaceShading, kFaceLight, kCellVolume, QD_VolumeMarch, kCellHit, kCellFragment}},
        {&m_cellInfoPickProgram,
         {kVertexVersion, kInstanceVertex, kCellVertex},
         {kCellVersion, kCellVolume, QD_VolumeMarch, kCellHit, kCellPickHit, kCellInfoPickFragment}},
        {&m_cellVoxelPickProgram,
         {kVertexVersion, kInstanceVertex, kCellVertex},
         {kCellVersion, kCellVolume, QD_VolumeMarch, kCellHit, kCellPickHit, kCellVoxelPickFragment}},
    };
    for (const Source& s : sources) {
        std::vector<const char*> vertex(s.vertex), fragment(s.fragment);
        vertex.push_back(nullptr);
        fragment.push_back(nullptr);
        R_Program p;
        p.program = *s.handle;
        p.BuildFromLines(vertex.data(), fragment.data());
        *s.handle = p.program;
    }
    m_sceneNode.MarkDirty();
}

GLuint QD_SceneRenderer::ProgramFor(GLuint program, GLuint face, GLuint infoPick, GLuint voxelPick) const
{
    if (program == 0)
        return 0;
    if (program == m_faceProgram)
        return face;
    if (program == m_infoPickProgram)
        return infoPick;
    if (program == m_voxelPickProgram)
        return voxelPick;
    return 0;
}

GLuint QD_SceneRenderer::CellProgramFor(GLuint program) const
{
    return ProgramFor(program, m_cellProgram, m_cellInfoPickProgram, m_cellVoxelPickProgram);
}

GLuint QD_SceneRenderer::PlainProgramFor(GLuint program) const
{
    // The voxel pick reads no colour.
    return ProgramFor(program, m_plainFaceProgram, m_plainInfoPickProgram, m_voxelPickProgram);
}

void QD_SceneRenderer::SetPaletteColors(int first, int count, const LRV_RGBA8* colours)
{
    if (!colours || first < 0 || first >= 256 || count <= 0 || count > 256 - first)
        return;
    const int offset[3] = {first, 0, 0};
    const int size[3] = {count, 1, 1};
    m_paletteTexture.SetSubImage(offset, size, GL_RGBA, GL_UNSIGNED_BYTE, colours);
    m_sceneNode.MarkDirty();
}

void QD_SceneRenderer::ReleaseMeshes()
{
    m_scratch.reset();
}

void QD_SceneRenderer::ReleaseCaches()
{
    m_boxBatch.vertices.SetCapacity(0);
    m_groundBatch.vertices.SetCapacity(0);
    std::vector<QD_ShapeModel*>().swap(m_modelSlots);
    std::vector<const QD_FaceBuffers::Entry*>().swap(m_slotFaces);
    std::vector<const QD_CellVolumes::Entry*>().swap(m_slotCells);
    std::vector<const QD_CellVolumes::Entry*>().swap(m_slotColours);
    std::vector<std::shared_ptr<QD_ShapeModel>>().swap(m_slotOwners);
    std::vector<Instance>().swap(m_instances);
    m_faceBuffers.Release();
    m_cellVolumes.Release();
    m_plainColours.Release();
    ReleaseMeshes();
    m_sceneNode.MarkDirty();
}

void QD_SceneRenderer::CountSceneNodes(const QD_Scene* scene)
{
    m_nodeCounts[0] = m_nodeCounts[1] = m_nodeCounts[2] = 0;
    if (scene && scene->root)
        CountNodes(scene->root, m_nodeCounts[0], m_nodeCounts[1], m_nodeCounts[2]);
}

// ---------------------------------------------------------------------------
// Draw lists

void QD_SceneRenderer::BuildDrawLists(const R_View& view, const QD_NodePath& path, int flags)
{
    m_modelSlots.assign(size_t(std::max(m_nodeCounts[1], 0)), nullptr);
    m_slotFaces.assign(m_modelSlots.size(), nullptr);
    m_slotCells.assign(m_modelSlots.size(), nullptr);
    m_slotColours.assign(m_modelSlots.size(), nullptr);
    m_slotOwners.assign(m_modelSlots.size(), nullptr);
    m_instances.clear();
    if (m_nodeCounts[0] <= 0 || m_nodeCounts[1] <= 0)
        return;
    // Shared groups can make the count of shape nodes huge; the list grows
    // as instances are found.
    m_instances.reserve(size_t(std::min(m_nodeCounts[2], 1 << 16)));
    LRV_Frustum frustum;
    view.GetFrustum(frustum);
    if (flags & kDrawOpenGroup)
        CollectGroupChildren(frustum, path, flags);
    if ((flags & kDrawOuterNodes) && (g_editorGlobals.m_rmFlags & kRmOuter))
        CollectOuterNodes(frustum, path, flags & ~kDrawEdges);
    PrepareFaces();
}

void QD_SceneRenderer::PrepareFaces()
{
    // Models drawn once each, grouped by the cells they stand on.
    using Place = std::array<int, 15>;
    std::map<Place, std::vector<size_t>> places;
    for (size_t s = 0; s < m_modelSlots.size(); ++s) {
        const QD_ShapeModel* model = m_modelSlots[s];
        if (!model || model->instanceHead < 0 || size_t(model->instanceHead) >= m_instances.size())
            continue;
        const Instance& in = m_instances[size_t(model->instanceHead)];
        if (in.next >= 0)
            continue;
        Place place;
        std::copy(in.rotation, in.rotation + 9, place.begin());
        std::copy(in.translation, in.translation + 3, place.begin() + 9);
        for (int i = 0; i < 3; ++i)
            place[size_t(12 + i)] = model->size[i];
        places[place].push_back(s);
    }
    std::vector<uint64_t> covers(m_modelSlots.size(), 0);
    std::vector<std::vector<size_t>> groups;
    std::vector<uint64_t> groupKeys; // per group
    for (auto& [place, slots] : places) {
        if (slots.size() < 2 || !m_coverFaces)
            continue;
        // The group's key: the place and its models; the signature: the key
        // and each model with the stamp its faces have once built (some are
        // built below).
        std::vector<std::pair<uintptr_t, uint32_t>> members;
        for (size_t s : slots)
            members.emplace_back(uintptr_t(m_modelSlots[s]), m_modelSlots[s]->NextFacesStamp());
        std::sort(members.begin(), members.end());
        uint64_t h = 1469598103934665603ull;
        auto mix = [&h](uint64_t v) { h = (h ^ v) * 1099511628211ull; };
        for (int v : place)
            mix(uint64_t(uint32_t(v)));
        for (const auto& member : members)
            mix(member.first);
        groupKeys.push_back(h | 1);
        for (const auto& member : members)
            mix(member.second);
        h |= 1; // never 0 (0 means no cover)
        for (size_t s : slots)
            covers[s] = h;
        groups.push_back(slots);
    }

    // A group is built whole, its models in draw order over one grid of the
    // faces left out: at first the faces of the cells the group covers, then
    // each model adds the faces it made, so a face that an earlier model
    // already draws in the same place (which the depth test would let win
    // anyway) is not made again. The buffers stand while the signature does;
    // those of the group's earlier signature give way to them.
    LRV_NoInitVector<uint64_t> built;
    int32_t builtOffsets[7];
    for (size_t g = 0; g < groups.size(); ++g) {
        const std::vector<size_t>& slots = groups[g];
        const uint64_t cover = covers[slots.front()];
        bool current = true;
        for (size_t s : slots) {
            const QD_FaceBuffers::Entry* e = m_faceBuffers.Use(*m_modelSlots[s], cover);
            current = current && e != nullptr;
            m_slotFaces[s] = e && e->offsets[6] > 0 ? e : nullptr;
        }
        if (current)
            continue;
        std::vector<const QD_ShapeModel*> models;
        for (size_t s : slots)
            models.push_back(m_modelSlots[s]);
        QD_CoverGrid grid;
        grid.Build(m_modelSlots[slots.front()]->size, models);
        std::vector<uint8_t>& taken = grid.covered;
        for (size_t s : slots) {
            QD_ShapeModel& model = *m_modelSlots[s];
            if (model.facesDirty != 0 && model.facesDirty != QD_ShapeModel::kFacesInBuffers) {
                if (model.HasAdoptedFaces()) {
                    // An edit's faces, cheap to bring up to date, stay for the next edit.
                    model.UpdateRenderCache(*m_scratch, false);
                } else {
                    // The faces count as built, their list given up to the buffer.
                    model.facesStamp = model.NextFacesStamp();
                    model.DropClientFaces();
                }
            }
            model.BuildFacesExcept(*m_scratch, taken.data(), built, builtOffsets);
            m_slotFaces[s] = m_faceBuffers.PrepareBuilt(m_slotOwners[s], groupKeys[g], cover, built.data(),
                                                      builtOffsets);
        }
    }

    // A model alone on its cells: its cells or its faces, as they stand;
    // else its faces are built, unless they are too many, then its cells go
    // up instead (the faces counting as built and handed over).
    for (size_t s = 0; s < m_modelSlots.size(); ++s) {
        QD_ShapeModel* model = m_modelSlots[s];
        if (!model || covers[s] != 0)
            continue;
        if ((m_slotCells[s] = m_cellVolumes.Use(*model)) != nullptr)
            continue;
        if (const QD_FaceBuffers::Entry* plain = m_faceBuffers.Use(*model, kPlainFaces)) {
            if ((m_slotColours[s] = m_plainColours.Use(*model)) != nullptr) {
                m_slotFaces[s] = plain->offsets[6] > 0 ? plain : nullptr;
                continue;
            }
        }
        bool needFaces = false;
        const QD_FaceBuffers::Entry* faces = m_faceBuffers.Prepare(m_slotOwners[s], &needFaces);
        if (needFaces) {
            // The faces are to be built, or were given up to a buffer made
            // for another cover.
            if (model->UpdateFacesWithin(*m_scratch, m_cellsAboveRects)) {
                if (PreparePlainFaces(s))
                    continue;
                faces = m_faceBuffers.Prepare(m_slotOwners[s]);
            } else {
                model->facesStamp = model->NextFacesStamp();
                model->DropClientFaces();
                m_slotCells[s] = m_cellVolumes.Upload(m_slotOwners[s], m_scratch->colourGrid);
                if (!m_slotCells[s]) {
                    model->UpdateRenderCache(*m_scratch, false);
                    faces = m_faceBuffers.Prepare(m_slotOwners[s]);
                }
            }
        }
        m_slotFaces[s] = faces;
    }
}

bool QD_SceneRenderer::PreparePlainFaces(size_t s)
{
    const std::shared_ptr<QD_ShapeModel>& model = m_slotOwners[s];
    const int64_t rects = model->faceOffsets[6] / 4;
    if (m_plainFaceProgram == 0 || rects <= m_plainFacesAboveRects || model->HasAdoptedFaces() ||
        model->facesDirty != 0)
        return false;
    // The same cells in one colour: its faces merge whatever the colours.
    QD_ShapeModel plain(model->size);
    const int n = model->voxels.count;
    plain.voxels.ResizeForOverwrite(n);
    const uint32_t* from = model->voxels.data;
    uint32_t* to = plain.voxels.data;
    for (int i = 0; i < n; ++i)
        to[i] = VoxelColour(from[i]) != 0 ? (from[i] & 0xffffffu) | (1u << 24) : from[i];
    LRV_NoInitVector<uint64_t> built;
    int32_t offsets[7];
    plain.BuildFacesExcept(*m_scratch, nullptr, built, offsets);
    if (int64_t(offsets[6] / 4) * m_plainFacesGain > rects)
        return false;
    // The colours of the cells (colour 0 leaves a cell empty; places
    // outside the size are not drawn).
    QD_Pow2Grid<uint8_t>& grid = m_scratch->colourGrid;
    grid.Resize(model->size);
    grid.Zero();
    const LRV_Vec3i size = model->size;
    for (int i = 0; i < n; ++i) {
        const uint32_t v = from[i];
        const int x = VoxelX(v), y = VoxelY(v), z = VoxelZ(v);
        if (x < size[0] && y < size[1] && z < size[2])
            grid.At(x, y, z) = uint8_t(VoxelColour(v));
    }
    const QD_CellVolumes::Entry* colours = m_plainColours.Upload(model, grid);
    if (!colours)
        return false;
    const QD_FaceBuffers::Entry* faces = m_faceBuffers.PrepareBuilt(model, 0, kPlainFaces, built.data(), offsets);
    if (!faces)
        return false;
    // The faces count as built and handed over, as for a model drawn by its cells.
    model->DropClientFaces();
    m_slotColours[s] = colours;
    m_slotFaces[s] = faces->offsets[6] > 0 ? faces : nullptr;
    return true;
}

void QD_SceneRenderer::CollectGroupChildren(const LRV_Frustum& frustum, const QD_NodePath& path, int flags)
{
    QD_GroupNode* group = path.GetOpenGroup();
    if (!group || group->children.empty())
        return;
    const QD_Transform world = path.GetWorldTransform();
    if (!BoxInFrustum(frustum, world, group->contentBox))
        return;
    int flat = path.GetFlatOffset();
    for (size_t k = 0; k < group->children.size(); ++k) {
        const std::shared_ptr<QD_XformNode>& child = group->children[k];
        if (child && !IsHidden(*child) && !(child->selected && (flags & kDrawSkipSelected)))
            CollectSubtree(frustum, child, world, int(k), flat, flags);
        flat = AddCount(flat, LeafCount(child));
    }
}

void QD_SceneRenderer::CollectOuterNodes(const LRV_Frustum& frustum, const QD_NodePath& path, int flags)
{
    const QD_NodePath::NodeList& levels = path.path;
    QD_Transform world;
    int offset = 0;
    for (size_t i = 0; i + 1 < levels.size(); ++i) {
        const std::shared_ptr<QD_XformNode>& level = levels[i];
        if (!level || (i > 0 && IsHidden(*level)))
            return;
        world = QD_Transform::Multiply(world, QD_PackedTransform::ToTransform(level->transform));
        if (!IsGroupNode(level->child.get()))
            return;
        const QD_GroupNode& group = static_cast<const QD_GroupNode&>(*level->child);
        if (!BoxInFrustum(frustum, world, group.contentBox))
            return;
        int flat = offset;
        for (const std::shared_ptr<QD_XformNode>& child : group.children) {
            if (child == levels[i + 1])
                offset = flat;
            else if (child)
                CollectSubtree(frustum, child, world, -1, flat, flags);
            flat = AddCount(flat, LeafCount(child));
        }
    }
}

void QD_SceneRenderer::CollectSubtree(const LRV_Frustum& frustum, const std::shared_ptr<QD_XformNode>& node,
                                      const QD_Transform& transform, int childIndex, int flatIndex, int flags)
{
    int flat = flatIndex;
    for (QD_TransformNodeIterator it(node, transform); !it.Done(); it.Next()) {
        const QD_XformNode& x = *it.Current();
        const QD_ContentNode* content = x.child.get();
        if (!content)
            continue;
        if (IsHidden(x) || !BoxInFrustum(frustum, it.World(), content->contentBox)) {
            flat = AddCount(flat, content->leafCount);
            it.SkipChildren();
            continue;
        }
        if (!IsShapeNode(content))
            continue;
        const std::shared_ptr<QD_ShapeModel>& owner = static_cast<const QD_ShapeNode*>(content)->model;
        QD_ShapeModel* model = owner.get();
        const int index = flat;
        flat = AddCount(flat, 1);
        if (!model)
            continue;
        if (!m_scratch)
            m_scratch = std::make_unique<QD_MeshScratch>();
        // The faces are built as the model's buffer is made (PrepareFaces),
        // one model after the other; the edges here, alone.
        if (flags & kDrawEdges)
            model->UpdateEdges(*m_scratch);
        if (model->voxels.count <= 0 || model->id < 0 || size_t(model->id) >= m_modelSlots.size())
            continue;
        QD_ShapeModel*& slot = m_modelSlots[size_t(model->id)];
        if (!slot) {
            slot = model;
            m_slotOwners[size_t(model->id)] = owner;
            model->instanceHead = -1;
        }
        QD_Transform centring;
        for (int i = 0; i < 3; ++i)
            centring.t[i] = -(model->size[i] / 2);
        const QD_Transform t = QD_Transform::Multiply(it.World(), centring);
        Instance instance;
        std::copy(t.r, t.r + 9, instance.rotation);
        std::copy(t.t, t.t + 3, instance.translation);
        instance.childIndex = childIndex;
        instance.flatIndex = index;
        instance.next = model->instanceHead;
        model->instanceHead = int(m_instances.size());
        m_instances.push_back(instance);
    }
}

void QD_SceneRenderer::DrawLists(GLuint program, int flags)
{
    if (program == 0)
        return;
    QD_FacePlane planes[6];
    for (int k = 0; k < 6; ++k)
        planes[k] = FacePlane(k);
    // The instances nearest first, each with the directions that may face
    // the eye.
    const ViewEye eye = CurrentViewEye();
    m_drawOrder.clear();
    for (size_t s = 0; s < m_modelSlots.size(); ++s) {
        const QD_ShapeModel* model = m_modelSlots[s];
        if (!model || s >= m_slotFaces.size() || !m_slotFaces[s])
            continue;
        for (int i = model->instanceHead; i >= 0 && size_t(i) < m_instances.size(); i = m_instances[size_t(i)].next)
            m_drawOrder.push_back({eye.Distance(m_instances[size_t(i)], model->size), s, i});
    }
    std::stable_sort(m_drawOrder.begin(), m_drawOrder.end(),
                     [](const DrawItem& a, const DrawItem& b) { return a.distance < b.distance; });
    // The faces coloured by their rectangles with program, then the plain
    // faces with theirs (coloured from their cells, on texture unit 1).
    const GLuint plainProgram = PlainProgramFor(program);
    const WindowToWorld windowToWorld = CurrentWindowToWorld();
    for (const bool plain : {false, true}) {
        const GLuint p = plain ? plainProgram : program;
        if (p == 0)
            continue;
        if (plain)
            R_Uniforms(p).Int("g_cells", 1);
        const GLint rotLocation = GLEntryTable::glGetUniformLocation(p, "g_rot");
        const GLint originLocation = GLEntryTable::glGetUniformLocation(p, "g_origin");
        const GLint faceLocation = GLEntryTable::glGetUniformLocation(p, "g_face");
        const GLint planeLocation = GLEntryTable::glGetUniformLocation(p, "g_plane");
        const GLint axisPLocation = GLEntryTable::glGetUniformLocation(p, "g_axisP");
        const GLint axisQLocation = GLEntryTable::glGetUniformLocation(p, "g_axisQ");
        const GLint attribute = GLEntryTable::glGetAttribLocation(p, "a_face");
        const GLint windowToCells = plain ? GLEntryTable::glGetUniformLocation(p, "g_window_to_cells") : -1;
        const QD_FaceBuffers::Entry* bound = nullptr;
        for (const DrawItem& item : m_drawOrder) {
            const QD_CellVolumes::Entry* colours = item.slot < m_slotColours.size() ? m_slotColours[item.slot] : nullptr;
            if ((colours != nullptr) != plain)
                continue;
            const QD_ShapeModel* model = m_modelSlots[item.slot];
            const QD_FaceBuffers::Entry* faces = m_slotFaces[item.slot];
            if (faces != bound) {
                m_faceBuffers.Bind(*faces, attribute);
                if (colours) {
                    GLEntryTable::glActiveTexture(GL_TEXTURE1);
                    glBindTexture(GL_TEXTURE_3D, colours->cells.id);
                    GLEntryTable::glActiveTexture(GL_TEXTURE0);
                }
            }
            bound = faces;
            const int32_t* range = faces->offsets;
            const Instance& in = m_instances[size_t(item.instance)];
            if (flags & kDrawFlatIds)
                SetIdColour(in.flatIndex + 1);
            else if (flags & kDrawChildIds)
                SetIdColour(in.childIndex + 1);
            SetInstanceTransform(rotLocation, originLocation, in.rotation, in.translation);
            if (windowToCells >= 0) {
                const std::array<float, 16> toCells = windowToWorld.ToCells(in);
                GLEntryTable::glUniformMatrix4fv(windowToCells, 1, GL_FALSE, toCells.data());
            }
            const int facing = eye.FacingDirections(in, model->size);
            for (int k = 0; k < 6; ++k) {
                if (range[k + 1] <= range[k] || !(facing & (1 << k)))
                    continue;
                glNormal3fv(kFaceNormals[k]);
                GLEntryTable::glUniform1i(faceLocation, k);
                GLEntryTable::glUniform3fv(planeLocation, 1, planes[k].plane);
                GLEntryTable::glUniform3fv(axisPLocation, 1, planes[k].axisP);
                GLEntryTable::glUniform3fv(axisQLocation, 1, planes[k].axisQ);
                m_faceBuffers.DrawDirection(*faces, k, attribute);
            }
        }
        m_faceBuffers.throttle.End();
        if (attribute >= 0)
            GLEntryTable::glDisableVertexAttribArray(GLuint(attribute));
        // What the program draws next (the pick's child boxes) comes from gl_Vertex.
        GLEntryTable::glUniform1i(faceLocation, -1);
        if (plain) {
            GLEntryTable::glActiveTexture(GL_TEXTURE1);
            glBindTexture(GL_TEXTURE_3D, 0);
            GLEntryTable::glActiveTexture(GL_TEXTURE0);
            GLEntryTable::glUseProgram(program);
        }
    }
    GLEntryTable::glBindBuffer(GL_ARRAY_BUFFER, 0);
    GLEntryTable::glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    DrawCells(program, flags);
}

int QD_SceneRenderer::FacingDirections(const Instance& in, const LRV_Vec3i& size)
{
    return CurrentViewEye().FacingDirections(in, size);
}

void QD_SceneRenderer::DrawCells(GLuint faceProgram, int flags)
{
    const GLuint program = CellProgramFor(faceProgram);
    if (program == 0 || std::none_of(m_slotCells.begin(), m_slotCells.end(), [](auto* c) { return c != nullptr; }))
        return;
    const R_Uniforms u(program);
    const GLint rotLocation = u.Location("g_rot");
    const GLint originLocation = u.Location("g_origin");
    u.Int("g_face", -1);
    u.Int("g_cells", 1);
    u.Int("tex_df", 2);
    // What a polygon offset in force would add to the faces' depths.
    GLfloat factor = 0, units = 0;
    if (glIsEnabled(GL_POLYGON_OFFSET_FILL)) {
        glGetFloatv(GL_POLYGON_OFFSET_FACTOR, &factor);
        glGetFloatv(GL_POLYGON_OFFSET_UNITS, &units);
    }
    // A unit is two steps of the 24-bit depth buffer, as the driver counts it.
    u.Vec2("g_depth_offset", factor, float(double(units) * 2.0 / 16777215.0));
    const GLint windowToCells = u.Location("g_window_to_cells");
    const GLint facingLocation = u.Location("g_facing");
    const WindowToWorld windowToWorld = CurrentWindowToWorld();
    const ViewEye eye = CurrentViewEye();
    glEnable(GL_CULL_FACE);
    glFrontFace(GL_CCW);
    glEnableClientState(GL_VERTEX_ARRAY);
    for (size_t s = 0; s < m_modelSlots.size(); ++s) {
        const QD_ShapeModel* model = m_modelSlots[s];
        const QD_CellVolumes::Entry* cells = s < m_slotCells.size() ? m_slotCells[s] : nullptr;
        if (!model || !cells)
            continue;
        const LRV_Vec3i n = cells->size;
        u.Vec3("g_size", float(n[0]), float(n[1]), float(n[2]));
        u.Vec3("g_inv_cells", 1.0f / float(n[0]), 1.0f / float(n[1]), 1.0f / float(n[2]));
        const LRV_Vec3i b = LRV_Vec3i(cells->blocks.size[0], cells->blocks.size[1], cells->blocks.size[2]);
        u.Vec3("inv_df_size", 1.0f / float(b[0]), 1.0f / float(b[1]), 1.0f / float(b[2]));
        GLEntryTable::glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_3D, cells->cells.id);
        GLEntryTable::glActiveTexture(GL_TEXTURE2);
        glBindTexture(GL_TEXTURE_3D, cells->blocks.id);
        // The box's twelve triangles, counter-clockwise seen from outside.
        float box[36 * 3];
        CellBoxTriangles(n, box);
        glVertexPointer(3, GL_FLOAT, 0, box);
        for (int i = model->instanceHead; i >= 0 && size_t(i) < m_instances.size(); i = m_instances[size_t(i)].next) {
            const Instance& in = m_instances[size_t(i)];
            if (flags & kDrawFlatIds)
                SetIdColour(in.flatIndex + 1);
            else if (flags & kDrawChildIds)
                SetIdColour(in.childIndex + 1);
            SetInstanceTransform(rotLocation, originLocation, in.rotation, in.translation);
            const std::array<float, 16> toCells = windowToWorld.ToCells(in);
            GLEntryTable::glUniformMatrix4fv(windowToCells, 1, GL_FALSE, toCells.data());
            GLEntryTable::glUniform1i(facingLocation, eye.FacingDirections(in, n));
            // The far faces: those facing away, which a turn that mirrors
            // shows with the other winding.
            glCullFace(Determinant(in.rotation) > 0 ? GL_FRONT : GL_BACK);
            glDrawArrays(GL_TRIANGLES, 0, 36);
        }
    }
    glDisableClientState(GL_VERTEX_ARRAY);
    glCullFace(GL_BACK);
    glDisable(GL_CULL_FACE);
    GLEntryTable::glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_3D, 0);
    GLEntryTable::glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_3D, 0);
    GLEntryTable::glActiveTexture(GL_TEXTURE0);
    GLEntryTable::glUseProgram(faceProgram);
}

void QD_SceneRenderer::DrawEdgeLists()
{
    glEnableClientState(GL_VERTEX_ARRAY);
    glMatrixMode(GL_MODELVIEW);
    for (const QD_ShapeModel* model : m_modelSlots) {
        if (!model || model->edgesDirty || model->edgeVertices.empty())
            continue;
        glVertexPointer(4, GL_SHORT, 0, model->edgeVertices.data());
        for (int i = model->instanceHead; i >= 0 && size_t(i) < m_instances.size(); i = m_instances[size_t(i)].next) {
            const Instance& in = m_instances[size_t(i)];
            // Column-major 4 x 4 of the instance.
            float m[16] = {};
            for (int r = 0; r < 3; ++r) {
                for (int c = 0; c < 3; ++c)
                    m[c * 4 + r] = float(in.rotation[r * 3 + c]);
                m[12 + r] = float(in.translation[r]);
            }
            m[15] = 1.0f;
            glPushMatrix();
            glMultMatrixf(m);
            glDrawArrays(GL_LINES, 0, GLsizei(model->edgeVertices.size()));
            glPopMatrix();
        }
    }
    glDisableClientState(GL_VERTEX_ARRAY);
}

void QD_SceneRenderer::DrawChildBoxes(const QD_XformNode& groupNode, const QD_Transform& transform, bool withIds)
{
    if (!IsGroupNode(groupNode.child.get()))
        return;
    const QD_GroupNode& group = static_cast<const QD_GroupNode&>(*groupNode.child);
    if (group.children.empty())
        return;
    const int wire = g_editorGlobals.m_rmFlags & kRmWire;
    R_VertexBatch& batch = m_boxBatch;
    batch.mode = GL_LINES;

    // pass 0: the selected children; pass 1 (wire frames): the visible others.
    for (int pass = 0; pass < (wire ? 2 : 1); ++pass) {
        batch.Clear();
        int e = 0;
        for (const std::shared_ptr<QD_XformNode>& child : group.children) {
            ++e;
            if (!child || !child->child)
                continue;
            if (pass == 0 ? !child->selected : (child->selected || IsHidden(*child)))
                continue;
            const QD_Transform t =
                QD_Transform::Multiply(transform, QD_PackedTransform::ToTransform(child->transform));
            const QD_IntBox box = QD_IntBox::Transformed(t, child->child->contentBox);
            if (box.IsEmpty())
                continue;
            if (withIds) {
                float rgb[3];
                EncodePickId(e, rgb);
                batch.SetColour(rgb[0], rgb[1], rgb[2], 1.0f);
            } else if (pass == 0) {
                batch.SetColour(0.9f, 0.9f, 0.9f, 0.5f);
            } else {
                const LRV_RGBA8 c = child->layer ? child->layer->colour : LRV_RGBA8(128, 128, 128, 255);
                batch.SetColour(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f);
            }
            AddFloatBox(batch, box);
        }
        if (batch.Count() == 0)
            continue;
        const bool blended = !withIds && pass == 0 && !wire;
        glLineWidth(withIds ? 3.0f : (pass == 1 ? 1.2f : (wire ? 2.4f : 1.5f)));
        if (blended) {
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        }
        batch.Draw();
        if (blended)
            glDisable(GL_BLEND);
    }
    glLineWidth(1.0f);
}

void QD_SceneRenderer::DrawGround(const R_View& view)
{
    R_VertexBatch& batch = m_groundBatch;
    const LRV_RGBA8 ground = g_editorGlobals.m_groundColor;
    const bool above = view.orthographic ? view.axisZ[2] > 0.0f : view.position[2] > 0.0f;
    if (ground.a != 0 && above) {
        batch.Clear();
        batch.mode = GL_QUADS;
        batch.SetColour(ground.r / 255.0f, ground.g / 255.0f, ground.b / 255.0f, ground.a / 255.0f);
        batch.AddRectQuad(LRV_Rect{-1000, -1000, 1000, 1000});
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        batch.Draw();
        glDisable(GL_BLEND);
    }

    batch.mode = GL_LINES;
    batch.SetColour(0.1f, 0.1f, 0.1f, 1.0f);
    auto drawLines = [&batch](float width, auto&& fill) {
        batch.Clear();
        fill();
        glLineWidth(width);
        batch.Draw();
    };
    drawLines(1.5f, [&] {
        AddSquare(batch, 1000);
        AddSquare(batch, 250);
    });
    drawLines(3.0f, [&] {
        AddLine(batch, 0, 0, -1000, 0);
        AddLine(batch, 0, 0, 0, -1000);
        AddLine(batch, 0, 0, 1000, 0);
        AddLine(batch, 0, 0, 0, 1000);
    });
    drawLines(1.0f, [&] {
        for (int i = -250; i <= 250; i += 50) {
            AddLine(batch, float(i), -250, float(i), 250);
            AddLine(batch, -250, float(i), 250, float(i));
        }
    });
    glLineWidth(1.0f);
}

// ---------------------------------------------------------------------------
// The render pass

void QD_SceneRenderer::Draw(const LRV_Rect&, R_View view, const std::shared_ptr<QD_Scene>& scene,
                            const QD_NodePath& path)
{
    m_sceneNode.Update();
    m_faceBuffers.DropExpired();
    m_cellVolumes.DropExpired();
    m_plainColours.DropExpired();
    CountSceneNodes(scene.get());
    const QD_EditorGlobals& g = g_editorGlobals;
    const int rm = g.m_rmFlags;

    glEnable(GL_MULTISAMPLE);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    if (rm & kRmEdge) {
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(1, 1);
    }

    if (m_faceProgram != 0) {
        // The faces' programs, by faces, plain faces and cells, shade alike.
        const LRV_Vec3f light = LRV_Vec3f(1.3f, -1.5f, 1.7f).Normalized();
        const float bg[3] = {g.m_bgColor.r / 255.0f, g.m_bgColor.g / 255.0f, g.m_bgColor.b / 255.0f};
        auto setFade = [&](float w) {
            for (GLuint program : {m_cellProgram, m_plainFaceProgram, m_faceProgram})
                R_Uniforms(program).Vec4("g_fade", bg[0], bg[1], bg[2], w);
        };
        for (GLuint program : {m_cellProgram, m_plainFaceProgram, m_faceProgram}) {
            R_Uniforms u(program);
            u.Vec3("g_light", light[0], light[1], light[2]);
            u.Vec3("g_ambient", g.m_ambientColor);
            u.Vec4("g_grid", g.m_gridColor.r / 255.0f, g.m_gridColor.g / 255.0f, g.m_gridColor.b / 255.0f, 0.8f);
            u.Vec4("option_shading", 0, 0, (rm & kRmConst) ? 1.0f : 0.0f, 0);
            u.Vec4("option_line", (rm & kRmGrid) ? 1.0f : 0.0f, 0, 0, 0);
            u.Int("g_tex_pal", 0);
        }
        GLEntryTable::glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_1D, m_paletteTexture.id);

        // The faded nodes outside the open group give way, at equal depth,
        // to what is drawn after them: a model at the same place as the
        // model open in the editor (a copy left in place) must not cover it
        // with its faded faces.
        BuildDrawLists(view, path, kDrawOuterNodes);
        setFade((rm & kRmFade) ? g.m_bgFade : 1.0f);
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(2, 4);
        DrawLists(m_faceProgram, 0);
        if (rm & kRmEdge) {
            glPolygonOffset(1, 1);
        } else {
            glPolygonOffset(0, 0);
            glDisable(GL_POLYGON_OFFSET_FILL);
        }

        BuildDrawLists(view, path, kDrawOpenGroup | ((rm & kRmEdge) ? kDrawEdges : 0));
        setFade(1.0f);
        DrawLists(m_faceProgram, 0);

        glBindTexture(GL_TEXTURE_1D, 0);
        GLEntryTable::glUseProgram(0);
    }

    if (rm & kRmEdge) {
        glPolygonOffset(0, 0);
        glDisable(GL_POLYGON_OFFSET_FILL);
        glDepthMask(GL_FALSE);
        glLineWidth(1.8f);
        glColor4ub(g.m_edgeColor.r, g.m_edgeColor.g, g.m_edgeColor.b, g.m_edgeColor.a);
        DrawEdgeLists();
        glLineWidth(1.0f);
    }

    if (!path.path.empty() && path.path.back() && path.GetOpenGroup()) {
        glDepthMask(GL_TRUE);
        DrawChildBoxes(*path.path.back(), path.GetWorldTransform(), false);
        glDepthMask(GL_FALSE);
        DrawGround(view);
    }
    glDepthMask(GL_TRUE);
    glDisable(GL_DEPTH_TEST);
    glColor4f(1, 1, 1, 1);
}

// ---------------------------------------------------------------------------
// Picks

bool QD_SceneRenderer::RenderPickPass(const std::shared_ptr<QD_Scene>& scene, const QD_NodePath& path, int flags,
                                      const LRV_Rect& rect, R_View view, const LRV_Vec2f& cursor, int windowSize,
                                      GLuint program, float zLimit)
{
    m_sceneNode.Update();
    m_faceBuffers.DropExpired();
    m_cellVolumes.DropExpired();
    m_plainColours.DropExpired();
    m_pickTexels.Resize(m_pickSize * m_pickSize * 4);
    std::fill(m_pickTexels.begin(), m_pickTexels.end(), 0.0f);
    const float w = rect.Width(), h = rect.Height();
    if (!scene || !scene->root || program == 0 || m_pickFramebuffer == 0 || !(w > 0.0f && h > 0.0f) ||
        view.IsEmpty())
        return false;

    const int size = std::clamp(windowSize, 1, m_pickSize);
    const float half = float(size) * 0.5f;
    LRV_Rect window{(cursor[0] - half - rect.x0) / w, (cursor[1] - half - rect.y0) / h,
                    (cursor[0] + half - rect.x0) / w, (cursor[1] + half - rect.y0) / h};
    view.ZoomToRect(window);

    glPushAttrib(GL_ENABLE_BIT | GL_VIEWPORT_BIT | GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_LINE_BIT |
                 GL_CURRENT_BIT);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();

    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glDisable(GL_MULTISAMPLE);
    glDisable(GL_BLEND);
    for (GLuint p : {CellProgramFor(program), PlainProgramFor(program), program})
        R_Uniforms(p).Float("zbuffer", zLimit - 0.1f);

    GLEntryTable::glBindFramebuffer(GL_FRAMEBUFFER, m_pickFramebuffer);
    glClearColor(0, 0, 0, 0);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glViewport(0, 0, size, size);
    R_LoadViewMatrices(view);

    CountSceneNodes(scene.get());
    BuildDrawLists(view, path, flags);
    DrawLists(program, flags);
    if ((flags & kDrawChildBoxIds) && !path.path.empty() && path.path.back()) {
        const int identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        const int zero[3] = {0, 0, 0};
        SetInstanceTransform(GLEntryTable::glGetUniformLocation(program, "g_rot"),
                             GLEntryTable::glGetUniformLocation(program, "g_origin"), identity, zero);
        DrawChildBoxes(*path.path.back(), path.GetWorldTransform(), true);
    }

    GLEntryTable::glBindFramebuffer(GL_FRAMEBUFFER, 0);
    GLEntryTable::glUseProgram(0);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopAttrib();

    GLEntryTable::glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, m_pickTexture.id);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_FLOAT, m_pickTexels.data);
    glBindTexture(GL_TEXTURE_2D, 0);
    return true;
}

void QD_SceneRenderer::PickChildNode(const std::shared_ptr<QD_Scene>& scene, const QD_NodePath& path,
                                     const LRV_Rect& rect, const R_View& view, const LRV_Vec2f& cursor,
                                     QD_VoxelHit& hit, float zLimit)
{
    const QD_GroupNode* group = path.GetOpenGroup();
    if (!group || group->children.empty())
        return;
    const int children = int(group->children.size());
    RenderPickPass(scene, path, kDrawChildIds | kDrawChildBoxIds | kDrawOpenGroup, rect, view, cursor, m_pickSize,
                   m_infoPickProgram, zLimit);
    for (int i = 0; i < m_pickSize * m_pickSize; ++i) {
        const float* t = &m_pickTexels[i * 4];
        const int id = DecodePickId(t[0], t[1]);
        if (id < 0 || id >= children)
            continue;
        if (hit.node >= 0 && hit.distance < t[2])
            continue;
        hit.node = id;
        hit.distance = t[2];
        hit.colour = int(std::floor(t[3] + 0.5f));
        hit.layer = QD_VoxelHit::kSceneVoxel;
    }
    if (hit.node < 0 || hit.node >= children)
        hit.node = -1;
}

bool QD_SceneRenderer::PickNodePath(const std::shared_ptr<QD_Scene>& scene, const QD_NodePath& path, int flags,
                                    const LRV_Rect& rect, const R_View& view, const LRV_Vec2f& cursor,
                                    std::vector<std::shared_ptr<QD_XformNode>>& out, float zLimit)
{
    out.clear();
    // A window of one texel: texel 0 lies under the cursor.
    if (!RenderPickPass(scene, path, flags | kDrawFlatIds, rect, view, cursor, 1, m_infoPickProgram, zLimit))
        return false;
    const int index = DecodePickId(m_pickTexels[0], m_pickTexels[1]);
    FindLeafPath(scene->root, index, out);
    return !out.empty() && out.back() && IsShapeNode(out.back()->child.get());
}

bool QD_SceneRenderer::PickVoxel(const std::shared_ptr<QD_Scene>& scene, const QD_NodePath& path, int flags,
                                 const LRV_Rect& rect, const R_View& view, const LRV_Vec2f& cursor, QD_VoxelHit& hit,
                                 float zLimit)
{
    // A window of one texel: texel 0 lies under the cursor.
    if (!RenderPickPass(scene, path, flags, rect, view, cursor, 1, m_voxelPickProgram, zLimit))
        return false;
    const float* t = &m_pickTexels[0];
    const float faceCode = std::floor(t[3] + 0.5f) - 1.0f;
    if (!(faceCode >= 0.0f && faceCode <= 5.0f))
        return false;
    const int face = int(faceCode);
    hit.face = face;
    hit.layer = QD_VoxelHit::kSceneVoxel;
    const int axis = face / 2;
    for (int i = 0; i < 3; ++i) {
        const float p = std::isfinite(t[i]) ? Clamp(t[i], -1000.0f, 1000.0f) : 0.0f;
        hit.cell[i] = int(std::floor(i == axis ? p + 0.5f : p));
    }
    return true;
}
