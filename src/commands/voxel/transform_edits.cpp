/*
 * Builds a destination volume from a source layer by flipping, wrapping, scaling, shearing,
 * turning, repeating or mirroring it. Each Apply first returns false for an empty layer or
 * settings it cannot use, then sizes the destination and offers the work to a shader snippet
 * through RunEditProgram. When that returns false, a volume method or a plain loop does the work
 * on the CPU, so a change to a mapping has to be made in both. The snippets work backwards: given
 * a destination point, they return the voxel at the source point that belongs there. Apply also
 * stores its parameters back in reduced form, and the loop command's merging depends on that.
 */
#include "commands/voxel/transform_edits.h"

#include "base/text.h"
#include "commands/voxel/map_edit.h"
#include "editor/command_args.h"
#include "editor/env.h"
#include "render/gl_uniform.h"
#include "scene/volume.h"

#include <algorithm>
#include <cmath>
#include <vector>

const LRV_ClassInfo QD_CMD_Flip::classInfo{"QD_CMD_Flip", &QD_CMD_ModelEdit::classInfo};
const LRV_ClassInfo QD_CMD_Loop::classInfo{"QD_CMD_Loop", &QD_CMD_ModelEdit::classInfo};
const LRV_ClassInfo QD_CMD_Scale::classInfo{"QD_CMD_Scale", &QD_CMD_ModelEdit::classInfo};
const LRV_ClassInfo QD_CMD_Scale2X::classInfo{"QD_CMD_Scale2X", &QD_CMD_ModelEdit::classInfo};
const LRV_ClassInfo QD_CMD_ScaleHalf::classInfo{"QD_CMD_ScaleHalf", &QD_CMD_ModelEdit::classInfo};
const LRV_ClassInfo QD_CMD_Shear::classInfo{"QD_CMD_Shear", &QD_CMD_ModelEdit::classInfo};
const LRV_ClassInfo QD_CMD_Rotate::classInfo{"QD_CMD_Rotate", &QD_CMD_ModelEdit::classInfo};
const LRV_ClassInfo QD_CMD_Rot90::classInfo{"QD_CMD_Rot90", &QD_CMD_ModelEdit::classInfo};
const LRV_ClassInfo QD_CMD_Repeat::classInfo{"QD_CMD_Repeat", &QD_CMD_ModelEdit::classInfo};
const LRV_ClassInfo QD_CMD_MirrorModel::classInfo{"QD_CMD_MirrorModel", &QD_CMD_ModelEdit::classInfo};
const LRV_ClassInfo QD_CMD_DiagonalModel::classInfo{"QD_CMD_DiagonalModel", &QD_CMD_ModelEdit::classInfo};

