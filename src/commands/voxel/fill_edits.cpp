/*
 * Computes a destination volume of the source's size for edits that clear, fill, recolour, invert,
 * flood, grow, shrink or replace a whole model. ParseArgs keeps the colour index, shape or axis
 * modes in the command and Apply reads them later. Apply returns false where the edit has nothing
 * to work on, sizes the destination, and, where the edit has a GPU program, tries that first and
 * computes the cells on the CPU if it does not run. Both paths are meant to give the same cells,
 * so a change to a snippet needs the same change in its CPU rule.
 */
#include "commands/voxel/fill_edits.h"

#include "base/text.h"
#include "commands/voxel/map_edit.h"
#include "editor/command_args.h"
#include "editor/editor_globals.h"
#include "render/gl_uniform.h"
#include "scene/volume.h"

#include <algorithm>
#include <cmath>

const LRV_ClassInfo QD_CMD_Clear::classInfo{"QD_CMD_Clear", &QD_CMD_ModelEdit::classInfo};
const LRV_ClassInfo QD_CMD_Full::classInfo{"QD_CMD_Full", &QD_CMD_ModelEdit::classInfo};
const LRV_ClassInfo QD_CMD_Fill::classInfo{"QD_CMD_Fill", &QD_CMD_ModelEdit::classInfo};
const LRV_ClassInfo QD_CMD_Reverse::classInfo{"QD_CMD_Reverse", &QD_CMD_ModelEdit::classInfo};
const LRV_ClassInfo QD_CMD_RemoveByColor::classInfo{"QD_CMD_RemoveByColor", &QD_CMD_ModelEdit::classInfo};
const LRV_ClassInfo QD_CMD_FloodFill::classInfo{"QD_CMD_FloodFill", &QD_CMD_ModelEdit::classInfo};
const LRV_ClassInfo QD_CMD_Dilation::classInfo{"QD_CMD_Dilation", &QD_CMD_ModelEdit::classInfo};
const LRV_ClassInfo QD_CMD_Erosion::classInfo{"QD_CMD_Erosion", &QD_CMD_ModelEdit::classInfo};
const LRV_ClassInfo QD_CMD_Prim::classInfo{"QD_CMD_Prim", &QD_CMD_ModelEdit::classInfo};

namespace {

// Every cell of the destination, already of the source's size, from its
// source cell.
template <typename F>
void MapCells(const QD_Volume& source, QD_Volume& destination, F rule)
{
    // Each factor is widened before multiplying, so a large volume does not overflow int. The
    // count comes from the size, not from the length of the cell array.
    const size_t n = size_t(source.size[0]) * size_t(source.size[1]) * size_t(source.size[2]);
    const uint8_t* s = source.cells.data();
    uint8_t* d = destination.cells.data();
    for (size_t i = 0; i < n; ++i)
        d[i] = rule(s[i]);
}

// A whole-volume edit whose cells follow from their own source cell: the
// program when it runs, else the rule on the CPU.
template <typename F>
bool MapWholeVolume(QD_Env* env, QD_EditProgram& program, const QD_SetUniforms& uniforms, const QD_Volume& source,
                    QD_Volume& destination, F rule)
{
    // Both paths write into cells that must already exist, so the resize comes before either.
    destination.Resize(source.size);
    if (!RunEditProgram(env, program, uniforms, source, destination, WholeBox(source.size), WholeBox(source.size)))
        MapCells(source, destination, rule);
    return true;
}

// The snippets handle cell values as floats, so the colour index is sent as one. Whole numbers up
// to 255 are exact in a float, which lets the shaders compare colours with ==.
void SetColour(const R_Uniforms& u, const char* name, int colour) { u.Float(name, float(colour)); }

// The neighbour offsets of the axis modes as the programs' uniforms.
void SetOffsets(const R_Uniforms& u, const int modes[3])
{
    LRV_Vec3f offsets[26];
    const int count = MakeNeighborOffsetsF(modes, offsets);
    // A cell has at most 3 * 3 * 3 - 1 = 26 neighbours. The whole array is sent each time,
    // zero-filled past count, and "num" tells the shader where to stop. Offset i takes floats 3i
    // to 3i + 2, so offset 2 sits at 6, 7 and 8.
    float flat[26 * 3] = {};
    for (int i = 0; i < count; ++i)
        for (int k = 0; k < 3; ++k)
            flat[3 * i + k] = offsets[i][k];
    u.Int("num", count);
    u.Vec3Array("offsets", flat, 26);
}

// All three modes can be 0 after a successful parse, for instance from a lone "+" or from blanks,
// so Apply has to check.
bool AnyMode(const int modes[3]) { return modes[0] || modes[1] || modes[2]; }

const char* const kFillSnippet = R"(
uniform float color;
float map( vec3 dst_p )
{
    return voxel( dst_p ) > 0.0 ? color : 0.0;
}
)";

