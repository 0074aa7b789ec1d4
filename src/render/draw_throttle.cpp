#include "render/draw_throttle.h"

#include <algorithm>

namespace {

// Long enough for any pass the driver can finish; past it drawing goes on
// (the bound is then looser, but nothing hangs).
constexpr GLuint64 kWaitNanoseconds = GLuint64(5) * 1000 * 1000 * 1000;

} // namespace

void QD_DrawThrottle::Drawn(int64_t quads)
{
    m_pending += quads + callQuads;
    if (m_pending < budget || !GLEntryTable::glFenceSync || !GLEntryTable::glClientWaitSync ||
        !GLEntryTable::glDeleteSync)
        return;
    m_pending = 0;
    if (GLsync fence = GLEntryTable::glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0))
        m_fences.push_back(fence);
    while (int64_t(m_fences.size()) > std::max(inFlight, 0)) {
        GLEntryTable::glClientWaitSync(m_fences.front(), GL_SYNC_FLUSH_COMMANDS_BIT, kWaitNanoseconds);
        GLEntryTable::glDeleteSync(m_fences.front());
        m_fences.pop_front();
        ++m_waits;
    }
}

void QD_DrawThrottle::End()
{
    if (GLEntryTable::glDeleteSync)
        for (GLsync fence : m_fences)
            GLEntryTable::glDeleteSync(fence);
    m_fences.clear();
    m_pending = 0;
}
