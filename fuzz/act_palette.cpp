// Feeds arbitrary bytes to the ACT palette import. A sanitizer report or a
// picture that does not hold the file's whole triples is a failure.

#include "base/image.h"
#include "io/plugin_act.h"
#include "plugin_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = WriteInputFile(data, size);
    if (path.empty())
        return 0;
    LRV_Image image;
    const bool ok = QD_Plugin_ACT().ImportImage(path.c_str(), "", &image);
    Check(ok == (size > 0));
    Check(image.width == int(size / 3) && image.pixelCount == int64_t(size / 3));
    for (int64_t i = 0; i < image.pixelCount * 3; ++i)
        Check(image.pixels[i] == data[i]);
    return 0;
}
