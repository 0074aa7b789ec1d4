/*
 * Checks how material records get their defaults, are clamped, are written to string dictionaries
 * and are read back. The helpers form a chain: Write yields key and value pairs, ToDict turns them
 * into a dictionary, and Read lays a dictionary over a default record under a chosen index. Tables
 * of cases pin single keys, older key sets and limits. The random and extreme-value tests push
 * whole records through the chain and compare each parameter. The index matters because the reader
 * treats records 0 and 256 differently from record 1.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "scene/material.h"

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Keeps the pairs in the order the writer emits them, so tests can compare sequence as well as
// text, and a key left out shows as a missing pair.
Pairs Write(const qd_mtl_t& m)
{
    Pairs out;
    WriteMaterialDict(m, out);
    return out;
}

// Assigning by key keeps only the last value if a key is repeated.
LRV_Dict ToDict(const Pairs& pairs)
{
    LRV_Dict d;
    for (const auto& p : pairs)
        d[p.first] = p.second;
    return d;
}

// The record starts as the default for index 1 whatever index is passed, so index only steers the
// reader. The type 5 expected for record 0 therefore has to come from the reader, as the starting
// record has type 0.
qd_mtl_t Read(const LRV_Dict& d, int index = 1)
{
    qd_mtl_t m = DefaultMaterial(1);
    ReadMaterialDict(m, d, index);
    return m;
}

} // namespace

TEST(Material, DefaultsAndTheirDictionaries)
{
    QD_Material table;
    // Asserted, not just expected, because the checks below index up to record 511.
    ASSERT_EQ(table.records.size(), 512u);
    EXPECT_EQ(table[0].type, 5);
    EXPECT_EQ(table[0].params[kMtlRi], 1.0f);
    EXPECT_EQ(table[0].params[kMtlD], 0.0f);
    // These are the ends of the ranges 1 to 255 and 256 to 511, so a default that differed between
    // the two halves would show.
    for (int i : {1, 255, 256, 511}) {
        EXPECT_EQ(table[i].type, 0);
        EXPECT_FLOAT_EQ(table[i].params[kMtlRough], 0.1f);
        EXPECT_FLOAT_EQ(table[i].params[kMtlRi], 1.3f);
        EXPECT_FLOAT_EQ(table[i].params[kMtlSp], 1.0f);
        EXPECT_FLOAT_EQ(table[i].params[kMtlD], 0.05f);
    }
    // Type 0 and an sp of 1 are left out. The index of refraction appears twice, as _ior (ri - 1,
    // here 0.3) and as _ri (1.3).
    EXPECT_EQ(Write(table[1]), (Pairs{{"_rough", "0.1"}, {"_ior", "0.3"}, {"_ri", "1.3"}, {"_d", "0.05"}}));
    EXPECT_EQ(Write(table[0]), (Pairs{{"_type", "_media"}}));

    // Neutral values are those the reader assumes for an absent key. With rough and d at 0 and ri
    // at 1, nothing is left that needs writing.
    qd_mtl_t neutral = DefaultMaterial(1);
    neutral.params[kMtlRough] = neutral.params[kMtlD] = 0.0f;
    neutral.params[kMtlRi] = 1.0f;
    EXPECT_TRUE(Write(neutral).empty());

    qd_mtl_t glass = DefaultMaterial(1);
    glass.type = 4;
    glass.mediaType = 3;
    glass.params[kMtlTrans] = 0.5f;
    Pairs g = Write(glass);
    // Only the leading pairs are fixed here, so more may follow; the assertion guards the indexing
    // below.
    ASSERT_GE(g.size(), 5u);
    EXPECT_EQ(g[0], (std::pair<std::string, std::string>("_type", "_glass")));
    EXPECT_EQ(g[1], (std::pair<std::string, std::string>("_media_type", "_sss")));
    EXPECT_EQ(g[2], (std::pair<std::string, std::string>("_media", "3")));
    // Both keys carry the same number. _alpha is the one that wins when a dictionary holds the two
    // with different values.
    EXPECT_EQ(g[3], (std::pair<std::string, std::string>("_alpha", "0.5")));
    EXPECT_EQ(g[4], (std::pair<std::string, std::string>("_trans", "0.5")));
}

TEST(Material, ReadingDictionaries)
{
    // Each row checks type, medium and one chosen parameter. A parameter whose key is absent ends
    // at its neutral value, not at what the record held before: the default ri is 1.3, yet a
    // dictionary with only an unknown type gives 1.0.
    struct Case {
        const char* name;
        LRV_Dict dict;
        int index;
        int type, media;
        int param;
        // Some values are derived: _ior 0.5 gives ri 1 + 0.5 = 1.5, and the phase values 0.2 and
        // 0.6 mixed half and half give 0.4. A medium of 2.5 rounds to 3, whereas one far outside
        // the range gives 0 and not the nearest end.
        float value;
    } cases[] = {
        {"type names ignore case", {{"_type", "_GLASS"}}, 1, 4, 0, kMtlTrans, 0.0f},
        {"unknown type", {{"_type", "_wood"}}, 1, 0, 0, kMtlRi, 1.0f},
        {"plastic", {{"_type", "_plastic"}, {"_weight", "0.5"}, {"_spec_p", "0.4"}}, 1, 3, 0, kMtlRi, 1.4f},
        {"plastic keeps metal 0", {{"_type", "_plastic"}, {"_weight", "0.5"}, {"_metal", "0.7"}}, 1, 3, 0, kMtlMetal, 0.0f},
        {"old media", {{"_type", "_media"}, {"_weight", "1"}}, 1, 5, 1, kMtlD, 0.1f},
        {"old glass", {{"_type", "_glass"}, {"_weight", "0.3"}, {"_att", "0.1"}, {"_media_type", "_sss"}}, 1, 4, 0,
         kMtlD, -std::log(1.0f - 0.04f)},
        {"old glass with huge attenuation", {{"_type", "_glass"}, {"_weight", "1"}, {"_att", "9"}}, 1, 4, 0, kMtlD, 0.1f},
        {"old metal", {{"_type", "_metal"}, {"_weight", "0.25"}, {"_spec", "0.5"}}, 1, 3, 0, kMtlSp, 1.5f},
        {"old emit", {{"_type", "_emit"}, {"_weight", "0.75"}}, 1, 1, 0, kMtlEmit, 0.75f},
        {"old phase", {{"_weight", "1"}, {"_g0", "0.2"}, {"_g1", "0.6"}, {"_gw", "0.5"}}, 1, 0, 0, kMtlG, 0.4f},
        {"phase needs the weight", {{"_g0", "0.2"}, {"_g1", "0.6"}, {"_gw", "0.5"}}, 1, 0, 0, kMtlG, 0.0f},
        {"g clamped", {{"_g", "2"}}, 1, 0, 0, kMtlG, 0.9f},
        {"ri clamped", {{"_ri", "0.5"}}, 1, 0, 0, kMtlRi, 1.0f},
        {"0..1 clamped", {{"_rough", "-3"}}, 1, 0, 0, kMtlRough, 0.0f},
        {"alpha beats trans", {{"_trans", "0.2"}, {"_alpha", "0.6"}}, 1, 0, 0, kMtlTrans, 0.6f},
        {"ior beats ri", {{"_ri", "2"}, {"_ior", "0.5"}}, 1, 0, 0, kMtlRi, 1.5f},
        {"non-numbers are ignored", {{"_rough", "abc"}, {"_d", ""}}, 1, 0, 0, kMtlRough, 0.0f},
        {"media number beats media name", {{"_media_type", "_absorb"}, {"_media", "2.5"}}, 1, 0, 3, kMtlD, 0.0f},
        {"media name", {{"_media_type", "_Scatter"}}, 1, 0, 1, kMtlD, 0.0f},
        {"media number far out of range", {{"_media", "1e30"}}, 1, 0, 0, kMtlD, 0.0f},
        {"media number far below range", {{"_media", "-3e38"}}, 1, 0, 0, kMtlD, 0.0f},
        {"record 0 is fixed", {{"_type", "_metal"}, {"_rough", "0.5"}}, 0, 5, 0, kMtlRough, 0.0f},
        {"record 256 is surface only", {{"_type", "_glass"}}, 256, 0, 0, kMtlTrans, 0.0f},
        {"record 256 may be metal", {{"_type", "_metal"}}, 256, 3, 0, kMtlTrans, 0.0f},
    };
    for (const Case& c : cases) {
        qd_mtl_t m = Read(c.dict, c.index);
        EXPECT_EQ(m.type, c.type) << c.name;
        EXPECT_EQ(m.mediaType, c.media) << c.name;
        EXPECT_NEAR(m.params[c.param], c.value, 1e-6f) << c.name;
    }
}

TEST(Material, ValidateClampsEveryParameter)
{
    qd_mtl_t m;
    m.type = -1;
    // An invalid type or medium falls back to 0 instead of moving to the nearest valid number, so
    // 9 does not become 3.
    m.mediaType = 9;
    // Each entry lies outside its range and must move to the nearer end. At index 3 the lower end
    // is 1, so 0.2 rises to 1; at index 5 it is -0.9, where -7 stops.
    const float raw[10] = {2, -1, 5, 0.2f, -4, -7, -1, 3, -2, 1.5f};
    std::copy(raw, raw + 10, m.params);
    ValidateMaterial(m, 5);
    EXPECT_EQ(m.type, 0);
    EXPECT_EQ(m.mediaType, 0);
    const float want[10] = {1, 0, 1, 1, 0, -0.9f, 0, 1, 0, 1};
    for (int i = 0; i < 10; ++i)
        EXPECT_FLOAT_EQ(m.params[i], want[i]) << QD_MaterialParamKeys[i];

    // NaN fails every ordered comparison, so a clamp built only from comparisons could let it
    // through; the expected result is 0.
    m.params[kMtlMetal] = std::nanf("");
    ValidateMaterial(m, 5);
    EXPECT_EQ(m.params[kMtlMetal], 0.0f);
}

TEST(Material, DictionaryRoundTrip)
{
    // A fixed seed repeats the same 200 records on each run, so the round number in a failure
    // message is enough to find the record again.
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int round = 0; round < 200; ++round) {
        qd_mtl_t m;
        m.type = int(rng() % 6);
        m.mediaType = int(rng() % 4);
        for (int i = 0; i < kMtlParamCount; ++i)
            m.params[i] = rng() % 3 == 0 ? 0.0f : unit(rng) * 3.0f - 0.5f;
        if (rng() % 4 == 0)
            m.params[kMtlRi] = 1.0f;
        // Runs from 1 to 300: record 0 is left out because its content is fixed, and indices above
        // 255 are included.
        const int index = 1 + int(rng() % 300);
        // Must come before writing, and with the same index as the read. Raw parameters range from
        // -0.5 to 2.5, and the reader clamps as well, so an unvalidated 2.5 in a 0..1 parameter
        // would return as 1 and fail the comparison.
        ValidateMaterial(m, index);

        qd_mtl_t back = Read(ToDict(Write(m)), index);
        EXPECT_EQ(back.type, m.type) << round;
        EXPECT_EQ(back.mediaType, m.mediaType) << round;
        // The tolerance is absolute up to a magnitude of 1 and relative above it, since the
        // numbers pass through decimal text.
        for (int i = 0; i < kMtlParamCount; ++i)
            EXPECT_NEAR(back.params[i], m.params[i], 1e-5f * std::max(1.0f, std::fabs(m.params[i])))
                << round << " " << QD_MaterialParamKeys[i];
    }
}

TEST(Material, NumbersBeyondFloatReadFiniteAndWriteWhatReadsBack)
{
    // The whole text has to be one finite number: end must have moved past the start and reached
    // the terminator. An empty text, "1.5x" and "inf" each fail.
    auto finiteText = [](const std::string& text) {
        char* end = nullptr;
        const double v = std::strtod(text.c_str(), &end);
        return end != text.c_str() && *end == '\0' && std::isfinite(v);
    };
    // Expects a record already within the reader's limits, because it is compared with what comes
    // back from its own written form.
    auto expectStable = [&](const qd_mtl_t& m, const std::string& name) {
        for (int i = 0; i < kMtlParamCount; ++i)
            EXPECT_TRUE(std::isfinite(m.params[i])) << name << " " << QD_MaterialParamKeys[i];
        const Pairs written = Write(m);
        // These two keys hold names; the values of the others must be numbers.
        for (const auto& [key, value] : written)
            if (key != "_type" && key != "_media_type") {
                EXPECT_TRUE(finiteText(value)) << name << " " << key << " = " << value;
            }
        const qd_mtl_t back = Read(ToDict(written));
        for (int i = 0; i < kMtlParamCount; ++i)
            EXPECT_FLOAT_EQ(back.params[i], m.params[i]) << name << " " << QD_MaterialParamKeys[i];
    };
    struct Case {
        const char* key;
        const char* text;
        int param;
        // 1e999 is too large even for a double, while 1e38 still fits a float but exceeds the flux
        // limit. Both have to end at the limit of their parameter.
        float want;
    } cases[] = {
        {"_d", "1e999", kMtlD, kMaxMaterialD},          {"_flux", "1e999", kMtlFlux, kMaxMaterialFlux},
        {"_sp", "1e999", kMtlSp, kMaxMaterialSp},       {"_ri", "1e999", kMtlRi, kMaxMaterialRi},
        {"_ior", "1e999", kMtlRi, kMaxMaterialRi},      {"_d", "-1e999", kMtlD, 0.0f},
        {"_flux", "1e38", kMtlFlux, kMaxMaterialFlux}, {"_ri", "-1e999", kMtlRi, 1.0f},
        {"_rough", "1e999", kMtlRough, 1.0f},          {"_g", "-1e999", kMtlG, -0.9f},
    };
    for (const Case& c : cases) {
        const std::string name = std::string(c.key) + " " + c.text;
        const qd_mtl_t m = Read({{c.key, c.text}});
        EXPECT_FLOAT_EQ(m.params[c.param], c.want) << name;
        expectStable(m, name);
    }

    // A record that holds such numbers however it got them is written as the
    // reader would clamp it.
    const float hostile[] = {INFINITY, -INFINITY, std::nanf(""), 3e38f};
    for (float h : hostile)
        for (int i = 0; i < kMtlParamCount; ++i) {
            qd_mtl_t m = DefaultMaterial(1);
            m.params[i] = h;
            // Two routes must agree: the unclamped record written and read back, and a copy
            // validated directly.
            qd_mtl_t clamped = m;
            ValidateMaterial(clamped, 1);
            const qd_mtl_t back = Read(ToDict(Write(m)));
            for (int k = 0; k < kMtlParamCount; ++k)
                EXPECT_FLOAT_EQ(back.params[k], clamped.params[k])
                    << h << " in " << QD_MaterialParamKeys[i] << ": " << QD_MaterialParamKeys[k];
            // The clamped copy is used, since the first thing checked is that each parameter is
            // finite, which the record holding h may not be.
            expectStable(clamped, std::to_string(h));
        }
}

// The keys whose values a material dictionary does not take as written are
// named, once each: a type of neither model, a number of which nothing or
// only a part is read, a medium number outside 0..3. Numbers the lexer
// reads whole (comments, hexadecimal, a number held into its range) and
// the older model's type names are taken unsaid.
TEST(Material, ReadNamesTheValuesNotTaken)
{
    struct Case {
        LRV_Dict dict;
        std::vector<std::string> notTaken;
    };
    const Case cases[] = {
        {{{"_rough", "abc"}}, {"_rough"}},
        {{{"_type", "_bogus"}, {"_rough", "0.5"}}, {"_type"}},
        {{{"_media_type", "_fog"}, {"_media", "7"}}, {"_media_type", "_media"}},
        {{{"_ri", "1.5 2"}, {"_alpha", ""}}, {"_ri", "_alpha"}},
        {{{"_type", "_metal"}, {"_weight", "x"}, {"_spec", "0.2"}}, {"_weight"}},
        {{{"_type", "_plastic"}, {"_weight", "0.5"}, {"_spec_p", "0.4"}, {"_g0", "a"}, {"_g1", "0"}, {"_gw", "0"}},
         {"_g0"}},
        {{{"_type", "_GLASS"}, {"_rough", "0x1 /* one */"}, {"_ri", "99"}, {"_media", "2"}}, {}},
    };
    for (const Case& c : cases) {
        qd_mtl_t m = DefaultMaterial(1);
        std::vector<std::string> notTaken;
        ReadMaterialDict(m, c.dict, 1, &notTaken);
        // Sorting both lists leaves the order of the names open, but a key named twice still fails
        // because duplicates survive the sort.
        std::sort(notTaken.begin(), notTaken.end());
        std::vector<std::string> want = c.notTaken;
        std::sort(want.begin(), want.end());
        EXPECT_EQ(notTaken, want) << c.dict.begin()->first;
    }
    // What is read of a value is taken; the record is as before the list.
    std::vector<std::string> notTaken;
    qd_mtl_t m = DefaultMaterial(1);
    ReadMaterialDict(m, LRV_Dict{{"_rough", "0.5 rough"}, {"_type", "_bogus"}}, 1, &notTaken);
    // One name is for the unknown type, the other for _rough, of which only the leading 0.5 is
    // read. That part is still stored.
    EXPECT_EQ(notTaken.size(), 2u);
    EXPECT_EQ(m.params[kMtlRough], 0.5f);
    EXPECT_EQ(m.type, 0);
    EXPECT_EQ(Read(LRV_Dict{{"_rough", "0.5 rough"}, {"_type", "_bogus"}}).params[kMtlRough], 0.5f);
    // What the writer writes, of every type and medium, is taken as written.
    for (int type = 0; type < 6; ++type)
        for (int media = 0; media < 4; ++media) {
            qd_mtl_t w = DefaultMaterial(1);
            w.type = type;
            w.mediaType = media;
            for (int i = 0; i < kMtlParamCount; ++i)
                w.params[i] = 0.3f + 0.01f * float(i);
            // Drops the names left by the previous check or pass, so that only this record's are
            // counted.
            notTaken.clear();
            ReadMaterialDict(m, ToDict(Write(w)), 1, &notTaken);
            // The message is evaluated only on failure, when the list has at least one entry, so
            // front() is valid there.
            EXPECT_TRUE(notTaken.empty()) << type << " " << media << " " << notTaken.front();
        }
}
