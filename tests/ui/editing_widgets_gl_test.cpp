/*
 * Drives a text field, a 3D view, a palette, a file list, a colour button and an image view
 * through a real window with SDL events, and judges them by widget state, by the commands they run
 * and by pixels. The fixture loads one layout, and a test fetches its widget from it with View.
 * Commands gather in lines, which Lines() empties, and camera events are counted in content.
 * Pixels need a Tick before Frame, and so does the file list before its new folder can be read
 * back.
 */
#include "gl_ui_window.h"

#include <cmath>

#include "base/command_text.h"

#include "ui/color_button.h"
#include "ui/file_list.h"
#include "ui/image_view.h"
#include "ui/palette_grid.h"
#include "ui/text_field.h"
#include "ui/view_3d.h"

namespace {

using Lines_t = std::vector<std::string>;

// Counts the camera events that bubble past the root.
class CameraContent : public UI_Content {
public:
    // Neither marks the event as handled nor passes it on; other kinds of event are dropped
    // uncounted.
    void SendUp(UI_Event* e) override
    {
        if (UI_EventCast<UI_CameraEvent>(e))
            ++cameraEvents;
    }
    int cameraEvents = 0;
};

// The editing widgets in a real window, driven by synthetic SDL input.
class UIEditingGL : public UIGLWindow {
protected:
    void SetUp() override
    {
        UIGLWindow::SetUp();
        window->content = &content;
        window->onRunCommand = [this](const std::string& line) {
            lines.push_back(line);
            return true;
        };
        // The layout is built from registered type names, so view3d has to be known before
        // LoadLayout runs.
        loader.RegisterWidgetType("view3d", UI_WidgetType{UI_CreateObject<UI_3DView>, {}});
        LoadLayout("fixture.sty", "editing.ui");
    }
    void TearDown() override
    {
        // The window holds a plain pointer to content and a callback that captures this. Members
        // of this class are destroyed before inherited ones, so the window is let go here, while
        // content and lines still exist.
        window.reset();
        UIGLWindow::TearDown();
    }
    // Hands over the commands run since the last call and leaves lines empty, so a test can check
    // one step at a time.
    Lines_t Lines()
    {
        Lines_t out;
        out.swap(lines);
        return out;
    }
    SDL_Event ButtonOf(Uint32 type, Uint8 button, float x, float y)
    {
        SDL_Event e = Button(type, x, y);
        e.button.button = button;
        return e;
    }
    void TypeText(const char* utf8)
    {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        e.text.windowID = SDL_GetWindowID(window->window);
        // SDL's text event has a fixed buffer: a longer string is cut to fit, so long input needs
        // several calls.
        SDL_strlcpy(e.text.text, utf8, sizeof e.text.text);
        Send(e);
    }
    void Key(SDL_Keycode key, Uint16 modifiers = KMOD_NONE)
    {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.windowID = SDL_GetWindowID(window->window);
        e.key.keysym.sym = key;
        e.key.keysym.scancode = SDL_GetScancodeFromKey(key);
        e.key.keysym.mod = modifiers;
        Send(e);
        e.type = SDL_KEYUP;
        Send(e);
    }
    // Pixels of the frame inside a rectangle of points that satisfy test.
    template <typename Test>
    int CountPixels(const LRV_Image& img, const LRV_Rect& r, Test test)
    {
        // The bounds are cut to whole numbers and the upper ones are left out: {320, 560, 390,
        // 590} tests 70 x 30 = 2100 pixels.
        int n = 0;
        for (int y = int(r.y0); y < int(r.y1); ++y)
            for (int x = int(r.x0); x < int(r.x1); ++x)
                n += test(At(img, x, y)) ? 1 : 0;
        return n;
    }

    CameraContent content;
    Lines_t lines;
};

bool IsWhitish(const LRV_RGBA8& c)
{
    return c.r > 150 && c.g > 150 && c.b > 150;
}

} // namespace

