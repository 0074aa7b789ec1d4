// The tool bar's model size label follows the model: the open model's size at
// start-up, after opening another scene, after "size" and after undoing and
// redoing it; in the world editor the first selected model's size.

#include "e2e_run.h"
#include "one_model_scene.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct SizeStep {
    const char* directives; // one per line
    const char* label;      // the label's text after them
};

const SizeStep kSteps[] = {
    {"", "48 48 48"},
    {"answer file vox/small.vox\nrun open", "20 12 8"},
    {"run size 30", "30 30 30"},
    {"run cmd undo", "20 12 8"},
    {"run cmd redo", "30 30 30"},
    // From the world editor the first undo opens the model again, the
    // second takes the size back.
    {"run olevel -1\nrun cmd undo", "30 30 30"},
    {"run cmd undo", "20 12 8"},
    // The world editor shows the size of the first selected model. In
    // two.vox model 0 is 12^3, model 1 4^3.
    {"restart\nargs vox/two.vox", ""},
    {"select 1", "4 4 4"},
    {"select 0 1", "12 12 12"},
    {"path 1", "4 4 4"},
    {"run olevel -1\nselect", ""},
};

TEST(ModelSizeLabelE2E, FollowsTheOpenModel)
{
    const fs::path dir = FreshTestDir("model_size_label_e2e");
    const auto one = [](int, int, int) { return 1; };
    ASSERT_TRUE(WriteModelFixture((dir / "big.vox").string(), LRV_Vec3i(48, 48, 48), one));
    ASSERT_TRUE(WriteModelFixture((dir / "small.vox").string(), LRV_Vec3i(20, 12, 8), one));
    std::ofstream script(dir / "case.txt");
    script << "setup copy " << (dir / "big.vox").string() << " vox/big.vox\n"
           << "setup copy " << (dir / "small.vox").string() << " vox/small.vox\n"
           << "setup copy two_models.vox vox/two.vox\n"
           << "args vox/big.vox\n";
    // Answers are queued before start-up, in the order they are asked.
    for (const SizeStep& step : kSteps)
        if (std::string(step.directives).rfind("answer ", 0) == 0)
            script << std::string(step.directives).substr(0, std::string(step.directives).find('\n') + 1);
    std::vector<std::string> want;
    for (const SizeStep& step : kSteps) {
        std::string d = step.directives;
        if (d.rfind("answer ", 0) == 0)
            d = d.substr(d.find('\n') + 1);
        script << d << "\nwait 1\nattribute size text\n";
        want.push_back(std::string("size text ") + step.label);
    }
    script.close();

    const E2E_Outcome outcome = RunE2ECase("model_size_label", (dir / "case.txt").string());
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(LinesAfter(outcome.output, "e2e: attribute "), want);
    if (HasFailure())
        std::cout << "---- output ----\n" << outcome.output;
}

} // namespace
