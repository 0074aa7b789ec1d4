// "cmd redo" while the active brush keeps a change for its commit: the
// commit would record a new step and clear the step to redo, so redo is
// refused with a line and both stay; once the change is gone (ESC), redo
// replays the undone step. The box brush's case runs end to end.

#include "brushes/auto_bound_brush.h"
#include "brushes/rotate_brush.h"
#include "commands/scene/scene_commands.h"
#include "commands/voxel/shell_commands.h"
#include "editor/editor_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

class PendingRedoTest : public EditorTest {
protected:
    PendingRedoTest() { RegisterConsoleCommands(*env, {kShellCommands, kSceneCommands}); }
    bool Run(const std::string& line) { return env->RunCommandText(line, ""); }
};

OS_KeyEvent Esc()
{
    OS_KeyEvent k;
    k.keyCode = OS_KEY_ESC;
    return k;
}

TEST_F(PendingRedoTest, RedoWaitsForThePendingChange)
{
    const QD_IntBox four(LRV_Vec3i(0, 0, 0), LRV_Vec3i(4, 4, 4));
    struct Row {
        const char* name;
        std::function<std::shared_ptr<QD_IBrush>()> pending; // a brush holding a change
    } rows[] = {
        {"rotation",
         [&] {
             auto brush = std::make_shared<QD_RotateBrush>();
             brush->m_box = four;
             brush->m_rotation.FromAxisAngle(LRV_Vec3f(0, 0, 1), 1.5707964f);
             return brush;
         }},
        {"size",
         [&] {
             auto brush = std::make_shared<QD_ResizeBrush>();
             brush->m_sourceBox = four;
             brush->SetBox(QD_IntBox(LRV_Vec3i(0, 0, 0), LRV_Vec3i(8, 4, 4)));
             return brush;
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Open(MakeScene({}));
        ASSERT_TRUE(Run("onew"));
        ASSERT_TRUE(Run("cmd undo"));
        ASSERT_EQ(env->m_history.redo.size(), 1u);

        const std::shared_ptr<QD_IBrush> brush = row.pending();
        ASSERT_TRUE(brush->HasPendingEdit());
        env->m_activeBrush = brush;
        testing::internal::CaptureStdout();
        EXPECT_FALSE(Run("cmd redo"));
        const std::string said = testing::internal::GetCapturedStdout();
        EXPECT_NE(said.find("[Error] cmd : commit (ENTER) or cancel (ESC) the pending edit before redo\n"),
                  std::string::npos)
            << said;
        EXPECT_EQ(env->m_history.redo.size(), 1u);
        EXPECT_TRUE(brush->HasPendingEdit());

        brush->OnKeyDown(Esc());
        EXPECT_FALSE(brush->HasPendingEdit());
        EXPECT_TRUE(Run("cmd redo"));
        EXPECT_TRUE(env->m_history.redo.empty());
        EXPECT_EQ(env->m_history.undo.size(), 1u);
        env->m_activeBrush.reset();
    }
}

} // namespace
