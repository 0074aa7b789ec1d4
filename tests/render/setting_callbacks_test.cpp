// The edge cases of the settings callbacks that do more than clamp: the
// tracer's keys, the material panel, brush type memory, the animation range,
// the voxel-shader arguments, bit keys, setting by address, and the keys that
// run commands.

#include "settings_fixture.h"

#include "base/text.h"
#include "editor/console_table.h"
#include "editor/brush.h"
#include "render/pt_scene.h"
#include "render/scene_view.h"
#include "tracer_fixture.h"
#include "ui/view.h"
#include "ui/window.h"
#include "test_files.h"

#include <functional>

namespace {

// Drives settings as the program would, by key and text or by the address of the variable, and
// checks what their callbacks leave behind: the stored value, the flags the running action
// recorded, the modified mark of the history, the commands run and the brush chosen. Callbacks
// that need no more than globals and tracer are rows of a table, run by one parameterised test:
// prepare, quiet, set, check. Address setting, commands, brush keys and the image size need more
// set-up and have fixtures of their own. Settings must be registered before a key is set, so the
// fixtures do it in their constructors.
struct CallbackCase {
    // Becomes part of the test's name, so it has to be unique in the table and made of letters,
    // digits and underscores, as googletest demands.
    const char* name;
    std::function<void(QD_EditorGlobals&, QD_PathTracer&)> before; // may be empty
    std::vector<std::pair<const char*, const char*>> sets;         // set in order
    // Gets the flags in the order the action recorded them, and whether the history counts as
    // modified once the last text is set.
    std::function<void(QD_EditorGlobals&, QD_PathTracer&, const std::vector<int>&, bool modified)> check;
};

// googletest finds this by argument lookup and prints the name in failure messages; without it a
// case would be shown as raw bytes.
void PrintTo(const CallbackCase& c, std::ostream* os)
{
    *os << c.name;
}

using Flags = std::vector<int>;

// Rows without a preparation rely on the start values, for example a cube as the primitive and
// "erase" as the brush type. Comparing the whole flag list also checks the number of
// invalidations: Flags{9} means exactly one, with the value 9.
const CallbackCase kCases[] = {
    {"FovAboveTheRangeRestartsWithNine", {}, {{"pt_fov", "500"}},
     [](auto&, QD_PathTracer& t, const Flags& f, bool m) {
         EXPECT_EQ(t.pt_fov, 360.0f);
         EXPECT_EQ(f, Flags{9});
         EXPECT_TRUE(m);
     }},
    {"TextThatDoesNotConvertStillRestarts", [](auto&, QD_PathTracer& t) { t.pt_fov = 60; }, {{"pt_fov", "abc"}},
     [](auto&, QD_PathTracer& t, const Flags& f, bool m) {
         // The text gives no number, so the 60 from the preparation stays. The flag and the
         // modified mark come all the same: the callback does not depend on the value having
         // changed.
         EXPECT_EQ(t.pt_fov, 60.0f);
         EXPECT_EQ(f, Flags{9});
         EXPECT_TRUE(m);
     }},
    {"SamplesBelowTheRange", {}, {{"pt_spp", "10"}},
     [](QD_EditorGlobals& g, QD_PathTracer& t, const Flags& f, bool m) {
         EXPECT_EQ(g.m_ptSpp, 64);
         EXPECT_EQ(t.pt_spp, 64);
         // One key feeds four places: the setting, the tracer's copy and the limits of two render
         // targets. They have to agree, and all hold the clamped 64, not the typed 10.
         EXPECT_EQ(t.m_accum.limit, 64);
         EXPECT_EQ(t.m_bloom.limit, 64);
         EXPECT_TRUE(f.empty());
         EXPECT_FALSE(m);
     }},
    {"SamplesAboveTheRange", {}, {{"pt_spp", "1000000"}},
     [](QD_EditorGlobals& g, QD_PathTracer& t, const Flags& f, bool) {
         EXPECT_EQ(g.m_ptSpp, 100000);
         EXPECT_EQ(t.pt_spp, 100000);
         EXPECT_TRUE(f.empty());
     }},
    {"PrimitiveWordsIgnoreCase", {}, {{"pt_prim", "SPHR"}},
     [](QD_EditorGlobals& g, QD_PathTracer& t, const Flags& f, bool) {
         EXPECT_EQ(t.scene->kind, kPrimSphere);
         EXPECT_EQ(g.m_ptPrim, "SPHR"); // kept as typed
         // A primitive of another class gives 17, as here from cube to sphere; a change within a
         // class, such as sphere to cylinder or clay to marching cubes, gives 1.
         EXPECT_EQ(f, Flags{17});
     }},
    {"SphereToCylinderKeepsTheClass", [](auto&, QD_PathTracer& t) { t.scene->kind = kPrimSphere; },
     {{"pt_prim", "cyli"}},
     [](auto&, QD_PathTracer& t, const Flags& f, bool) {
         EXPECT_EQ(t.scene->kind, kPrimCylinder);
         EXPECT_EQ(f, Flags{1});
     }},
    {"CubeToBrickChangesTheClass", {}, {{"pt_prim", "lego"}},
     [](auto&, QD_PathTracer& t, const Flags& f, bool) {
         EXPECT_EQ(t.scene->kind, kPrimBrick);
         EXPECT_EQ(f, Flags{17});
     }},
    {"ClayToMarchingCubesKeepsTheClass", [](auto&, QD_PathTracer& t) { t.scene->kind = kPrimClay; },
     {{"pt_prim", "Mc"}},
     [](auto&, QD_PathTracer& t, const Flags& f, bool) {
         EXPECT_EQ(t.scene->kind, kPrimMarchingCubes);
         EXPECT_EQ(f, Flags{1});
     }},
    {"AnUnknownWordChangesNothing", {}, {{"pt_prim", "ball"}},
     [](QD_EditorGlobals& g, QD_PathTracer& t, const Flags& f, bool m) {
         EXPECT_EQ(t.scene->kind, kPrimCube);
         // The setting keeps the unknown word although the scene stays a cube, so the text alone
         // does not tell which primitive is in use.
         EXPECT_EQ(g.m_ptPrim, "ball");
         EXPECT_TRUE(f.empty());
         EXPECT_FALSE(m);
     }},
    {"TheSameWordAgainChangesNothing", {}, {{"pt_prim", "cube"}},
     [](auto&, QD_PathTracer&, const Flags& f, bool) { EXPECT_TRUE(f.empty()); }},
    {"SparseVolumeSwitch", {}, {{"pt_sv", "1"}},
     [](auto&, QD_PathTracer& t, const Flags& f, bool m) {
         EXPECT_TRUE(t.scene->sparse);
         EXPECT_EQ(t.scene->margin, 8);
         EXPECT_EQ(f, Flags{17});
         EXPECT_FALSE(m);
     }},
    {"DenseVolumeSwitch", [](auto&, QD_PathTracer& t) { t.SetSparse(true); }, {{"pt_sv", "0"}},
     [](auto&, QD_PathTracer& t, const Flags& f, bool) {
         EXPECT_FALSE(t.scene->sparse);
         // The preparation made the volume sparse, so "0" is a real change here and the margin
         // goes back from 8 to 1.
         EXPECT_EQ(t.scene->margin, 1);
         EXPECT_EQ(f, Flags{17});
     }},
    {"GammaRelinearisesThePalette",
     [](auto&, QD_PathTracer& t) {
         const LRV_RGBA8 grey(128, 128, 128, 255);
         t.SetPaletteColors(7, 1, &grey);
     },
     {{"pt_gamma", "9"}},
     [](auto&, QD_PathTracer& t, const Flags& f, bool m) {
         EXPECT_EQ(t.pt_gamma, 5.0f);
         // The typed 9 is clamped to 5 first, so grey 128 becomes (128 / 255)^5, about 0.032. The
         // linear colours are derived from the raw ones and must be computed again when gamma
         // changes, the ground's entry included.
         EXPECT_NEAR(t.m_paletteLinear[7][0], std::pow(128 / 255.0f, 5.0f), 1e-6);
         EXPECT_NEAR(t.m_paletteLinear[QD_GroundEntry][0], std::pow(80 / 255.0f, 5.0f), 1e-6);
         EXPECT_EQ(f, Flags{9});
         EXPECT_TRUE(m);
     }},
    {"GroundColourGoesToItsPaletteEntry", {}, {{"pt_gd_col", "255 0 0"}},
     [](auto&, QD_PathTracer& t, const Flags& f, bool m) {
         EXPECT_EQ(t.m_paletteRaw[QD_GroundEntry], LRV_RGBA8(255, 0, 0, 255));
         // Full red is 1 under any gamma, so this check does not depend on the exponent. The text
         // names three channels; alpha is filled in as 255.
         EXPECT_FLOAT_EQ(t.m_paletteLinear[QD_GroundEntry][0], 1.0f);
         EXPECT_EQ(f, Flags{1});
         EXPECT_FALSE(m);
     }},
    {"BladeCountIsAFloat", {}, {{"pt_blade_num", "2.5"}},
     [](auto&, QD_PathTracer& t, const Flags& f, bool) {
         EXPECT_EQ(t.pt_blade_num, 2.5f);
         EXPECT_EQ(f, Flags{34});
     }},
    {"BladeCountAboveTheRange", {}, {{"pt_blade_num", "9"}},
     [](auto&, QD_PathTracer& t, const Flags&, bool) { EXPECT_EQ(t.pt_blade_num, 8.0f); }},
    {"CylinderProjectionIsOutsideTheKeysRange", {}, {{"pt_proj", "3"}},
     [](auto&, QD_PathTracer& t, const Flags&, bool) { EXPECT_EQ(t.pt_proj, 2); }},
    {"BitToggleKeepsTheOtherBits", [](auto&, QD_PathTracer& t) { t.pt_flags = 0x1420; }, {{"pt_b_grid", "^"}},
     [](auto&, QD_PathTracer& t, const Flags& f, bool) {
         // "^" flips the key's bit instead of setting a value: 0x1420 with bit 0x2 flipped is
         // 0x1422, and the bits of the other keys stay.
         EXPECT_EQ(t.pt_flags, 0x1422);
         EXPECT_EQ(f, Flags{1});
     }},
    {"ShadowBitIsFourHundred", [](auto&, QD_PathTracer& t) { t.pt_flags = 0; }, {{"pt_b_sw", "1"}},
     [](auto&, QD_PathTracer& t, const Flags&, bool) { EXPECT_EQ(t.pt_flags, 0x400); }},
    {"AmbientOcclusionBitOfTheModelView", [](QD_EditorGlobals& g, auto&) { g.m_rmFlags = 0x6218; },
     {{"rm_b_ao", "0"}},
     [](QD_EditorGlobals& g, auto&, const Flags& f, bool m) {
         // Clearing bit 0x200 turns 0x6218 into 0x6018. This key belongs to the globals and not to
         // the tracer, and it neither invalidates nor marks the document modified.
         EXPECT_EQ(g.m_rmFlags, 0x6018);
         EXPECT_TRUE(f.empty());
         EXPECT_FALSE(m);
     }},
    {"SaveFlagsAreNotInKeyOrder", [](QD_EditorGlobals& g, auto&) { g.m_saveFlags = 0; },
     {{"save_mtl", "1"}, {"save_render", "1"}},
     [](QD_EditorGlobals& g, auto&, const Flags&, bool) { EXPECT_EQ(g.m_saveFlags, 0x8 | 0x4); }},
    {"EmptyBrushTypeRestoresTheRemembered", [](QD_EditorGlobals& g, auto&) { g.m_brushType = "paint"; },
     {{"b_type", ""}},
     [](QD_EditorGlobals& g, auto&, const Flags&, bool) {
         // The preparation writes "paint" straight into the field, past the callback, so the
         // remembered type is still the "erase" of the start. The empty text brings that one back.
         EXPECT_EQ(g.m_brushType, "erase");
         EXPECT_EQ(g.m_rememberedBrushType, "erase");
     }},
    {"ResizeIsNotRemembered", {}, {{"b_type", "paint"}, {"b_type", "resize"}, {"b_type", ""}},
     [](QD_EditorGlobals& g, auto&, const Flags&, bool) {
         // "paint" is remembered, "resize" becomes current without being remembered, and the empty
         // text then returns to "paint".
         EXPECT_EQ(g.m_brushType, "paint");
         EXPECT_EQ(g.m_rememberedBrushType, "paint");
     }},
    {"FirstFrameAboveTheLast", [](QD_EditorGlobals& g, auto&) { g.m_aMax = 20; }, {{"a_min", "25"}},
     [](QD_EditorGlobals& g, auto&, const Flags&, bool) { EXPECT_EQ(g.m_aMin, 20); }},
    {"LastFrameBelowTheFirst", [](QD_EditorGlobals& g, auto&) { g.m_aMin = 12; }, {{"a_max", "5"}},
     [](QD_EditorGlobals& g, auto&, const Flags&, bool) { EXPECT_EQ(g.m_aMax, 12); }},
    {"ShaderArgumentCutToItsDecimals", {}, {{"xs_arg_0", "0.37"}},
     [](QD_EditorGlobals& g, auto&, const Flags&, bool) { EXPECT_FLOAT_EQ(g.m_xsArgs[0].value, 0.3f); }},
    {"ShaderArgumentTypedWithItsDecimalsKeepsThem", [](QD_EditorGlobals& g, auto&) { g.m_xsArgs[3].format = 2; },
     {{"xs_arg_3", "0.29"}},
     [](QD_EditorGlobals& g, auto&, const Flags&, bool) { EXPECT_FLOAT_EQ(g.m_xsArgs[3].value, 0.29f); }},
    {"ShaderArgumentClampedIntoItsRange",
     [](QD_EditorGlobals& g, auto&) {
         // With this range -2.5 needs no clamping, so the result of -3 comes from the rounding
         // alone. Argument 14 keeps its start range, whose upper end turns 7 into 1.
         g.m_xsArgs[15].rangeMin = -4;
         g.m_xsArgs[15].rangeMax = 4;
         g.m_xsArgs[15].format = 0;
     },
     {{"xs_arg_15", "-2.5"}, {"xs_arg_14", "7"}},
     [](QD_EditorGlobals& g, auto&, const Flags&, bool) {
         EXPECT_FLOAT_EQ(g.m_xsArgs[15].value, -3.0f); // whole numbers: towards minus infinity
         EXPECT_FLOAT_EQ(g.m_xsArgs[14].value, 1.0f);
     }},
    {"MaterialEditWithEveryEntry", [](QD_EditorGlobals& g, auto&) { g.m_ptMod = 1; }, {{"pt_rough", "0.5"}},
     [](auto&, QD_PathTracer& t, const Flags& f, bool m) {
         const std::vector<qd_mtl_t>& r = t.m_materials->records;
         // Starts at 1 because entry 0 is not part of this check. ASSERT leaves the lambda at the
         // first wrong entry, so one fault does not print a failure for the rest of the table.
         for (int i = 1; i <= QD_GroundEntry; ++i)
             ASSERT_EQ(r[size_t(i)].params[kMtlRough], 0.5f) << i;
         // The table goes on past the ground's entry, and an edit of all entries must stop there.
         EXPECT_NE(r[257].params[kMtlRough], 0.5f);
         EXPECT_EQ(f, Flags{1});
         EXPECT_TRUE(m);
     }},
    {"MaterialEditOfTheSelectedIndices",
     [](QD_EditorGlobals& g, auto&) {
         // Panel index and current colour are equal, which lets the palette selection decide:
         // entries 4 and 200 change and 9 itself does not.
         g.m_materialIndex = g.m_colorIndex = 9;
         g.m_paletteSelection = {4, 200};
     },
     {{"pt_metal", "0.75"}},
     [](auto&, QD_PathTracer& t, const Flags&, bool) {
         const std::vector<qd_mtl_t>& r = t.m_materials->records;
         // Comparing two truth values checks both directions, that the chosen entries changed and
         // that the others did not. It works as long as no record starts out with 0.75.
         for (int i = 0; i < int(r.size()); ++i)
             ASSERT_EQ(r[size_t(i)].params[kMtlMetal] == 0.75f, i == 4 || i == 200) << i;
     }},
    {"MaterialEditOfTheCurrentColour", [](QD_EditorGlobals& g, auto&) { g.m_materialIndex = g.m_colorIndex = 9; },
     {{"pt_g", "5"}},
     [](QD_EditorGlobals& g, QD_PathTracer& t, const Flags&, bool) {
         // The typed 5 is clamped to 0.9, and the panel's own material gets the same value as the
         // record. With nothing selected the edit goes to entry 9.
         EXPECT_EQ(g.m_material.params[kMtlG], 0.9f);
         const std::vector<qd_mtl_t>& r = t.m_materials->records;
         for (int i = 0; i < int(r.size()); ++i)
             ASSERT_EQ(r[size_t(i)].params[kMtlG] == 0.9f, i == 9) << i;
     }},
    {"MaterialEditOfThePanelsIndex",
     [](QD_EditorGlobals& g, auto&) {
         // The panel's index differs from the current colour, so it wins over both the colour 9
         // and the selected entry 4, and record 30 alone takes the type.
         g.m_materialIndex = 30;
         g.m_colorIndex = 9;
         g.m_paletteSelection = {4};
     },
     {{"pt_mtl_t", "3"}},
     [](auto&, QD_PathTracer& t, const Flags&, bool) {
         const std::vector<qd_mtl_t>& r = t.m_materials->records;
         for (int i = 1; i < int(r.size()); ++i)
             ASSERT_EQ(r[size_t(i)].type == 3, i == 30) << i;
     }},
    {"MaterialEditWithThePanelsIndexOutsideTheTable",
     [](QD_EditorGlobals& g, auto&) { g.m_materialIndex = 9999; },
     {{"pt_trans", "0.25"}},
     [](auto&, QD_PathTracer& t, const Flags&, bool) {
         // An index of 9999 has no record, so the edit falls back to the entries from 1 up to the
         // ground's, as it does with m_ptMod set.
         const std::vector<qd_mtl_t>& r = t.m_materials->records;
         for (int i = 1; i < int(r.size()); ++i)
             ASSERT_EQ(r[size_t(i)].params[kMtlTrans] == 0.25f, i <= QD_GroundEntry) << i;
     }},
};

// SettingsTest already is a googletest fixture, so just the parameter interface is added;
// TestWithParam would bring in a second testing::Test base.
class SettingCallbacks : public SettingsTest, public testing::WithParamInterface<CallbackCase> {
protected:
    SettingCallbacks() { Register(); }
};

TEST_P(SettingCallbacks, EdgeCase)
{
    const CallbackCase& c = GetParam();
    if (c.before)
        c.before(G(), Tracer());
    // Stands between preparation and sets on purpose: some preparations call tracer methods, such
    // as SetSparse(), while the check is to judge what the sets caused.
    Quiet();
    for (const auto& [key, text] : c.sets)
        Set(key, text);
    c.check(G(), Tracer(), action->flags_, env->m_history.IsModified());
}

// Without the name function the tests would be numbered, and adding a row would shift the names of
// those after it.
INSTANTIATE_TEST_SUITE_P(Cases, SettingCallbacks, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<CallbackCase>& info) { return std::string(info.param.name); });

