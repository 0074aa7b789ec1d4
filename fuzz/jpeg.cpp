// Feeds arbitrary bytes to the JPEG reader.
#include "base/image.h"
#include "base/jpeg.h"

#include "fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The reader logs every header it sees; keep the fuzzer's own output readable.
    QuietStdout();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ReadFromMemory(data, size, [](FILE* file) {
        LRV_Image image;
        ReadJPEGStream(file, &image);
    });
    return 0;
}
