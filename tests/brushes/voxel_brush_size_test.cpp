// The voxel brush's size steps go through the named setting, so a view bound
// to b_vox_size and the key's callback follow; the size stays within 1..64.

#include <gtest/gtest.h>

#include <memory>

#include "brushes/voxel_brush.h"
#include "editor/editor_globals.h"
#include "editor/env.h"
#include "ui/view.h"

namespace {

TEST(VoxelBrushSize, StepsReachTheBoundViewAndStayInRange)
{
    const QD_EditorGlobals saved = g_editorGlobals;
    g_editorGlobals.m_bVoxSize = 4;
    QD_Env env;
    int calls = 0;
    env.RegisterValue("b_vox_size", &g_editorGlobals.m_bVoxSize, [&](UI_MetaRef*) { ++calls; });
    auto slider = std::make_shared<UI_View>();
    env.AddBinding(slider.get(), "value", "b_vox_size");

    QD_VoxelBrush brush(1);
    brush.m_env = &env;
    struct Step {
        int asked, size, calls;
    };
    for (const Step s : {Step{5, 5, 1}, Step{100, 64, 2}, Step{64, 64, 2}, Step{0, 1, 3}}) {
        brush.SetBrushSize(s.asked);
        EXPECT_EQ(g_editorGlobals.m_bVoxSize, s.size) << s.asked;
        EXPECT_EQ(GetDictValue(slider->attributes, "value"), std::to_string(s.size)) << s.asked;
        EXPECT_EQ(calls, s.calls) << s.asked;
    }
    g_editorGlobals = saved;
}

} // namespace