class SettingsByAddress : public SettingsTest {
protected:
    SettingsByAddress() { Register(); }
};

// The callback and the views see the six decimals of the text; the variable
// then holds the float that was passed.
TEST_F(SettingsByAddress, FloatsKeepTheirPrecision)
{
    auto view = std::make_shared<UI_View>();
    env->AddBinding(view.get(), "value", "pt_focus");
    float seen = -1;
    UI_MetaRef& ref = env->values.at("pt_focus");
    // Copied before ref.onChange is replaced, since the wrapper has to call the original callback,
    // and that one makes the invalidation checked below.
    auto callback = ref.onChange;
    ref.onChange = [&seen, callback](UI_MetaRef* r) {
        seen = *static_cast<float*>(r->value);
        callback(r);
    };
    Quiet();
    env->SetFloatValue(&Tracer().pt_focus, 0.1234567f);
    // 0.1234567 written with six decimals is 0.123457, and that is what the callback reads through
    // the pointer. The full float is assigned afterwards.
    EXPECT_EQ(seen, 0.123457f);
    EXPECT_EQ(view->attributes.at("value"), "0.123457");
    EXPECT_EQ(Tracer().pt_focus, 0.1234567f);
    // A single flag shows that the final assignment does not run the callback a second time.
    EXPECT_EQ(action->flags_, Flags{1});
}

