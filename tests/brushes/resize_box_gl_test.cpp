// The resize brush's pending size: written to the model renderer while the
// box differs from the edit volume, outlined over the model, and gone when
// the box is back or the brush leaves.

#include "brushes/auto_bound_brush.h"
#include "render/model_gl_fixture.h"

#include <gtest/gtest.h>

namespace {

class ResizeBoxGL : public ModelRendererGL {
protected:
    // Pixels of the outline's colour in a top view over x, y in -6..14.
    int OutlinePixels()
    {
        DrawModel(TopView(4, 4, 10));
        int n = 0;
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x)
                n += Near(Pixel(x, y), LRV_RGBA8(255, 204, 64), 8) ? 1 : 0;
        return n;
    }
};

TEST_F(ResizeBoxGL, ThePendingSizeIsOutlinedUntilTheBoxIsBackOrTheBrushLeaves)
{
    SetLayers(LRV_Vec3i(8, 8, 8), [](int, int, int) { return 1; });
    const QD_IntBox volume(LRV_Vec3i(0, 0, 0), LRV_Vec3i(8, 8, 8));
    const QD_IntBox wider(LRV_Vec3i(0, 0, 0), LRV_Vec3i(12, 8, 8));
    QD_ResizeBrush brush;
    brush.m_env = env.get();
    brush.m_boxNode.Update(); // clean: a new box updates it at once
    brush.m_volumeBox = brush.m_sourceBox = volume;
    EXPECT_EQ(OutlinePixels(), 0);

    brush.SetBox(wider);
    EXPECT_EQ(renderer->m_resizeBox, wider);
    EXPECT_GT(OutlinePixels(), 20);

    brush.SetBox(volume);
    EXPECT_TRUE(renderer->m_resizeBox.IsEmpty());
    EXPECT_EQ(OutlinePixels(), 0);

    brush.SetBox(wider);
    brush.Deactivate();
    EXPECT_TRUE(renderer->m_resizeBox.IsEmpty());
}

} // namespace
