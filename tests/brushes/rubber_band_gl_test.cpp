// The rubber band the rectangle selections draw, read back from a real GL
// target: a 2-point inverted frame on large bands, a fully inverted small
// band, nothing for a band of 3 points or less, and the world brushes
// drawing theirs only while a rectangle drag runs.

#include "brushes/object_brush.h"
#include "brushes/object_wrap_brush.h"
#include "brushes/rubber_band.h"
#include "render/model_gl_fixture.h"

#include <gtest/gtest.h>

namespace {

class RubberBandGL : public ModelRendererGL {
protected:
    const LRV_Rect kViewRect{0, 0, float(kSide), float(kSide)};
    const LRV_RGBA8 kInverted{255 - kBackground.r, 255 - kBackground.g, 255 - kBackground.b, 255};

    void Draw(const std::function<void()>& draw) { Render(R_View(), draw); }
};

TEST_F(RubberBandGL, LargeBandsShowAFrameSmallOnesAreInvertedTinyOnesAreNotDrawn)
{
    struct Case {
        LRV_Rect rect; // as dragged: corners in either order
        int x, y;      // a pixel to look at
        bool inverted;
    };
    const Case cases[] = {
        {{40, 30, 10, 10}, 10, 10, true},  // the frame, dragged up and left
        {{10, 10, 40, 30}, 38, 28, true},  // the frame's inner edge
        {{10, 10, 40, 30}, 20, 20, false}, // inside the frame: inverted twice
        {{10, 10, 40, 30}, 45, 20, false}, // outside
        {{10, 10, 14, 30}, 12, 20, true},  // smaller side of 4: all inverted
        {{10, 10, 13, 13}, 11, 11, false}, // larger side of 3: not drawn
    };
    for (const Case& c : cases) {
        QD_RubberBand band;
        band.rect = c.rect;
        Draw([&] { band.Draw(kViewRect); });
        EXPECT_EQ(Pixel(c.x, c.y), c.inverted ? kInverted : kBackground)
            << c.rect.x0 << " " << c.rect.y0 << " " << c.rect.x1 << " " << c.rect.y1 << " at " << c.x << "," << c.y;
    }
}

TEST_F(RubberBandGL, WorldBrushesDrawTheirBandOnlyDuringARectangleDrag)
{
    QD_ObjectSelectBrush select;
    QD_ObjectWrapBrush wrap;
    select.m_env = wrap.m_env = env.get();
    select.m_band.rect = wrap.m_band.rect = LRV_Rect{10, 10, 40, 30};

    const auto frameShown = [&](QD_Brush& brush) {
        Draw([&] { brush.OnDraw(kViewRect, R_View()); });
        return Pixel(10, 10) == kInverted && Pixel(20, 20) == kBackground;
    };
    EXPECT_FALSE(frameShown(select));
    EXPECT_FALSE(frameShown(wrap));
    select.m_dragMode = QD_ObjectBrush::kRectangle;
    wrap.m_dragMode = QD_ObjectWrapBrush::kRectangle;
    EXPECT_TRUE(frameShown(select));
    EXPECT_TRUE(frameShown(wrap));
}

} // namespace