namespace {

// Factors beyond these give the same blocks (1 or 256 cells, sampled at the
// box's low corner) and keep their reciprocals finite.
constexpr float kLeastFactor = 1.0f / 65536.0f;
// At the ends, 256 cells / 65536 round to 0 and are raised to 1, while 1 cell * 65536 is cut to
// 256.
constexpr float kGreatestFactor = 65536.0f;

// All three factors must lie within a millionth of 1. A NaN fails the comparison, so it does not
// count as near.
bool NearOne(const float f[3])
{
    return std::abs(f[0] - 1.0f) <= 1e-6f && std::abs(f[1] - 1.0f) <= 1e-6f && std::abs(f[2] - 1.0f) <= 1e-6f;
}

// Inclusive bounds of the layer's voxels; false when there are none.
bool LayerBounds(const QD_Volume& source, QD_IntBox& b)
{
    if (source.isEmpty)
        return false;
    b = source.GetBoundsInclusive();
    // A volume not flagged empty may still give an inverted box; the x axis alone is tested for
    // that.
    return b.min[0] <= b.max[0];
}

// Both corners belong to the box, hence the extra 1: cells 3 to 7 are 5 cells.
LRV_Vec3i InclusiveSize(const QD_IntBox& b) { return b.MaxCorner() - b.MinCorner() + LRV_Vec3i(1, 1, 1); }

// A whole volume of this size as an inclusive box.
QD_IntBox WholeInclusiveBox(const LRV_Vec3i& size) { return QD_IntBox(LRV_Vec3i(0, 0, 0), size - LRV_Vec3i(1, 1, 1)); }

// Relies on a new LRV_Vec3f being all zero. The axis must be 0 to 2, which the callers check
// beforehand.
LRV_Vec3f UnitAxis(int axis)
{
    LRV_Vec3f v;
    v[axis] = 1.0f;
    return v;
}

// The result of a block of wanted size n centred on the layer's box: the
// enclosing size and the block (inclusive).
struct Placement {
    LRV_Vec3i size;
    QD_IntBox block;
};

Placement Place(const LRV_Vec3i& editSize, const QD_IntBox& b, LRV_Vec3i n)
{
    Placement p;
    FitSizeInBox(editSize, b, n, p.size, p.block);
    return p;
}

// The block of the box times the factors, centred on the box.
Placement PlaceScaled(const LRV_Vec3i& editSize, const QD_IntBox& b, const float factors[3])
{
    const LRV_Vec3i bs = InclusiveSize(b);
    return Place(editSize, b,
                 LRV_Vec3i(ScaledBlockSize(bs[0], factors[0]), ScaledBlockSize(bs[1], factors[1]),
                           ScaledBlockSize(bs[2], factors[2])));
}

// Per-axis factors, 1 where the text names none; 0 keeps an axis as it is
// (two bare numbers leave z 0). A negative factor mirrors where mirror is
// allowed, else it is refused. Magnitudes beyond the greatest factor are
// clamped, and the clamp is logged.
bool ReadFactors(QD_ICMD& command, const char* args, float factors[3], bool mirror)
{
    std::fill(factors, factors + 3, 1.0f);
    QD_ArgReader in(command, args);
    if (in.AtEnd())
        return command.Refuse("factor is missing");
    if (!in.AxisFloats(factors) || !in.End())
        return false;
    static const char* const kNames[] = {"x factor", "y factor", "z factor"};
    for (int i = 0; i < 3; ++i) {
        float& f = factors[i];
        if (f < 0.0f && !mirror)
            return command.Refuse(FormatString("%s %g is below 0", kNames[i], double(f)));
        // A 0 must skip the clamp, which would raise it to the least factor and shrink the axis to
        // one cell. Apply later reads 0 as 1.
        if (f == 0.0f)
            continue;
        // The magnitude is clamped and the sign put back afterwards, so -70000 becomes -65536.
        const float m = in.Clamp(kNames[i], std::fabs(f), kLeastFactor, kGreatestFactor);
        f = f < 0.0f ? -m : m;
    }
    return true;
}

// The axis named by the text, or fallback for an empty text.
bool ReadOptionalAxis(QD_ICMD& command, const char* text, int fallback, int* axis)
{
    // The fallback is stored first, so blank text leaves it in place, and a failed parse may have
    // changed *axis too. Text after the axis fails the parse.
    QD_ArgReader in(command, text);
    *axis = fallback;
    return (in.AtEnd() || in.Axis("axis", axis)) && in.End();
}

// A flipped axis gets its high edge in flip, another axis its low edge. For cells 2 to 5 flip is
// 6, so the cell centre 2.5 reads |6 - 2.5| + 2 = 5.5; unflipped, flip is 2 and 2.5 reads itself.
const char* const kFlipSnippet = R"(
uniform vec3 flip;
float map( vec3 dst_p )
{
    return voxel( abs( flip - dst_p ) + src_bound[0] );
}
)";

// Subtracting the offset moves the content up: with size 10 and loop 3, 1.5 gives -1.5, which
// wraps to 8.5.
const char* const kLoopSnippet = R"(
uniform vec3 loop;
float map( vec3 dst_p )
{
    return voxel( mod( mod( dst_p - loop, src_vol_size ) + src_vol_size, src_vol_size ) );
}
)";

// Each destination cell samples the source at its low corner, exactly as
// QD_Volume::Scale does (the same product, floored), so both paths agree and
// no factor reaches past the source box.
const char* const kScaleSnippet = R"(
uniform vec3 inv_scale;
float map( vec3 dst_p )
{
    return voxel( floor( ( floor( dst_p ) - dst_bound[0] ) * inv_scale ) + src_bound[0] );
}
)";

// Halving needs no floor: the cell centres 0.5 and 1.5 become 0.25 and 0.75, both inside source
// cell 0.
const char* const kScale2XSnippet = R"(
float map( vec3 dst_p )
{
    return voxel( ( dst_p - dst_bound[0] ) * 0.5 + src_bound[0] );
}
)";

