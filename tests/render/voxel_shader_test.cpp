/*
 * Compiles small map functions into GL programs, runs them over voxel volumes and compares the
 * cells read back with values worked out on the CPU. Compile replaces the fixture's program and
 * argument slots, and Run fills a source from a rule and sends it through that program, so Compile
 * has to come first. Map functions see and return palette positions while volumes store colour
 * indices; the reversed palette makes the two differ. Some tests also set the editor globals that
 * feed the uniforms.
 */
#include <gtest/gtest.h>

#include <string>

#include "editor/xs_args.h"
#include "model_gl_fixture.h"
#include "render/voxel_shader.h"

namespace {

// Owns at most one GL program at a time; 0 in program means there is none.
class VoxelShaderGL : public ModelRendererGL {
protected:
    // A palette whose display order is reversed: position p shows colour 256 - p.
    static std::shared_ptr<QD_Palette> ReversedPalette()
    {
        auto p = TestPalette();
        // Position 0 is left out because it stands for an empty voxel. The mapping is its own
        // inverse: position 3 shows colour 253, and colour 253 sits at position 3.
        for (int i = 1; i < 256; ++i)
            p->indexMap[size_t(i)] = uint8_t(256 - i);
        p->ValidateMap();
        return p;
    }

    void TearDown() override
    {
        // Deleted before the base class tears down, as the call needs a current GL context.
        if (program)
            GLEntryTable::glDeleteProgram(program);
        ModelRendererGL::TearDown();
    }

    // Compiles map (a whole "float map( vec3 v )" with any header) into program.
    void Compile(const std::string& source)
    {
        if (program)
            GLEntryTable::glDeleteProgram(program);
        // Cleared after the delete, so that a failed compile cannot leave an old name for TearDown
        // to delete again.
        program = 0;
        ASSERT_TRUE(CompileVoxelShader(source.c_str(), &program, slots)) << source;
    }

    // n passes over a source of the size filled by the rule.
    QD_Volume Run(LRV_Vec3i size, int (*rule)(int, int, int), const QD_Palette& palette, int n = 1)
    {
        QD_Volume src(size);
        // The rule has to return 0 to 255, because its result is narrowed to a byte; 0 is an empty
        // cell.
        for (int z = 0; z < size[2]; ++z)
            for (int y = 0; y < size[1]; ++y)
                for (int x = 0; x < size[0]; ++x)
                    src.cells[size_t(src.Index(x, y, z))] = uint8_t(rule(x, y, z));
        // Left without a size on purpose: the run itself must give it the source's size, which the
        // checks below confirm.
        QD_Volume dst;
        const float args[16] = {};
        const float rand[4] = {};
        EXPECT_TRUE(renderer->RunVoxelShaderPasses(program, palette, src, dst, n, args, rand));
        EXPECT_EQ(dst.size, size);
        EXPECT_EQ(dst.cells.size(), size_t(size[0]) * size[1] * size[2]);
        return dst;
    }