const char* const kReverseSnippet = R"(
uniform float color;
float map( vec3 dst_p )
{
    return voxel( dst_p ) > 0.0 ? 0.0 : color;
}
)";

// With dst_color equal to 0 this deletes the colour; cells of other colours pass through
// unchanged.
const char* const kRemoveByColorSnippet = R"(
uniform float src_color;
uniform float dst_color;
float map( vec3 dst_p )
{
    float v = voxel( dst_p );
    return v == src_color ? dst_color : v;
}
)";

// Solid cells keep their own colour and only empty ones can take the new one. Neighbours are read
// from the source, so one run grows by a single step of the offsets. The loop has a constant bound
// with a break at num, the form that older GLSL dialects require.
const char* const kDilationSnippet = R"(
uniform int num;
uniform vec3 offsets[26];
uniform float color;
float map( vec3 dst_p )
{
    float v = voxel( dst_p );
    if ( v > 0.0 )
        return v;
    for ( int i = 0; i < 26; ++i ) {
        if ( i >= num )
            break;
        if ( voxel( dst_p + offsets[i] ) > 0.0 )
            return color;
    }
    return 0.0;
}
)";

// The counterpart of dilation: a solid cell with at least one empty neighbour becomes color, which
// the erosion command sets to 0. Empty cells stay empty.
const char* const kErosionSnippet = R"(
uniform int num;
uniform vec3 offsets[26];
uniform float color;
float map( vec3 dst_p )
{
    float v = voxel( dst_p );
    if ( v == 0.0 )
        return 0.0;
    for ( int i = 0; i < 26; ++i ) {
        if ( i >= num )
            break;
        if ( voxel( dst_p + offsets[i] ) == 0.0 )
            return color;
    }
    return v;
}
)";

// One program per shape; q is the cell centre over the volume size, u the
// same from -1 to 1. InsidePrimitive repeats the arithmetic.
#define QD_PRIM_PROGRAM(test)                                                                                          \
    "uniform float color;\n"                                                                                           \
    "float map( vec3 dst_p )\n"                                                                                        \
    "{\n"                                                                                                              \
    "    vec3 q = dst_p / dst_vol_size;\n"                                                                             \
    "    vec3 u = q * 2.0 - 1.0;\n"                                                                                    \
    "    return ( " test " ) ? color : 0.0;\n"                                                                         \
    "}\n"

// Indexed by m_shape, so the order must match the shape constants, the cases of InsidePrimitive
// and the names in QD_CMD_Prim::ParseArgs.
const char* const kPrimSnippets[4] = {
    QD_PRIM_PROGRAM("u.x * u.x + u.y * u.y + u.z * u.z <= 1.0"),
    QD_PRIM_PROGRAM("u.x * u.x + u.y * u.y <= 1.0"),
    QD_PRIM_PROGRAM("u.x * u.x + u.y * u.y <= ( 1.0 - q.z ) * ( 1.0 - q.z )"),
    QD_PRIM_PROGRAM("abs( u.x ) + q.z <= 1.0 && abs( u.y ) + q.z <= 1.0"),
};
#undef QD_PRIM_PROGRAM

} // namespace

// Parses the axes or refuses with a message that quotes the text. The quote is trimmed, cut to 40
// characters and has its line breaks escaped, so that long or multi-line input still gives a short
// one-line message. Null text is quoted as empty.
bool ReadAxisModes(QD_ICMD& command, const char* text, int modes[3])
{
    if (ParseAxisModes(text, modes))
        return true;
    std::string word = text ? text : "";
    TrimString(&word);
    CutToUtf8Characters(&word, 40);
    return command.Refuse("axes must be letters x, y, z, each with an optional + or -, not '" +
                          EscapeLineBreaks(word) + "'");
}

