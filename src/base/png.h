#pragma once

// PNG pictures through libpng's simplified API. Files are read whole: colour
// files as 8- or 16-bit RGB or RGBA, grey files as one grey channel. The codec
// never flips rows.

#include <cstdio>

class LRV_Image;

bool ReadPNG(const char* utf8Path, LRV_Image* out);
// Replaces the file atomically: a failed write leaves an existing file as it was.
bool WritePNG(const char* utf8Path, const LRV_Image& image);
// Writes the picture into an open stream (the writers that replace a file
// atomically hand in the temporary file). The stream stays open; false when
// the picture cannot be written as PNG or a write fails.
bool WritePNGStream(FILE* file, const LRV_Image& image);

// Reads a PNG from an open stream (the file reader uses it; so can callers that
// hold the bytes in memory, through fmemopen). The stream stays open.
bool ReadPNGStream(FILE* file, LRV_Image* out);
