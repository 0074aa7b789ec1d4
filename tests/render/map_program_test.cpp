/*
 * Runs GPU passes that compute a volume cell by cell and compares the cells read back with values
 * worked out on the CPU. A GLSL map() snippet is compiled once into a program, the caller puts it
 * in use, and the renderer draws it into a target 4096 texels wide, one texel per cell, and hands
 * the result to the destination volume. Sources must be the editor's own layers, which SetLayers
 * fills from functions of x, y and z. The last part checks the built-in slab and plane pass
 * against ExpectedMask.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "model_gl_fixture.h"
#include "render/map_program.h"

namespace {

// A source pattern with every colour index 1..255 and no empty cell.
int Pattern(int x, int y, int z)
{
    // The + 1 keeps clear of 0, which means empty. The three factors differ, so swapped axes show:
    // (1, 0, 0) gives 8, (0, 1, 0) gives 14 and (0, 0, 1) gives 32.
    return (x * 7 + y * 13 + z * 31) % 255 + 1;
}

// voxel() and the result of map() are in units of colour indices, not 0..1: a returned 9.0 is
// stored as 9.
const char* const kCopy = "float map( vec3 dst_p ) { return voxel( dst_p ); }";
// Swaps solid and empty: solid cells become 0 and empty ones take the uniform, which the caller
// has to set.
const char* const kReverse =
    "uniform float color; float map( vec3 dst_p ) { return voxel( dst_p ) > 0.0 ? 0.0 : color; }";

class MapProgramGL : public ModelRendererGL {
protected:
    void TearDown() override
    {
        // Goes before the base class's TearDown, since deleting a program needs its GL context. A
        // handle of 0 was never compiled.
        for (GLuint p : {copy, reverse})
            if (p)
                GLEntryTable::glDeleteProgram(p);
        ModelRendererGL::TearDown();
    }

    // Runs the copy program from src into dst (bounds with an exclusive max).
    bool Copy(const QD_Volume& src, QD_Volume& dst, QD_IntBox srcBound, QD_IntBox dstBound, bool inclusive = false)
    {
        // Costs nothing after the first call of a test, as a handle that is not 0 is left alone.
        if (!CompileMapProgram(&copy, kCopy))
            return false;
        // The runner takes the handle but expects the program to be in use already, which also
        // lets a caller set uniforms between the two calls.
        GLEntryTable::glUseProgram(copy);
        // Both runners take the same boxes but read the maximum differently: RunMapProgramOnBoxes
        // counts the max cell in, RunMapProgram stops before it.
        const bool ran = inclusive ? renderer->RunMapProgramOnBoxes(&copy, src, dst, srcBound, dstBound)
                                   : renderer->RunMapProgram(&copy, src, dst, srcBound, dstBound);
        GLEntryTable::glUseProgram(0);
        return ran;
    }
    static QD_IntBox Whole(const LRV_Vec3i& size) { return QD_IntBox(LRV_Vec3i(0, 0, 0), size); }
    static size_t Count(const LRV_Vec3i& s) { return size_t(s[0]) * size_t(s[1]) * size_t(s[2]); }

    GLuint copy = 0;
    GLuint reverse = 0;
};

// The destination receives every voxel in index order, and no spare texel of
// the last target row joins its cells.
TEST_F(MapProgramGL, CopyKeepsEveryVoxelAndNoSpareTexel)
{
    // Cell counts around the target's row length: 1 and 105 fit in one row, 17 x 250 = 4250 needs
    // a second with 154 used and 3942 spare texels, and 64 x 64 x 2 = 8192 fills two rows exactly.
    for (LRV_Vec3i size : {LRV_Vec3i(1, 1, 1), LRV_Vec3i(3, 5, 7), LRV_Vec3i(17, 1, 250), LRV_Vec3i(64, 64, 2)}) {
        SCOPED_TRACE(testing::Message() << size[0] << "x" << size[1] << "x" << size[2]);
        SetLayers(size, Pattern);
        QD_Volume dst(size);
        // A filler in every cell, so that a cell the pass failed to write does not pass for a
        // zero.
        std::fill(dst.cells.begin(), dst.cells.end(), uint8_t(0xEE));
        ASSERT_TRUE(Copy(Editor().m_base, dst, Whole(size), Whole(size)));
        EXPECT_EQ(dst.size, size);
        ASSERT_EQ(dst.cells.size(), Count(size));
        EXPECT_EQ(dst.cells, Editor().m_base.cells);
        EXPECT_EQ(renderer->m_mapTargets[0].size[0], kMapTargetWidth);
        // Rows are rounded up: (4250 + 4095) / 4096 = 2.
        EXPECT_EQ(renderer->m_mapTargets[0].size[1], int((Count(size) + 4095) / 4096));
    }
}

// 4096 target rows: the index helpers stay exact up to the last voxel.
TEST_F(MapProgramGL, LargestModelKeepsEveryIndexExact)
{
    // 256 x 256 x 256 is 2^24 cells, or 4096 rows of 4096. The last index, 16777215, is still
    // exact in a 32-bit float, which holds all integers up to 2^24.
    const LRV_Vec3i size(256, 256, 256);
    // Only the very last cell is empty, so an index off by one at the far end shows in the copy
    // and in the reversed pass.
    SetLayers(size, [](int x, int y, int z) { return (x == 255 && y == 255 && z == 255) ? 0 : Pattern(x, y, z); });
    QD_Volume dst(size);
    ASSERT_TRUE(Copy(Editor().m_base, dst, Whole(size), Whole(size)));
    ASSERT_EQ(dst.cells.size(), Count(size));
    // Compared inside EXPECT_TRUE so that a failure does not try to print 16 million cells.
    EXPECT_TRUE(dst.cells == Editor().m_base.cells);
    EXPECT_EQ(renderer->m_mapTargets[0].size[1], 4096);

    ASSERT_TRUE(CompileMapProgram(&reverse, kReverse));
    GLEntryTable::glUseProgram(reverse);
    // glUniform1f acts on the program in use, so it has to come between glUseProgram and the run.
    GLEntryTable::glUniform1f(GLEntryTable::glGetUniformLocation(reverse, "color"), 9.0f);
    ASSERT_TRUE(renderer->RunMapProgram(&reverse, Editor().m_base, dst, Whole(size), Whole(size)));
    GLEntryTable::glUseProgram(0);
    ASSERT_EQ(dst.cells.size(), Count(size));
    EXPECT_EQ(dst.At(255, 255, 255), 9);
    // The one cell that is not 0 is the last, so the reversed pass has emptied all the others.
    EXPECT_EQ(std::count(dst.cells.begin(), dst.cells.end(), uint8_t(0)), std::ptrdiff_t(Count(size) - 1));
}

// Bounds: outside dstBound the destination is 0, outside srcBound voxel()
// reads 0; empty boxes (also inclusive ones with min > max) give all zeros.
TEST_F(MapProgramGL, BoundsCutSourceAndDestination)
{
    const LRV_Vec3i size(10, 10, 10);
    SetLayers(size, Pattern);
    const QD_Volume& src = Editor().m_base;
    struct Case {
        const char* name;
        QD_IntBox srcBound, dstBound;
        bool inclusive;
        QD_IntBox expected; // cells copied (exclusive max); empty: all zero
    };
    const QD_IntBox all = Whole(size);
    // Holds 4 x 4 x 4 cells. With an inclusive maximum the same box ends at (5, 6, 7), as in the
    // fourth row.
    const QD_IntBox inner(LRV_Vec3i(2, 3, 4), LRV_Vec3i(6, 7, 8));
    // The row with x from 5 to 4 tests the step from inclusive to exclusive: adding 1 gives 5..5,
    // which holds no cell. The flat box, with z from 5 to 5, is empty only because its maximum is
    // exclusive; read as inclusive it would be one layer.
    const Case cases[] = {
        {"whole", all, all, false, all},
        {"destination box", all, inner, false, inner},
        {"source box", inner, all, false, inner},
        {"inclusive boxes", all, QD_IntBox(LRV_Vec3i(2, 3, 4), LRV_Vec3i(5, 6, 7)), true, inner},
        {"empty destination", all, QD_IntBox(), false, QD_IntBox()},
        {"flat destination", all, QD_IntBox(LRV_Vec3i(0, 0, 5), LRV_Vec3i(10, 10, 5)), false, QD_IntBox()},
        {"empty source", QD_IntBox(), all, false, QD_IntBox()},
        {"inclusive 5,5,5,4,9,9", all, QD_IntBox(LRV_Vec3i(5, 5, 5), LRV_Vec3i(4, 9, 9)), true, QD_IntBox()},
        {"inclusive source 5,5,5,4,9,9", QD_IntBox(LRV_Vec3i(5, 5, 5), LRV_Vec3i(4, 9, 9)), all, true, QD_IntBox()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QD_Volume dst(size);
        std::fill(dst.cells.begin(), dst.cells.end(), uint8_t(0xEE));
        ASSERT_TRUE(Copy(src, dst, c.srcBound, c.dstBound, c.inclusive));
        ASSERT_EQ(dst.cells.size(), Count(size));
        // Counts the mismatches and reports once, instead of up to 1000 separate failures.
        int wrong = 0;
        for (int z = 0; z < size[2]; ++z)
            for (int y = 0; y < size[1]; ++y)
                for (int x = 0; x < size[0]; ++x) {
                    const bool in = x >= c.expected.min[0] && x < c.expected.max[0] && y >= c.expected.min[1] &&
                                    y < c.expected.max[1] && z >= c.expected.min[2] && z < c.expected.max[2];
                    // Cells outside the expected box must be 0 and not the 0xEE filler, so the
                    // pass has to clear what it does not copy.
                    wrong += dst.At(x, y, z) != (in ? src.At(x, y, z) : 0);
                }
        EXPECT_EQ(wrong, 0);
    }
}

// Only the editor's own layers are sources, and only while they hold voxels;
// anything else reads as empty.
TEST_F(MapProgramGL, SourceIsALayerByIdentity)
{
    const LRV_Vec3i size(6, 5, 4);
    // The third argument fills the selection layer, here with 44 in the half where x < 3.
    SetLayers(size, Pattern, [](int x, int, int) { return x < 3 ? 44 : 0; });
    QD_Volume dst(size);
    ASSERT_TRUE(Copy(Editor().m_selection, dst, Whole(size), Whole(size)));
    EXPECT_EQ(dst.cells, Editor().m_selection.cells);

    // Holds the same cells as the base layer, yet it is another object, so voxel() reads 0 and all
    // 120 cells come back empty.
    QD_Volume copyOfBase;
    copyOfBase.Assign(Editor().m_base);
    ASSERT_TRUE(Copy(copyOfBase, dst, Whole(size), Whole(size)));
    EXPECT_EQ(std::count(dst.cells.begin(), dst.cells.end(), 0), std::ptrdiff_t(Count(size)));

    // A layer marked empty is not sampled, whatever its cells hold.
    Editor().m_selection.isEmpty = true;
    ASSERT_TRUE(Copy(Editor().m_selection, dst, Whole(size), Whole(size)));
    EXPECT_EQ(std::count(dst.cells.begin(), dst.cells.end(), 0), std::ptrdiff_t(Count(size)));
}

// An edit made after the last upload is seen by the next pass: the runner
// brings the layer's texture up to date first.
TEST_F(MapProgramGL, RunnerUploadsAChangedLayerFirst)
{
    const LRV_Vec3i size(4, 4, 4);
    SetLayers(size, Pattern);
    QD_Volume dst(size);
    // The first pass brings the texture up to date, so the second can show the edit only after
    // another upload.
    ASSERT_TRUE(Copy(Editor().m_base, dst, Whole(size), Whole(size)));
    // The pattern reaches at most 3 x (7 + 13 + 31) + 1 = 154 in a 4-cube, so a 200 can only come
    // from this edit.
    Editor().m_base.cells[5] = 200;
    // Tells the renderer's graph that the layer changed; writing to cells alone marks nothing.
    Editor().RefreshBaseLayer();
    ASSERT_TRUE(Copy(Editor().m_base, dst, Whole(size), Whole(size)));
    EXPECT_EQ(dst.cells[5], 200);
}

TEST_F(MapProgramGL, BrokenSnippetPrintsItsLogAndCompilesAgainNextCall)
{
    GLuint handle = 0;
    // The failure leaves the handle at 0, so the second round compiles again and prints its log
    // again instead of remembering the error.
    for (int attempt = 0; attempt < 2; ++attempt) {
        testing::internal::CaptureStdout();
        EXPECT_FALSE(CompileMapProgram(&handle, "float map( vec3 dst_p ) { return undefined_name; }"));
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find("Shader:\n"), std::string::npos) << out;
        EXPECT_EQ(handle, 0u);
    }
    ASSERT_TRUE(CompileMapProgram(&handle, kCopy));
    const GLuint first = handle;
    EXPECT_NE(first, 0u);
    // Compiled once: the next call does no work, whatever the text.
    testing::internal::CaptureStdout();
    // A handle that is not 0 returns at once, before the text is looked at, so one handle must
    // stay with one snippet.
    EXPECT_TRUE(CompileMapProgram(&handle, "not glsl at all"));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(handle, first);
    // This handle is local and unknown to TearDown, which deletes only copy and reverse.
    GLEntryTable::glDeleteProgram(handle);
}

// The runner refuses what it cannot run, leaving the destination as it was:
// no program, a renderer without its GL start-up (no framebuffer), and a
// target texture that is gone (the framebuffer is then incomplete).
TEST_F(MapProgramGL, RunnerReportsAPassThatCouldNotRun)
{
    const LRV_Vec3i size(3, 5, 7);
    SetLayers(size, Pattern);
    QD_Volume dst(size);
    std::fill(dst.cells.begin(), dst.cells.end(), uint8_t(0xEE));
    const std::vector<uint8_t> before = dst.cells;
    const QD_IntBox all = Whole(size);

    // Two forms of no program: a pointer to handle 0, and no pointer at all.
    const GLuint none = 0;
    EXPECT_FALSE(renderer->RunMapProgram(&none, Editor().m_base, dst, all, all));
    EXPECT_FALSE(renderer->RunMapProgram(nullptr, Editor().m_base, dst, all, all));
    EXPECT_EQ(dst.cells, before);

    ASSERT_TRUE(CompileMapProgram(&copy, kCopy));
    {
        QD_ModelRenderer cold; // never started: no framebuffer
        // With the editor set, the missing GL start-up is the only thing that can make the run
        // fail.
        cold.m_editor = &Editor();
        GLEntryTable::glUseProgram(copy);
        EXPECT_FALSE(cold.RunMapProgram(&copy, Editor().m_base, dst, all, all));
        GLEntryTable::glUseProgram(0);
        EXPECT_EQ(dst.cells, before);
    }

    // A target texture without storage: the framebuffer is incomplete.
    GLuint bare = 0;
    // Binding a generated name once makes it a real texture object, still without an image.
    glGenTextures(1, &bare);
    glBindTexture(GL_TEXTURE_2D, bare);
    glBindTexture(GL_TEXTURE_2D, 0);
    RetainTexture(bare);
    R_Texture imageless;
    imageless.id = bare;
    imageless.target = GL_TEXTURE_2D;
    imageless.internalFormat = GL_R8;
    // Claims the size the pass needs, since 3 x 5 x 7 = 105 cells fit in one row. The target thus
    // passes as fitting and is not made anew, and the run gets as far as the framebuffer check.
    imageless.size[0] = kMapTargetWidth, imageless.size[1] = 1, imageless.size[2] = 1;
    renderer->m_mapTargets[0] = std::move(imageless);
    EXPECT_FALSE(Copy(Editor().m_base, dst, all, all));
    EXPECT_EQ(dst.cells, before);

    // A target record without a texture is made again by the next pass.
    renderer->m_mapTargets[0].Release();
    ASSERT_TRUE(Copy(Editor().m_base, dst, all, all));
    EXPECT_EQ(dst.cells, Editor().m_base.cells);
}

TEST_F(MapProgramGL, FitMapTargetSizesTheRequestedTargetsOnly)
{
    const int small[3] = {3, 5, 7};
    // The second argument is the number of targets to fit; target 1 was not asked for and keeps id
    // 0.
    renderer->FitMapTarget(small, 1);
    EXPECT_EQ(renderer->m_mapTargets[0].size[1], 1);
    EXPECT_EQ(renderer->m_mapTargets[1].id, 0u);
    const int big[3] = {100, 100, 100};
    renderer->FitMapTarget(big, 2);
    // 100 x 100 x 100 = 1000000 cells fill 244.1 rows of 4096, rounded up to 245.
    EXPECT_EQ(renderer->m_mapTargets[0].size[1], 245);
    EXPECT_EQ(renderer->m_mapTargets[1].size[1], 245);
    const GLuint kept = renderer->m_mapTargets[0].id;
    // A target that already fits keeps its texture, and asking for one target does not shrink or
    // drop the second.
    renderer->FitMapTarget(big, 1);
    EXPECT_EQ(renderer->m_mapTargets[0].id, kept);

    // The environment's cache release drops the second target only.
    env->ReleaseCaches();
    EXPECT_EQ(renderer->m_mapTargets[0].id, kept);
    EXPECT_EQ(renderer->m_mapTargets[1].id, 0u);
    EXPECT_EQ(renderer->m_mapTargets[1].size[1], 0);
}

// ---------------------------------------------------------------------------
// Axis-slab masks against the rule computed here.

float Dot(const float a[3], float x, float y, float z)
{
    return a[0] * x + a[1] * y + a[2] * z;
}
float Radius(const float n[3])
{
    // Half the width of a unit voxel seen along n: 0.5 for a main axis, about 0.71 for the
    // diagonal (0.707, 0.707, 0). A voxel whose centre lies at distance d thus spans d - r to d +
    // r.
    return 0.5f * (std::fabs(n[0]) + std::fabs(n[1]) + std::fabs(n[2]));
}

int ExpectedMask(const QD_AxisSlabParams& p, int src, int x, int y, int z)
{
    // An empty source cell stays 0 whatever the shape, so the mask never marks empty space.
    if (src == 0)
        return 0;
    const float c[3] = {x + 0.5f, y + 0.5f, z + 0.5f};
    int inside = 0;
    if (p.orientedBox) {
        // extent[k] holds a slab's centre and half width. With centre 4, half width 1.5 and r =
        // 0.5, voxel x = 3 has d = 0.5 and lies wholly inside, x = 2 has d = 1.5 and only touches,
        // and x = 1 has d = 2.5 and is out.
        for (int k = 0; k < 2; ++k) {
            const float r = Radius(p.axis[k]);
            const float d = std::fabs(Dot(p.axis[k], c[0], c[1], c[2]) - p.extent[k][0]);
            if (d - r > p.extent[k][1])
                return 0;
            inside += d + r <= p.extent[k][1];
        }
        // A voxel wholly inside both slabs is kept at once, without the cross axes. They decide
        // only for voxels that a slab face cuts, so they may reject one of those but never an
        // inner voxel.
        if (inside == 2)
            return 255;
        for (int k = 0; k < 3; ++k) {
            const float d = std::fabs(Dot(p.crossAxis[k], c[0], c[1], c[2]) - p.crossExtent[k][0]);
            if (d - Radius(p.crossAxis[k]) > p.crossExtent[k][1])
                return 0;
        }
        return 255;
    }
    // Kept space is where plane . c + w is 0 or less. A voxel wholly on the positive side of one
    // plane is out; one that a plane merely cuts goes on to the axis test.
    for (int k = 0; k < 4; ++k) {
        const float r = Radius(p.plane[k]);
        const float d = Dot(p.plane[k], c[0], c[1], c[2]) + p.plane[k][3];
        if (d - r > 0)
            return 0;
        inside += d + r <= 0;
    }
    if (inside == 4)
        return 255;
    // extent[a] now holds a position and a direction. 1 keeps cut voxels on the upper side, -1
    // those on the lower side, 0 only those within half a voxel of the position, and 1.5 or more
    // turns the axis off. With {4.5, 0} along z, z = 4 gives d = 0 and stays, while z = 5 gives d
    // = 1 and goes.
    for (int a = 0; a < 3; ++a) {
        const float d = c[a] - p.extent[a][0];
        if (std::fabs(d) > 0.5f && p.extent[a][1] < 1.5f && d * p.extent[a][1] <= 0)
            return 0;
    }
    return 255;
}

QD_AxisSlabParams Planes(std::initializer_list<std::array<float, 4>> planes,
                         std::initializer_list<std::array<float, 2>> extents)
{
    // orientedBox keeps its default here, which has to select the plane rule.
    QD_AxisSlabParams p;
    int i = 0;
    for (const auto& pl : planes)
        std::copy(pl.begin(), pl.end(), p.plane[i++]);
    i = 0;
    for (const auto& e : extents)
        std::copy(e.begin(), e.end(), p.extent[i++]);
    return p;
}

TEST_F(MapProgramGL, SlabAndPlaneMasksKeepTheVoxelsOfTheirRule)
{
    const LRV_Vec3i size(8, 8, 8);
    // Every fifth cell empty: those give 0 whatever the shape.
    SetLayers(size, [](int x, int y, int z) { return (x + 2 * y + 3 * z) % 5 ? 3 : 0; });

    QD_AxisSlabParams slab;
    slab.orientedBox = true;
    const float axes[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    std::copy(&axes[0][0], &axes[0][0] + 9, &slab.axis[0][0]);
    std::copy(&axes[0][0], &axes[0][0] + 9, &slab.crossAxis[0][0]);
    // The slabs are touched by x 2..5 and y 1..4 and hold x 3..4 with y 2..3 entirely. The wide
    // cross extents of 10 reject nothing, so only the third one, centre 2 and half width 1, cuts
    // the touching voxels down to z 0..3; the inner ones stay at any z.
    const float extent[3][2] = {{4, 1.5f}, {3, 1}, {0, 0}};
    const float cross[3][2] = {{4, 10}, {4, 10}, {2, 1}};
    std::copy(&extent[0][0], &extent[0][0] + 6, &slab.extent[0][0]);
    std::copy(&cross[0][0], &cross[0][0] + 6, &slab.crossExtent[0][0]);

    // Changes the slab axes and their extents only; the cross axes stay those of the straight
    // slab.
    QD_AxisSlabParams turned = slab;
    const float s = std::sqrt(0.5f);
    const float diagonal[3][3] = {{s, s, 0}, {-s, s, 0}, {0, 0, 1}};
    std::copy(&diagonal[0][0], &diagonal[0][0] + 9, &turned.axis[0][0]);
    turned.extent[0][0] = 5.5f, turned.extent[0][1] = 1.2f;
    turned.extent[1][0] = 0.3f, turned.extent[1][1] = 2.0f;

    struct Case {
        const char* name;
        QD_AxisSlabParams params;
    };
    const Case cases[] = {
        {"slab", slab},
        {"turned slab", turned},
        {"planes, axes off", Planes({{1, 0, 0, -5}, {-1, 0, 0, 2}, {0, 1, 0, -4}, {0, 0, -1, 1}}, {{0, 2}, {0, 2}, {0, 2}})},
        {"planes, axes on", Planes({{1, 0, 0, -5}, {-1, 0, 0, 2}, {0, 1, 0, -4}, {0, 0, -1, 1}}, {{3.5f, 1}, {2.5f, -1}, {4.5f, 0}})},
        {"slanted planes", Planes({{0.6f, 0.8f, 0, -6}, {-1, 0, 0, 1}, {0, -1, 0, 1}, {0, 0, 1, -6}}, {{0, 2}, {3.5f, 1}, {0, 2}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QD_Volume dst(size);
        // Needs no program from the caller, unlike the map runners.
        ASSERT_TRUE(renderer->RunAxisSlabPass(Editor().m_base, dst, c.params));
        int kept = 0, wrong = 0;
        for (int z = 0; z < 8; ++z)
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x) {
                    const int want = ExpectedMask(c.params, Editor().m_base.At(x, y, z), x, y, z);
                    kept += want != 0;
                    wrong += dst.At(x, y, z) != want;
                }
        EXPECT_EQ(wrong, 0);
        // The mask must keep some cells and drop others, so that an all-zero or all-255 result on
        // both sides cannot pass.
        EXPECT_GT(kept, 0);
        EXPECT_LT(kept, 8 * 8 * 8);
    }

    // The plain case worked by hand: the planes keep x in 1..5 and y up to 4.
    QD_Volume dst(size);
    // Index 2 is the row "planes, axes off", so the table's order matters here. For x - 5 <= 0 a
    // voxel counts as soon as it touches: x = 5 spans 5..6 and is kept, x = 6 is out. The plane 2
    // - x likewise drops only x = 0, and the one along z cuts nothing.
    ASSERT_TRUE(renderer->RunAxisSlabPass(Editor().m_base, dst, cases[2].params));
    for (int z = 0; z < 8; ++z)
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                const bool keep = Editor().m_base.At(x, y, z) && x >= 1 && x <= 5 && y <= 4;
                EXPECT_EQ(dst.At(x, y, z), keep ? 255 : 0) << x << " " << y << " " << z;
            }
}

} // namespace
