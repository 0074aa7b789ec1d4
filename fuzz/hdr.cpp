// Feeds arbitrary bytes to the Radiance RGBE reader.
#include "base/hdr.h"
#include "base/image.h"

#include "fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The reader logs what it finds; keep the fuzzer's own output readable.
    QuietStdout();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ReadFromMemory(data, size, [](FILE* file) {
        LRV_Image image;
        float gammaExposure[2];
        ReadHDRStream(file, &image, gammaExposure);
    });
    return 0;
}