// Tries the eight cells of a 2x2x2 group, x fastest, then y, then z, and returns the first value
// above 0. One filled cell is thus enough to fill the result, which keeps thin shapes from
// vanishing. The 0.5 aims at cell centres: destination cell 3 of the block starts at offset 6.5.
const char* const kScaleHalfSnippet = R"(
float map( vec3 dst_p )
{
    vec3 b = floor( dst_p - dst_bound[0] ) * 2.0 + src_bound[0] + 0.5;
    float v = voxel( b );
    if ( v > 0.0 ) return v;
    v = voxel( b + vec3( 1.0, 0.0, 0.0 ) );
    if ( v > 0.0 ) return v;
    v = voxel( b + vec3( 0.0, 1.0, 0.0 ) );
    if ( v > 0.0 ) return v;
    v = voxel( b + vec3( 1.0, 1.0, 0.0 ) );
    if ( v > 0.0 ) return v;
    v = voxel( b + vec3( 0.0, 0.0, 1.0 ) );
    if ( v > 0.0 ) return v;
    v = voxel( b + vec3( 1.0, 0.0, 1.0 ) );
    if ( v > 0.0 ) return v;
    v = voxel( b + vec3( 0.0, 1.0, 1.0 ) );
    if ( v > 0.0 ) return v;
    return voxel( b + vec3( 1.0, 1.0, 1.0 ) );
}
)";

// The depth is 0 in the first layer along the axis, so that layer stays put. In layer 4 a shear of
// 0.5 reads 2 cells back.
const char* const kShearSnippet = R"(
uniform vec3 axis;
uniform vec3 shear;
float map( vec3 dst_p )
{
    float depth = dot( dst_p - src_bound[0] - 0.5, axis );
    return voxel( dst_p - depth * shear );
}
)";

const char* const kRotateSnippet = R"(
uniform mat3 rot;
uniform vec3 src_center;
uniform vec3 dst_center;
float map( vec3 dst_p )
{
    return voxel( rot * ( dst_p - dst_center ) + src_center );
}
)";

const char* const kRot90Snippet = R"(
uniform vec3 axis;
uniform float degree;
float map( vec3 dst_p )
{
    vec3 n = axis;
    vec3 s = n.zxy;
    vec3 t = n.yzx;
    vec3 p = dst_p - dst_bound[0];
    vec3 q = dst_bound[1] - dst_p;
    float z = dot( n, p );
    float x;
    float y;
    if ( degree < 1.5 ) {
        x = dot( t, p );
        y = dot( s, q );
    } else if ( degree < 2.5 ) {
        x = dot( s, q );
        y = dot( t, q );
    } else {
        x = dot( t, q );
        y = dot( s, p );
    }
    return voxel( s * x + t * y + n * z + src_bound[0] );
}
)";

// k is the number of the tile and p0 the place inside it; odd tiles run backwards on mirrored
// axes. With tiles of 4, d = 5.5 gives k = 1 and p0 = 1.5, or 2.5 when mirrored.
const char* const kRepeatSnippet = R"(
uniform vec3 src_bsize;
uniform vec3 mirror;
float map( vec3 dst_p )
{
    vec3 d = dst_p - dst_bound[0];
    vec3 k = floor( d / src_bsize );
    vec3 p0 = d - k * src_bsize;
    vec3 flip = mirror * mod( k, 2.0 );
    return voxel( src_bound[0] + mix( p0, src_bsize - p0, flip ) );
}
)";

// The size is 0 on the other axes, where p equals dst_p and the test holds. Along the axis the low
// half keeps its own cells and the high half reads its mirror image: with size 10, 2.5 stays while
// 7.5 reads 2.5.
const char* const kMirrorSnippet = R"(
uniform vec3 size;
float map( vec3 dst_p )
{
    vec3 p = abs( size - dst_p );
    if ( all( greaterThanEqual( p, dst_p ) ) )
        p = dst_p;
    return voxel( p );
}
)";

// Where x < y the two coordinates are swapped, so (2.5, 6.5) reads (6.5, 2.5). The half with x >=
// y is kept and copied over the other.
const char* const kDiagonalSnippet = R"(
uniform vec3 axis;
float map( vec3 dst_p )
{
    vec3 s = axis.zxy;
    vec3 t = axis.yzx;
    float x = dot( s, dst_p );
    float y = dot( t, dst_p );
    vec3 p = dst_p;
    if ( x < y )
        p += s * ( y - x ) + t * ( x - y );
    return voxel( p );
}
)";

} // namespace

int ScaledBlockSize(int size, float factor)
{
    // Rounds to the nearest whole number, halves upward: 5 cells at 0.5 give floor(3.0) = 3. The
    // limit of 256 is applied before the cast, since a huge float would not fit an int.
    const float n = std::floor(float(size) * factor + 0.5f);
    // NaN falls to the low end.
    return int(n >= 1.0f ? std::min(n, 256.0f) : 1.0f);
}

