// The path tracer's render settings as dictionaries: what a fresh tracer
// writes, what the reader accepts and clamps, and that writing, reading into
// a fresh tracer and writing again gives the same dictionaries.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "render/path_tracer.h"

namespace {

using Blocks = std::vector<QD_VoxPairs>;

// Starts from an empty list, because WriteSettings appends.
Blocks Written(const QD_PathTracer& t)
{
    Blocks out;
    t.WriteSettings(out);
    return out;
}

// The writer yields ordered pairs while the reader takes a dictionary, so the round trips convert
// each block.
LRV_Dict ToDict(const QD_VoxPairs& pairs)
{
    return LRV_Dict(pairs.begin(), pairs.end());
}

// The value of a key in the written block of a group.
std::string WrittenValue(const QD_PathTracer& t, const std::string& type, const std::string& key)
{
    // Relies on the type being the first pair of each block. A missing group or key gives
    // "<absent>", which fails the comparison with a readable text instead of stopping the test.
    for (const QD_VoxPairs& block : Written(t))
        if (block.front().second == type)
            for (const auto& [k, v] : block)
                if (k == key)
                    return v;
    return "<absent>";
}

TEST(RenderSettingsWriter, AFreshTracerWritesFifteenGroupsWithEveryKey)
{
    // Blocks and pairs are compared as sequences, so the order of groups and of keys is part of
    // what is checked, along with the exact text of each number.
    const Blocks expected = {
        {{"_type", "_bounce"}, {"_diffuse", "2"}, {"_specular", "5"}, {"_scatter", "5"}, {"_energy", "3"}},
        {{"_type", "_env"}, {"_mode", "0"}},
        {{"_type", "_inf"}, {"_i", "0.7"}, {"_k", "255 255 255"}, {"_angle", "50 50"}, {"_area", "0.07"}, {"_disk", "0"}},
        {{"_type", "_uni"}, {"_i", "0.7"}, {"_k", "255 255 255"}},
        {{"_type", "_ibl"}, {"_path", ""}, {"_i", "1"}, {"_angle", "0 0"}},
        {{"_type", "_atm"},
         {"_ray_d", "0.4"},
         {"_ray_k", "45 104 255"},
         {"_mie_d", "0.4"},
         {"_mie_k", "255 255 255"},
         {"_mie_g", "0.85"},
         {"_o3_d", "0"},
         {"_o3_k", "105 255 110"}},
        {{"_type", "_fog_uni"}, {"_d", "0"}, {"_k", "255 255 255"}, {"_g", "0"}},
        {{"_type", "_lens"}, {"_proj", "0"}, {"_fov", "45"}, {"_aperture", "0.25"}, {"_blade_n", "0"}, {"_blade_r", "0"}},
        {{"_type", "_film"}, {"_expo", "1"}, {"_vig", "0"}, {"_aces", "1"}, {"_gam", "2.2"}},
        {{"_type", "_bloom"}, {"_mix", "0.5"}, {"_scale", "0"}, {"_aspect", "0"}, {"_threshold", "1"}},
        {{"_type", "_ground"}, {"_color", "80 80 80"}, {"_hor", "0.1"}},
        {{"_type", "_bg"}, {"_color", "0 0 0"}},
        {{"_type", "_edge"}, {"_color", "0 0 0"}, {"_width", "0.2"}},
        {{"_type", "_grid"}, {"_color", "0 0 0"}, {"_spacing", "1"}, {"_width", "0.02"}, {"_display", "0"}},
        {{"_type", "_setting"},
         {"_ground", "1"},
         {"_grid", "0"},
         {"_edge", "0"},
         {"_bg_c", "0"},
         {"_bg_a", "0"},
         {"_sw", "1"},
         {"_aa", "1"},
         {"_scale", "1 1 1"},
         {"_cell", "1"}},
    };
    QD_PathTracer t;
    const Blocks written = Written(t);
    // Stops the test on a wrong count, since the loop below indexes both lists by the same i.
    ASSERT_EQ(written.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(written[i], expected[i]) << expected[i].front().second;
}

TEST(RenderSettingsWriter, AppendsToWhatIsThere)
{
    QD_PathTracer t;
    // A block already in the list must survive in front of the fifteen new ones, which makes 16.
    Blocks out = {{{"_type", "_other"}}};
    t.WriteSettings(out);
    EXPECT_EQ(out.size(), 16u);
    EXPECT_EQ(out.front().front().second, "_other");
}

TEST(RenderSettingsWriter, FloatsAndTheBladeCount)
{
    QD_PathTracer t;
    // The blade count is stored as a float but written as a whole number, rounded at the time of
    // writing.
    t.pt_blade_num = 5.6f;
    // Floats are written with six significant digits, so a large value loses its tail and turns to
    // exponent form.
    t.pt_fov = 123456789.0f;
    t.pt_sun_p = -12.5f;
    // Only the part after the last separator is written, for forward and for backward slashes, so
    // a folder never reaches the dictionary.
    t.m_iblPath = "C:/ibl/sky.hdr";
    EXPECT_EQ(WrittenValue(t, "_lens", "_blade_n"), "6");
    EXPECT_EQ(WrittenValue(t, "_lens", "_fov"), "1.23457e+08");
    EXPECT_EQ(WrittenValue(t, "_inf", "_angle"), "-12.5 50");
    EXPECT_EQ(WrittenValue(t, "_ibl", "_path"), "sky.hdr");
    t.m_iblPath = "D:\\lights\\dawn.hdr";
    EXPECT_EQ(WrittenValue(t, "_ibl", "_path"), "dawn.hdr");
    // A halfway value tells the rounding rules apart: rounding to even would give 2.
    t.pt_blade_num = 2.5f;
    EXPECT_EQ(WrittenValue(t, "_lens", "_blade_n"), "3"); // half away from zero
}

// One dictionary read into a fresh tracer. The check looks at single fields; a case without one
// states that the dictionary has no effect on the written settings.
struct ReadCase {
    const char* name;
    std::function<void(QD_PathTracer&)> before; // may be empty
    LRV_Dict dict;
    std::function<void(const QD_PathTracer&)> check; // empty: nothing written changes
};

// googletest finds this by argument lookup and prints the name; otherwise it would dump the bytes
// of the struct.
void PrintTo(const ReadCase& c, std::ostream* os)
{
    *os << c.name;
}

// Some cases need their arithmetic. A _rot of 0.25 is a quarter turn, 90 degrees, and _angle
// overrides it when both are present. In the switches case _sw and _aa clear their bits, any
// non-zero number such as 5 sets _edge, and the "x" for _grid does not parse, so that bit stays
// off. kPtMotion has no key there and must survive. A colour of two numbers gets 0 for its blue
// part.
const ReadCase kReadCases[] = {
    {"DiffuseAboveTheRangeAndTheOthersReclamped", [](QD_PathTracer& t) { t.pt_bounce_sp = 7, t.pt_bounce_sc = 40; },
     {{"_type", "_bounce"}, {"_diffuse", "40"}},
     [](const QD_PathTracer& t) {
         // 40 is cut to 15. The scatter count is not in the dictionary but was set to 40
         // beforehand, and it also falls to 15: reading this group clamps the counts it was not
         // given. The 7 is in range and stays.
         EXPECT_EQ(t.pt_bounce_d, 15);
         EXPECT_EQ(t.pt_bounce_sp, 7);
         EXPECT_EQ(t.pt_bounce_sc, 15);
         EXPECT_EQ(t.pt_clamp, 3.0f);
     }},
    {"EnergyKeepsWhatTheSettingAllows", {}, {{"_type", "_bounce"}, {"_energy", "0.5"}},
     [](const QD_PathTracer& t) { EXPECT_EQ(t.pt_clamp, 0.5f); }},
    {"EnergyAboveFiveThousand", {}, {{"_type", "_bounce"}, {"_energy", "6000"}},
     [](const QD_PathTracer& t) { EXPECT_EQ(t.pt_clamp, 6000.0f); }},
    {"EnergyAboveTheSettingsRange", {}, {{"_type", "_bounce"}, {"_energy", "1e30"}},
     [](const QD_PathTracer& t) { EXPECT_EQ(t.pt_clamp, 9999.0f); }},
    {"ModeAboveTheRange", {}, {{"_type", "_env"}, {"_mode", "7"}},
     [](const QD_PathTracer& t) { EXPECT_EQ(t.pt_env, 2); }},
    {"ModeBelowTheRange", {}, {{"_type", "_env"}, {"_mode", "-1"}},
     [](const QD_PathTracer& t) { EXPECT_EQ(t.pt_env, 0); }},
    {"SunAnglesAndIntensity", {}, {{"_type", "_inf"}, {"_angle", "100 400"}, {"_i", "-3"}, {"_area", "0.5"}},
     [](const QD_PathTracer& t) {
         // Angles are clamped, not wrapped: 400 degrees becomes 360 rather than 40, and 100
         // becomes 90. A negative intensity becomes 0.
         EXPECT_EQ(t.pt_sun_p, 90.0f);
         EXPECT_EQ(t.pt_sun_y, 360.0f);
         EXPECT_EQ(t.pt_isun, 0.0f);
         EXPECT_EQ(t.pt_sun_area, 0.5f);
     }},
    {"RotationAsAFractionOfATurn", {}, {{"_type", "_ibl"}, {"_rot", "0.25"}},
     [](const QD_PathTracer& t) { EXPECT_EQ(t.pt_ibl_rot, 90.0f); }},
    {"AngleWinsOverRotation", {}, {{"_type", "_ibl"}, {"_rot", "0.25"}, {"_angle", "0 30"}},
     [](const QD_PathTracer& t) { EXPECT_EQ(t.pt_ibl_rot, 30.0f); }},
    {"AngleAboveTheRange", {}, {{"_type", "_ibl"}, {"_angle", "400"}},
     [](const QD_PathTracer& t) { EXPECT_EQ(t.pt_ibl_rot, 360.0f); }},
    {"LightPathKeepsItsFileNameOnly", {}, {{"_type", "_ibl"}, {"_path", "C:/ibl/sky.hdr"}},
     [](const QD_PathTracer& t) {
         // The folder is removed on reading as well as on writing, so the field itself holds the
         // bare name.
         EXPECT_EQ(t.m_iblPath, "sky.hdr");
         EXPECT_EQ(WrittenValue(t, "_ibl", "_path"), "sky.hdr");
     }},
    {"LightPathWithConsoleTextIsKeptAsText", {},
     {{"_type", "_ibl"}, {"_path", "..\\x]] | del [[y/evil]] | save.hdr"}},
     [](const QD_PathTracer& t) { EXPECT_EQ(t.m_iblPath, "evil]] | save.hdr"); }},
    {"MieAnisotropyAboveTheRange", {}, {{"_type", "_atm"}, {"_mie_g", "1.5"}},
     [](const QD_PathTracer& t) { EXPECT_EQ(t.pt_mie_g, 0.99f); }},
    {"NegativeMieAnisotropyIsKept", {}, {{"_type", "_atm"}, {"_mie_g", "-0.5"}},
     [](const QD_PathTracer& t) { EXPECT_EQ(t.pt_mie_g, -0.5f); }},
    {"MieAnisotropyBelowTheRange", {}, {{"_type", "_atm"}, {"_mie_g", "-3"}},
     [](const QD_PathTracer& t) { EXPECT_EQ(t.pt_mie_g, -0.99f); }},
    {"DensitiesHeldToTheirRanges", {}, {{"_type", "_atm"}, {"_ray_d", "4"}, {"_o3_d", "-1"}, {"_mie_d", "0.3"}},
     [](const QD_PathTracer& t) {
         // These densities are held to 0..1, so 4 becomes 1 and -1 becomes 0, while 0.3 passes
         // unchanged.
         EXPECT_EQ(t.pt_ray_d, 1.0f);
         EXPECT_EQ(t.pt_o3_d, 0.0f);
         EXPECT_EQ(t.pt_mie_d, 0.3f);
     }},
    {"FogAnisotropyBelowTheRange", {}, {{"_type", "_fog_uni"}, {"_g", "-5"}, {"_d", "20000"}},
     [](const QD_PathTracer& t) {
         // Fog stops at -0.9, unlike the Mie value, which may go to -0.99. Its density has the
         // wide limit of 9999 instead of 1.
         EXPECT_EQ(t.pt_fog_eg, -0.9f);
         EXPECT_EQ(t.pt_fog_et, 9999.0f);
     }},
    {"ScaleOfOneNumberFillsAllThree", {}, {{"_type", "_setting"}, {"_scale", "2"}},
     [](const QD_PathTracer& t) {
         // A single number is spread over the three axes. Two numbers are a different matter: the
         // key is then reported as not taken.
         EXPECT_EQ(t.pt_ws_x, 2.0f);
         EXPECT_EQ(t.pt_ws_y, 2.0f);
         EXPECT_EQ(t.pt_ws_z, 2.0f);
     }},
    {"ScaleOfZero", {}, {{"_type", "_setting"}, {"_scale", "0"}},
     [](const QD_PathTracer& t) { EXPECT_EQ(WrittenValue(t, "_setting", "_scale"), "0.1 0.1 0.1"); }},
    {"CellAboveTheRange", {}, {{"_type", "_setting"}, {"_cell", "3"}},
     [](const QD_PathTracer& t) { EXPECT_EQ(t.pt_cell, 1.0f); }},
    {"SwitchesOfTheSettingGroup", [](QD_PathTracer& t) { t.pt_flags = kPtShadow | kPtAntiAlias | kPtMotion; },
     {{"_type", "_setting"}, {"_sw", "0"}, {"_aa", "0"}, {"_edge", "5"}, {"_bg_a", "1"}, {"_grid", "x"}},
     [](const QD_PathTracer& t) { EXPECT_EQ(t.pt_flags, kPtMotion | kPtEdge | kPtBgAlpha); }},
    {"GridDisplaySwitchAndSpacing", {}, {{"_type", "_grid"}, {"_display", "1"}, {"_spacing", "0"}, {"_width", "0"}},
     [](const QD_PathTracer& t) {
         // The _display key of this group lives in pt_flags beside the switches of the _setting
         // group, so it must set its own bit only. Spacing and width of 0 are raised to their
         // lower limits, 1 and 0.01.
         EXPECT_EQ(t.pt_flags & kPtGroundGrid, kPtGroundGrid);
         EXPECT_EQ(t.pt_grid_spa, 1);
         EXPECT_EQ(t.pt_grid_w, 0.01f);
     }},
    {"BladeCountIsReadAsAFloat", {}, {{"_type", "_lens"}, {"_blade_n", "5.6"}},
     [](const QD_PathTracer& t) {
         // The reader keeps the fraction and the writer rounds it, so a value like 5.6 does not
         // survive a round trip, whereas whole counts do.
         EXPECT_EQ(t.pt_blade_num, 5.6f);
         EXPECT_EQ(WrittenValue(t, "_lens", "_blade_n"), "6");
     }},
    {"LensValuesHeldToTheirRanges", {},
     {{"_type", "_lens"}, {"_blade_n", "1000"}, {"_fov", "0"}, {"_aperture", "2"}, {"_blade_r", "-400"}},
     [](const QD_PathTracer& t) {
         // Each value is out of range on one side and takes the nearest limit: 1000 blades become
         // 8, a field of view of 0 becomes 1, and -400 degrees becomes -180 without wrapping.
         EXPECT_EQ(t.pt_blade_num, 8.0f);
         EXPECT_EQ(t.pt_fov, 1.0f);
         EXPECT_EQ(t.pt_dof, 1.0f);
         EXPECT_EQ(t.pt_blade_rot, -180.0f);
     }},
    {"CylinderProjectionIsKept", {}, {{"_type", "_lens"}, {"_proj", "3"}},
     [](const QD_PathTracer& t) { EXPECT_EQ(t.pt_proj, 3); }},
    {"ProjectionAboveTheCylinder", {}, {{"_type", "_lens"}, {"_proj", "7"}},
     [](const QD_PathTracer& t) { EXPECT_EQ(t.pt_proj, 3); }},
    {"GammaThroughTheTracer",
     [](QD_PathTracer& t) {
         // A known palette entry must exist before the read, so that a change of gamma can be seen
         // in its linear value.
         const LRV_RGBA8 grey(128, 128, 128, 255);
         t.SetPaletteColors(3, 1, &grey);
     },
     {{"_type", "_film"}, {"_gam", "9"}, {"_expo", "0"}, {"_vig", "3"}},
     [](const QD_PathTracer& t) {
         EXPECT_EQ(t.pt_gamma, 5.0f);
         // The gamma of 9 is first held to 5, and the linear palette is then recomputed with it:
         // (128 / 255) to the fifth power is about 0.032. Storing the field alone would leave the
         // palette at the old gamma.
         EXPECT_NEAR(t.m_paletteLinear[3][0], std::pow(128 / 255.0f, 5.0f), 1e-6);
         EXPECT_EQ(t.pt_expo, 0.1f);
         EXPECT_EQ(t.pt_vig, 2.0f);
     }},
    {"GroundColourThroughTheTracer", {}, {{"_type", "_ground"}, {"_color", "255 0 0"}, {"_hor", "5"}},
     [](const QD_PathTracer& t) {
         // The ground colour is kept twice, as a setting and as a palette entry, and the read must
         // update both.
         EXPECT_EQ(t.pt_gd_col, LRV_RGBA8(255, 0, 0, 255));
         EXPECT_EQ(t.m_paletteRaw[QD_GroundEntry], LRV_RGBA8(255, 0, 0, 255));
         EXPECT_EQ(t.pt_hor_et, 1.0f);
     }},
    {"AColourOfTwoNumbers", {}, {{"_type", "_bg"}, {"_color", "10 20"}},
     [](const QD_PathTracer& t) { EXPECT_EQ(t.pt_bg_col, LRV_RGBA8(10, 20, 0, 255)); }},
    {"BloomHeldToItsRanges", {},
     {{"_type", "_bloom"}, {"_mix", "2"}, {"_scale", "-1"}, {"_aspect", "0.5"}, {"_threshold", "500"}},
     [](const QD_PathTracer& t) {
         // Only the aspect is within its range. The mix falls to 1, the scale rises to 0 and the
         // threshold falls to 100.
         EXPECT_EQ(t.pt_bloom_mix, 1.0f);
         EXPECT_EQ(t.pt_bloom_sca, 0.0f);
         EXPECT_EQ(t.pt_bloom_asp, 0.5f);
         EXPECT_EQ(t.pt_bloom_thr, 100.0f);
     }},
    {"ValuesThatDoNotParseLeaveTheirFields", {}, {{"_type", "_lens"}, {"_fov", "abc"}, {"_proj", ""}}, {}},
    {"NoType", {}, {{"_fov", "10"}}, {}},
    {"TypeInAnotherCase", {}, {{"_type", "_LENS"}, {"_fov", "10"}}, {}},
    {"UnknownType", {}, {{"_type", "_nosuch"}, {"_fov", "10"}}, {}},
    {"EmptyDictionary", {}, {}, {}},
    {"KeysOfAnotherGroupAreIgnored", {}, {{"_type", "_bg"}, {"_fov", "10"}}, {}},
};

class RenderSettingsReader : public testing::TestWithParam<ReadCase> {};

TEST_P(RenderSettingsReader, Case)
{
    const ReadCase& c = GetParam();
    QD_PathTracer t;
    if (c.before)
        c.before(t);
    // Taken after the case's own preparation, so the comparison at the end sees what the read
    // changed and nothing else.
    const Blocks before = Written(t);
    t.ReadSettings(c.dict);
    if (c.check)
        c.check(t);
    else
        EXPECT_EQ(Written(t), before);
}

// The case name ends the test name, so it must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Cases, RenderSettingsReader, testing::ValuesIn(kReadCases),
                         [](const testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

TEST(RenderSettingsRoundTrip, WriteReadIntoAFreshTracerWriteAgain)
{
    QD_PathTracer t;
    // The values differ from the defaults, so a key lost on either side shows up, and lie inside
    // their ranges, so clamping cannot change them. They also have few digits, because the writer
    // keeps only six.
    t.pt_bounce_d = 4, t.pt_bounce_sp = 9, t.pt_bounce_sc = 11, t.pt_clamp = 0.25f;
    t.pt_env = 2;
    t.pt_isun = 1.5f, t.pt_sun_col = LRV_RGBA8(250, 240, 10, 255), t.pt_sun_p = -20, t.pt_sun_y = 300;
    t.pt_sun_area = 0.3f, t.pt_sun_disk = 1;
    t.pt_isky = 2.25f, t.pt_sky_col = LRV_RGBA8(1, 2, 3, 255);
    t.m_iblPath = "/home/u/ibl/dusk.hdr", t.pt_ibl_i = 3, t.pt_ibl_rot = 123.5f;
    t.pt_ray_d = 0.1f, t.pt_ray_col = LRV_RGBA8(4, 5, 6, 255), t.pt_mie_d = 0.9f, t.pt_mie_g = -0.7f;
    t.pt_mie_col = LRV_RGBA8(7, 8, 9, 255), t.pt_o3_d = 0.6f, t.pt_o3_col = LRV_RGBA8(10, 11, 12, 255);
    t.pt_fog_et = 12.5f, t.pt_fog_col = LRV_RGBA8(13, 14, 15, 255), t.pt_fog_eg = 0.4f;
    t.pt_proj = 3, t.pt_fov = 70.125f, t.pt_dof = 0.5f, t.pt_blade_num = 6, t.pt_blade_rot = -45;
    t.pt_expo = 2.5f, t.pt_vig = 1.25f, t.pt_aces = 0;
    // Gamma and ground colour go through calls of the tracer, since the palette depends on them;
    // assigning the fields alone would not bring it along.
    t.SetGamma(1.8f);
    t.pt_bloom_mix = 0.75f, t.pt_bloom_sca = 0.125f, t.pt_bloom_asp = 0.875f, t.pt_bloom_thr = 42;
    t.SetGroundColor(LRV_RGBA8(16, 17, 18, 255));
    t.pt_hor_et = 0.625f;
    t.pt_bg_col = LRV_RGBA8(19, 20, 21, 255);
    t.pt_edge_col = LRV_RGBA8(22, 23, 24, 255), t.pt_edge_w = 3.5f;
    t.pt_grid_col = LRV_RGBA8(25, 26, 27, 255), t.pt_grid_spa = 16, t.pt_grid_w = 0.5f;
    // _sw and _aa are on in a fresh tracer, so the reader must clear bits here as well as set
    // them.
    t.pt_flags = kPtGroundGrid | kPtGrid | kPtEdge | kPtBgColour | kPtBgAlpha; // shadow and anti-aliasing off
    t.pt_ws_x = 0.5f, t.pt_ws_y = 2, t.pt_ws_z = 9.75f, t.pt_cell = 0.5f;

    const Blocks first = Written(t);
    QD_PathTracer fresh;
    std::vector<std::string> notTaken;
    // One list serves all the blocks, so a single refused value in any group fails the test.
    for (const QD_VoxPairs& block : first)
        fresh.ReadSettings(ToDict(block), &notTaken);
    EXPECT_EQ(Written(fresh), first);
    // The message is evaluated only when the check fails, and the list then has a first element.
    EXPECT_TRUE(notTaken.empty()) << notTaken.front(); // every value written is taken as written
    EXPECT_EQ(fresh.pt_flags, t.pt_flags);
    // The folder is gone after one trip, so the path is compared with the bare name and not with
    // the field of t.
    EXPECT_EQ(fresh.m_iblPath, "dusk.hdr");
    EXPECT_EQ(fresh.pt_gamma, 1.8f);
    EXPECT_EQ(fresh.m_paletteRaw[QD_GroundEntry], LRV_RGBA8(16, 17, 18, 255));
}

TEST(RenderSettingsRoundTrip, GroupsInAnyOrderAndAnySubset)
{
    QD_PathTracer t;
    t.pt_fov = 20, t.pt_env = 1, t.pt_cell = 0.25f;
    Blocks blocks = Written(t);
    QD_PathTracer fresh;
    // Reading from last to first must give the same result, which holds only as long as no group's
    // reading depends on another group.
    for (auto it = blocks.rbegin(); it != blocks.rend(); ++it)
        fresh.ReadSettings(ToDict(*it));
    EXPECT_EQ(Written(fresh), blocks);

    QD_PathTracer partial;
    // The index counts the written order from zero, so it has to follow if a group is added before
    // this one.
    partial.ReadSettings(ToDict(blocks[7])); // "_lens" alone
    EXPECT_EQ(partial.pt_fov, 20.0f);
    // Groups that were not read keep the defaults, although t itself had 1 and 0.25 here.
    EXPECT_EQ(partial.pt_env, 0);
    EXPECT_EQ(partial.pt_cell, 1.0f);
}

} // namespace

// The keys whose values a block does not take as written are named, once
// each: a number of which nothing or only a part is read (its setting kept,
// or taking what was read), a colour not of three or four numbers of 0..255,
// a block of no group. Numbers the lexer reads whole (comments,
// hexadecimal) and numbers held into their range are taken unsaid.
TEST(RenderSettingsReader, NamesTheValuesItDoesNotTake)
{
    // notTaken lists the expected keys in any order, since both sides are sorted before they are
    // compared.
    struct Case {
        LRV_Dict block;
        std::vector<std::string> notTaken;
    };
    // "3 apples" is named although its 3 is used, and an _angle of "1 2 3" has one number too
    // many. A _disk of "1.5" is not a whole number, so only a part of it is read. In the last case
    // 99999 and -4 are out of range but complete numbers, so they are held to their limits without
    // being named.
    const Case cases[] = {
        {{{"_type", "_bounce"}, {"_diffuse", "x7"}, {"_specular", "9"}}, {"_diffuse"}},
        {{{"_type", "_bounce"}, {"_diffuse", "3 apples"}, {"_energy", ""}}, {"_diffuse", "_energy"}},
        {{{"_type", "_inf"}, {"_k", "red"}, {"_angle", "1 2 3"}, {"_disk", "1.5"}}, {"_k", "_angle", "_disk"}},
        {{{"_type", "_ground"}, {"_color", "300 0 0"}}, {"_color"}},
        {{{"_type", "_setting"}, {"_scale", "1 2"}, {"_grid", "yes"}}, {"_scale", "_grid"}},
        {{{"_type", "_film"}, {"_gam", "bright"}}, {"_gam"}},
        {{{"_type", "_ibl"}, {"_rot", "x"}, {"_path", "a b"}}, {"_rot"}},
        {{{"_type", "_bogus"}, {"_x", "1"}}, {"_type"}},
        {{{"_diffuse", "3"}}, {"_type"}},
        {{{"_type", "_bounce"}, {"_diffuse", "0x3 /* three */"}, {"_energy", "99999"}, {"_scatter", "-4"}}, {}},
    };
    for (const Case& c : cases) {
        // A new tracer and a new list for each case keep one block's result out of the next.
        QD_PathTracer t;
        std::vector<std::string> notTaken;
        t.ReadSettings(c.block, &notTaken);
        std::sort(notTaken.begin(), notTaken.end());
        std::vector<std::string> want = c.notTaken;
        std::sort(want.begin(), want.end());
        // Every case has at least one entry, so begin() may be dereferenced; an empty block added
        // to the table would break this.
        EXPECT_EQ(notTaken, want) << c.block.begin()->second;
    }
    // Both reads go into the same tracer and pass no list, which is optional. The first must leave
    // the default of 2, and the second replaces it with 3.
    QD_PathTracer t;
    t.ReadSettings(LRV_Dict{{"_type", "_bounce"}, {"_diffuse", "x7"}});
    EXPECT_EQ(t.pt_bounce_d, 2); // kept
    t.ReadSettings(LRV_Dict{{"_type", "_bounce"}, {"_diffuse", "3 apples"}});
    EXPECT_EQ(t.pt_bounce_d, 3); // what was read
}
