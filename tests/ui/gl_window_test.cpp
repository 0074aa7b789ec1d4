#include "gl_ui_window.h"

namespace {

// The fixture layout loaded and laid out.
class UIWindowGL : public UIGLWindow {
protected:
    void SetUp() override
    {
        UIGLWindow::SetUp();
        LoadLayout("fixture.sty", "fixture.ui");
    }
};

const LRV_RGBA8 kBackground(0, 0, 64);
const LRV_RGBA8 kRed(255, 0, 0);
const LRV_RGBA8 kGreen(0, 255, 0);
const LRV_RGBA8 kBlue(0, 0, 255);

} // namespace

TEST_F(UIWindowGL, LaysOutAndDrawsTheFixture)
{
    ASSERT_EQ(window->rootRect, (LRV_Rect{0, 0, 1200, 600}));
    EXPECT_EQ(View("inner")->frame, (LRV_Rect{30, 540, 70, 570}));
    EXPECT_FALSE(window->needsRedraw);

    const LRV_Image img = Frame();
    ASSERT_EQ(img.width, 1200);
    EXPECT_EQ(At(img, 20, 520), kRed);         // left box
    EXPECT_EQ(At(img, 50, 555), kGreen);       // inner space, drawn over it
    EXPECT_EQ(At(img, 100, 580), kRed);
    EXPECT_EQ(At(img, 180, 560), kGreen);      // the included space
    EXPECT_EQ(At(img, 600, 300), kBackground); // the layer's own style
    EXPECT_EQ(At(img, 5, 595), kBackground);

    // The label: blue box, white glyphs inside it and nowhere else.
    const LRV_Rect title = View("title")->frame;
    ASSERT_EQ(title, (LRV_Rect{10, 440, 210, 480}));
    int white = 0, outside = 0;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            const LRV_RGBA8 c = At(img, x, y);
            if (c.r > 200 && c.g > 200 && c.b > 200) {
                if (x >= title.x0 && x < title.x1 && y >= title.y0 && y < title.y1)
                    ++white;
                else
                    ++outside;
            }
        }
    EXPECT_GT(white, 100);
    EXPECT_EQ(outside, 0);
    EXPECT_EQ(At(img, 200, 445), kBlue); // right of "Hello", inside the box
}

TEST_F(UIWindowGL, RedrawsOnlyWhenAsked)
{
    // Paint straight into the frame: a tick with nothing to redraw leaves it.
    glClearColor(1, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    Tick();
    EXPECT_EQ(At(Frame(), 600, 300), LRV_RGBA8(255, 255, 0));

    View("right")->SetAttributes(LRV_Dict{{"bgColor", "255 0 0"}});
    EXPECT_TRUE(window->needsRedraw);
    Tick();
    const LRV_Image img = Frame();
    EXPECT_EQ(At(img, 600, 300), kBackground);
    EXPECT_EQ(At(img, 180, 560), kRed);

    window->redrawEveryTick = true;
    glClear(GL_COLOR_BUFFER_BIT);
    Tick();
    EXPECT_EQ(At(Frame(), 600, 300), kBackground);
}

TEST_F(UIWindowGL, SyntheticClickAndKeyReachTheViewUnderTheMouse)
{
    log.clear();
    // The target sits at 300..350 x 540..590 points.
    window->DispatchQueuedMessage(Button(SDL_MOUSEBUTTONDOWN, 320, 560));
    window->DispatchQueuedMessage(Button(SDL_MOUSEBUTTONUP, 320, 560));
    EXPECT_EQ(window->keyFocus, View("target"));

    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.windowID = SDL_GetWindowID(window->window);
    key.key.keysym.sym = SDLK_g;
    key.key.keysym.scancode = SDL_SCANCODE_G;
    window->DispatchQueuedMessage(key);

    const std::vector<std::string> expected = {"target:enter", "target:focus+", "target:ldown", "target:lup",
                                               "target:keydown"};
    EXPECT_EQ(log, expected);
    EXPECT_EQ(static_cast<RecordingView*>(View("target"))->lastKey, OS_KEY_G);

    // A click elsewhere (boxes and spaces are never hit, so on the root
    // layer): the view that refuses focus leaves it with the default (none).
    window->DispatchQueuedMessage(Button(SDL_MOUSEBUTTONDOWN, 20, 520));
    EXPECT_EQ(window->hover, View("root"));
    EXPECT_EQ(window->keyFocus, nullptr);
}

TEST_F(UIWindowGL, ALateRootGetsGLInit)
{
    log.clear();
    auto next = loader.LoadText(window.get(), "late.ui", "rec : ( id : fresh )");
    window->SetRoot(next);
    EXPECT_EQ(log, (std::vector<std::string>{"fresh:init", "fresh:glinit"}));
    Tick();
    EXPECT_EQ(At(Frame(), 600, 300), LRV_RGBA8(0, 0, 0)); // nothing drawn over the cleared frame
}

namespace {

// The window made as the program makes it: hidden, at the created size, and
// given its client size by OnCreate before any frame.
class UIWindowCreateGL : public UIFonts {
protected:
    void TearDown() override
    {
        window.reset();
        context.reset();
        UIFonts::TearDown();
    }
    std::shared_ptr<RenderContextGL> context;
    std::unique_ptr<UI_OrvWindow> window;
};

} // namespace

// The drawable follows the client size that OnCreate sets before the first
// frame, so the driver's buffers of the created size are gone by then (they
// would otherwise live until the first frame, next to those of the full
// size): a clear before any frame reaches the far corner of the client area.
TEST_F(UIWindowCreateGL, TheDrawableHasTheClientSizeBeforeTheFirstFrame)
{
    ASSERT_TRUE(InitOpenGL());
    context = std::make_shared<RenderContextGL>(3, 0);
    window = std::make_unique<UI_OrvWindow>();
    ASSERT_TRUE(window->Create("ui", 511, 511, "ui test", context));
    context->MakeCurrent();
    window->OnCreate();
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window->window, &w, &h);
    ASSERT_EQ(w, int(UI_OrvWindow::kCreateWidth));
    ASSERT_EQ(h, int(UI_OrvWindow::kCreateHeight));

    glClearColor(1, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glFinish();
    uint8_t pixel[4] = {7, 7, 7, 7}; // kept when the read lies outside the buffer
    glReadBuffer(GL_BACK);
    glReadPixels(w - 2, h - 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(LRV_RGBA8(pixel[0], pixel[1], pixel[2], pixel[3]), LRV_RGBA8(255, 0, 255, 255));
}