// Turns axis letters into one mode per axis: 1 for "+", -1 for "-", 2 for a letter without a sign,
// 0 for an axis not named. "x-y" gives {2, -1, 0}. Empty text selects all three axes with mode 2,
// while null fails. When parsing fails, modes may already be partly written.
bool ParseAxisModes(const char* text, int modes[3])
{
    if (!text)
        return false;
    if (!*text) {
        modes[0] = modes[1] = modes[2] = 2;
        return true;
    }
    modes[0] = modes[1] = modes[2] = 0;
    // A sign waits for the next letter, across blanks too, so "- x" gives -1. Of several signs in
    // a row the last one counts.
    int sign = 0;
    for (const char* p = text; *p; ++p) {
        const char c = LowerASCII(*p);
        if (c == '+') {
            sign = 1;
        } else if (c == '-') {
            sign = -1;
        } else if (int axis = QD_AxisOfLetter(c); axis >= 0) {
            // Naming an axis twice keeps the later mode: "x+x" ends as 1.
            modes[axis] = sign ? sign : 2;
            // Used up here, so that a sign applies to one letter only: in "+xy" x gets 1 and y
            // gets 2.
            sign = 0;
        } else if (static_cast<unsigned char>(c) > 0x20) {
            return false;
        }
    }
    return true;
}

// Tests the cell's centre, not its corners, in coordinates scaled to the volume, so the shape
// stretches to fill a box of any proportions. Along a side of 4 the centres give q = 0.125, 0.375,
// 0.625, 0.875 and u = -0.75, -0.25, 0.25, 0.75. A corner cell of a 4 x 4 x 4 ellipsoid sums to 3
// * 0.5625 = 1.6875 and is outside. An unknown shape contains nothing.
bool InsidePrimitive(int shape, const LRV_Vec3i& cell, const LRV_Vec3i& size)
{
    float q[3], u[3];
    for (int i = 0; i < 3; ++i) {
        q[i] = (float(cell[i]) + 0.5f) / float(size[i]);
        u[i] = q[i] * 2.0f - 1.0f;
    }
    switch (shape) {
    case QD_CMD_Prim::kEllipsoid: return u[0] * u[0] + u[1] * u[1] + u[2] * u[2] <= 1.0f;
    case QD_CMD_Prim::kCylinder: return u[0] * u[0] + u[1] * u[1] <= 1.0f;
    // The radius shrinks linearly from 1 at the bottom to 0 at the top; both sides are squared to
    // avoid a root. With q[2] = 0.125 the limit is 0.875 * 0.875 = 0.765625.
    case QD_CMD_Prim::kCone: return u[0] * u[0] + u[1] * u[1] <= (1.0f - q[2]) * (1.0f - q[2]);
    // Each layer is a square whose half-width is 1 - q[2]. In a volume 4 cells wide and high the
    // top layer has half-width 0.125, less than the nearest centre at 0.25, so it stays empty.
    case QD_CMD_Prim::kPyramid: return std::abs(u[0]) + q[2] <= 1.0f && std::abs(u[1]) + q[2] <= 1.0f;
    default: return false;
    }
}

// ---- zero ----

bool QD_CMD_Clear::ParseArgs(const char* args) { return QD_NoArguments(*this, args); }

bool QD_CMD_Clear::Apply(const QD_Volume& source, QD_Volume& destination)
{
    // An already empty volume has nothing to clear, so no edit is made.
    if (source.isEmpty)
        return false;
    destination.Resize(source.size);
    destination.Clear();
    return true;
}

// ---- full ----

bool QD_CMD_Full::ParseArgs(const char* args)
{
    return ParseColorIndex(args, &m_color);
}

// Overwrites every cell whatever it held, so unlike fill it also works on an empty volume.
bool QD_CMD_Full::Apply(const QD_Volume& source, QD_Volume& destination)
{
    destination.Resize(source.size);
    std::fill(destination.cells.begin(), destination.cells.end(), uint8_t(m_color));
    return true;
}

// ---- fill ----

bool QD_CMD_Fill::ParseArgs(const char* args)
{
    return ParseColorIndex(args, &m_color);
}

bool QD_CMD_Fill::Apply(const QD_Volume& source, QD_Volume& destination)
{
    if (source.isEmpty)
        return false;
    // Static, so one program object serves every later call; the colour changes per call and
    // therefore goes in as a uniform.
    static QD_EditProgram program{kFillSnippet};
    const auto uniforms = [&](const R_Uniforms& u) { SetColour(u, "color", m_color); };
    const uint8_t c = uint8_t(m_color);
    return MapWholeVolume(m_env, program, uniforms, source, destination, [c](uint8_t s) { return s ? c : uint8_t(0); });
}

