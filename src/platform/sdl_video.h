#pragma once

// Brings SDL's video subsystem up once (windows, input, clipboard, GL) and
// loads the GL library, which stays loaded while windows come and go; later
// calls only report whether it is up. The drivers are those SDL_VIDEODRIVER
// names, else those of a display the user sees (X11, and Wayland where its
// variables are set): never one that draws nowhere. On failure prints an
// "[Error]" line that names the display and why it could not be opened
// ("could not open a display: the X display ':5' (DISPLAY) could not be
// opened: no X server listens there").
bool OS_InitVideo();

// Unloads the GL library and shuts the video subsystem down again; for the
// end of the program.
void OS_QuitVideo();

// The frame buffer every window of the program is created with: RGBA 8 bits
// per channel, 24-bit depth, 8-bit stencil, double-buffered; with
// `accelerated`, a visual of the hardware's own with 4 samples per pixel, else
// one sample. Set before a window is created.
void OS_SetFrameBufferAttributes(bool accelerated);

// Whether a GL renderer, named by its GL_RENDERER string, draws in hardware:
// false for the software rasterisers (Mesa's llvmpipe, softpipe and swrast,
// the Windows and Apple software renderers), true for any other name.
bool OS_IsHardwareRenderer(const char* renderer);

// Whether the windows get the hardware's pixel format (4 samples per pixel)
// or the plain one (one sample): what the start-up bootstrap found the GL
// driver to be (OS_IsHardwareRenderer of its renderer), unless the
// environment variable QD_GL_ACCELERATED is "0" or "1", which says it instead
// (for tests of either kind on whatever driver is at hand). False until the
// bootstrap ran.
bool OS_GLAccelerated();
void OS_SetGLAccelerated(const char* renderer);
