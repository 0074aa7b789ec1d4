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
     "cmd : word must be undo, redo, undo_brush, redo_brush, flush, console or gl, not 'Undo'"},
    {"pal_unknown_word", {}, "pal nosuch",
     "pal : word must be bw, mac, fill, mask, set, rgb, paste, paste_region, grad, reset, swap or sort, not nosuch"},
    {"xs_unknown_option", {"path 0"}, "xs -q sphere", "XS : invalid option : q"},
    {"task_unknown", {}, "task nosuch", "task : no task named 'nosuch'"},
    {"unknown_command", {}, "nosuch 1", "nosuch : unknown command"},
    {"not_ascii", {}, "\xc3\xb6", "\xc3\xb6 : not a command"},
    {"not_ascii_before_a_keyword", {}, "\xc3\xb6new", "\xc3\xb6new : not a command"},
    // ---- Hexadecimal numbers wider than 32 bits (no longer cut to their low bits)
    {"omove_hex_beyond_32_bits", {"select 0"}, "omove x 0xFFFFFFFFF",
     "omove : x 0xFFFFFFFFF does not fit in a 32-bit integer"},
    {"size_hex_beyond_32_bits", {"path 0"}, "size 0x100000020 0x100000020 0x100000020",
     "size : size 0x100000020 does not fit in a 32-bit integer"},
    {"rot_hex_beyond_32_bits", {"path 0"}, "rot z 0x10000005A",
     "rot : degrees 0x10000005A does not fit in a 32-bit integer"},
    {"orot_hex_beyond_32_bits", {"select 0"}, "orot z 0x100000001",
     "orot : z 0x100000001 does not fit in a 32-bit integer"},
    {"lay_sel_hex_beyond_32_bits", {"select 0"}, "lay_sel 0x100000001",
     "lay_sel : layer 0x100000001 does not fit in a 32-bit integer"},
    {"opos_hex_beyond_32_bits", {"select 0"}, "opos x 0x100000007",
     "opos : x 0x100000007 does not fit in a 32-bit integer"},
    {"loop_hex_beyond_32_bits", {"path 0"}, "loop x 0x100000003",
     "loop : x 0x100000003 does not fit in a 32-bit integer"},
    {"pal_set_hex_beyond_32_bits", {}, "pal_set r 0x100000000",
     "pal_set : value 0x100000000 does not fit in a 32-bit integer"},
    {"rgb_hex_beyond_32_bits", {}, "rgb 0x1000000FF 0 0", "rgb : colour 0x1000000FF does not fit in a 32-bit integer"},
    // ---- Lines without the words their command needs
    {"omove_without_an_axis", {"select 0"}, "omove", "omove : axis is missing"},
    {"oalign_without_an_axis", {"select 0"}, "oalign", "oalign : axis is missing"},
    {"loop_without_an_axis", {"path 0"}, "loop", "loop : axis is missing"},
    {"flip_without_an_axis", {"path 0"}, "flip", "flip : axis is missing"},
    {"repeat_without_a_factor", {"path 0"}, "repeat", "repeat : factor is missing"},
    {"shear_without_an_amount", {"path 0"}, "shear x", "shear : amount is missing"},
    {"scale_without_a_factor", {"path 0"}, "scale", "scale : factor is missing"},
    {"del_col_of_a_colour_no_voxel_has", {"path 0"}, "del_col", "del_col : no voxel has that colour"},
    // ---- Argument numbers and values of the wrong kind
    {"xs_word_for_its_first_argument", {"path 0"}, "xs sphere abc", "xs : argument 1 must be a number, not 'abc'"},
    {"set_key_without_a_value", {}, "set b_vox_size", "set : b_vox_size needs a value: a whole number"},
    {"set_empty_text_for_a_size", {}, "set pt_image \"\" 100", "set : pt_image must be one or two whole numbers, not an empty text"},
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

// Lines of several commands: every piece runs, whatever became of the
// others; each refused piece says why on its own line, and the line fails.
// The scene saved afterwards is the one that the pieces taken make alone (run
// again on the same opened scene).
struct PiecesRow {
    const char* name;
    std::vector<std::string> steps;
    const char* line;
    const char* taken; // the pieces that are taken, as a line of their own
    std::vector<std::string> errors;
};