TEST_F(SettingsByAddress, AnAddressOfNoSettingIsOnlyAssigned)
{
    // A local variable, so its address cannot belong to a registered setting.
    int n = 3;
    Quiet();
    env->SetIntValue(&n, 4);
    EXPECT_EQ(n, 4);
    EXPECT_TRUE(action->flags_.empty());
}

TEST_F(SettingsByAddress, WithoutARunningActionNothingIsInvalidated)
{
    // The fixture still holds the action after the environment lets go of it, so its flags can be
    // read below. The value and the modified mark do not need a running action.
    env->m_task.reset();
    Set("pt_fov", "30");
    EXPECT_EQ(Tracer().pt_fov, 30.0f);
    EXPECT_TRUE(action->flags_.empty());
    EXPECT_TRUE(env->m_history.IsModified());
}

// The keys that run console commands: the frame and the selection's position
// by their keywords (through hook, argument text and history), the names and
// the layer colour as commands built with the new value.
class CommandKeys : public SettingsTest {
protected:
    CommandKeys()
    {
        // The position and frame keys find their commands by these keywords, while names and the
        // layer colour go through the three builder functions below.
        env->m_generalCommands.Register("astep", NewCommand<RecordingCommand>, 2);
        env->m_generalCommands.Register("opos", NewCommand<RecordingCommand>, 2);
        QD_SettingCommands commands;
        commands.nameNode = [this](const std::string& name) {
            built.push_back("name " + name);
            return std::make_shared<RecordingCommand>();
        };
        commands.layerName = [this](const std::string& name) {
            built.push_back("layer " + name);
            return std::make_shared<RecordingCommand>();
        };
        commands.layerColor = [this](const LRV_RGBA8& c) {
            built.push_back(FormatString("colour %d %d %d %d", c.r, c.g, c.b, c.a));
            return std::make_shared<RecordingCommand>();
        };
        Register(commands);
    }
    // What the builders were called with, in order. They return a RecordingCommand, so the run
    // itself is counted there.
    std::vector<std::string> built;
};