// ---- rev ----

bool QD_CMD_Reverse::ParseArgs(const char* args)
{
    return ParseColorIndex(args, &m_color);
}

// Has no check for an empty source, because inverting an empty volume validly gives a full one.
bool QD_CMD_Reverse::Apply(const QD_Volume& source, QD_Volume& destination)
{
    static QD_EditProgram program{kReverseSnippet};
    const auto uniforms = [&](const R_Uniforms& u) { SetColour(u, "color", m_color); };
    const uint8_t c = uint8_t(m_color);
    return MapWholeVolume(m_env, program, uniforms, source, destination, [c](uint8_t s) { return s ? uint8_t(0) : c; });
}

// ---- del_col ----

bool QD_CMD_RemoveByColor::ParseArgs(const char* args)
{
    return ParseColorIndex(args, &m_color);
}

bool QD_CMD_RemoveByColor::Apply(const QD_Volume& source, QD_Volume& destination)
{
    if (source.isEmpty)
        return false;
    const uint8_t c = uint8_t(m_color);
    const auto end = source.cells.begin() + ptrdiff_t(source.CellCount());
    // Searching first turns a colour that does not occur into a refusal with a reason, instead of
    // an edit that changes nothing.
    if (std::find(source.cells.begin(), end, c) == end)
        return Refuse("no voxel has that colour");
    static QD_EditProgram program{kRemoveByColorSnippet};
    const auto uniforms = [&](const R_Uniforms& u) {
        SetColour(u, "src_color", m_color);
        SetColour(u, "dst_color", 0);
    };
    return MapWholeVolume(m_env, program, uniforms, source, destination,
                          [c](uint8_t s) { return s == c ? uint8_t(0) : s; });
}

// ---- flood ----

bool QD_CMD_FloodFill::ParseArgs(const char* args)
{
    return ParseColorIndex(args, &m_color);
}

// A colour other than 0 fills the enclosed cavities with it; colour 0 does the opposite and
// hollows solids out, leaving the cells that touch outside air. It runs on the CPU only.
bool QD_CMD_FloodFill::Apply(const QD_Volume& source, QD_Volume& destination)
{
    if (source.isEmpty)
        return false;
    const QD_IntBox b = source.GetBoundsInclusive();
    // Inverted bounds mean that no solid cell was found.
    if (b.min[0] > b.max[0])
        return false;
    destination.Resize(source.size);
    // Start from a full copy, since the loop below writes only the cells that match.
    MapCells(source, destination, [](uint8_t s) { return s; });
    QD_Volume work;
    // The work volume has its own origin, so a source cell is looked up there at its position plus
    // offset. Cells outside the bounds cannot be enclosed and need no visit.
    const LRV_Vec3i offset = source.FloodFill(work, b);
    // Work values: 0 enclosed cavity, 2 filled and not touching outside air.
    const uint8_t wanted = m_color ? 0 : 2;
    const uint8_t value = uint8_t(m_color);
    for (int z = b.min[2]; z <= b.max[2]; ++z)
        for (int y = b.min[1]; y <= b.max[1]; ++y)
            for (int x = b.min[0]; x <= b.max[0]; ++x)
                if (work.At(x + offset[0], y + offset[1], z + offset[2]) == wanted)
                    destination.cells[destination.Index(x, y, z)] = value;
    return true;
}

// ---- dil ----

bool QD_CMD_Dilation::ParseArgs(const char* args)
{
    m_color = g_editorGlobals.m_colorIndex;
    return ReadAxisModes(*this, args, m_axisModes);
}

bool QD_CMD_Dilation::Apply(const QD_Volume& source, QD_Volume& destination)
{
    if (source.isEmpty || !AnyMode(m_axisModes))
        return false;
    const size_t n = size_t(source.size[0]) * size_t(source.size[1]) * size_t(source.size[2]);
    if (std::find(source.cells.begin(), source.cells.begin() + ptrdiff_t(n), uint8_t(0)) ==
        source.cells.begin() + ptrdiff_t(n))
        return false; // no empty cell to grow into
    destination.Resize(source.size);
    // The colour and modes are captured by reference and read when the program sets its uniforms,
    // within this call.
    const auto uniforms = [&](const R_Uniforms& u) {
        SetOffsets(u, m_axisModes);
        SetColour(u, "color", m_color);
    };
    static QD_EditProgram program{kDilationSnippet};
    if (RunEditProgram(m_env, program, uniforms, source, destination, WholeBox(source.size),
                       WholeBox(source.size)))
        return true;
    source.Dilate(destination, m_axisModes, m_color);
    return true;
}

