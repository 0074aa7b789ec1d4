// The whole console vocabulary (the general map, the model map and the world
// map) typed without arguments, with one argument too few and with one too
// many, in the three places a line meets: the world editor with nothing
// selected, the world editor with a node selected, a model open. Every line
// that is refused says why in one "[Error]" line and in the command bar (a
// line whose dialog the user closed says nothing in the bar), and leaves the
// scene as it was: saved before and after, the two files are the
// same bytes, and nothing is recorded. The rows run one after another on one
// opened scene, each from the root with nothing selected.

#include "e2e_run.h"
#include "refusal_sweep_rows.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Rows [first, last) of the sweep, one program run.
struct Slice {
    const char* name;
    size_t first;
    size_t last;
};

void PrintTo(const Slice& slice, std::ostream* os)
{
    *os << slice.name;
}

std::string ScriptOf(const Slice& slice)
{
    std::ostringstream s;
    s << "setup copy scene.vox vox/scene.vox\nargs vox/scene.vox\n";
    for (size_t i = slice.first; i < slice.last; ++i) {
        const QD_SweepRow& row = kSweepRows[i];
        s << "path\nselect\n";
        if (row.state == 'M')
            s << "path 0\n";
        else if (row.state == 'S')
            s << "select 0\n";
        s << "answer file vox/b" << i << ".vox\nrun saveas\n";
        if (row.answer)
            s << "answer " << row.answer << "\n";
        s << "run " << row.line << "\nstatus\n" << (row.cancelled ? "notice\n" : "") << "dump\n";
        s << "answer file vox/a" << i << ".vox\nrun saveas\n";
    }
    s << "expect exit 0\n";
    return s.str();
}

// The output cut at every "e2e: run " line: part k holds the lines before
// the k-th run line (after the one before it), the run line itself last.
std::vector<std::vector<std::string>> RunParts(const std::string& output)
{
    std::vector<std::vector<std::string>> parts(1);
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);) {
        parts.back().push_back(line);
        if (line.rfind("e2e: run ", 0) == 0)
            parts.emplace_back();
    }
    return parts;
}

std::vector<std::string> After(const std::vector<std::string>& lines, const std::string& prefix)
{
    std::vector<std::string> out;
    for (const std::string& l : lines)
        if (l.rfind(prefix, 0) == 0)
            out.push_back(l.substr(prefix.size()));
    return out;
}

class CommandRefusals : public testing::TestWithParam<Slice> {};

TEST_P(CommandRefusals, EveryRefusalSaysWhyAndChangesNothing)
{
    const Slice& slice = GetParam();
    const E2E_Outcome outcome = RunE2ECaseText(std::string("refusals_") + slice.name, ScriptOf(slice));
    const std::vector<std::vector<std::string>> parts = RunParts(outcome.output);
    ASSERT_GE(parts.size(), 3 * (slice.last - slice.first) + 1) << outcome.output;
    for (size_t i = slice.first; i < slice.last; ++i) {
        const QD_SweepRow& row = kSweepRows[i];
        SCOPED_TRACE(std::string(1, row.state) + " " + row.line);
        const size_t k = 3 * (i - slice.first);
        ASSERT_EQ(parts[k].back(), "e2e: run ok: saveas");
        // The line's own errors stand between the save before it and it.
        const std::vector<std::string>& ran = parts[k + 1];
        const std::vector<std::string>& then = parts[k + 2];
        if (row.cancelled) {
            EXPECT_EQ(ran.back(), std::string("e2e: run failed: ") + row.line);
            EXPECT_EQ(After(ran, "[Error] "), row.error ? std::vector<std::string>{row.error} : std::vector<std::string>{});
            EXPECT_EQ(After(then, "e2e: notice "), std::vector<std::string>{"none"});
        } else if (row.error) {
            EXPECT_EQ(ran.back(), std::string("e2e: run failed: ") + row.line);
            EXPECT_EQ(After(ran, "[Error] "), std::vector<std::string>{row.error});
            const std::string shown = row.status ? row.status : row.error;
            EXPECT_EQ(After(then, "e2e: status "), std::vector<std::string>{shown});
        } else {
            EXPECT_EQ(ran.back(), std::string("e2e: run ok: ") + row.line);
            EXPECT_EQ(After(ran, "[Error] "), std::vector<std::string>{});
        }
        EXPECT_EQ(After(then, "undo: "), std::vector<std::string>{"0"});
        EXPECT_EQ(then.back(), "e2e: run ok: saveas");
        const std::string before = ReadFileBytes(outcome.folder + "vox/b" + std::to_string(i) + ".vox");
        EXPECT_FALSE(before.empty());
        EXPECT_TRUE(before == ReadFileBytes(outcome.folder + "vox/a" + std::to_string(i) + ".vox"))
            << "the scene changed";
    }
}

const Slice kSlices[] = {
    {"first_hundred", 0, 100},
    {"second_hundred", 100, 200},
    {"the_rest", 200, std::size(kSweepRows)},
};

INSTANTIATE_TEST_SUITE_P(Rows, CommandRefusals, testing::ValuesIn(kSlices),
                         [](const testing::TestParamInfo<Slice>& info) { return std::string(info.param.name); });

} // namespace
