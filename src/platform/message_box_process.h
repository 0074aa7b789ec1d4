#pragma once

// SDL's message box and the life of the program that shows it. On X11 SDL
// shows a box in a child process of its own (a fork of the program) and
// waits for that child; the program's own signal handlers do not reach it.
// So that a box never outlives, nor holds up, the program that asked:
// - a box's process ends with its program (it gets the parent death signal);
// - a request to end (SIGTERM or SIGINT) is noted on its way to the handler
//   the program has for it (SDL's posts the quit event, on which the run loop
//   ends the program; the default action ends the process); one that comes
//   while a box waits ends the box at once, as if it had been closed, so
//   that the program goes on to its end;
// - a box asked for after such a request is not shown: the program is on its
//   way out.

#include <SDL_messagebox.h>

// From when SDL has set its handlers of the requests to end until it goes
// down: the requests are noted on their way to those handlers.
void OS_WatchRequestsToEnd();
void OS_StopWatchingRequestsToEnd();

// SDL_ShowMessageBox with the care above: its result (0 shown; else the box
// failed, SDL_GetError saying why) and the button hit (-1 for none). ended
// is set when a request to end closed the box or kept it from showing (the
// result is then -1).
int OS_ShowMessageBoxProcess(const SDL_MessageBoxData* data, int* hit, bool* ended);
