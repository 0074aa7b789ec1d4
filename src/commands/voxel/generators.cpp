/*
 * Parses each edit's text into a command object, then builds the destination volume from the
 * source layer. ParseArgs has to succeed before Apply, since Apply works only from the colours,
 * limits and lists stored there. The pattern-driven edits take their second operand in Apply
 * instead: Prepare checks that there is something to edit and LoadPattern trims the current
 * pattern and records its offset. An Apply that returns false has nothing to offer as a result.
 * The noise settings are static, so they outlive the command that set them.
 */
#include "commands/voxel/generators.h"

#include "base/noise.h"
#include "base/random.h"
#include "editor/command_args.h"
#include "editor/editor_globals.h"
#include "editor/env.h"
#include "editor/pattern_list.h"
#include "scene/model.h"
#include "scene/node.h"
#include "scene/palette.h"
#include "scene/scene.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

const LRV_ClassInfo QD_CMD_Maze::classInfo{"QD_CMD_Maze", &QD_CMD_ModelEdit::classInfo};
const LRV_ClassInfo QD_CMD_Noise::classInfo{"QD_CMD_Noise", &QD_CMD_ModelEdit::classInfo};
const LRV_ClassInfo QD_CMD_RandomColor::classInfo{"QD_CMD_RandomColor", &QD_CMD_ModelEdit::classInfo};
const LRV_ClassInfo QD_CMD_Fractal::classInfo{"QD_CMD_Fractal", &QD_CMD_ModelEdit::classInfo};
const LRV_ClassInfo QD_CMD_Texture::classInfo{"QD_CMD_Texture", &QD_CMD_ModelEdit::classInfo};
const LRV_ClassInfo QD_CMD_Mask::classInfo{"QD_CMD_Mask", &QD_CMD_ModelEdit::classInfo};

// Starting values for a first "noise" without arguments; the band 0.2 to 0.5 is compared with a
// sine, not with the raw noise.
int QD_CMD_Noise::s_seed = 0;
float QD_CMD_Noise::s_scale = 0.04f;
float QD_CMD_Noise::s_low = 0.2f;
float QD_CMD_Noise::s_high = 0.5f;

namespace {

// A source of S cells gives a destination of S cells, all empty.
void ClearLike(const QD_Volume& source, QD_Volume& destination)
{
    destination.Resize(source.size);
    destination.Clear();
}

// C++ % keeps the sign of the dividend, so one more m is added before the second %: for a = -3, m
// = 4 the steps are -3, 1, 1. m must be positive; the result lies in 0..m-1.
int Modulo(int a, int m)
{
    return ((a % m) + m) % m;
}

} // namespace

// ---- maze ----

bool QD_CMD_Maze::ParseArgs(const char* args)
{
    // The colour is captured while parsing, so Apply does not depend on the current colour at the
    // time it runs.
    m_color = g_editorGlobals.m_colorIndex;
    QD_ArgReader in(*this, args);
    int spacing = 1;
    if ((!in.AtEnd() && !in.Int("spacing", &spacing, 1, INT_MAX)) || !in.End())
        return false;
    // Any pitch beyond the largest model gives one cell per axis anyway.
    m_spacing = in.Clamp("spacing", spacing, 1, 256);
    return true;
}

bool QD_CMD_Maze::Apply(const QD_Volume& source, QD_Volume& destination)
{
    // Only the source's size survives; its voxels play no part in the maze.
    ClearLike(source, destination);
    // The max guards against an m_spacing set directly instead of through ParseArgs; spacing 1
    // passes 2.
    source.Maze(destination, std::max(m_spacing, 1) + 1, m_color);
    return true;
}

// ---- noise ----

bool QD_CMD_Noise::ParseArgs(const char* args)
{
    m_color = g_editorGlobals.m_colorIndex;
    QD_ArgReader in(*this, args);
    // Without arguments the kept seed, scale and limits are used again unchanged.
    if (in.AtEnd())
        return true;
    // Everything is read before the kept values change.
    float seed = 0;
    // Starts from the kept values, so numbers left off the end stay as they were: "noise 5 0.1"
    // changes seed and scale but neither limit.
    float rest[] = {s_scale, s_low, s_high};
    static const char* const kNames[] = {"scale", "low", "high"};
    if (!in.Float("seed", &seed))
        return false;
    for (int i = 0; i < 3; ++i)
        if (!in.AtEnd() && !in.Float(kNames[i], &rest[i]))
            return false;
    if (!in.End())
        return false;
    // A negative seed asks for a random one.
    s_seed = seed < 0.0f ? std::rand() % 65535 : static_cast<int>(in.Clamp("seed", seed, 0.0f, 65535.0f));
    s_scale = rest[0];
    s_low = rest[1];
    s_high = rest[2];
    return true;
}