// ---- flip ----

bool QD_CMD_Flip::ParseArgs(const char* args)
{
    // Clears the axes of an earlier parse, since only the axes named are set.
    std::fill(m_flipAxes, m_flipAxes + 3, 0);
    QD_ArgReader in(*this, args);
    if (in.AtEnd())
        return Refuse(kRefuseAxisMissing);
    return in.AxisNames(m_flipAxes);
}

bool QD_CMD_Flip::Apply(const QD_Volume& source, QD_Volume& destination)
{
    QD_IntBox b;
    if (!LayerBounds(source, b))
        return false;
    // Any nonzero entry becomes 1; with no axis left there is nothing to flip.
    for (int& f : m_flipAxes)
        f = f ? 1 : 0;
    if (!m_flipAxes[0] && !m_flipAxes[1] && !m_flipAxes[2])
        return false;
    // A selection flips within its own bounds and so stays in place; other layers flip across the
    // whole volume.
    const QD_IntBox k = m_layer == QD_ModelEditor::kSelectionLayer ? b : WholeInclusiveBox(source.size);
    destination.Resize(source.size);
    // A local static is made at the first call and shared by later ones, so values that differ per
    // call must go in as uniforms.
    static QD_EditProgram program{kFlipSnippet};
    const auto uniforms = [&](const R_Uniforms& u) {
        float flip[3];
        for (int i = 0; i < 3; ++i)
            flip[i] = float(m_flipAxes[i] ? k.max[i] + 1 : k.min[i]);
        u.Vec3("flip", flip);
    };
    // The boxes are inclusive here. Every call in this file that passes inclusive boxes sets the
    // last argument to true; calls with half-open boxes leave it out.
    if (RunEditProgram(m_env, program, uniforms, source, destination, k, k, true))
        return true;
    source.Flip(destination, m_flipAxes, k);
    return true;
}

// ---- loop ----

bool QD_CMD_Loop::ParseArgs(const char* args)
{
    std::fill(m_offset, m_offset + 3, 0);
    QD_ArgReader in(*this, args);
    if (in.AtEnd())
        return Refuse(kRefuseAxisMissing);
    return in.AxisInts(m_offset) && in.End();
}

bool QD_CMD_Loop::Apply(const QD_Volume& source, QD_Volume& destination)
{
    if (source.isEmpty)
        return false;
    const LRV_Vec3i s = source.size;
    // Guards the remainders below against division by zero.
    if (s[0] < 1 || s[1] < 1 || s[2] < 1)
        return false;
    // Kept for HasEffect and TryMerge, which are given no volume to take the size from.
    m_editSize = s;
    // The remainder keeps the sign: on size 10, 13 becomes 3 and -13 becomes -3.
    for (int i = 0; i < 3; ++i)
        m_offset[i] %= s[i];
    if (!m_offset[0] && !m_offset[1] && !m_offset[2])
        return false;
    destination.Resize(s);
    static QD_EditProgram program{kLoopSnippet};
    const auto uniforms = [&](const R_Uniforms& u) {
        u.Vec3("loop", float(m_offset[0]), float(m_offset[1]), float(m_offset[2]));
    };
    if (RunEditProgram(m_env, program, uniforms, source, destination, WholeBox(s), WholeBox(s)))
        return true;
    // One table per axis gives the source cell for each destination cell, so the remainders are
    // not worked out for every voxel. Adding the size before the second remainder lifts negatives:
    // size 10, offset 3, cell 1 gives -2, then 8.
    std::vector<int> from[3];
    for (int a = 0; a < 3; ++a) {
        from[a].resize(size_t(s[a]));
        for (int c = 0; c < s[a]; ++c)
            from[a][size_t(c)] = ((c - m_offset[a]) % s[a] + s[a]) % s[a];
    }
    for (int z = 0; z < s[2]; ++z)
        for (int y = 0; y < s[1]; ++y)
            for (int x = 0; x < s[0]; ++x)
                destination.cells[destination.Index(x, y, z)] = source.At(from[0][size_t(x)], from[1][size_t(y)], from[2][size_t(z)]);
    return true;
}

// Whole laps count as no movement: 10 on an axis of 10 does nothing. An axis whose size is not yet
// known is judged by its raw offset.
bool QD_CMD_Loop::HasEffect() const
{
    for (int i = 0; i < 3; ++i)
        if (m_editSize[i] > 0 ? m_offset[i] % m_editSize[i] != 0 : m_offset[i] != 0)
            return true;
    return false;
}

