#pragma once

// Radiance RGBE (".hdr") pictures, read only, into a float RGB image (format
// 0x1F0202), rows in file order. The GAMMA and EXPOSURE values of the header
// are reported, not applied.

#include <cstdio>

class LRV_Image;

// True when the header parsed and every scanline was read. gammaExposure
// receives {GAMMA, EXPOSURE}, {1, 0} when the header has none. After a scanline
// failure the image keeps its size and the rows decoded so far, so callers test
// the result, not the image.
bool ReadHDR(const char* utf8Path, LRV_Image* out, float gammaExposure[2]);

// The same from an open stream (positioned at the start of the file); the
// stream stays open.
bool ReadHDRStream(FILE* file, LRV_Image* out, float gammaExposure[2]);
