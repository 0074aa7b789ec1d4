// Feeds arbitrary bytes to the JPEG reader.
#include "base/image.h"
#include "base/jpeg.h"

#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The reader logs every header it sees; keep the fuzzer's own output readable.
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
    ReadJPEGStream(file, &image);
    std::fclose(file);
    return 0;
}
