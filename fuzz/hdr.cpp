// Feeds arbitrary bytes to the Radiance RGBE reader.
#include "base/hdr.h"
#include "base/image.h"

#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The reader logs what it finds; keep the fuzzer's own output readable.
    if (!std::freopen("/dev/null", "w", stdout))
        return 0;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    FILE* file = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (!file)
        return 0;
    LRV_Image image;
    float gammaExposure[2];
    ReadHDRStream(file, &image, gammaExposure);
    std::fclose(file);
    return 0;
}