TEST_F(UIEditingGL, TypedKeysCommitAConsoleLine)
{
    auto* cmd = static_cast<UI_TextField*>(View("cmd"));
    ASSERT_EQ(cmd->frame, (LRV_Rect{10, 560, 310, 590}));
    Click(100, 575);
    ASSERT_EQ(window->keyFocus, cmd);
    TypeText("fill 1 2");
    Key(SDLK_BACKSPACE);
    TypeText("3");
    // The text is now "fill 1 3" with the caret at its end. Left puts the caret before the 3,
    // Shift+Left selects the space, and the typed x replaces it, which gives "fill 1x3".
    Key(SDLK_LEFT);
    Key(SDLK_LEFT, KMOD_LSHIFT);
    TypeText("x");
    EXPECT_EQ(cmd->GetText(), "fill 1x3");
    Tick();
    // The text is drawn inside the field, light on its dark background.
    const LRV_Image typed = Frame();
    EXPECT_GT(CountPixels(typed, cmd->frame, IsWhitish), 20);
    // The strip starts 10 points right of the field's edge at 310, so a bright pixel here would
    // mean text spilling out.
    EXPECT_EQ(CountPixels(typed, LRV_Rect{320, 560, 390, 590}, IsWhitish), 0);

    Key(SDLK_RETURN);
    // The command gets "run" in front, while the history keeps the bare text. Return leaves the
    // text in the field, so there is something to cut below.
    EXPECT_EQ(Lines(), (Lines_t{"run fill 1x3"}));
    EXPECT_EQ(cmd->history.entries, (Lines_t{"fill 1x3"}));

    // Ctrl+A, Ctrl+X empties the field through the clipboard; Ctrl+V brings it back.
    Key(SDLK_a, KMOD_LCTRL);
    Key(SDLK_x, KMOD_LCTRL);
    EXPECT_EQ(cmd->GetText(), "");
    Key(SDLK_v, KMOD_LCTRL);
    // The second paste lands behind the first: the caret moves past inserted text and the
    // clipboard keeps its content.
    Key(SDLK_v, KMOD_LCTRL);
    EXPECT_EQ(cmd->GetText(), "fill 1x3fill 1x3");
    Key(SDLK_UP); // the history
    EXPECT_EQ(cmd->GetText(), "fill 1x3");
}

TEST_F(UIEditingGL, DraggingInTheThreeDViewTurnsTheCamera)
{
    auto* view = static_cast<UI_3DView*>(View("scene"));
    ASSERT_EQ(view->frame, (LRV_Rect{820, 310, 1190, 590}));
    const float yaw = view->camera.angles[1], pitch = view->camera.angles[0];
    content.cameraEvents = 0;
    // A right drag of 70 points up and 35 left: half the view height (140)
    // is 150 degrees.
    Send(ButtonOf(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 1000, 400));
    Send(Motion(965, 470, SDL_BUTTON_RMASK));
    Send(ButtonOf(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 965, 470));
    // Pitch gains 70 / 140 * 150 = 75 degrees and yaw 35 / 140 * 150 = 37.5. The yaw is expected
    // to wrap at 360, hence the fmod.
    EXPECT_NEAR(view->camera.angles[0], pitch + 75, 1e-3f);
    EXPECT_NEAR(view->camera.angles[1], std::fmod(yaw + 37.5f, 360.0f), 1e-3f);
    EXPECT_EQ(view->dragMode, UI_3DVIEW_DRAG_NONE);
    EXPECT_GE(content.cameraEvents, 1);

    // A wheel notch zooms in.
    view->camera.radius = 50;
    const float radius = 50;
    Send(Wheel(1000, 400, 1));
    // A notch takes 0.1 off the logarithm of radius + 1, so steps shrink as the camera gets
    // closer: 50 becomes 51 * exp(-0.1) - 1, about 45.15.
    EXPECT_NEAR(view->camera.radius, std::exp(std::log(radius + 1) - 0.1f) - 1, 1e-3f);

    // The view cube is drawn in the bottom-right corner over the layer.
    Tick();
    const LRV_Image img = Frame();
    const LRV_Rect cube = view->CubeRect();
    const int drawn = CountPixels(img, cube, [](const LRV_RGBA8& c) { return c != LRV_RGBA8(0, 0, 64); });
    EXPECT_GT(drawn, 500);
    EXPECT_EQ(CountPixels(img, LRV_Rect{830, 450, 900, 500}, [](const LRV_RGBA8& c) { return c != LRV_RGBA8(0, 0, 64); }),
              0);
}