    GLuint program = 0;
    QD_XsArg slots[kXsArgSlots];
};

// Leaves the cells where x + 2y + 3z is a multiple of 4 empty and gives the rest a colour from 1
// to 255. At (1, 1, 1) the sum is 6, so the cell gets 51 % 255 + 1 = 52.
int Mixed(int x, int y, int z)
{
    return (x + 2 * y + 3 * z) % 4 == 0 ? 0 : (x * 7 + y * 13 + z * 31) % 255 + 1;
}

TEST_F(VoxelShaderGL, ACopyKeepsEveryVoxelWhateverThePaletteOrder)
{
    Compile("float map( vec3 v ) { return voxel( v ); }");
    for (const auto& palette : {TestPalette(), ReversedPalette()})
        for (LRV_Vec3i size : {LRV_Vec3i(1, 1, 1), LRV_Vec3i(3, 5, 7), LRV_Vec3i(70, 70, 3)}) {
            const QD_Volume dst = Run(size, Mixed, *palette);
            for (int z = 0; z < size[2]; ++z)
                for (int y = 0; y < size[1]; ++y)
                    for (int x = 0; x < size[0]; ++x)
                        ASSERT_EQ(dst.At(x, y, z), Mixed(x, y, z)) << x << " " << y << " " << z;
        }
}

TEST_F(VoxelShaderGL, ValuesArePalettePositionsAndAreClampedToTheTable)
{
    const auto reversed = ReversedPalette();
    // Position 3 shows colour 253.
    Compile("float map( vec3 v ) { return 3.0; }");
    EXPECT_EQ(Run(LRV_Vec3i(2, 2, 2), Mixed, *reversed).At(1, 1, 1), 253);
    // A voxel of colour 10 reads as position 246.
    Compile("float map( vec3 v ) { return voxel( v ) == 246.0 ? 1.0 : 0.0; }");
    const QD_Volume d = Run(LRV_Vec3i(4, 1, 1), [](int x, int, int) { return x == 2 ? 10 : 9; }, *reversed);
    // The match returns position 1, which the reversed palette shows as colour 255. Colour 9 reads
    // as position 247, fails the comparison and gives position 0, an empty cell.
    EXPECT_EQ(d.At(2, 0, 0), 255);
    EXPECT_EQ(d.At(1, 0, 0), 0);
    // Past 255: the last entry; below 0: the first (empty).
    Compile("float map( vec3 v ) { return v.x < 1.0 ? 300.0 : -5.0; }");
    const QD_Volume c = Run(LRV_Vec3i(2, 1, 1), Mixed, *reversed);
    // 300 is held to position 255, which shows colour 256 - 255 = 1; -5 is held to position 0 and
    // stays empty.
    EXPECT_EQ(c.At(0, 0, 0), 1);
    EXPECT_EQ(c.At(1, 0, 0), 0);
}

TEST_F(VoxelShaderGL, EachPassReadsThePreviousOne)
{
    // Grows one voxel along +x per pass; iIter counts the passes.
    Compile("float map( vec3 v ) {\n"
            "  float c = voxel( v );\n"
            "  if ( c > 0.0 ) return c;\n"
            "  return voxel( v - vec3( 1.0, 0.0, 0.0 ) ) > 0.0 ? iIter + 1.0 : 0.0;\n"
            "}\n");
    const auto palette = TestPalette();
    auto seed = [](int x, int, int) { return x == 0 ? 50 : 0; };
    for (int n : {0, 1, 2, 5}) {
        const QD_Volume d = Run(LRV_Vec3i(8, 1, 1), seed, *palette, n);
        // The cell at x is filled in pass x, when iIter is x - 1, so it holds x. Two passes give
        // 50, 1, 2 and then zeros; passes that all read the first source would never get beyond x
        // = 1. With n = 0 the source comes back unchanged.
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(d.At(x, 0, 0), x == 0 ? 50 : (x <= n ? x : 0)) << n << " " << x;
    }
}

TEST_F(VoxelShaderGL, UniformsOfTheCommandRun)
{
    auto palette = TestPalette();
    palette->colours[5] = LRV_RGBA8(77, 1, 2, 255);
    g_editorGlobals.m_colorIndex = 5;
    g_editorGlobals.m_paletteSelection = {7, 9};
    g_editorGlobals.m_bMirror[1] = 1;
    g_editorGlobals.m_bAxis[2] = 1;
    struct Case {
        const char* map;
        int expected;
    };
    // The volume is 3 x 1 x 2, so the size case gives 3 * 10 + 2 = 32. In the last case the mirror
    // adds 20 and the axis 3, which leaves 1 for iFrame + iNumFrames.
    const Case cases[] = {
        {"return iColorIndex;", 5},
        {"return color_sel( 1.0 );", 9},
        {"return color_sel( 7.0 );", 9}, // clamped to the last entry
        {"return floor( palette( iColorIndex ).r * 255.0 + 0.5 );", 77},
        {"return iVolumeSize.x * 10.0 + iVolumeSize.z;", 32},
        {"return iMirror.y * 20.0 + iAxis.z * 3.0 + iFrame + iNumFrames;", 24},
    };
    for (const Case& c : cases) {
        Compile(std::string("float map( vec3 v ) { ") + c.map + " }");
        EXPECT_EQ(Run(LRV_Vec3i(3, 1, 2), Mixed, *palette).At(1, 0, 1), c.expected) << c.map;
    }
    g_editorGlobals.m_paletteSelection.clear();
    Compile("float map( vec3 v ) { return color_sel( 0.0 ) + 100.0; }");
    // With nothing selected, color_sel falls back to the current colour, 5, and the map adds 100.
    EXPECT_EQ(Run(LRV_Vec3i(1, 1, 1), Mixed, *palette).At(0, 0, 0), 105);
}

TEST_F(VoxelShaderGL, ArgumentsAreNamedByTheHeader)
{
    Compile("// xs_begin\n"
            "// arg : { var : 'a'  range : '0 100'  value : '40'  precision : '0' }\n"
            "// arg : { var : 'b'  range : '0 100'  value : '2'  precision : '0' }\n"
            "// xs_end\n"
            "float map( vec3 v ) { return a + b + iArgs[2]; }\n");
    EXPECT_EQ(slots[0].name, "a");
    QD_Volume src(LRV_Vec3i(1, 1, 1)), dst;
    const float args[16] = {40, 2, 100};
    const float rand[4] = {};
    // Called directly because Run passes zeros for the arguments. The names a and b read the first
    // two values and iArgs[2] the third, which has no name: 40 + 2 + 100 = 142.
    ASSERT_TRUE(renderer->RunVoxelShaderPasses(program, *TestPalette(), src, dst, 1, args, rand));
    EXPECT_EQ(dst.At(0, 0, 0), 142);
}

TEST_F(VoxelShaderGL, ABrokenShaderPrintsItsLogAndLeavesNoProgram)
{
    testing::internal::CaptureStdout();
    EXPECT_FALSE(CompileVoxelShader("float map( vec3 v ) { return nonsense; }", &program, slots));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Shader:"), std::string::npos) << out;
    EXPECT_EQ(program, 0u);
    // Without a program nothing runs and the destination is the source.
    QD_Volume src(LRV_Vec3i(2, 2, 2)), dst;
    // One filled cell, so that a destination that was merely sized and left empty would not equal
    // the source.
    src.cells[3] = 9;
    const float args[16] = {};
    const float rand[4] = {};
    EXPECT_FALSE(renderer->RunVoxelShaderPasses(0, *TestPalette(), src, dst, 1, args, rand));
    EXPECT_EQ(dst.cells, src.cells);
}

TEST_F(VoxelShaderGL, ThePreviewPassFillsItsBoxFromAnEmptySource)
{
    Compile("float map( vec3 v ) { return voxel( v ) > 0.0 ? 0.0 : floor( v.x ) + 10.0 * floor( v.y ) + iVolumeSize.z; }");
    g_editorGlobals.m_xsArgs[0].value = 0;
    QD_Volume dst(LRV_Vec3i(6, 6, 6));
    // The high corner is exclusive, so the box is 3 x 2 x 3 cells.
    const QD_IntBox box(LRV_Vec3i(2, 3, 1), LRV_Vec3i(5, 5, 4));
    // No palette given to the renderer: nothing.
    renderer->SetPalette(nullptr);
    // Filled with 7 beforehand, so that 216 zeros, all of 6 x 6 x 6, prove the volume was cleared
    // and not just left alone.
    std::fill(dst.cells.begin(), dst.cells.end(), uint8_t(7));
    renderer->RunVoxelShader(&program, dst, box);
    EXPECT_EQ(std::count(dst.cells.begin(), dst.cells.end(), 0), 216);

    renderer->SetPalette(TestPalette());
    renderer->RunVoxelShader(&program, dst, box);
    for (int z = 0; z < 6; ++z)
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 6; ++x) {
                // The cell (4, 4, 2) is (2, 1, 1) from the low corner and gets 2 + 10 + 3 = 15.
                // Adding the depth keeps even the corner cell above 0, so inside and outside
                // cannot be confused.
                const bool inside = x >= 2 && x < 5 && y >= 3 && y < 5 && z >= 1 && z < 4;
                // Coordinates from the box's low corner; its depth is 3.
                ASSERT_EQ(dst.At(x, y, z), inside ? (x - 2) + 10 * (y - 3) + 3 : 0) << x << " " << y << " " << z;
            }

    const GLuint none = 0;
    std::fill(dst.cells.begin(), dst.cells.end(), uint8_t(7));
    renderer->RunVoxelShader(&none, dst, box);
    EXPECT_EQ(std::count(dst.cells.begin(), dst.cells.end(), 0), 216);
    std::fill(dst.cells.begin(), dst.cells.end(), uint8_t(7));
    // Low and high x are both 2, so the box holds no cells; the volume is cleared all the same, as
    // it is without a program.
    renderer->RunVoxelShader(&program, dst, QD_IntBox(LRV_Vec3i(2, 2, 2), LRV_Vec3i(2, 5, 5)));
    EXPECT_EQ(std::count(dst.cells.begin(), dst.cells.end(), 0), 216);
}

} // namespace