bool QD_CMD_Noise::Apply(const QD_Volume& source, QD_Volume& destination)
{
    ClearLike(source, destination);
    const LRV_Vec3i s = source.size;
    const uint8_t colour = static_cast<uint8_t>(m_color);
    const float low = s_low, high = s_high, scale = s_scale;
    const int seed = s_seed;
    for (int z = 0; z < s[2]; ++z)
        for (int y = 0; y < s[1]; ++y)
            for (int x = 0; x < s[0]; ++x) {
                // The seed shifts the sample point equally along all three axes, so another seed
                // shows another stretch of the same noise field. With seed 0 and scale 0.04, x =
                // 10 samples at 0.4.
                const float n = PerlinNoise(LRV_Vec3f(float(x + seed) * scale, float(y + seed) * scale,
                                                      float(z + seed) * scale));
                // The sine folds the noise around 0.5, so one band selects two ranges: limits 0.2
                // and 0.5 accept n between about 0.064 and 0.167, and again between about 0.833
                // and 0.936.
                const float u = std::sin(n * 3.1415927f);
                // Both tests are strict, so low at or above high lets nothing through and the
                // layer comes out empty.
                if (low < u && u < high)
                    destination.cells[size_t(destination.Index(x, y, z))] = colour;
            }
    return true;
}

// ---- rand ----

bool QD_CMD_RandomColor::ParseArgs(const char* args)
{
    m_colors.clear();
    QD_ArgReader in(*this, args);
    if (!in.AtEnd()) {
        int lo = 0, hi = 0;
        if (!in.Int("first", &lo) || !in.Int("last", &hi) || !in.End())
            return false;
        // Positions are held to 1..255, which keeps position 0 out of the draw; the loop below
        // accepts the two ends in either order.
        lo = in.Clamp("first", lo, 1, 255);
        hi = in.Clamp("last", hi, 1, 255);
        const QD_Palette* palette = nullptr;
        if (m_env && m_env->m_document.m_scene)
            palette = m_env->m_document.m_scene->palette.get();
        // The colour shown at each display position (inverseMap[position]).
        for (int position = std::min(lo, hi); position <= std::max(lo, hi); ++position)
            m_colors.push_back(palette && position < int(palette->inverseMap.size())
                                   ? palette->inverseMap[size_t(position)]
                                   : 0);
        return true;
    }
    const std::vector<int>& selected = g_editorGlobals.m_paletteSelection;
    // A selection of a single colour counts as no selection, and all of 1..255 are used.
    if (selected.size() < 2) {
        for (int c = 1; c < 256; ++c)
            m_colors.push_back(c);
    } else {
        m_colors = selected;
    }
    return true;
}

bool QD_CMD_RandomColor::Apply(const QD_Volume& source, QD_Volume& destination)
{
    // An empty colour list must stop here, because its size is the divisor of the % below.
    if (source.isEmpty || m_colors.empty())
        return false;
    // The four seeds are drawn in separate declarators, whose order is fixed; as constructor
    // arguments their order of evaluation would be unspecified.
    const uint32_t r1 = uint32_t(std::rand()), r2 = uint32_t(std::rand()), r3 = uint32_t(std::rand()),
                   r4 = uint32_t(std::rand());
    LRV_Random random(r4, r3, r2, r1);
    ClearLike(source, destination);
    const size_t count = std::min(source.cells.size(), destination.cells.size());
    // Random numbers are consumed only for filled cells, and empty cells stay empty.
    for (size_t i = 0; i < count; ++i)
        if (source.cells[i])
            destination.cells[i] = uint8_t(m_colors[random.Next() % m_colors.size()]);
    return true;
}

// ---- pattern-driven edits ----