TEST_F(CommandKeys, FrameAndPositionRunTheirKeywords)
{
    Set("a_time", "400");
    Set("opos_y", "-12");
    EXPECT_EQ(G().m_aTime, 360);
    // The argument text is made from the clamped frame, 360 and not the typed 400, and the
    // position passes its axis along with the number. Log and run count are static, so they have
    // to start empty for each test.
    EXPECT_EQ(RecordingCommand::log, (std::vector<std::string>{"set 360", "y -12"}));
    EXPECT_EQ(RecordingCommand::runs, 2);
    EXPECT_EQ(int(env->m_history.undo.size()), 2);
}

TEST_F(CommandKeys, NamesAndLayerColourAreBuiltWithTheValue)
{
    Set("oname", "tower");
    // Brackets and a bar in the name show that it reaches the builder unchanged, without being
    // taken for command text.
    Set("lay_name", "back [[x]] | del");
    Set("lay_col", "1 2 3");
    EXPECT_EQ(built, (std::vector<std::string>{"name tower", "layer back [[x]] | del", "colour 1 2 3 255"}));
    EXPECT_TRUE(RecordingCommand::log.empty()) << "built commands are not parsed";
    EXPECT_EQ(RecordingCommand::runs, 3);
    EXPECT_EQ(int(env->m_history.undo.size()), 3);
}

