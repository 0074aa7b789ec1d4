// The scene renderer's GLSL: the pieces its programs are joined from, and
// which pieces make each program (QD_SceneProgramTextOf).

#include "render/scene_renderer_glsl.h"

#include "render/model_renderer_glsl.h"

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

// The stages, each a list of pieces ended by a null pointer.
const char* const kFaceVertexStage[] = {kVertexVersion, kInstanceVertex, kFaceLight, kFaceVertex, nullptr};
const char* const kInfoPickVertexStage[] = {kVertexVersion, kInstanceVertex, kInfoPickVertex, nullptr};
const char* const kVoxelPickVertexStage[] = {kVertexVersion, kInstanceVertex, kVoxelPickVertex, nullptr};
const char* const kCellVertexStage[] = {kVertexVersion, kInstanceVertex, kCellVertex, nullptr};
const char* const kFaceFragmentStage[] = {kFragmentVersion, kFaceShading, kRectangleColour, kFaceFragment, nullptr};
const char* const kPickFragmentStage[] = {kFragmentVersion, kPickFragment, nullptr};
const char* const kPlainFaceFragmentStage[] = {kCellVersion,     kFaceShading,  kPlainFaceCell,
                                               kPlainFaceColour, kFaceFragment, nullptr};
const char* const kPlainInfoPickFragmentStage[] = {kCellVersion, kPlainFaceCell, kPlainInfoPickFragment, nullptr};
const char* const kCellFragmentStage[] = {kCellVersion, kFaceShading, kFaceLight,    kCellVolume,
                                          QD_VolumeMarch, kCellHit,   kCellFragment, nullptr};
const char* const kCellInfoPickFragmentStage[] = {kCellVersion, kCellVolume,  QD_VolumeMarch,        kCellHit,
                                                  kCellPickHit, kCellInfoPickFragment, nullptr};
const char* const kCellVoxelPickFragmentStage[] = {kCellVersion, kCellVolume,  QD_VolumeMarch,         kCellHit,
                                                   kCellPickHit, kCellVoxelPickFragment, nullptr};

} // namespace

QD_SceneProgramText QD_SceneProgramTextOf(QD_SceneProgram program)
{
    switch (program) {
    case QD_SceneProgram::kInfoPick:
        return {kInfoPickVertexStage, kPickFragmentStage};
    case QD_SceneProgram::kVoxelPick:
        return {kVoxelPickVertexStage, kPickFragmentStage};
    case QD_SceneProgram::kPlainFace:
        return {kFaceVertexStage, kPlainFaceFragmentStage};
    case QD_SceneProgram::kPlainInfoPick:
        return {kInfoPickVertexStage, kPlainInfoPickFragmentStage};
    case QD_SceneProgram::kCell:
        return {kCellVertexStage, kCellFragmentStage};
    case QD_SceneProgram::kCellInfoPick:
        return {kCellVertexStage, kCellInfoPickFragmentStage};
    case QD_SceneProgram::kCellVoxelPick:
        return {kCellVertexStage, kCellVoxelPickFragmentStage};
    case QD_SceneProgram::kFace:
    default:
        return {kFaceVertexStage, kFaceFragmentStage};
    }
}
