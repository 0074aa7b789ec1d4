// A start that cannot open a display says which display and why, and ends
// with status 1 before any step: no window, nothing run. Without a driver
// named, SDL used to fall through to one that draws nowhere (offscreen) and
// the program ran on, unseen, until killed. Rows: DISPLAY naming no server
// (with and without the X11 driver named), DISPLAY not set, and DISPLAY
// holding no display name.

#include "e2e_run.h"

#include <gtest/gtest.h>

#include <iostream>
#include <string>

namespace {

TEST(StartWithoutDisplayE2E, SaysWhichDisplayAndWhyAndStops)
{
    const struct {
        const char* name;
        const char* environment;
        const char* said;
    } rows[] = {
        {"no_display_server", "env DISPLAY=:4093\n",
         "[Error] could not open a display: the X display ':4093' (DISPLAY) could not be opened: no X server "
         "listens there"},
        {"no_display_server_x11_named", "env DISPLAY=:4093\nenv SDL_VIDEODRIVER=x11\n",
         "[Error] could not open a display: the X display ':4093' (DISPLAY) could not be opened: no X server "
         "listens there"},
        {"no_display_variable", "unset DISPLAY\n", "[Error] could not open a display: DISPLAY is not set"},
        {"no_display_name", "env DISPLAY=nowhere\n",
         "[Error] could not open a display: the X display 'nowhere' (DISPLAY) could not be opened: that is no "
         "display name"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Neither Wayland nor another driver to fall back on (the case's
        // own environment, whatever the test's is).
        const std::string text = std::string(row.environment) +
                                 "unset WAYLAND_DISPLAY\nunset XDG_RUNTIME_DIR\nunset SDL_VIDEODRIVER\nrun log x\nexpect exit 1\n"
                                 "expect line " +
                                 row.said +
                                 "\nexpect line [Error] start-up failed: no display\n"
                                 "expect no-output e2e: first frame\nexpect no-output e2e: run\n";
        const E2E_Outcome outcome = RunE2ECaseText(row.name, text);
        if (HasFailure())
            std::cout << outcome.output;
    }
}

} // namespace
