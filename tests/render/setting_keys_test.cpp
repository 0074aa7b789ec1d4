// The table of named settings: every key in registration order with its type,
// range, restart flag, document mark and preview mark; the callbacks' edge
// cases; the address index.

#include "settings_fixture.h"

#include "base/data_type.h"
#include "base/text.h"
#include "render/pt_scene.h"
#include "ui/view.h"
#include "test_files.h"

#include <cmath>

namespace {

// Chooses both the descriptor a row is compared with and the switch branch that sets its value.
// kSize and kBits stand apart: the first is not set in this test because it needs GL, the second
// has no single descriptor to compare with.
enum Type { kInt, kFloat, kString, kColour, kSize, kBits };
// These are bits, so a row can combine them. kModified is checked both ways, present or absent.
// kPreview is checked where a row carries it; a row without it says nothing about the preview
// mark.
enum Effect { kNoEffect = 0, kModified = 1, kPreview = 2, kNeedsGL = 4 };
// Lies outside the flags of the table, where 0 is a real one: pt_auto expects the action to
// receive 0.
constexpr int kNoFlag = -1; // the running action hears nothing
// NaN compares unequal even to itself, so a missing range has to be detected with std::isnan and
// not with ==.
constexpr double kNone = NAN;

// The expectations for one setting. The key is a borrowed pointer, so its text must outlive the
// row. The builders below and the pt_image row fill the members by position, so reordering them
// means changing those too.
struct KeyRow {
    const char* key;
    Type type;
    double lo, hi; // the clamp range; kNone: none
    int mask;      // kBits only
    int flag;      // what the running action receives, or kNoFlag
    int effects;
};

// GoogleTest finds this by argument-dependent lookup and prints the key for a failing row; without
// it the report would show the raw bytes of the struct.
void PrintTo(const KeyRow& r, std::ostream* os)
{
    *os << r.key;
}

KeyRow I(const char* k, double lo, double hi, int flag, int effects) { return {k, kInt, lo, hi, 0, flag, effects}; }
// With two or three arguments the numbers are flag and marks, not a range: I("pt_auto", 0,
// kModified) expects flag 0 and a modified document. A range needs the five-argument form above.
KeyRow I(const char* k, int flag = kNoFlag, int effects = kNoEffect) { return I(k, kNone, kNone, flag, effects); }
KeyRow F(const char* k, double lo, double hi, int flag, int effects) { return {k, kFloat, lo, hi, 0, flag, effects}; }
// A float without a range expects no flag and no document mark; one that has them needs the
// five-argument form.
KeyRow F(const char* k) { return F(k, kNone, kNone, kNoFlag, kNoEffect); }
KeyRow S(const char* k, int flag = kNoFlag, int effects = kNoEffect) { return {k, kString, kNone, kNone, 0, flag, effects}; }
KeyRow C(const char* k, int flag = kNoFlag, int effects = kNoEffect) { return {k, kColour, kNone, kNone, 0, flag, effects}; }
// The mask is the key's bit within a flags word that it shares with other keys. The range stays
// kNone because a bit has nothing to clamp.
KeyRow B(const char* k, int mask, int flag = kNoFlag, int effects = kNoEffect)
{
    return {k, kBits, kNone, kNone, mask, flag, effects};
}
// Clamp, restart with flag, document modified.
KeyRow CRi(const char* k, int lo, int hi, int flag) { return I(k, lo, hi, flag, kModified); }
KeyRow CRf(const char* k, double lo, double hi, int flag) { return F(k, lo, hi, flag, kModified); }

// Row order is part of the expectation: EveryKeyInTableOrder compares it with the order that
// registration returns. A new setting therefore goes at its place of registration, and the counts
// of 196 in the tests below must follow.
std::vector<KeyRow> Table()
{
    // To read a row: CRf("pt_fov", 1, 360, 9) expects a float held to 1..360 whose change sends 9
    // to the running action and marks the document modified.
    std::vector<KeyRow> t = {
        I("pt_sv", 17),
        I("pt_spp", 64, 100000, kNoFlag, kNoEffect),
        {"pt_image", kSize, 16, 2048, 0, 9, kNeedsGL},
        S("pt_prim"),
        I("pt_mode"),
        I("model_mode"),
        I("pt_auto", 0, kModified),
        I("pt_bloom", 0, kModified),
        I("pt_fix_focus", 0, kModified),
        I("pt_mod", 0, kModified),
        CRf("pt_fov", 1, 360, 9),
        CRf("pt_dof", 0, 1, 32),
        CRf("pt_blade_num", 0, 8, 34),
        CRf("pt_blade_rot", -180, 180, 34),
        CRf("pt_focus", 0, 9999, 1),
        CRf("pt_expo", 0.1, 30, 4),
        CRf("pt_vig", 0, 2, 4),
        CRf("pt_bloom_mix", 0, 1, 4),
        CRf("pt_bloom_sca", 0, 1, 2),
        CRf("pt_bloom_asp", 0, 1, 2),
        CRf("pt_bloom_thr", 0, 100, 2),
        CRf("pt_sun_p", -90, 90, 9),
        CRf("pt_sun_y", 0, 360, 9),
        CRf("pt_sun_area", 0, 1, 1),
        CRf("pt_isun", 0, 5, 1),
        CRf("pt_isky", 0, 5, 1),
        CRf("pt_ibl_i", 0, 5, 1),
        CRf("pt_ibl_rot", 0, 360, 9),
        S("pt_ibl_name"),
        CRi("pt_env", 0, 2, 1),
        CRi("pt_proj", 0, 2, 9),
        CRf("pt_ray_d", 0, 1, 1),
        CRf("pt_o3_d", 0, 1, 1),
        CRf("pt_mie_d", 0, 1, 1),
        CRf("pt_mie_g", -0.9, 0.9, 1),
        CRf("pt_fog_et", 0, 9999, 1),
        CRf("pt_fog_eg", -0.9, 0.9, 1),
        C("pt_sun_col", 1, kModified),
        C("pt_sky_col", 1, kModified),
        C("pt_ray_col", 1, kModified),
        C("pt_o3_col", 1, kModified),
        C("pt_mie_col", 1, kModified),
        C("pt_fog_col", 1, kModified),
        C("pt_grid_col", 1, kModified),
        C("pt_edge_col", 1, kModified),
        C("pt_bg_col", 4, kModified),
        C("pt_gd_col", 1),
        CRf("pt_gamma", 1, 5, 9),
        I("filter_auto"),
        I("pt_sun_disk", 1, kModified),
        I("pt_aces", 4, kModified),
        I("pt_jit", 1, kModified),
        I("pt_px", 1, kModified),
        I("pt_tr", 1, kModified),
        I("pt_mis_ggx", 1, kModified),
        I("pt_mis_cloud", 1, kModified),
        CRi("pt_bounce_d", 0, 15, 1),
        CRi("pt_bounce_sp", 5, 15, 1),
        CRi("pt_bounce_sc", 5, 15, 1),
        CRf("pt_clamp", 0, 9999, 1),
        CRf("pt_ws_x", 0.1, 10, 9),
        CRf("pt_ws_y", 0.1, 10, 9),
        CRf("pt_ws_z", 0.1, 10, 9),
        CRf("pt_cell", 0, 1, 9),
        CRf("pt_hor_et", 0, 1, 1),
        CRi("pt_grid_spa", 1, 1024, 9),
        CRf("pt_grid_w", 0.01, 10, 9),
        CRf("pt_edge_w", 0.01, 10, 9),
        CRi("pt_spin_frames", 1, 3600, 0),
        CRf("pt_spin_angle", 0, 360, 1),
        CRf("pt_spin_blur", 0, 1, 1),
        CRi("pt_photo_w", 1, 20000, 0),
        CRi("pt_photo_h", 1, 20000, 0),
        CRi("pt_anim_f0", 0, 360, 0),
        CRi("pt_anim_f1", 0, 360, 0),
        B("pt_b_edge", 0x1, 1, kModified),
        B("pt_b_grid", 0x2, 1, kModified),
        B("pt_b_sw", 0x400, 1, kModified),
        B("pt_b_gd", 0x20, 1, kModified),
        B("pt_b_bg_a", 0x80, 1, kModified),
        B("pt_b_bg_c", 0x100, 1, kModified),
        B("pt_b_aa", 0x1000, 1, kModified),
        B("pt_b_gd_grid", 0x10000, 1, kModified),
        B("pt_b_motion", 0x8000, 1, kModified),
        CRi("pt_mtl_t", 0, 5, 1),
        CRi("pt_media", 0, 3, 1),
        CRf("pt_rough", 0, 1, 1),
        CRf("pt_metal", 0, 1, 1),
        CRf("pt_trans", 0, 1, 1),
        CRf("pt_ri", 1, 10, 1),
        CRf("pt_sp", 0.1, 10, 1),
        CRf("pt_g", -0.9, 0.9, 1),
        CRf("pt_d", 0, 9999, 1),
        CRf("pt_emit", 0, 1, 1),
        CRf("pt_flux", 0, 4, 1),
        CRf("pt_ldr", 0, 1, 1),
        I("cam_slot", 0, 9, kNoFlag, kNoEffect),
        I("cam_mode"),
        F("cam_x"),
        F("cam_y"),
        F("cam_z"),
        F("cam_rx"),
        F("cam_ry"),
        F("cam_rz"),
        F("cam_fov"),
        F("cam_zoom"),
        F("cam_key", 0.01, 100, kNoFlag, kNoEffect),
        F("cam_mouse", 0.01, 3, kNoFlag, kNoEffect),
        F("cam_dx", 0.01, 10, kNoFlag, kNoEffect),
        F("cam_dy", 0.01, 10, kNoFlag, kNoEffect),
        I("xs_iter", 1, 64, kNoFlag, kNoEffect),
    };
    static std::vector<std::string> xs;
    xs.clear();
    for (int i = 0; i < 16; ++i)
        xs.push_back(FormatString("xs_arg_%d", i));
    // The rows are built in a second loop, after xs has all sixteen names, because growing the
    // vector can move its strings and invalidate c_str() pointers taken earlier.
    for (const std::string& k : xs)
        t.push_back(F(k.c_str(), 0, 1, kNoFlag, kPreview));
    // A separate list, so that the generated xs_arg_0 to xs_arg_15 rows keep their place between
    // xs_iter and rm_b_edge. The upper limit 30 of a_min is the start value of a_max, so that row
    // holds only while a_max is untouched.
    const std::vector<KeyRow> rest = {
        B("rm_b_edge", 0x1),
        B("rm_b_grid", 0x2),
        B("rm_b_sw", 0x400),
        B("rm_b_ao", 0x200),
        B("rm_b_const", 0x800),
        B("rm_b_frame", 0x4),
        B("rm_b_wire", 0x8),
        B("rm_b_bo", 0x2000),
        B("rm_b_fade", 0x4000),
        I("rm_space", 1, 128, kNoFlag, kNoEffect),
        C("rm_grid_col"),
        C("rm_edge_col"),
        C("rm_bg_col"),
        C("rm_sel_col"),
        S("b_msel"),
        S("b_xform"),
        S("b_geo"),
        S("b_obj"),
        S("b_mode"),
        S("b_type"),
        I("b_mirror_x", kNoFlag, kPreview),
        I("b_mirror_y", kNoFlag, kPreview),
        I("b_mirror_z", kNoFlag, kPreview),
        I("b_axis_x", kNoFlag, kPreview),
        I("b_axis_y", kNoFlag, kPreview),
        I("b_axis_z", kNoFlag, kPreview),
        I("b_wrap_space_x", 0, 256, kNoFlag, kPreview),
        I("b_wrap_space_y", 0, 256, kNoFlag, kPreview),
        I("b_wrap_space_z", 0, 256, kNoFlag, kPreview),
        I("b_obj_wrap_space_x", 0, 256, kNoFlag, kPreview),
        I("b_obj_wrap_space_y", 0, 256, kNoFlag, kPreview),
        I("b_obj_wrap_space_z", 0, 256, kNoFlag, kPreview),
        I("b_modify_sel"),
        I("b_switch_obj"),
        I("b_gizmo", kNoFlag, kPreview),
        I("b_vox_vol", kNoFlag, kPreview),
        I("b_vox_cube", kNoFlag, kPreview),
        I("b_vox_size", 1, 64, kNoFlag, kPreview),
        I("b_region"),
        I("b_face_col"),
        I("b_face_4"),
        I("b_face_pal"),
        I("b_line_proj"),
        I("b_center_even"),
        I("b_center_fill"),
        I("b_patt_pal"),
        I("b_rsel_col"),
        I("b_rsel_4"),
        I("b_drag_ref"),
        S("oname"),
        I("opos_x"),
        I("opos_y"),
        I("opos_z"),
        C("lay_col"),
        S("lay_name"),
        I("a_time", 0, 360, kNoFlag, kNoEffect),
        I("a_min", 0, 30, kNoFlag, kNoEffect), // [0, a_max]
        I("a_max", 0, 360, kNoFlag, kNoEffect), // [a_min, 360]
        F("a_speed"),
        B("save_pal", 0x2),
        B("save_mtl", 0x8),
        B("save_render", 0x4),
        B("save_camera", 0x10),
        B("save_note", 0x20),
        I("export_sel"),
        I("export_local"),
        I("import_match"),
        I("import_patt_match"),
        I("import_pal_sel"),
    };
    t.insert(t.end(), rest.begin(), rest.end());
    return t;
}

// Descriptors are compared by address, one object per value type. Bit keys get null because their
// descriptors also carry a mask; the row test checks family and mask for them instead.
const DataTypeInfo* DescriptorOf(Type t)
{
    switch (t) {
    case kInt:
        return &DataType<int>::DataTypeInfo;
    case kFloat:
        return &DataType<float>::DataTypeInfo;
    case kString:
        return &DataType<std::string>::DataTypeInfo;
    case kColour:
        return &DataType<LRV_RGBA8>::DataTypeInfo;
    case kSize:
        return &DataType<LRV_Vec2i>::DataTypeInfo;
    case kBits:
        break;
    }
    return nullptr;
}

// Integers are rounded with halves away from zero, so the midpoint 2.5 of the range 0..5 is sent
// as "3". Floats go out with six significant digits, which the comparison of the value read back
// has to tolerate.
std::string Number(Type t, double v)
{
    return t == kInt ? std::to_string(int(std::lround(v))) : FormatString("%g", v);
}

// GoogleTest builds a new fixture for each test, so every row starts from fresh globals, tracer
// and environment, and no row sees a value that another one set. The base constructor has made the
// environment before Register uses it.
class KeyTable : public SettingsTest {
protected:
    KeyTable() { Register(); }
};

// The returned list shows the order, which the map of values cannot. The size of the map adds that
// the names are distinct: a key registered twice would leave fewer than 196 entries.
TEST_F(KeyTable, EveryKeyInTableOrder)
{
    std::vector<std::string> expected;
    for (const KeyRow& r : Table())
        expected.push_back(r.key);
    EXPECT_EQ(expected.size(), 196u);
    EXPECT_EQ(keys, expected);
    EXPECT_EQ(env->values.size(), 196u);
}

class KeyRows : public KeyTable, public testing::WithParamInterface<KeyRow> {};

// Checks the descriptor first, then sets the key through the same route as the console and reads
// it back as text: a value inside the range, one above and one below it, or the samples that suit
// a string, colour or bit.
TEST_P(KeyRows, TypeRangeFlagAndMarks)
{
    const KeyRow& r = GetParam();
    // These are assertions that stop the test, because at() would throw on a missing key and the
    // colour and bit branches dereference the value pointer.
    ASSERT_TRUE(env->values.count(r.key));
    const UI_MetaRef& ref = env->values.at(r.key);
    ASSERT_NE(ref.value, nullptr);
    if (r.type == kBits) {
        // Bit descriptors differ by mask but share a family. The family has to match before the
        // cast on the next line is valid, so a mismatch ends the test here.
        ASSERT_EQ(ref.type->family, &DataType<BitSet32<0>>::DataTypeInfo);
        EXPECT_EQ(static_cast<const BitSetDataTypeInfo*>(ref.type)->mask, r.mask);
    } else {
        EXPECT_EQ(ref.type, DescriptorOf(r.type));
    }
    // pt_image is the one row with this mark; its descriptor and storage have been checked by now.
    if (r.effects & kNeedsGL)
        return; // set in the GL test below

    // Compares the whole list of flags, so a change that notifies the action twice fails as well
    // as one that does not notify it. It is meaningful only after set, which clears what earlier
    // changes left.
    auto expectEffects = [&](const char* what) {
        SCOPED_TRACE(what);
        if (r.flag == kNoFlag)
            EXPECT_TRUE(action->flags_.empty());
        else
            EXPECT_EQ(action->flags_, std::vector<int>{r.flag});
        EXPECT_EQ(env->m_history.IsModified(), (r.effects & kModified) != 0);
        if (r.effects & kPreview) {
            EXPECT_TRUE(env->m_modelEditor.m_previewChanged.dirty);
        }
    };
    // Quiet clears the action's flags and the history but not the preview mark, so that one is
    // reset by hand. Without both, the marks of an earlier set would pass for those of this one.
    auto set = [&](const std::string& text) {
        Quiet();
        env->m_modelEditor.m_previewChanged.dirty = false;
        Set(r.key, text);
    };

    // Looking at lo is enough, since the table gives either both limits or neither.
    const bool ranged = !std::isnan(r.lo);
    switch (r.type) {
    case kInt:
    case kFloat: {
        // The midpoint of the range: 180.5 for pt_fov (1..360), 1 for pt_env (0..2). Without a
        // range 3.5 is used, which an integer key receives as 4.
        const double inside = ranged ? r.lo + (r.hi - r.lo) / 2 : 3.5;
        set(Number(r.type, inside));
        expectEffects("inside");
        float back = 0;
        // Numbers are compared rather than text, because the descriptor formats in its own way: a
        // pt_fov of 45 reads "45.000000".
        ASSERT_TRUE(ParseFloat(Text(r.key), &back));
        // The tolerance is 1e-4 for values up to 1 and grows with larger ones, to about 0.018 at
        // 180.5, to cover the digits lost in the text.
        EXPECT_NEAR(back, r.type == kInt ? std::lround(inside) : inside, 1e-4 * std::max(1.0, std::fabs(inside)));
        if (!ranged)
            break;
        set(Number(r.type, r.hi + 7));
        // A clamped set still has its full effects: 9 sent to pt_env is stored as 2, and the
        // action and the document hear of it as for a value inside.
        expectEffects("above");
        ASSERT_TRUE(ParseFloat(Text(r.key), &back));
        // The limit is narrowed to float because float settings store that type; 0.9 as a double
        // differs from 0.9f.
        EXPECT_FLOAT_EQ(back, float(r.hi));
        set(Number(r.type, r.lo - 7));
        ASSERT_TRUE(ParseFloat(Text(r.key), &back));
        EXPECT_FLOAT_EQ(back, float(r.lo));
        break;
    }
    case kString:
        set("abc");
        expectEffects("text");
        EXPECT_EQ(Text(r.key), "abc");
        break;
    case kColour:
        set("10 20 300");
        expectEffects("colour");
        // Components are clamped one by one, so 300 becomes 255 while 10 and 20 stay. The text
        // leaves out alpha, which is why the next line reads it from storage.
        EXPECT_EQ(Text(r.key), "10 20 255");
        EXPECT_EQ(static_cast<const LRV_RGBA8*>(ref.value)->a, 255);
        break;
    case kBits: {
        int& word = *static_cast<int*>(ref.value);
        // Written straight to storage, past the setter: the key's bit is off and all others are
        // on. For mask 0x2 the word is 0xFFFFFFFD; "1" makes it 0xFFFFFFFF, "0" brings 0xFFFFFFFD
        // back and "^" toggles the bit on again. A setter that replaced the whole word would lose
        // the other bits.
        word = ~r.mask;
        set("1");
        expectEffects("set");
        EXPECT_EQ(word, -1);
        EXPECT_EQ(Text(r.key), "1");
        set("0");
        EXPECT_EQ(word, ~r.mask) << "only the key's bits change";
        EXPECT_EQ(Text(r.key), "0");
        set("^");
        EXPECT_EQ(word, -1);
        break;
    }
    // Not reached, since the kSize row returned above; the case keeps the switch complete.
    case kSize:
        break;
    }
}

// The key becomes the test's name, so one setting can be run by filter. GoogleTest requires such
// names to be unique and made of letters, digits and underscores, which binds the keys in the
// table too.
INSTANTIATE_TEST_SUITE_P(AllKeys, KeyRows, testing::ValuesIn(Table()),
                         [](const testing::TestParamInfo<KeyRow>& info) { return std::string(info.param.key); });

TEST_F(KeyTable, RegistrationChangesNoValue)
{
    // The registered values are the start values of the globals and tracer.
    EXPECT_EQ(Text("pt_fov"), "45.000000");
    EXPECT_EQ(Text("pt_spp"), "1024");
    // Zero lies below the key's minimum of 16, so this also shows that registering does not clamp
    // what is already stored.
    EXPECT_EQ(Text("pt_image"), "0 0");
    EXPECT_EQ(Text("rm_b_wire"), "1");
    EXPECT_EQ(Text("a_max"), "30");
    EXPECT_EQ(Tracer().pt_flags, kPtGround | kPtShadow | kPtAntiAlias);
    EXPECT_TRUE(action->flags_.empty());
    EXPECT_FALSE(env->m_history.IsModified());
}

// A flags word shared by several bit keys answers to the first of them in
// table order, whatever the hash map's order; every other variable to its
// own key.
TEST_F(KeyTable, TheAddressIndexIsTheSameOnEveryRun)
{
    EXPECT_EQ(env->keysByAddress.at(&Tracer().pt_flags), "pt_b_edge");
    EXPECT_EQ(env->keysByAddress.at(&G().m_rmFlags), "rm_b_edge");
    EXPECT_EQ(env->keysByAddress.at(&G().m_saveFlags), "save_pal");
    // Counts the keys that are not the owner of their address. Nine keys share the tracer's word,
    // nine m_rmFlags and five m_saveFlags; less one owner each that leaves 8, 8 and 4, so 196 keys
    // have 176 addresses.
    size_t sharedKeys = 0;
    for (const std::string& key : keys) {
        const std::string& owner = env->keysByAddress.at(env->values.at(key).value);
        if (owner != key) {
            ++sharedKeys;
            EXPECT_EQ(env->values.at(owner).value, env->values.at(key).value) << key;
        }
    }
    EXPECT_EQ(sharedKeys, 8u + 8u + 4u);
    EXPECT_EQ(env->keysByAddress.size(), 196u - sharedKeys);

    // Registering again, in another environment, gives the same index.
    auto other = std::make_unique<QD_Env>();
    // The tracer is shared because the index is keyed by address: a second tracer would keep its
    // settings elsewhere, and at() below would throw.
    other->m_pathTracer = env->m_pathTracer;
    QD_RegisterSettings(*other);
    for (const auto& [address, key] : env->keysByAddress)
        EXPECT_EQ(other->keysByAddress.at(address), key);
}

TEST(KeyTableWithoutTracer, TheEditorsKeysStillRegister)
{
    // No fixture here, so the test resets the process-wide globals itself, now and again at its
    // end, to keep its values from later tests.
    g_editorGlobals = QD_EditorGlobals(TestProgramFolder());
    QD_Env env;
    const std::vector<std::string> keys = QD_RegisterSettings(env);
    EXPECT_EQ(env.values.count("pt_fov"), 0u);
    EXPECT_EQ(env.values.count("pt_sv"), 1u);
    EXPECT_EQ(env.values.count("pt_mtl_t"), 1u);
    EXPECT_EQ(keys.size(), env.values.size());
    // The environment has neither tracer nor action, so these sets must get by without them. The
    // 10 for pt_spp is still clamped, to its minimum of 64.
    env.SetAttributes(LRV_Dict{{"pt_spp", "10"}, {"pt_prim", "sphr"}, {"pt_rough", "0.5"}, {"pt_sv", "1"}});
    EXPECT_EQ(g_editorGlobals.m_ptSpp, 64);
    g_editorGlobals = QD_EditorGlobals(TestProgramFolder());
}

} // namespace
