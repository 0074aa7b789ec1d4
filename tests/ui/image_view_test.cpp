#include <gtest/gtest.h>

#include <cmath>

#include "ui/image_view.h"

namespace {

// An image view of 400 x 400 points showing a 200 x 100 picture (no GL
// texture: only its size counts for the maths).
class UIImageView : public testing::Test {
protected:
    void SetUp() override
    {
        view.Layout(LRV_Rect{0, 0, 400, 400});
        view.images[0].size[0] = 200;
        view.images[0].size[1] = 100;
    }
    LRV_Rect Rect() const
    {
        LRV_Rect r;
        EXPECT_TRUE(view.ImageRect(&r));
        return r;
    }
    static OS_MouseState Wheel(float notches, LRV_Vec2f at)
    {
        OS_MouseState m;
        m.position = at;
        m.previousWheel = 5;
        m.wheel = 5 + notches;
        return m;
    }

    UI_ImageView view;
};

TEST_F(UIImageView, TheImageFitsWithItsAspect)
{
    EXPECT_EQ(Rect(), (LRV_Rect{0, 100, 400, 300})); // centred vertically
    view.Layout(LRV_Rect{0, 0, 100, 0});
    LRV_Rect r;
    EXPECT_FALSE(view.ImageRect(&r)); // an empty frame
    view.Layout(LRV_Rect{0, 0, 400, 400});
    view.images[0].size[1] = 0;
    EXPECT_FALSE(view.ImageRect(&r)); // an image without a size
}

TEST_F(UIImageView, WheelZoomStaysInRangeAndKeepsThePointUnderThePointer)
{
    struct Case {
        float notches;
        float zoom;
    };
    const Case steps[] = {{10, 1.0f}, {25, 3.0f}, {-5, 2.5f}, {-40, 0.0f}};
    const LRV_Vec2f pointer(300, 250);
    for (const Case& c : steps) {
        SCOPED_TRACE(c.notches);
        OS_MouseState entering;
        entering.position = pointer;
        view.OnMouseEnter(entering);
        const LRV_Vec2f before = view.cursor;
        EXPECT_FALSE(view.OnMouseWheel(Wheel(c.notches, pointer))); // left to the layer
        EXPECT_NEAR(view.zoom, c.zoom, 1e-5f);
        // The image point under the pointer stays, unless the frame edges
        // pushed the image back.
        const LRV_Rect r = Rect();
        const LRV_Vec2f under(r.x0 + before.x() * r.Width(), r.y0 + before.y() * r.Height());
        if (r.x0 < 0 && r.x1 > 400 && r.y0 < 0 && r.y1 > 400) {
            EXPECT_NEAR(under.x(), pointer.x(), 1e-2f);
            EXPECT_NEAR(under.y(), pointer.y(), 1e-2f);
        }
        // A zoomed image always covers the frame; a smaller one is centred.
        if (r.Width() > 400) {
            EXPECT_LE(r.x0, 1e-3f);
            EXPECT_GE(r.x1, 400 - 1e-3f);
        } else {
            EXPECT_EQ(view.pan.x(), 0);
        }
        if (r.Height() > 400) {
            EXPECT_LE(r.y0, 1e-3f);
            EXPECT_GE(r.y1, 400 - 1e-3f);
        } else {
            EXPECT_EQ(view.pan.y(), 0);
        }
    }
}

TEST_F(UIImageView, DragsPanFromThePressAndClampToTheFrame)
{
    view.zoom = 1; // e times larger: 1087 x 544
    OS_MouseState m;
    m.position = m.pressPosition = LRV_Vec2f(200, 200);
    EXPECT_TRUE(view.OnLeftDown(m));
    m.position = LRV_Vec2f(250, 180);
    EXPECT_TRUE(view.OnLeftDrag(m));
    const float s = std::exp(1.0f);
    EXPECT_NEAR(view.pan.x(), 50 / s, 1e-4f);
    EXPECT_NEAR(view.pan.y(), -20 / s, 1e-4f);
    // Far right: the image's left edge stops at the frame's left edge.
    m.position = LRV_Vec2f(5000, 200);
    view.OnLeftDrag(m);
    EXPECT_NEAR(Rect().x0, 0, 1e-3f);
    // At zoom 0 a landscape image in a square view keeps pan.y at 0.
    view.zoom = 0;
    view.pan = LRV_Vec2f();
    view.OnLeftDown(m);
    m.position = LRV_Vec2f(5100, 500);
    view.OnLeftDrag(m);
    EXPECT_EQ(view.pan.x(), 0);
    EXPECT_EQ(view.pan.y(), 0);
}

} // namespace