// Folds a newer loop into this one when both have the same target and layer. On size 10, offsets 3
// and 8 merge to 1, while 3 and -3 merge to 0, which HasEffect then reports as no effect.
bool QD_CMD_Loop::TryMerge(const std::shared_ptr<LRV_Command>& newer)
{
    auto* other = dynamic_cast<QD_CMD_Loop*>(newer.get());
    if (!other || other == this || !m_before.SameTarget(other->m_before) || m_layer != other->m_layer)
        return false;
    for (int i = 0; i < 3; ++i) {
        // Both offsets are already reduced, so the sum cannot overflow.
        m_offset[i] += other->m_offset[i];
        if (m_editSize[i] > 0)
            m_offset[i] %= m_editSize[i];
    }
    // m_before stays and m_after comes from the newer command, so the merged command spans both
    // edits.
    m_after = other->m_after;
    return true;
}

// ---- scale ----

bool QD_CMD_Scale::ParseArgs(const char* args) { return ReadFactors(*this, args, m_factors, false); }

bool QD_CMD_Scale::Apply(const QD_Volume& source, QD_Volume& destination)
{
    QD_IntBox b;
    if (!LayerBounds(source, b))
        return false;
    // A factor of 0, below 0 or NaN becomes 1 and leaves its axis alone. The clamp keeps the
    // reciprocals below finite.
    for (float& f : m_factors)
        f = f > 0.0f ? std::clamp(f, kLeastFactor, kGreatestFactor) : 1.0f;
    if (NearOne(m_factors))
        return false;
    const Placement p = PlaceScaled(source.size, b, m_factors);
    destination.Resize(p.size);
    static QD_EditProgram program{kScaleSnippet};
    const auto uniforms = [&](const R_Uniforms& u) {
        // Reciprocals, because the snippet goes from destination to source: at factor 2, cell 5 of
        // the block reads floor(5 * 0.5) = 2.
        u.Vec3("inv_scale", 1.0f / m_factors[0], 1.0f / m_factors[1], 1.0f / m_factors[2]);
    };
    if (RunEditProgram(m_env, program, uniforms, source, destination, b, p.block, true))
        return true;
    return source.Scale(destination, m_factors, b.MinCorner(), p.block);
}

// ---- x2 ----

bool QD_CMD_Scale2X::ParseArgs(const char* args) { return QD_NoArguments(*this, args); }

bool QD_CMD_Scale2X::Apply(const QD_Volume& source, QD_Volume& destination)
{
    QD_IntBox b;
    if (!LayerBounds(source, b))
        return false;
    Placement p;
    // A selection grows about its own centre, as Place puts it. Other layers grow from the origin
    // together with the volume.
    if (m_layer == QD_ModelEditor::kSelectionLayer) {
        p = Place(source.size, b, InclusiveSize(b) * 2);
    } else {
        for (int i = 0; i < 3; ++i) {
            p.size[i] = std::min(2 * source.size[i], 256);
            // Cell 3 becomes cells 6 and 7, hence the extra 1 on the high bound. 255 is the last
            // cell of the largest size allowed here.
            p.block.min[i] = std::max(2 * b.min[i], 0);
            p.block.max[i] = std::min(2 * b.max[i] + 1, 255);
        }
    }
    destination.Resize(p.size);
    static QD_EditProgram program{kScale2XSnippet};
    if (RunEditProgram(m_env, program, {}, source, destination, b, p.block, true))
        return true;
    const float two[3] = {2.0f, 2.0f, 2.0f};
    return source.Scale(destination, two, b.MinCorner(), p.block);
}

// ---- xh ----

bool QD_CMD_ScaleHalf::ParseArgs(const char* args) { return QD_NoArguments(*this, args); }

bool QD_CMD_ScaleHalf::Apply(const QD_Volume& source, QD_Volume& destination)
{
    QD_IntBox b;
    if (!LayerBounds(source, b))
        return false;
    Placement p;
    // A selection shrinks about its centre, with odd sizes rounded up so that the last cell is not
    // lost: 5 cells become 3.
    if (m_layer == QD_ModelEditor::kSelectionLayer) {
        const LRV_Vec3i bs = InclusiveSize(b);
        p = Place(source.size, b, LRV_Vec3i((bs[0] + 1) / 2, (bs[1] + 1) / 2, (bs[2] + 1) / 2));
    } else {
        for (int i = 0; i < 3; ++i) {
            // The size rounds up but cell numbers round down, so in a size of 5 the last cell, 4,
            // becomes 2 and fits the new size of 3.
            p.size[i] = (source.size[i] + 1) / 2;
            p.block.min[i] = b.min[i] / 2;
            p.block.max[i] = b.max[i] / 2;
        }
    }
    destination.Resize(p.size);
    static QD_EditProgram program{kScaleHalfSnippet};
    if (RunEditProgram(m_env, program, {}, source, destination, b, p.block, true))
        return true;
    // As in the snippet, pairs are counted from the box's low corner, not from even cells: a box
    // starting at 3 joins 3 with 4.
    source.ScaleHalf(destination, b.MinCorner(), p.block);
    return true;
}

