/*
 * Answers for a context that can do nothing: each method here returns false and leaves its
 * arguments untouched.
 */
#include "platform/render_context.h"

bool IRenderContext::InitForWindow(OS_Window*)
{
    return false;
}

bool IRenderContext::SetDpiAwareness(bool)
{
    return false;
}

bool IRenderContext::ShareResources(const std::shared_ptr<IRenderContext>&)
{
    return false;
}

bool IRenderContext::ReadFramePixel(int, int, LRV_RGBA8&)
{
    return false;
}
