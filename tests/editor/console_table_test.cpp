/*
 * Checks the table of console keywords in three ways: its contents against fixed expectations, the
 * command maps that registration fills from it, and the rows of the refusal sweep against its
 * keywords. The registration tests pair keywords with fake commands, pass them to
 * RegisterConsoleCommands with a fresh environment and then inspect the maps. Warnings are read
 * from captured standard output, so each capture has to enclose the registration call. The
 * commands themselves are not run here.
 */
#include "editor/console_table.h"

#include "e2e/refusal_sweep_rows.h"
#include "editor_fixture.h"
#include "fake_commands.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>

namespace {

TEST(ConsoleTable, VocabularyByMapAndCategory)
{
    // Indexed by map, then category. Categories start at 1, so column 0 stays zero.
    int counts[3][3] = {};
    std::set<std::pair<int, std::string>> seen;
    for (const QD_ConsoleKeyword& k : kConsoleKeywords) {
        // An ASSERT, since the category is used as an array index right after it.
        ASSERT_TRUE(k.category == 1 || k.category == 2) << k.keyword;
        ++counts[k.map][k.category];
        // Unique within a map only: a keyword such as "shrink" may appear again in another map.
        EXPECT_TRUE(seen.insert({k.map, k.keyword}).second) << "twice in one map: " << k.keyword;
        EXPECT_EQ(std::string(k.className).rfind("QD_CMD_", 0), 0u) << k.keyword;
    }
    // The parts add up to the total: 18 + 98 + 4 + 4 = 124. A new general keyword therefore
    // changes the total, its category count and the 116 in the next test.
    EXPECT_EQ(kConsoleKeywords.size(), 124u);
    EXPECT_EQ(counts[kGeneralCommands][1], 18);
    EXPECT_EQ(counts[kGeneralCommands][2], 98);
    EXPECT_EQ(counts[kModelCommands][2], 4);
    EXPECT_EQ(counts[kWorldCommands][2], 4);

    const std::set<std::string> categoryOne = {"reset", "open", "save", "saveas", "i", "o", "i_pal", "o_pal",
                                               "i_comp", "o_comp", "i_patt", "s_patt", "i_model", "ibl",
                                               "denoise", "note", "cmd", "task"};
    // Fails both ways, for a listed keyword of category 2 and for an unlisted one of category 1. A
    // listed name absent from the table shows up in the count of 18 above.
    for (const QD_ConsoleKeyword& k : kConsoleKeywords)
        EXPECT_EQ(k.category == 1, categoryOne.count(k.keyword) == 1) << k.keyword;
    for (const char* twin : {"shrink", "aadd", "adel", "arev"}) {
        EXPECT_TRUE(FindConsoleKeyword(twin, kModelCommands)) << twin;
        EXPECT_TRUE(FindConsoleKeyword(twin, kWorldCommands)) << twin;
        EXPECT_FALSE(FindConsoleKeyword(twin, kGeneralCommands)) << twin;
    }
    // The lookup ignores case.
    ASSERT_TRUE(FindConsoleKeyword("SHRINK", kModelCommands));
    EXPECT_STREQ(FindConsoleKeyword("shrink", kModelCommands)->className, "QD_CMD_FitShapeSize");
    EXPECT_STREQ(FindConsoleKeyword("shrink", kWorldCommands)->className, "QD_CMD_FitNodesSize");
}

TEST(ConsoleTable, EveryKeywordRegistersWithoutADuplicateWarning)
{
    std::vector<QD_CommandFactory> all;
    for (const QD_ConsoleKeyword& k : kConsoleKeywords)
        all.push_back({k.keyword, k.map, NewCommand<FakePlain<0>>});
    QD_Env env;
    testing::internal::CaptureStdout();
    RegisterConsoleCommands(env, {all});
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(env.m_generalCommands.entries.size(), 116u);
    EXPECT_EQ(env.m_modelCommands.entries.size(), 4u);
    EXPECT_EQ(env.m_worldCommands.entries.size(), 4u);
    // The factories are given no category, so the one in the entry comes from the table.
    EXPECT_EQ(env.m_generalCommands.entries.at("open").category, 1);
    EXPECT_EQ(env.m_generalCommands.entries.at("size").category, 2);
}

TEST(ConsoleTable, OnlyImplementedKeywordsAreRegistered)
{
    const QD_CommandFactory shell[] = {{"log", kGeneralCommands, NewCommand<FakePlain<1>>}};
    const QD_CommandFactory scene[] = {
        {"aadd", kWorldCommands, NewCommand<FakePlain<2>>},
        {"aadd", kGeneralCommands, NewCommand<FakePlain<3>>}, // not a general keyword
        {"nosuch", kGeneralCommands, NewCommand<FakePlain<4>>},
    };
    QD_Env env;
    testing::internal::CaptureStdout();
    RegisterConsoleCommands(env, {shell, scene});
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("[Warn] cmd : not a console keyword : aadd"), std::string::npos);
    EXPECT_NE(out.find("[Warn] cmd : not a console keyword : nosuch"), std::string::npos);
    // Of the four factories two register, "log" as general and "aadd" as world. A keyword has to
    // match together with its map.
    EXPECT_EQ(env.m_generalCommands.entries.size(), 1u);
    EXPECT_EQ(env.m_worldCommands.entries.size(), 1u);
    EXPECT_TRUE(env.m_modelCommands.entries.empty());
    EXPECT_FALSE(env.FindCommand("open", 0)); // its family has not arrived
}

// The refusal sweep (tests/e2e) goes through the whole vocabulary: every
// keyword of every map is typed, in a place its map answers (a model open
// for the model map, the world editor for the world map).
TEST(ConsoleTable, TheRefusalSweepTypesEveryKeyword)
{
    std::map<std::string, std::set<char>> places; // keyword -> places it is typed
    for (const QD_SweepRow& row : kSweepRows) {
        std::istringstream words(row.line);
        std::string keyword;
        words >> keyword;
        places[keyword].insert(row.state);
    }
    for (const QD_ConsoleKeyword& k : kConsoleKeywords) {
        // For a keyword that no row types, operator[] yields an empty set, which the next check
        // reports.
        const std::set<char>& in = places[k.keyword];
        EXPECT_FALSE(in.empty()) << k.keyword;
        // Places are gathered by keyword alone, so "shrink", being in both maps, needs an 'M' row
        // and also a 'W' or 'S' row.
        if (k.map == kModelCommands) {
            EXPECT_TRUE(in.count('M')) << k.keyword;
        } else if (k.map == kWorldCommands) {
            EXPECT_TRUE(in.count('W') || in.count('S')) << k.keyword;
        }
    }
    // A keyword that takes nothing is typed with one word too many instead.
    size_t tooMany = 0;
    // The error may be null, so it is tested before a string is built from it.
    for (const QD_SweepRow& row : kSweepRows)
        tooMany += row.error && std::string(row.error).find("left over") != std::string::npos ? 1 : 0;
    EXPECT_GE(tooMany, 100u);
}

} // namespace
