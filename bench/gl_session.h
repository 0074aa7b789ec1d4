#pragma once

// The GL context of the renderer benchmarks: a small window made once per
// program with its context current. ok is false without a display (./test runs
// each benchmark on an X server of its own); the GL benchmarks then skip
// themselves.

#include <memory>

#include "platform/os_window.h"
#include "platform/render_context_gl.h"
#include "platform/sampled_target.h"
#include "platform/texture.h"

struct BenchGLSession {
    OS_Window window;
    std::shared_ptr<RenderContextGL> context;
    bool ok = false;

    BenchGLSession()
    {
        if (!InitOpenGL())
            return;
        context = std::make_shared<RenderContextGL>(3, 0);
        ok = window.Create("bench", 64, 64, "renderer bench", context) && context->m_context != nullptr;
        if (ok)
            context->MakeCurrent();
    }
};

inline BenchGLSession& BenchGL()
{
    static BenchGLSession session;
    return session;
}

// A side x side framebuffer with a depth buffer to draw into (the window's
// own back buffer may be replaced when the window is resized).
struct BenchTarget {
    R_Texture colour;
    GLuint depth = 0;
    GLuint fbo = 0;

    explicit BenchTarget(int side)
    {
        const int size[3] = {side, side, 1};
        colour.SetImage(GL_TEXTURE_2D, GL_RGBA8, size, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        GLEntryTable::glGenRenderbuffers(1, &depth);
        GLEntryTable::glBindRenderbuffer(GL_RENDERBUFFER, depth);
        GLEntryTable::glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, side, side);
        GLEntryTable::glGenFramebuffers(1, &fbo);
        GLEntryTable::glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        GLEntryTable::glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour.id, 0);
        GLEntryTable::glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
        GLEntryTable::glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    ~BenchTarget()
    {
        GLEntryTable::glDeleteFramebuffers(1, &fbo);
        GLEntryTable::glDeleteRenderbuffers(1, &depth);
        colour.Release();
    }
    BenchTarget(const BenchTarget&) = delete;
    BenchTarget& operator=(const BenchTarget&) = delete;
};

// A target of the program window's kind: width x height pixels with a number
// of samples (colour and depth renderbuffers), resolved into a plain colour
// texture as the window's buffer is before it is shown.
struct BenchWindowTarget {
    int width, height;
    R_SampledTarget sampled;
    R_Texture resolved;
    GLuint resolveFbo = 0;

    BenchWindowTarget(int w, int h, int samples) : width(w), height(h)
    {
        sampled.Make(w, h, samples);
        const int size[3] = {w, h, 1};
        resolved.SetImage(GL_TEXTURE_2D, GL_RGBA8, size, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        GLEntryTable::glGenFramebuffers(1, &resolveFbo);
        GLEntryTable::glBindFramebuffer(GL_FRAMEBUFFER, resolveFbo);
        GLEntryTable::glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, resolved.id, 0);
        GLEntryTable::glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    ~BenchWindowTarget()
    {
        sampled.Release(true);
        GLEntryTable::glDeleteFramebuffers(1, &resolveFbo);
        resolved.Release();
    }
    BenchWindowTarget(const BenchWindowTarget&) = delete;
    BenchWindowTarget& operator=(const BenchWindowTarget&) = delete;

    // Binds the target, sets the viewport and clears colour and depth.
    void Begin() const
    {
        GLEntryTable::glBindFramebuffer(GL_FRAMEBUFFER, sampled.framebuffer);
        glViewport(0, 0, width, height);
        glClearColor(0.3f, 0.3f, 0.3f, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    }
    // The samples averaged into the resolved texture.
    void Resolve() const
    {
        GLEntryTable::glBindFramebuffer(GL_READ_FRAMEBUFFER, sampled.framebuffer);
        GLEntryTable::glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveFbo);
        GLEntryTable::glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        GLEntryTable::glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
};
