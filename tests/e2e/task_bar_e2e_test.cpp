// The render task bar during a photo: it leaves the tool bar's buttons free,
// its label tells the tile and samples, and outside the render view it says
// that the photo waits for it.

#include "e2e_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Frame {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// "e2e: frame <view> x0 y0 x1 y1" of the named view (the first such line).
bool FrameOf(const std::string& output, const std::string& view, Frame& f)
{
    for (const std::string& rest : LinesAfter(output, "e2e: frame " + view + " ")) {
        std::istringstream in(rest);
        return bool(in >> f.x0 >> f.y0 >> f.x1 >> f.y1);
    }
    return false;
}

bool Overlap(const Frame& a, const Frame& b)
{
    return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}

TEST(TaskBarE2E, PhotoProgressAndWaitingForTheRenderView)
{
    const std::filesystem::path dir = FreshTestDir("task_bar_e2e");
    const std::string file = (dir / "case.txt").string();
    std::ofstream(file) << "setup copy two_models.vox vox/two_models.vox\n"
                           "args vox/two_models.vox\n"
                           "answer file out.png\n"
                           "run set pt_image 32 24\n"
                           "run set pt_spp 64\n"
                           "run set pt_photo_w 300\n"
                           "run set pt_photo_h 260\n"
                           "run task photo\n"
                           "wait 3\n"
                           "attribute task_progress text\n"
                           "shown v_task\n"
                           "frame v_task\n"
                           "frame bn_new\n"
                           "frame bn_open\n"
                           "frame bn_save\n"
                           "frame undo\n"
                           "run set pt_mode 1\n"
                           "wait 3\n"
                           "attribute task_progress text\n"
                           "await preview\n"
                           "attribute task_progress text\n"
                           "expect exit 0\n"
                           "expect image out.png 300 260\n"
                           "expect line e2e: shown v_task yes\n";
    const E2E_Outcome outcome = RunCheckedE2ECase("task_bar", file);

    // Four tiles of 64 samples; outside the render view none is drawn.
    const std::vector<std::string> texts = LinesAfter(outcome.output, "e2e: attribute task_progress text ");
    ASSERT_EQ(texts.size(), 3u) << outcome.output;
    EXPECT_EQ(texts[0], "Photo: tile 1 of 4, 0 of 64 samples - waiting for the render view");
    EXPECT_EQ(texts[1].rfind("Photo: tile ", 0), 0u) << texts[1];
    EXPECT_EQ(texts[1].find("waiting"), std::string::npos) << texts[1];
    EXPECT_NE(texts[1], "Photo: tile 1 of 4, 0 of 64 samples") << "the photo advances in the render view";
    EXPECT_EQ(texts[2], "") << "the label is emptied when the photo is done";

    Frame bar;
    ASSERT_TRUE(FrameOf(outcome.output, "v_task", bar)) << outcome.output;
    for (const char* button : {"bn_new", "bn_open", "bn_save", "undo"}) {
        Frame f;
        ASSERT_TRUE(FrameOf(outcome.output, button, f)) << button;
        EXPECT_FALSE(Overlap(bar, f)) << "the task bar covers " << button;
    }
    if (HasFailure())
        std::cout << outcome.output;
}

} // namespace
