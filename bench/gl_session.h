#pragma once

// The GL context of the renderer benchmarks: a small window made once per
// program with its context current. ok is false without a display (the CI
// runs the benchmarks under Xvfb); the benchmarks then skip themselves.

#include <memory>

#include "platform/os_window.h"
#include "platform/render_context_gl.h"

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
