// Console lines the program refuses, each alone on an opened scene: the line
// fails with one "[Error] <command> : <reason>" line on standard output, the
// command bar shows the same text, nothing is recorded, and the scene saved
// afterwards is byte for byte the one saved before the line.

#include "e2e_run.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Row {
    const char* name;
    std::vector<std::string> steps; // driver steps before the line ("path 0", "select 0")
    const char* line;
    const char* error; // the text after "[Error] "
};

const Row kRows[] = {
    // ---- Decimal numbers that do not fit in 32 bits (no longer taken modulo 2^32)
    {"size_beyond_32_bits", {"path 0"}, "size 4294967306", "size : size 4294967306 does not fit in a 32-bit integer"},
    {"size_of_one_axis_beyond_32_bits", {"path 0"}, "size 99999999999 1 1",
     "size : size 99999999999 does not fit in a 32-bit integer"},
    {"omove_beyond_64_bits", {"select 0"}, "omove x 99999999999999999999",
     "omove : x 99999999999999999999 does not fit in a 32-bit integer"},
    {"omove_beyond_32_bits", {"select 0"}, "omove x 4294967301",
     "omove : x 4294967301 does not fit in a 32-bit integer"},
    {"index_beyond_32_bits", {}, "index 4294967301", "index : position 4294967301 does not fit in a 32-bit integer"},
    {"loop_beyond_32_bits", {"path 0"}, "loop x 999999999999",
     "loop : x 999999999999 does not fit in a 32-bit integer"},
    // ---- Values that do not read as their argument's type
    {"lay_col_unreadable_colour", {}, "lay_col 3 #zzzzzz",
     "lay_col : colour must be #rrggbb or one to three whole numbers, not '#zzzzzz'"},
    {"lay_col_no_such_layer", {}, "lay_col 999 #102030", "lay_col : no layer 999 (0 to 15, or -1 for the current one)"},
    {"rgb_short_hex", {}, "rgb #12", "rgb : colour must be #rrggbb or one to three whole numbers, not '#12'"},
    {"rgb_left_over", {}, "rgb 1 2 3 4", "rgb : '4' left over"},
    {"noise_word_for_a_seed", {"path 0"}, "noise abc", "noise : seed must be a number, not 'abc'"},
    {"fill_word_for_a_colour", {"path 0"}, "fill red", "fill : colour must be a whole number, not 'red'"},
    {"fill_position_beyond_the_palette", {"path 0"}, "fill 300", "fill : colour 300 is above 255"},
    {"flip_no_axis", {"path 0"}, "flip q", "flip : axis must be x, y or z, not 'q'"},
    {"scale_word_for_a_factor", {"path 0"}, "scale 2 x", "scale : y must be a number, not 'x'"},
    {"oname_unquoted", {"select 0"}, "oname foo", "oname : name must be quoted text, not 'foo'"},
    {"open_unquoted", {}, "open other.vox", "open : path must be quoted text, not 'other.vox'"},
    {"set_word_for_a_whole_number", {}, "set b_vox_size abc", "set : b_vox_size must be a whole number, not 'abc'"},
    {"set_fraction_for_a_whole_number", {}, "set b_vox_size 7.5", "set : b_vox_size must be a whole number, not 7.5"},
    {"set_left_over", {}, "set pt_spp 256 512", "set : '512' left over"},
    {"set_view_without_attribute", {}, "set ui/scene", "set : a view attribute is written ui/<view>.<attribute>, not ui/scene"},
    {"new_takes_no_arguments", {}, "new extra", "new : 'extra' left over"},
    {"x2_takes_no_arguments", {"path 0"}, "x2 2", "x2 : '2' left over"},
    // ---- Counts and sizes below their least value
    {"size_negative", {"path 0"}, "size -5 -5 -5", "size : size -5 is below 0"},
    {"scale_negative", {"path 0"}, "scale -2", "scale : x factor -2 is below 0"},
    {"maze_zero_spacing", {"path 0"}, "maze 0", "maze : spacing 0 is below 1"},
    {"index_zero", {}, "index 0", "index : position 0 is outside 1 to 255 (or -1 back, -2 on)"},
    {"index_back_from_the_first", {"run index 1"}, "index -1",
     "index : no colour before the first position (-1 steps back)"},
    {"xs_iterations_zero", {"path 0"}, "xs -n 0 sphere", "xs : iterations 0 is below 1"},
    // ---- Missing values, unknown words and lines that are no commands
    {"ui_reset_without_its_number", {}, "ui reset", "ui : reset is missing"},
    {"cam_zoom_without_its_number", {}, "cam zoom", "cam : zoom is missing"},
    {"cmd_unknown_word", {}, "cmd Undo",
     "cmd : word must be undo, redo, undo_brush, redo_brush, flush, console or gl, not Undo"},
    {"pal_unknown_word", {}, "pal nosuch",
     "pal : word must be bw, mac, fill, mask, set, rgb, paste, paste_region, grad, reset, swap or sort, not nosuch"},
    {"xs_unknown_option", {"path 0"}, "xs -q sphere", "XS : invalid option : q"},
    {"task_unknown", {}, "task nosuch", "task : no task named 'nosuch'"},
    {"unknown_command", {}, "nosuch 1", "nosuch : unknown command"},
    {"not_ascii", {}, "\xc3\xb6", "\xc3\xb6 : not a command"},
    {"not_ascii_before_a_keyword", {}, "\xc3\xb6new", "\xc3\xb6new : not a command"},
    {"a_command_then_no_command", {}, "new | 5", "5 : not a command"},
};