TEST_F(CommandKeys, ARefusedCommandLeavesTheValue)
{
    // The hook is asked before a command runs, and false stops it. One key of each kind is tried:
    // "oname" builds its command and "opos_x" goes by keyword. Both values are stored even so.
    env->m_onCommand = [](const std::shared_ptr<LRV_Command>&) { return false; };
    Set("oname", "tower");
    Set("opos_x", "5");
    EXPECT_EQ(G().m_objectName, "tower");
    EXPECT_EQ(G().m_objectPos[0], 5);
    EXPECT_EQ(RecordingCommand::runs, 0);
}

// The brush keys make the scene view choose its brush again from the settings.
class BrushKeys : public SettingsTest {
protected:
    BrushKeys()
    {
        // A deliberately small set: pairs left out, such as "attach" with "box" or anything with
        // "resize", are the ones for which no brush can be found.
        for (const auto& [operation, shape] : std::vector<std::pair<const char*, const char*>>{
                 {"attach", "vox"}, {"erase", "vox"}, {"paint", "box"}, {"erase", "box"}, {"obj", "msel"},
                 {"obj", "move"}}) {
            env->RegisterBrush(std::make_shared<QD_Brush>(), operation, shape);
        }
        window = std::make_shared<UI_OrvWindow>();
        window->content = env.get();
        view = std::make_shared<UI_SceneView>();
        view->name = "scene";
        window->SetRoot(view);
        // The keys reach the scene view through the environment's window, so it must be set in
        // addition to the window's pointer to its content.
        env->m_window = window;
        Register();
    }
    ~BrushKeys() override
    {
        // The environment belongs to the base fixture and still exists here. Both links are cut
        // now, so that the window is not left pointing at an environment that is about to go.
        window->content = nullptr;
        env->m_window.reset();
    }
    std::string Active() const
    {
        // The environment holds its brush by interface, while the names are members of QD_Brush.
        // The cast gives null for no brush too, so one test covers both.
        const auto* b = dynamic_cast<const QD_Brush*>(env->m_activeBrush.get());
        return b ? b->m_operation + "/" + b->m_shape : "none";
    }

