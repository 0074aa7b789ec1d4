#include "platform/event_time.h"

#include <SDL_syswm.h>

#include "platform/os_window.h"

namespace {

// A wait longer than this is taken for a bad time (an event sent by another
// client with a time of its own making): the event keeps SDL's stamp.
constexpr uint32_t kLongestWaitMs = 60000;

// The X server's time of an X input event; false for other events and for
// events another client sent.
bool XInputTime(const SDL_SysWMmsg* msg, uint32_t* time)
{
#if defined(SDL_VIDEO_DRIVER_X11)
    if (!msg || msg->subsystem != SDL_SYSWM_X11)
        return false;
    const XEvent& x = msg->msg.x11.event;
    if (x.xany.send_event)
        return false;
    switch (x.type) {
    case KeyPress:
    case KeyRelease: *time = uint32_t(x.xkey.time); return true;
    case ButtonPress:
    case ButtonRelease: *time = uint32_t(x.xbutton.time); return true;
    case MotionNotify: *time = uint32_t(x.xmotion.time); return true;
    default: return false;
    }
#else
    (void)msg;
    (void)time;
    return false;
#endif
}

} // namespace

bool OS_IsInputEvent(const SDL_Event& e)
{
    switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
    case SDL_TEXTINPUT:
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEWHEEL:
        return true;
    default:
        return false;
    }
}

void OS_EventClock::Enable()
{
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

void OS_EventClock::Stamp(SDL_Event& e)
{
    if (e.type == SDL_SYSWMEVENT) {
        m_pending = false;
        uint32_t xTime = 0;
        if (!XInputTime(e.syswm.msg, &xTime))
            return;
        // Both clocks wrap at 2^32 ms: differences are taken modulo that.
        const uint32_t lag = e.common.timestamp - xTime;
        if (!m_haveLag || int32_t(lag - m_leastLag) < 0) {
            m_leastLag = lag;
            m_haveLag = true;
        }
        const uint32_t waited = lag - m_leastLag;
        if (waited > kLongestWaitMs)
            return;
        m_pending = true;
        m_pendingTaken = e.common.timestamp;
        m_pendingStamp = e.common.timestamp - waited;
        return;
    }
    if (!OS_IsInputEvent(e))
        return;
    // SDL stamps each event it makes as it posts it: those made from one X
    // event may be a tick apart.
    if (m_pending && e.common.timestamp - m_pendingTaken <= 1)
        e.common.timestamp = m_pendingStamp;
    else
        m_pending = false;
}

double OS_EventTime(const SDL_Event& e)
{
    const double now = OS_GetTime();
    if (e.common.timestamp == 0)
        return now;
    const int32_t age = int32_t(SDL_GetTicks() - e.common.timestamp);
    return age > 0 ? now - double(age) * 0.001 : now;
}