// ---- shear ----

bool QD_CMD_Shear::ParseArgs(const char* args)
{
    m_axis = 2;
    m_shear[0] = m_shear[1] = 0.0f;
    QD_ArgReader in(*this, args);
    // Looks at the first token through a copy of the lexer, so the reader keeps its place. A name
    // must be an axis; anything else is left to be read as the first amount, with z as the axis.
    LRV_Lexer probe = in.Lexer();
    LRV_Token first;
    if (probe.NextToken(&first) && (first.flags & LRV_TOKEN_NAME) && !in.Axis("axis", &m_axis))
        return false;
    // The first amount is wanted, the second may follow.
    if (!in.Float("amount", &m_shear[0]) || (!in.AtEnd() && !in.Float("second amount", &m_shear[1])))
        return false;
    return in.End();
}

bool QD_CMD_Shear::Apply(const QD_Volume& source, QD_Volume& destination)
{
    if (source.isEmpty || m_axis < 0 || m_axis > 2)
        return false;
    if (m_shear[0] == 0.0f && m_shear[1] == 0.0f)
        return false;
    // An amount that is not a number would move the voxels nowhere in particular.
    if (!std::isfinite(m_shear[0]) || !std::isfinite(m_shear[1]))
        return false;
    const LRV_Vec3i s = source.size;
    // The volume does not grow, so voxels sheared past its edge are cut off.
    destination.Resize(s);
    static QD_EditProgram program{kShearSnippet};
    const auto uniforms = [&](const R_Uniforms& u) {
        // The amounts belong to the two axes after m_axis in cyclic order: x and y for z, but z
        // and then x for y. The component along the axis stays 0.
        LRV_Vec3f shear;
        shear[(m_axis + 1) % 3] = m_shear[0];
        shear[(m_axis + 2) % 3] = m_shear[1];
        u.Vec3("axis", UnitAxis(m_axis).v);
        u.Vec3("shear", shear.v);
    };
    if (RunEditProgram(m_env, program, uniforms, source, destination, WholeBox(s), WholeBox(s)))
        return true;
    source.Shear(destination, m_axis, m_shear, LRV_Vec3i(0, 0, 0), WholeBox(s));
    return true;
}

// ---- rot ----

bool QD_CMD_Rotate::ParseArgs(const char* args)
{
    LRV_Mat3 m;
    QD_ArgReader in(*this, args);
    if (in.AtEnd())
        return Refuse(kRefuseAxisMissing);
    // Reads pairs of axis letters and degrees until the text ends, adding each turn to those
    // before it. Several letters share one angle: "xy 30" turns about x, then about y.
    while (!in.AtEnd()) {
        std::string name;
        float degrees = 0.0f;
        if (!in.AxisLetters("axis", &name) || !in.Float("degrees", &degrees))
            return false;
        const float theta = float(double(degrees) * 0.017453292);
        const float c = std::cos(theta), s = std::sin(theta);
        for (char letter : name) {
            LRV_Mat3 r;
            // Only four entries are written; the rest rely on a new LRV_Mat3 being the identity. A
            // letter that names no axis is skipped.
            switch (QD_AxisOfLetter(letter)) {
            case 0: r.m[4] = c; r.m[5] = -s; r.m[7] = s; r.m[8] = c; break;
            case 1: r.m[0] = c; r.m[2] = s; r.m[6] = -s; r.m[8] = c; break;
            case 2: r.m[0] = c; r.m[1] = -s; r.m[3] = s; r.m[4] = c; break;
            default: continue;
            }
            // The product goes to a separate matrix because m is still being read as an input.
            LRV_Mat3 turned;
            LRV_Mat3::Multiply(r, turned, m);
            m = turned;
        }
    }
    std::copy(m.m, m.m + 9, m_rotation);
    return true;
}