    std::shared_ptr<UI_OrvWindow> window;
    std::shared_ptr<UI_SceneView> view;
};

TEST_F(BrushKeys, EveryBrushWordChoosesAgain)
{
    Set("b_obj", "move");
    EXPECT_EQ(Active(), "obj/move");
    Set("model_mode", "1");
    Set("b_mode", "vox");
    // The brush type was never set in this test, so the pair is made of the start type and the new
    // mode.
    EXPECT_EQ(Active(), "erase/vox"); // "erase" is the start type
    Set("b_type", "attach");
    EXPECT_EQ(Active(), "attach/vox");
    Set("b_type", "resize"); // no such brush here: none, and not remembered
    EXPECT_EQ(Active(), "none");
    Set("b_type", "");
    EXPECT_EQ(G().m_brushType, "attach");
    EXPECT_EQ(Active(), "attach/vox");
    // For a moment the settings name "attach" with "box", which is not registered here; the next
    // key completes a pair that is.
    Set("b_mode", "box");
    Set("b_type", "paint");
    EXPECT_EQ(Active(), "paint/box");
    // Back in world editing the object word counts again, and it is still the "move" set at the
    // beginning.
    Set("model_mode", "0");
    EXPECT_EQ(Active(), "obj/move");
}

TEST_F(BrushKeys, WithoutASceneViewNothingIsChosen)
{
    // A plain view as the root leaves a window without a scene view; further down the window goes
    // as well. The callback has to cope with both and still remember the brush type.
    window->SetRoot(std::make_shared<UI_View>());
    Set("b_obj", "msel");
    EXPECT_EQ(Active(), "none");
    env->m_window.reset();
    Set("b_type", "paint");
    EXPECT_EQ(G().m_rememberedBrushType, "paint");
}

