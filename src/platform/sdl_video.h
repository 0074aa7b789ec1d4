#pragma once

// Brings SDL's video subsystem up once (windows, input, clipboard, GL) and
// loads the GL library, which stays loaded while windows come and go; later
// calls only report whether it is up. Prints an "[Error]" line on failure.
bool OS_InitVideo();

// Unloads the GL library and shuts the video subsystem down again; for the
// end of the program.
void OS_QuitVideo();

// The frame buffer every window of the program is created with: RGBA 8 bits
// per channel, 24-bit depth, 8-bit stencil, double-buffered, and 4 samples
// when multisample is asked for. Set before a window is created.
void OS_SetFrameBufferAttributes(bool multisample);