bool QD_CMD_Rotate::Apply(const QD_Volume& source, QD_Volume& destination)
{
    QD_IntBox b;
    if (!LayerBounds(source, b))
        return false;
    LRV_Mat3 m;
    std::copy(m_rotation, m_rotation + 9, m.m);
    // Removes the rounding drift of the multiplied turns. The result is stored back, so the shader
    // and the CPU path use the same matrix.
    m.Orthonormalize();
    std::copy(m.m, m.m + 9, m_rotation);
    // An angle too large for a float turns nothing in particular.
    if (!std::all_of(m.m, m.m + 9, [](float v) { return std::isfinite(v); }))
        return false;
    const LRV_Mat3 identity;
    bool turned = false;
    // Entries within 0.001 of the identity count as unturned, so a single turn below about 0.057
    // degrees does nothing, nor does one of 360.
    for (int i = 0; i < 9; ++i)
        turned = turned || !(std::abs(m.m[i] - identity.m[i]) <= 0.001f);
    if (!turned)
        return false;
    // The box as half-open cells and its centre; the turned box is taken from
    // its corners, so it covers every cell the turned cells reach.
    const QD_IntBox e(b.MinCorner(), b.MaxCorner() + LRV_Vec3i(1, 1, 1));
    // With half-open bounds the middle is half their sum: cells 2 to 5 give 2 and 6, so the centre
    // is 4.
    LRV_Vec3f c;
    for (int i = 0; i < 3; ++i)
        c[i] = float(e.min[i] + e.max[i]) / 2.0f;
    QD_IntBox r = QD_IntBox::RotatedAboutPoint(m_rotation, c, e);
    // The destination keeps the source's size, so the turned box is cut to it and whatever turns
    // outside is lost.
    for (int i = 0; i < 3; ++i) {
        r.min[i] = std::max(r.min[i], 0);
        r.max[i] = std::min(r.max[i], source.size[i]);
    }
    destination.Resize(source.size);
    static QD_EditProgram program{kRotateSnippet, 0, true};
    const auto uniforms = [&](const R_Uniforms& u) {
        u.Mat3("rot", m_rotation);
        u.Vec3("src_center", c.v);
        u.Vec3("dst_center", c.v);
    };
    if (RunEditProgram(m_env, program, uniforms, source, destination, e, r))
        return true;
    source.Rotate(destination, m_rotation, c, c, r);
    return true;
}

// ---- rot90 ----

bool QD_CMD_Rot90::ParseArgs(const char* args)
{
    QD_ArgReader in(*this, args);
    int axis = 0;
    if (!in.Axis("axis", &axis) || !in.End())
        return false;
    // Stored only after the whole text has parsed, so a refused line leaves the earlier axis and
    // turns alone.
    m_axis = axis;
    m_turns = 1;
    return true;
}

bool QD_CMD_Rot90::Apply(const QD_Volume& source, QD_Volume& destination)
{
    QD_IntBox b;
    if (!LayerBounds(source, b) || m_axis < 0 || m_axis > 2)
        return false;
    // Brings the turns into 0 to 3, negatives included: -1 becomes 3 and 5 becomes 1.
    m_turns = (m_turns % 4 + 4) % 4;
    if (m_turns == 0)
        return false;
    const int a1 = (m_axis + 1) % 3, a2 = (m_axis + 2) % 3;
    // An odd number of quarter turns swaps the two extents across the axis: 4x6x2 about z becomes
    // 6x4x2. A half turn keeps them.
    const bool odd = m_turns & 1;
    QD_IntBox from;
    Placement p;
    if (m_layer == QD_ModelEditor::kSelectionLayer) {
        LRV_Vec3i n = InclusiveSize(b);
        if (odd)
            std::swap(n[a1], n[a2]);
        from = b;
        p = Place(source.size, b, n);
    } else {
        p.size = source.size;
        if (odd)
            std::swap(p.size[a1], p.size[a2]);
        from = WholeInclusiveBox(source.size);
        p.block = WholeInclusiveBox(p.size);
    }
    destination.Resize(p.size);
    static QD_EditProgram program{kRot90Snippet};
    const auto uniforms = [&](const R_Uniforms& u) {
        u.Vec3("axis", UnitAxis(m_axis).v);
        u.Float("degree", float(m_turns));
    };
    if (RunEditProgram(m_env, program, uniforms, source, destination, from, p.block, true))
        return true;
    source.Rot90(destination, m_axis, m_turns, from, p.block.MinCorner());
    return true;
}

// ---- repeat ----

bool QD_CMD_Repeat::ParseArgs(const char* args) { return ReadFactors(*this, args, m_factors, true); }