// The image size is recorded at once; the tracer's four main targets are
// made at it when the tracer's GL state comes up, and re-made at once after
// that (GL).
class ImageSizeGL : public GLWindow {};

TEST_F(ImageSizeGL, ClampedAndTargetsMade)
{
    // Starts from fresh globals, as the size and the other settings live in a global object. The
    // same assignment at the end keeps them from reaching later tests.
    g_editorGlobals = QD_EditorGlobals(TestProgramFolder());
    {
        QD_Env env;
        env.m_pathTracer = std::make_shared<QD_PathTracer>();
        auto action = std::make_shared<RecordingAction>();
        env.m_task = action;
        QD_RegisterSettings(env);
        EXPECT_EQ(env.m_pathTracer->m_accum.texture.id, 0u) << "registration makes no target";
        env.SetAttributes(LRV_Dict{{"pt_image", "8 5000"}});
        QD_PathTracer& t = *env.m_pathTracer;
        // Width and height are clamped separately: 8 is raised to 16 and 5000 is lowered to 2048.
        EXPECT_EQ(t.pt_image, LRV_Vec2i(16, 2048));
        EXPECT_EQ(t.m_probeImage, LRV_Vec2i(16, 2048));
        EXPECT_EQ(action->flags_, Flags{9});
        for (const QD_RenderTarget* target : {&t.m_accum, &t.m_bloom, &t.m_display, &t.m_last})
            EXPECT_EQ(target->texture.id, 0u) << "no target before the tracer's GL state is up";
        // Makes the targets from the size recorded earlier, so a size set before the GL state
        // exists is not lost.
        t.InitGL();
        for (const QD_RenderTarget* target : {&t.m_accum, &t.m_bloom, &t.m_display, &t.m_last}) {
            EXPECT_NE(target->texture.id, 0u);
            EXPECT_EQ(target->texture.size[0], 16);
            EXPECT_EQ(target->texture.size[1], 2048);
        }
        // No second InitGL() follows: from now on the key itself has to make the targets again.
        // Both numbers lie within the range and are taken as they are.
        env.SetAttributes(LRV_Dict{{"pt_image", "960 800"}});
        EXPECT_EQ(t.m_display.texture.size[0], 960);
        EXPECT_EQ(t.m_display.texture.size[1], 800);
    }
    g_editorGlobals = QD_EditorGlobals(TestProgramFolder());
}

} // namespace