// ---- ero ----

bool QD_CMD_Erosion::ParseArgs(const char* args) { return ReadAxisModes(*this, args, m_axisModes); }

bool QD_CMD_Erosion::Apply(const QD_Volume& source, QD_Volume& destination)
{
    if (source.isEmpty || !AnyMode(m_axisModes))
        return false;
    destination.Resize(source.size);
    const auto uniforms = [&](const R_Uniforms& u) {
        SetOffsets(u, m_axisModes);
        SetColour(u, "color", 0);
    };
    static QD_EditProgram program{kErosionSnippet};
    if (RunEditProgram(m_env, program, uniforms, source, destination, WholeBox(source.size),
                       WholeBox(source.size)))
        return true;
    // Start from a copy, so that the loop only has to zero the cells that erode.
    MapCells(source, destination, [](uint8_t s) { return s; });
    const QD_IntBox b = source.GetBoundsInclusive();
    // With no solid cell the copy is already the result.
    if (b.min[0] > b.max[0])
        return true;
    LRV_Vec3i offsets[26];
    const int count = MakeNeighborOffsets(m_axisModes, offsets);
    // A neighbour outside the bounds of the solid cells is empty.
    auto solid = [&](const LRV_Vec3i& c) {
        for (int i = 0; i < 3; ++i)
            if (c[i] < b.min[i] || c[i] > b.max[i])
                return false;
        return source.At(c[0], c[1], c[2]) != 0;
    };
    for (int z = b.min[2]; z <= b.max[2]; ++z)
        for (int y = b.min[1]; y <= b.max[1]; ++y)
            for (int x = b.min[0]; x <= b.max[0]; ++x) {
                const LRV_Vec3i c(x, y, z);
                if (!source.At(x, y, z))
                    continue;
                // Neighbours are tested in the source, never in the destination, so cells removed
                // earlier in the scan do not expose the next ones. With the single offset (1, 0,
                // 0), a row solid at x = 2 to 4 loses only x = 4.
                for (int i = 0; i < count; ++i)
                    if (!solid(c + offsets[i])) {
                        destination.cells[destination.Index(c)] = 0;
                        // One empty neighbour is enough.
                        break;
                    }
            }
    return true;
}

// ---- prim ----

bool QD_CMD_Prim::ParseArgs(const char* args)
{
    // The position in this list becomes m_shape. No length is passed to the search, so the closing
    // nullptr marks the end.
    static const char* const kShapes[] = {"elli", "cyli", "cone", "pyra", nullptr};
    m_color = g_editorGlobals.m_colorIndex;
    QD_ArgReader in(*this, args);
    std::string shape;
    if (!in.Word("shape", &shape))
        return false;
    const int i = FindStringIndexNoCase(kShapes, shape.c_str());
    if (i < 0)
        return Refuse("shape must be elli, cyli, cone or pyra, not " + shape);
    m_shape = i;
    return in.End();
}

bool QD_CMD_Prim::Apply(const QD_Volume& source, QD_Volume& destination)
{
    // Guards the index into programs below, since m_shape is a plain number.
    if (m_shape < kEllipsoid || m_shape > kPyramid)
        return false;
    destination.Resize(source.size);
    const auto uniforms = [&](const R_Uniforms& u) { SetColour(u, "color", m_color); };
    static QD_EditProgram programs[4] = {{kPrimSnippets[0]}, {kPrimSnippets[1]}, {kPrimSnippets[2]}, {kPrimSnippets[3]}};
    if (RunEditProgram(m_env, programs[m_shape], uniforms, source, destination, WholeBox(source.size),
                       WholeBox(source.size)))
        return true;
    // Cells outside the shape are written as 0, so the shape replaces the former content instead
    // of being added to it.
    const LRV_Vec3i& s = destination.size;
    const uint8_t value = uint8_t(m_color);
    for (int z = 0; z < s[2]; ++z)
        for (int y = 0; y < s[1]; ++y)
            for (int x = 0; x < s[0]; ++x)
                destination.cells[destination.Index(x, y, z)] =
                    InsidePrimitive(m_shape, LRV_Vec3i(x, y, z), s) ? value : uint8_t(0);
    return true;
}