bool QD_CMD_Repeat::Apply(const QD_Volume& source, QD_Volume& destination)
{
    QD_IntBox b;
    if (!LayerBounds(source, b))
        return false;
    int mirror[3];
    // The sign only chooses mirroring, so it is split off here and the magnitude alone sizes the
    // block. A factor of 0 leaves the axis at one tile.
    for (int i = 0; i < 3; ++i) {
        float& f = m_factors[i];
        mirror[i] = f < 0.0f ? 1 : 0;
        f = std::abs(f);
        f = f > 0.0f ? std::min(f, kGreatestFactor) : 1.0f;
    }
    // A factor of -1 ends here too: the first tile is never reversed, so a single tile would be a
    // plain copy.
    if (NearOne(m_factors))
        return false;
    const LRV_Vec3i bs = InclusiveSize(b);
    // The last tile may be partial: 4 cells at factor 2.5 make 10 cells, two tiles and a half.
    const Placement p = PlaceScaled(source.size, b, m_factors);
    destination.Resize(p.size);
    static QD_EditProgram program{kRepeatSnippet};
    const auto uniforms = [&](const R_Uniforms& u) {
        u.Vec3("src_bsize", float(bs[0]), float(bs[1]), float(bs[2]));
        u.Vec3("mirror", float(mirror[0]), float(mirror[1]), float(mirror[2]));
    };
    if (RunEditProgram(m_env, program, uniforms, source, destination, b, p.block, true))
        return true;
    source.Repeat(destination, mirror, b, p.block);
    return true;
}

// ---- mir ----

bool QD_CMD_MirrorModel::ParseArgs(const char* args)
{
    return ReadOptionalAxis(*this, args, 0, &m_axis);
}

bool QD_CMD_MirrorModel::Apply(const QD_Volume& source, QD_Volume& destination)
{
    if (source.isEmpty || m_axis < 0 || m_axis > 2)
        return false;
    const LRV_Vec3i s = source.size;
    destination.Resize(s);
    static QD_EditProgram program{kMirrorSnippet};
    const auto uniforms = [&](const R_Uniforms& u) {
        LRV_Vec3f size;
        size[m_axis] = float(s[m_axis]);
        u.Vec3("size", size.v);
    };
    if (RunEditProgram(m_env, program, uniforms, source, destination, WholeBox(s), WholeBox(s)))
        return true;
    // Starting from a full copy, the loop has only the high half to overwrite.
    destination.Assign(source);
    // Cell n - 1 - k from cell k, for k below half the size along the axis.
    const int n = s[m_axis];
    LRV_Vec3i end = s;
    // The division drops the middle cell of an odd size, which stays as copied: with 5 cells, 0
    // and 1 go to 4 and 3.
    end[m_axis] = n / 2;
    for (int z = 0; z < end[2]; ++z)
        for (int y = 0; y < end[1]; ++y) {
            LRV_Vec3i c(0, y, z), m = c;
            m[m_axis] = n - 1 - c[m_axis];
            const uint8_t* from = source.cells.data() + source.Index(c);
            uint8_t* to = destination.cells.data() + destination.Index(m);
            // Along x the row itself is reversed. The pointer to is at the row's last cell, so the
            // output starts end[0] - 1 cells before it. On the other axes whole rows move
            // unchanged.
            if (m_axis == 0)
                std::reverse_copy(from, from + end[0], to - end[0] + 1);
            else
                std::copy(from, from + end[0], to);
        }
    return true;
}

// ---- dia ----

bool QD_CMD_DiagonalModel::ParseArgs(const char* args)
{
    return ReadOptionalAxis(*this, args, 2, &m_axis);
}

bool QD_CMD_DiagonalModel::Apply(const QD_Volume& source, QD_Volume& destination)
{
    if (source.isEmpty || m_axis < 0 || m_axis > 2)
        return false;
    const int a1 = (m_axis + 1) % 3, a2 = (m_axis + 2) % 3;
    LRV_Vec3i size = source.size;
    // Swapping two coordinates needs equal extents on both axes, so the shorter one grows: 4x7
    // becomes 7x7.
    size[a1] = size[a2] = std::max(size[a1], size[a2]);
    destination.Resize(size);
    static QD_EditProgram program{kDiagonalSnippet};
    const auto uniforms = [&](const R_Uniforms& u) { u.Vec3("axis", UnitAxis(m_axis).v); };
    if (RunEditProgram(m_env, program, uniforms, source, destination, WholeBox(source.size), WholeBox(size)))
        return true;
    source.Diagonal(destination, m_axis);
    return true;
}
