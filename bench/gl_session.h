#pragma once

// One GL context for a benchmark program: a small window made once, its
// context current. Without a display ok stays false and the GL benchmarks
// skip themselves.

#include <memory>

#include "platform/os_window.h"
#include "platform/render_context_gl.h"

struct GLSession {
    OS_Window window;
    std::shared_ptr<RenderContextGL> context;
    bool ok = false;

    GLSession()
    {
        if (!InitOpenGL())
            return;
        context = std::make_shared<RenderContextGL>(3, 0);
        ok = window.Create("bench", 64, 64, "benchmark", context) && context->m_context != nullptr;
        if (ok)
            context->MakeCurrent();
    }

    static GLSession& Get()
    {
        static GLSession session;
        return session;
    }
};
