// Screen segments to voxel cells: the surface trace of the stroking brushes
// and the end cells of straight lines, through a real scene view's camera
// looking straight down on a floor (no GL: the editor's pick is on the CPU).

#include "brushes/model_editor_brush.h"
#include "editor/env.h"
#include "render/scene_view.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// 8 x 8 x 4 cells, a floor z = 0 for x <= 5; the view is 80 x 80 points over
// world x, y in -4 .. 4 (cell x spans world x - 4 .. x - 3): 10 points a cell.
class StrokeCellsTest : public testing::Test {
protected:
    StrokeCellsTest()
    {
        QD_ModelEditor& e = env.m_modelEditor;
        e.m_size = LRV_Vec3i(8, 8, 4);
        e.m_base.Resize(e.m_size);
        e.m_selection.Resize(e.m_size);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x <= 5; ++x)
                e.m_base.Set(LRV_Vec3i(x, y, 0), 5);
        e.RefreshLayers();
        view = std::make_shared<UI_SceneView>();
        view->frame = LRV_Rect{0, 0, 80, 80};
        view->camera.position = LRV_Vec3f(0, 0, 100);
        view->camera.axisX = LRV_Vec3f(1, 0, 0);
        view->camera.axisY = LRV_Vec3f(0, 1, 0);
        view->camera.axisZ = LRV_Vec3f(0, 0, 1);
        view->camera.centre = LRV_Vec3f(0, 0, 100);
        view->camera.halfExtent = LRV_Vec3f(4, 4, 99);
        view->camera.orthographic = true;
        brush.m_env = &env;
        env.m_sceneView = view.get(); // as a layout with that view would leave it
    }

    QD_Env env;
    std::shared_ptr<UI_SceneView> view;
    QD_ModelEditorBrush brush;
};

TEST_F(StrokeCellsTest, TraceFollowsTheSurfaceAndTheBoxWall)
{
    struct Row {
        const char* name;
        LRV_Vec2f a, b;
        std::vector<LRV_Vec3i> cells; // all hit through their top face
    } rows[] = {
        {"floor then bare box floor", {5, 5}, {75, 5},
         {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}, {5, 0, 0}, {6, 0, -1}, {7, 0, -1}}},
        {"one pixel on a voxel", {55, 15}, {55, 15}, {{5, 1, 0}}},
        {"one pixel on the bare floor", {65, 15}, {65, 15}, {{6, 1, -1}}},
        {"outside the view", {-50, -50}, {-10, -60}, {}},
    };
    LRV_Array<LRV_Vec3i> cells;
    LRV_Array<uint8_t> faces;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        brush.TraceStrokeCells(row.a, row.b, cells, faces);
        ASSERT_EQ(cells.Count(), int(row.cells.size()));
        ASSERT_EQ(faces.Count(), cells.Count());
        for (int i = 0; i < cells.Count(); ++i) {
            EXPECT_EQ(cells[i], row.cells[size_t(i)]) << i;
            EXPECT_EQ(faces[i], 5) << i;
        }
    }
}

TEST_F(StrokeCellsTest, SegmentEndsScanBackToTheModel)
{
    struct Row {
        bool inFront;
        bool found;
        LRV_Vec3i first, last;
    } rows[] = {
        // The end pixel lies over the bare floor: without inFront the scan
        // back takes the last voxel inside the box.
        {false, true, {0, 0, 0}, {5, 0, 0}},
        // With inFront the box wall counts: the cells in front of both ends.
        {true, true, {0, 0, 1}, {7, 0, 0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.inFront);
        LRV_Vec3i first, last;
        ASSERT_EQ(brush.PickSegmentEnds(LRV_Vec2f(5, 5), LRV_Vec2f(75, 5), row.inFront, first, last), row.found);
        EXPECT_EQ(first, row.first);
        EXPECT_EQ(last, row.last);
    }
    LRV_Vec3i first, last;
    EXPECT_FALSE(brush.PickSegmentEnds(LRV_Vec2f(-50, -50), LRV_Vec2f(-10, -60), false, first, last));
}

} // namespace