void PrintTo(const Row& row, std::ostream* os)
{
    *os << row.name;
}

std::string ScriptOf(const Row& row)
{
    std::string s = "setup copy scene.vox vox/scene.vox\nargs vox/scene.vox\n";
    s += "answer file vox/before.vox\nanswer file vox/after.vox\n";
    for (const std::string& step : row.steps)
        s += step + "\n";
    s += "run saveas\n";
    s += std::string("run ") + row.line + "\nstatus\ndump\nrun saveas\n";
    s += "expect exit 0\n";
    s += std::string("expect line e2e: run failed: ") + row.line + "\n";
    s += std::string("expect line-count 1 [Error] ") + row.error + "\n";
    s += std::string("expect line e2e: status ") + row.error + "\n";
    s += "expect line undo: 0\nexpect line redo: 0\n";
    s += "expect same-file vox/before.vox vox/after.vox\n";
    return s;
}

class RefusedLine : public testing::TestWithParam<Row> {};

TEST_P(RefusedLine, SaysWhyAndChangesNothing)
{
    const Row& row = GetParam();
    const E2E_Outcome outcome = RunE2ECaseText(std::string("refused_") + row.name, ScriptOf(row));
    // One refusal, one error line: the line's own and no other.
    const std::vector<std::string> errors = LinesAfter(outcome.output, "[Error] ");
    EXPECT_EQ(errors, std::vector<std::string>{row.error});
}

INSTANTIATE_TEST_SUITE_P(Rows, RefusedLine, testing::ValuesIn(kRows),
                         [](const testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

// Values a Part clamps are still taken, and the log says so; the command bar
// typed into by the user refuses with the same message as the console.
TEST(ClampedValues, AreTakenAndLogged)
{
    const std::string text = R"(setup copy scene.vox vox/scene.vox
args vox/scene.vox
path 0
run size 300 40 40
run rgb 300, -5
run set pt_spp 16
setting pt_spp
click right_mtab 0.875 0.5
wait 2
point pt_expo 30 -13
key A CTRL
type 100001
key ENTER
wait 2
setting pt_spp
point pt_expo 30 -13
key A CTRL
type 16.5
key ENTER
wait 2
setting pt_spp
dump
expect exit 0
expect line e2e: run ok: size 300 40 40
expect line [Warn] size : x 300 clamped to 256
expect line e2e: run ok: rgb 300, -5
expect line [Warn] rgb : red 300 clamped to 255
expect line [Warn] rgb : green -5 clamped to 0
expect line e2e: run ok: set pt_spp 16
expect line [Warn] pt_spp : 16 clamped to 64
expect next-line e2e: setting pt_spp 64
expect line [Warn] pt_spp : 100001 clamped to 100000
expect next-line e2e: setting pt_spp 100000
expect line [Warn] pt_spp : '16.5' is not a whole number
expect next-line e2e: setting pt_spp 100000
)";
    RunE2ECaseText("clamped_values", text);
}

// A refusal typed into the command bar shows where it was typed, for a while
// (brush hints that come meanwhile wait behind it), and then gives way.
TEST(RefusalNotice, StaysLongEnoughToReadThenGoes)
{
    const std::string text = R"(setup copy scene.vox vox/scene.vox
args vox/scene.vox
status
key ENTER
type size -5
key ENTER
wait 2
status
move scene 0.5 0.5
move scene 0.6 0.6
wait 2
status
wait 500
status
expect exit 0
expect line [Error] size : size -5 is below 0
expect line e2e: status size : size -5 is below 0
expect next-line e2e: status size : size -5 is below 0
)";
    const E2E_Outcome outcome = RunE2ECaseText("refusal_notice", text);
    const std::vector<std::string> shown = LinesAfter(outcome.output, "e2e: status ");
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_NE(shown[0], shown[1]);
    EXPECT_EQ(shown[3], shown[0]) << "the hint comes back once the notice has gone";
}

} // namespace
// EXPLORE-TEMP
#include <fstream>
#include <iostream>
TEST(ExploreTemp, Run)
{
    std::ifstream in("/tmp/explore.txt");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const E2E_Outcome o = RunE2ECaseText("explore_temp", text);
    std::ofstream("/tmp/explore.out") << o.output;
}
