#pragma once

// When an input event happened, as opposed to when it is handled. SDL stamps
// every event with its own millisecond tick count at the moment it takes the
// event from the system, which is as late as the program was busy when the
// event came (a slow frame, a slow handler). The X server stamps its input
// events when they happen: OS_EventClock gives an SDL input event the X
// event's time, brought onto SDL's tick clock, in its timestamp. Events made
// by the program itself (SDL_PushEvent) keep the moment they were posted.

#include <SDL.h>

#include <cstdint>

class OS_EventClock {
public:
    // Asks SDL for the system's messages (SDL_SYSWMEVENT), which carry the
    // X events' own times. Once, with the video subsystem up.
    static void Enable();

    // Called with every event taken from SDL's queue, in order, before it is
    // queued or handled. A system message of an X key, button or motion
    // event notes that event's time; the SDL input events SDL made from it
    // (those that follow it, stamped by SDL at the same time) take that time as
    // their timestamp. Any other event leaves its timestamp as it is.
    void Stamp(SDL_Event& e);
    // Forgets the noted time: the end of a pump (what SDL made from the X
    // event has been taken).
    void EndOfPump() { m_pending = false; }

private:
    // SDL ticks at the moment an X event was taken, less the X server's time
    // of it: the least seen is the offset between the two clocks (the event
    // taken at once); how much more one event's lag is, is how long it waited.
    bool m_haveLag = false;
    uint32_t m_leastLag = 0;
    bool m_pending = false;
    uint32_t m_pendingTaken = 0; // SDL's timestamp of the system message
    uint32_t m_pendingStamp = 0; // the X event's time on SDL's clock
};

// Whether the event is the user's key, text or mouse input (what a window
// queues for the main loop).
bool OS_IsInputEvent(const SDL_Event& e);

// Seconds on OS_GetTime's clock at which the event happened, from its
// timestamp; an event that carries none (timestamp 0: made by hand, never
// posted) happened now.
double OS_EventTime(const SDL_Event& e);