TEST_F(UIEditingGL, PaletteCellClicksSelect)
{
    auto* pal = static_cast<UI_Palette*>(View("pal"));
    ASSERT_EQ(pal->frame, (LRV_Rect{10, 216, 94, 540}));
    for (int i = 0; i < 256; ++i)
        pal->colours[i] = LRV_RGBA8(uint8_t(i), 0, uint8_t(255 - i));
    // The cells are drawn from the texture, so the new entries have to be uploaded before they can
    // show.
    pal->UploadTexture();
    pal->SetNeedsDisplay();
    // Cells are 10 x 10 points from (12, 218).
    const auto cell = [](int index) {
        // Indices start at 1, eight to a row, with rows going up. Index 12 is column 11 % 8 = 3
        // and row 11 / 8 = 1, so its centre is (47, 233).
        return LRV_Vec2f(12 + 10.0f * float((index - 1) % 8) + 5, 218 + 10.0f * float((index - 1) / 8) + 5);
    };
    Click(cell(1).x(), cell(1).y());
    EXPECT_EQ(pal->selected, 1);
    Click(cell(255).x(), cell(255).y());
    EXPECT_EQ(pal->selected, 255);
    // The click's mouse events carry no modifiers, so Shift is set in SDL's global state. It has
    // to be cleared again, or later clicks would count as shifted too.
    SDL_SetModState(KMOD_LSHIFT);
    Click(cell(12).x(), cell(12).y());
    SDL_SetModState(KMOD_NONE);
    EXPECT_EQ(pal->selected, 12);
    // The plain click on 255 dropped the flag of 1; the shifted click added 12 and kept 255.
    EXPECT_TRUE(pal->flags[255] && pal->flags[12] && !pal->flags[1]);
    EXPECT_EQ(Lines(), (Lines_t{"multi", "multi", "multi", "multi", "multi", "multi"}));

    // The cells show the uploaded colours; the last one is black.
    Tick();
    const LRV_Image img = Frame();
    EXPECT_EQ(At(img, int(cell(40).x()), int(cell(40).y())), LRV_RGBA8(40, 0, 215));
    // Index 256 lies past the end of colours. Its cell stays black instead of wrapping round to
    // entry 0, which is (0, 0, 255).
    EXPECT_EQ(At(img, int(cell(256).x()), int(cell(256).y())), LRV_RGBA8(0, 0, 0));
}

