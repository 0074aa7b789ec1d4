// The pattern preview's grid and drop placement, without GL: a preview in a
// window whose content is an environment with a list of patterns.

#include "editor/editor_globals.h"
#include "editor/env.h"
#include "editor/model_editor.h"
#include "editor/pattern_list.h"
#include "render/model_preview.h"
#include "scene/model.h"
#include "scene/node.h"
#include "ui/window.h"
#include "test_files.h"

#include <gtest/gtest.h>

namespace {

class ModelPreviewTest : public testing::Test {
protected:
    ModelPreviewTest()
    {
        g_editorGlobals = QD_EditorGlobals(TestProgramFolder());
        env = std::make_unique<QD_Env>();
        window = std::make_shared<UI_OrvWindow>();
        window->content = env.get();
        preview = std::make_shared<UI_ModelPreview>();
        window->SetRoot(preview);
    }
    ~ModelPreviewTest() override
    {
        window->content = nullptr;
        preview.reset();
        window.reset();
        env.reset();
    }

    void SetPatterns(int count)
    {
        std::vector<std::shared_ptr<QD_ShapeModel>> models;
        for (int i = 0; i < count; ++i) {
            auto m = std::make_shared<QD_ShapeModel>(LRV_Vec3i(2, 2, 2));
            m->voxels.Push(PackVoxel(0, 0, 0, 1 + i));
            models.push_back(m);
        }
        env->m_patterns->SetModels(models);
    }

    std::unique_ptr<QD_Env> env;
    std::shared_ptr<UI_OrvWindow> window;
    std::shared_ptr<UI_ModelPreview> preview;
};

TEST_F(ModelPreviewTest, ColumnsRowsAndHeight)
{
    const struct {
        float width;
        int patterns;
        int columns;
        float cellWidth;
        float height;
    } cases[] = {
        {130, 7, 2, 65, 200}, {150, 7, 3, 50, 150}, {40, 7, 0, 0, 0}, {100, 0, 2, 50, 0},
    };
    for (const auto& t : cases) {
        SetPatterns(t.patterns);
        preview->Layout(LRV_Rect{0, 0, t.width, 400});
        preview->Measure();
        EXPECT_EQ(preview->m_columns, t.columns) << t.width;
        EXPECT_FLOAT_EQ(preview->m_cellWidth, t.cellWidth) << t.width;
        EXPECT_FLOAT_EQ(preview->m_contentSize.y(), t.height) << t.width;
    }
}

TEST_F(ModelPreviewTest, APressMakesThePatternUnderItCurrent)
{
    SetPatterns(7);
    preview->Layout(LRV_Rect{0, 0, 150, 400});
    OS_MouseState m;
    // Row 1, column 2: pattern 5.
    m.position = LRV_Vec2f(120, 400 - 75);
    EXPECT_TRUE(preview->OnLeftDown(m));
    EXPECT_EQ(env->m_patterns->m_index, 5);
    EXPECT_EQ(g_editorGlobals.m_objectDrag, 1);
    EXPECT_TRUE(preview->OnLeftUp(m));
    EXPECT_EQ(g_editorGlobals.m_objectDrag, 0);
    // Row 2, column 1: beyond the last pattern, nothing and idle.
    m.position = LRV_Vec2f(75, 400 - 125);
    EXPECT_FALSE(preview->OnLeftDown(m));
    EXPECT_FALSE(preview->m_pressed);
    EXPECT_EQ(env->m_patterns->m_index, 5);
}

TEST_F(ModelPreviewTest, TheDroppedBoxLandsOnTheHitFaceInsideTheWorld)
{
    const QD_IntBox box(LRV_Vec3i(0, 0, 0), LRV_Vec3i(4, 6, 2)); // size 4, 6, 2
    auto hitAt = [](int x, int y, int z, int face) {
        QD_VoxelHit h;
        h.cell[0] = x, h.cell[1] = y, h.cell[2] = z;
        h.face = face;
        return h;
    };
    const struct {
        QD_VoxelHit hit;
        LRV_Vec3i offset;
    } cases[] = {
        // Centred on x and y; on z the box's top (face 4: positive side)
        // or its bottom (face 5) lands on the cell.
        {hitAt(10, 10, 0, 4), LRV_Vec3i(8, 7, -2)},
        {hitAt(10, 10, 0, 5), LRV_Vec3i(8, 7, 0)},
        // Face 0 on x: the box's maximum x on the cell.
        {hitAt(10, 10, 0, 0), LRV_Vec3i(6, 7, -1)},
        // Far out: held inside the world box (maximum 1000).
        {hitAt(5000, -5000, 0, 5), LRV_Vec3i(996, -1000, 0)},
    };
    for (const auto& t : cases) {
        const LRV_Vec3i o = UI_ModelPreview::DropOffset(box, t.hit);
        EXPECT_EQ(o, t.offset) << t.hit.cell[0] << " face " << t.hit.face;
        EXPECT_LE(box.max[0] + o[0], 1000);
    }
}

} // namespace
