#pragma once

// JPEG pictures through the IJG-style JPEG library. Reading gives 8-bit samples
// with the components the library decodes (1 grey, 3 colour, 4 CMYK); writing
// takes 8-bit grey or RGB at the highest quality. The codec never flips rows.

#include <cstdio>

class LRV_Image;

bool ReadJPEG(const char* path, LRV_Image* out);
// Replaces the file atomically: a failed write leaves an existing file as it was.
bool WriteJPEG(const char* path, const LRV_Image& image);
// Writes the picture into an open stream (the writers that replace a file
// atomically hand in the temporary file). The stream stays open; false when
// the picture cannot be written as JPEG or a write fails.
bool WriteJPEGStream(FILE* file, const LRV_Image& image);

// Reads a JPEG from an open stream (the file reader uses it; so can callers that
// hold the bytes in memory, through fmemopen). The stream stays open.
bool ReadJPEGStream(FILE* file, LRV_Image* out);