TEST_F(UIEditingGL, TheFileListShowsAFixtureFolder)
{
    auto* files = static_cast<UI_FileList*>(View("files"));
    files->SetAttributes(LRV_Dict{{"root", std::string(QD_TEST_DATA_DIR) + "/browse"}});
    Tick();
    EXPECT_EQ(files->PathComponent(0), "browse");
    EXPECT_EQ(files->folders, (Lines_t{"sub", "zeta"}));
    EXPECT_EQ(files->files, (Lines_t{"alpha", "beta"}));

    // Rows of 20 points from the top (590): the current folder in yellow,
    // file names in white.
    LRV_Image img = Frame();
    const auto yellow = [](const LRV_RGBA8& c) { return c.r > 150 && c.g > 100 && c.b < 80; };
    EXPECT_GT(CountPixels(img, LRV_Rect{400, 570, 700, 590}, yellow), 10);
    EXPECT_GT(CountPixels(img, LRV_Rect{400, 510, 700, 530}, IsWhitish), 10);

    // Row 3 spans 510 to 530, below the current folder, sub and zeta. The later click at 560 falls
    // in row 1, which is sub.
    Click(450, 520); // alpha
    EXPECT_EQ(Lines(), (Lines_t{"open " + QuoteAsLongBlock(files->base + "browse/alpha.vox")}));
    Tick();
    img = Frame();
    const auto blue = [](const LRV_RGBA8& c) { return c.b > 200 && c.r < 60 && c.g < 60; };
    EXPECT_GT(CountPixels(img, LRV_Rect{400, 510, 700, 530}, blue), 1000); // the selected row
    Click(450, 560); // into sub
    Tick();
    EXPECT_EQ(files->files, (Lines_t{"inner"}));
}

TEST_F(UIEditingGL, TheColourButtonPicksAColourOffTheSwatch)
{
    auto* swatch = static_cast<UI_ColorButton*>(View("swatch"));
    ASSERT_EQ(swatch->frame, (LRV_Rect{400, 260, 440, 300}));
    Tick();
    Send(Button(SDL_MOUSEBUTTONDOWN, 420, 280));
    Send(Motion(530, 270, SDL_BUTTON_LMASK)); // over the red panel
    EXPECT_EQ(swatch->preview, LRV_RGBA8(255, 0, 0, 255));
    Send(Motion(425, 285, SDL_BUTTON_LMASK)); // back on the swatch
    EXPECT_EQ(swatch->preview, LRV_RGBA8(0, 0, 255, 255));
    Send(Motion(530, 270, SDL_BUTTON_LMASK));
    Send(Button(SDL_MOUSEBUTTONUP, 530, 270));
    // The value is checked after the release; the moves before it changed the preview and ran no
    // command, so a single line is left, without the alpha.
    EXPECT_EQ(swatch->value, LRV_RGBA8(255, 0, 0, 255));
    EXPECT_EQ(Lines(), (Lines_t{"paint 255 0 0"}));
}

TEST_F(UIEditingGL, TheImageViewComparesTwoPictures)
{
    auto* pic = static_cast<UI_ImageView*>(View("pic"));
    const auto solid = [](const LRV_RGBA8& c) {
        std::vector<uint8_t> px;
        for (int i = 0; i < 8; ++i)
            px.insert(px.end(), {c.r, c.g, c.b, 255});
        R_Texture t;
        const int size[3] = {4, 2, 0};
        t.SetImage(GL_TEXTURE_2D, GL_RGBA8, size, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
        glBindTexture(GL_TEXTURE_2D, t.id);
        // OpenGL's default minifying filter needs mipmaps, and a texture lacking them is
        // incomplete. Nearest filtering avoids that and keeps the colours exact.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glBindTexture(GL_TEXTURE_2D, 0);
        return t;
    };
    pic->AssignImage(0, solid(LRV_RGBA8(0, 200, 0)));
    pic->AssignImage(1, solid(LRV_RGBA8(200, 0, 200)));
    // 200 x 100 points: the 4 x 2 picture fills it. The pointer at 650.
    Send(Motion(650, 250, 0));
    Tick();
    const LRV_Image img = Frame();
    // The split follows the hovering pointer at x = 650: picture 0 shows to its left, picture 1 to
    // its right. The line is read at y = 220, away from the pointer, because it runs along the
    // height.
    EXPECT_EQ(At(img, 620, 250), LRV_RGBA8(0, 200, 0));
    EXPECT_EQ(At(img, 700, 250), LRV_RGBA8(200, 0, 200));
    EXPECT_EQ(At(img, 650, 220), LRV_RGBA8(255, 255, 255)); // the split line
}