bool QD_CMD_Base::LoadPattern(QD_Volume& pattern)
{
    // Fails without a message here, while the refusals below tell the user what is missing.
    if (!m_env || !m_env->m_patterns)
        return false;
    const std::shared_ptr<QD_ShapeNode>& current = m_env->m_patterns->m_current;
    if (!current || !current->model)
        return Refuse("no pattern is chosen");
    const QD_ShapeModel& model = *current->model;
    if (model.voxels.Count() == 0 || model.size[0] == 0 || model.size[1] == 0 || model.size[2] == 0)
        return Refuse("the pattern holds no voxels");
    // Trimming moves the pattern's low corner to 0, so the offset is kept for edits that must line
    // up with the pattern's original position.
    m_patternOffset = QD_Model::ToTrimmedVolume(model.voxels, pattern, 0);
    return true;
}

bool QD_CMD_Base::Prepare(QD_Volume& pattern)
{
    if (!m_env)
        return false;
    const QD_ModelEditor& editor = m_env->m_modelEditor;
    // Tested before the pattern, so an empty model ends the edit without a complaint about a
    // missing pattern.
    if (editor.m_base.isEmpty && editor.m_selection.isEmpty)
        return false;
    return LoadPattern(pattern);
}

bool QD_CMD_Fractal::Apply(const QD_Volume& source, QD_Volume& destination)
{
    QD_Volume pattern;
    if (!Prepare(pattern))
        return false;
    const LRV_Vec3i s = source.size, p = pattern.size;
    LRV_Vec3i r;
    // The product is formed in long long so it cannot overflow before the clamp. A side of 40 with
    // a pattern of 8 would give 320 and is cut to 256, so source cells 32 and up are lost on that
    // axis.
    for (int i = 0; i < 3; ++i)
        r[i] = static_cast<int>(std::clamp<long long>((long long)s[i] * p[i], 1, 256));
    destination.Resize(r);
    destination.Clear();
    for (int z = 0; z < r[2]; ++z)
        for (int y = 0; y < r[1]; ++y)
            for (int x = 0; x < r[0]; ++x) {
                // The quotient picks the source voxel and the remainder the cell within its copy:
                // with a pattern 8 wide, x = 19 reads source 2 and pattern cell 3.
                const uint8_t c = source.At(x / p[0], y / p[1], z / p[2]);
                if (c && pattern.At(x % p[0], y % p[1], z % p[2]))
                    destination.cells[size_t(destination.Index(x, y, z))] = c;
            }
    return true;
}

bool QD_CMD_Texture::Apply(const QD_Volume& source, QD_Volume& destination)
{
    QD_Volume pattern;
    if (!Prepare(pattern))
        return false;
    const LRV_Vec3i s = source.size, p = pattern.size;
    LRV_Vec3i o;
    // Reduced to 0..p-1 so the sums below are never negative. A pattern 4 wide whose low corner
    // was at 3 has offset -3, which becomes 1, and x = 3 then reads pattern cell 0.
    for (int i = 0; i < 3; ++i)
        o[i] = Modulo(m_patternOffset[i], p[i]);
    // Starts as a copy, so voxels over empty pattern cells keep their colour.
    destination.Assign(source);
    for (int z = 0; z < s[2]; ++z)
        for (int y = 0; y < s[1]; ++y)
            for (int x = 0; x < s[0]; ++x) {
                const size_t i = size_t(destination.Index(x, y, z));
                if (!destination.cells[i])
                    continue;
                const uint8_t c = pattern.At((x + o[0]) % p[0], (y + o[1]) % p[1], (z + o[2]) % p[2]);
                if (c)
                    destination.cells[i] = c;
            }
    return true;
}

bool QD_CMD_Mask::Apply(const QD_Volume& source, QD_Volume& destination)
{
    QD_Volume pattern;
    if (!Prepare(pattern))
        return false;
    destination.Resize(source.size);
    LRV_Vec3i offset = m_patternOffset;
    // The offset goes in unreduced, unlike in "tex".
    source.Mask(destination, pattern, offset);
    return true;
}

namespace {

// Ties each console name to the factory of its class; a new generator needs a row here to join the
// family.
const QD_CommandFactory kRows[] = {
    {"noise", kGeneralCommands, NewCommand<QD_CMD_Noise>},
    {"maze", kGeneralCommands, NewCommand<QD_CMD_Maze>},
    {"fractal", kGeneralCommands, NewCommand<QD_CMD_Fractal>},
    {"tex", kGeneralCommands, NewCommand<QD_CMD_Texture>},
    {"mask", kGeneralCommands, NewCommand<QD_CMD_Mask>},
    {"rand", kGeneralCommands, NewCommand<QD_CMD_RandomColor>},
};

} // namespace

const QD_CommandFamily kVoxelGeneratorCommands{kRows};
