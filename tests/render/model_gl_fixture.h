#pragma once

#include <functional>
#include <memory>

#include "editor/editor_globals.h"
#include "editor/env.h"
#include "platform/gl_matrix.h"
#include "platform/gl_window.h"
#include "platform/view.h"
#include "render/model_renderer.h"
#include "scene/palette.h"
#include "scene/volume.h"
#include "test_files.h"

// An environment with its model renderer installed and started, under a GL
// context shared by every test of the suite: map programs keep their program
// handles for the whole run, so the context that made them must outlive the
// suite. Drawing goes to an offscreen target of kSide x kSide pixels with a
// depth buffer, never to the window's back buffer.
class ModelRendererGL : public testing::Test {
protected:
    static constexpr int kSide = 64;

    static void SetUpTestSuite()
    {
        if (!InitOpenGL())
            return;
        s_context = new std::shared_ptr<RenderContextGL>(std::make_shared<RenderContextGL>(3, 0));
        s_window = new RecordingWindow;
        testing::internal::CaptureStdout();
        const bool created = s_window->Create("model renderer test", kSide, kSide, "gl test", *s_context);
        testing::internal::GetCapturedStdout();
        if (!created) {
            delete s_window;
            s_window = nullptr;
        }
    }
    static void TearDownTestSuite()
    {
        delete s_window;
        s_window = nullptr;
        delete s_context;
        s_context = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(s_window) << "no GL window";
        (*s_context)->MakeCurrent();
        g_editorGlobals = QD_EditorGlobals(TestProgramFolder());
        env = std::make_unique<QD_Env>();
        InstallModelRenderer(*env);
        env->InitGraphics();
        renderer = env->m_modelRenderer.get();
        renderer->BuildPrograms();
        // The volume program of the plainest frame and of one that turns on
        // every layer, shading and line.
        ASSERT_NE(renderer->VolumeProgram(0x1, 0), 0u);
        ASSERT_NE(renderer->VolumeProgram(0xF, ~0), 0u);
        ASSERT_NE(renderer->m_frameProgram, 0u);
        ASSERT_NE(renderer->m_mapFramebuffer, 0u);
    }
    void TearDown() override
    {
        if (s_context)
            (*s_context)->MakeCurrent();
        env.reset();
        if (m_fbo) {
            GLEntryTable::glDeleteFramebuffers(1, &m_fbo);
            GLEntryTable::glDeleteRenderbuffers(1, &m_depth);
            m_colour.Release();
        }
        g_editorGlobals = QD_EditorGlobals(TestProgramFolder());
    }

    QD_ModelEditor& Editor() { return env->m_modelEditor; }

    // Gives the edit volume a new size and fills both layers by their
    // functions (a null function leaves the layer empty).
    void SetLayers(LRV_Vec3i size, const std::function<int(int, int, int)>& base,
                   const std::function<int(int, int, int)>& selection = nullptr)
    {
        QD_ModelEditor& e = Editor();
        e.m_size = size;
        for (auto [layer, fill] : {std::pair{&e.m_base, &base}, std::pair{&e.m_selection, &selection}}) {
            layer->Resize(size);
            layer->Clear();
            if (*fill)
                for (int z = 0; z < size[2]; ++z)
                    for (int y = 0; y < size[1]; ++y)
                        for (int x = 0; x < size[0]; ++x)
                            layer->cells[size_t(layer->Index(x, y, z))] = uint8_t((*fill)(x, y, z));
        }
        e.RefreshLayers();
    }

    // A palette whose colour i is (i, 255 - i, (7 i) mod 256).
    static std::shared_ptr<QD_Palette> TestPalette()
    {
        auto p = std::make_shared<QD_Palette>();
        for (int i = 0; i < 256; ++i)
            p->colours[size_t(i)] = LRV_RGBA8(uint8_t(i), uint8_t(255 - i), uint8_t((7 * i) % 256), 255);
        return p;
    }
    static LRV_RGBA8 PaletteColour(int i) { return LRV_RGBA8(uint8_t(i), uint8_t(255 - i), uint8_t((7 * i) % 256)); }