const PiecesRow kPiecesRows[] = {
    {"zero_then_unreadable_size", {"path 0"}, "zero | size abc", "zero",
     {"size : size must be a whole number, not 'abc'"}},
    {"zero_then_unknown_command", {"path 0"}, "zero | nosuchcmd", "zero", {"nosuchcmd : unknown command"}},
    {"new_then_no_command", {}, "new | 5", "new", {"5 : not a command"}},
    {"a_command_between_two_refusals", {"path 0"}, "size abc | zero | 7", "zero",
     {"size : size must be a whole number, not 'abc'", "7 : not a command"}},
};

void PrintTo(const PiecesRow& row, std::ostream* os)
{
    *os << row.name;
}

class LineOfPieces : public testing::TestWithParam<PiecesRow> {};

TEST_P(LineOfPieces, EveryPieceRunsAndEachRefusalSaysWhy)
{
    const PiecesRow& row = GetParam();
    std::string s;
    for (const char* run : {row.line, row.taken}) {
        const bool first = run == row.line;
        s += std::string(first ? "" : "restart\n") + "args vox/scene.vox\n";
        s += std::string("answer file vox/") + (first ? "line" : "taken") + ".vox\n";
        for (const std::string& step : row.steps)
            s += step + "\n";
        s += std::string("run ") + run + "\nrun saveas\n";
    }
    s = "setup copy scene.vox vox/scene.vox\n" + s;
    s += "expect exit 0\n";
    s += std::string("expect line e2e: run failed: ") + row.line + "\n";
    s += std::string("expect line e2e: run ok: ") + row.taken + "\n";
    s += "expect same-file vox/line.vox vox/taken.vox\n";
    const E2E_Outcome outcome = RunE2ECaseText(std::string("pieces_") + row.name, s);
    EXPECT_EQ(LinesAfter(outcome.output, "[Error] "), row.errors);
}

INSTANTIATE_TEST_SUITE_P(Rows, LineOfPieces, testing::ValuesIn(kPiecesRows),
                         [](const testing::TestParamInfo<PiecesRow>& info) { return std::string(info.param.name); });

// Values a Part clamps are still taken, and the log says so, and so does the
// command bar, as it does for a refusal; the command bar typed into by the
// user refuses with the same message as the console.
TEST(ClampedValues, AreTakenAndLogged)
{
    const std::string text = R"(setup copy scene.vox vox/scene.vox
args vox/scene.vox
path 0
run size 300 40 40
status
run size 0 0 0
status
run rgb 300, -5
status
run set pt_spp 16
status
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
expect line e2e: status size : x 300 clamped to 256
expect line [Warn] size : x 0 clamped to 1
expect line e2e: status size : x 0 clamped to 1; size : y 0 clamped to 1; size : z 0 clamped to 1
expect line e2e: run ok: rgb 300, -5
expect line [Warn] rgb : red 300 clamped to 255
expect line [Warn] rgb : green -5 clamped to 0
expect line e2e: status rgb : red 300 clamped to 255; rgb : green -5 clamped to 0
expect line e2e: run ok: set pt_spp 16
expect line [Warn] pt_spp : 16 clamped to 64
expect line e2e: status pt_spp : 16 clamped to 64
expect next-line e2e: setting pt_spp 64
expect line [Warn] pt_spp : 100001 clamped to 100000
expect next-line e2e: setting pt_spp 100000
expect line [Warn] pt_spp : '16.5' is not a whole number
expect next-line e2e: setting pt_spp 100000
)";
    RunE2ECaseText("clamped_values", text);
}

// A refusal typed into the command bar shows where it was typed (brush hints
// that come meanwhile wait behind it), however long the user takes to look,
// and gives way at the user's next action in the window (a key unbound here).
TEST(RefusalNotice, StaysUntilTheNextActionThenGoes)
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
key F12
wait 2
status
expect exit 0
expect line [Error] size : size -5 is below 0
expect line e2e: status size : size -5 is below 0
expect next-line e2e: status size : size -5 is below 0
expect next-line e2e: status size : size -5 is below 0
)";
    const E2E_Outcome outcome = RunE2ECaseText("refusal_notice", text);
    const std::vector<std::string> shown = LinesAfter(outcome.output, "e2e: status ");
    ASSERT_EQ(shown.size(), 5u);
    EXPECT_NE(shown[0], shown[1]);
    EXPECT_EQ(shown[4], shown[0]) << "the hint comes back once the user has acted";
}

} // namespace