    // An orthographic view from above (+z) over the square [cx +- half] x
    // [cy +- half]: kSide pixels across, so pixel (px, py) sees the point
    // (cx - half + (px + 0.5) * 2 half / kSide, ...).
    static R_View TopView(float cx, float cy, float half)
    {
        R_View v;
        v.position = LRV_Vec3f(cx, cy, 500.0f);
        v.centre = LRV_Vec3f(0, 0, 500.0f);
        v.halfExtent = LRV_Vec3f(half, half, 490.0f);
        v.orthographic = true;
        return v;
    }

    // Runs the scene view's pre-draw pass and the model pass for view into
    // the offscreen target and reads the pixels back; after draws in the
    // same frame with the view's matrices loaded.
    void DrawModel(const R_View& view, const QD_Transform& transform = QD_Transform(),
                   const std::function<void()>& after = nullptr)
    {
        Render(view, [&] {
            renderer->m_displayNode.Update();
            renderer->m_distanceNode.Update();
            renderer->Draw(LRV_Rect{0, 0, float(kSide), float(kSide)}, view, transform);
            if (after)
                after();
        });
    }

    // passes draw into the offscreen target, cleared to kBackground and far
    // depth, with the view's matrices loaded; the pixels are read back.
    void Render(const R_View& view, const std::function<void()>& passes)
    {
        MakeTarget();
        GLEntryTable::glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
        glViewport(0, 0, kSide, kSide);
        glClearColor(kBackground.r / 255.0f, kBackground.g / 255.0f, kBackground.b / 255.0f, 1);
        glClearDepth(1.0);
        glDepthMask(GL_TRUE);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        R_LoadViewMatrices(view);
        passes();
        pixels.assign(size_t(kSide) * kSide * 4, 0);
        glReadPixels(0, 0, kSide, kSide, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        GLEntryTable::glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }

    LRV_RGBA8 Pixel(int x, int y) const
    {
        const uint8_t* p = &pixels[(size_t(y) * kSide + size_t(x)) * 4];
        return LRV_RGBA8(p[0], p[1], p[2], 255);
    }
    static bool Near(LRV_RGBA8 a, LRV_RGBA8 b, int tolerance = 1)
    {
        return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
               std::abs(a.b - b.b) <= tolerance;
    }

    static constexpr LRV_RGBA8 kBackground{12, 34, 56, 255};

    std::unique_ptr<QD_Env> env;
    QD_ModelRenderer* renderer = nullptr;
    std::vector<uint8_t> pixels;

private:
    void MakeTarget()
    {
        if (m_fbo)
            return;
        const int size[3] = {kSide, kSide, 1};
        m_colour.SetImage(GL_TEXTURE_2D, GL_RGBA8, size, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glBindTexture(GL_TEXTURE_2D, m_colour.id);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glBindTexture(GL_TEXTURE_2D, 0);
        GLEntryTable::glGenRenderbuffers(1, &m_depth);
        GLEntryTable::glBindRenderbuffer(GL_RENDERBUFFER, m_depth);
        GLEntryTable::glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, kSide, kSide);
        GLEntryTable::glBindRenderbuffer(GL_RENDERBUFFER, 0);
        GLEntryTable::glGenFramebuffers(1, &m_fbo);
        GLEntryTable::glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
        GLEntryTable::glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_colour.id, 0);
        GLEntryTable::glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_depth);
        EXPECT_EQ(GLEntryTable::glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
        GLEntryTable::glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }

    static inline RecordingWindow* s_window = nullptr;
    static inline std::shared_ptr<RenderContextGL>* s_context = nullptr;
    GLuint m_fbo = 0;
    GLuint m_depth = 0;
    R_Texture m_colour;
};
