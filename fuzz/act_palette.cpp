// Feeds arbitrary bytes to the ACT palette import. A sanitizer report or a
// picture that does not hold the file's whole triples is a failure; a file of
// more triples than the largest picture side (LRV_IMAGE_MAX_FILE_SIDE) must
// be refused with an empty picture, as every picture reader refuses one.

#include "base/image.h"
#include "io/plugin_act.h"
#include "plugin_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const FuzzInputFile file(data, size);
    if (file.path.empty())
        return 0;
    LRV_Image image;
    const bool ok = QD_Plugin_ACT().ImportImage(file.path.c_str(), "", &image);
    const bool fits = size / 3 <= size_t(LRV_IMAGE_MAX_FILE_SIDE);
    Check(ok == (size > 0 && fits));
    const size_t width = fits ? size / 3 : 0;
    Check(image.width == int(width) && image.pixelCount == int64_t(width));
    for (int64_t i = 0; i < image.pixelCount * 3; ++i)
        Check(image.pixels[i] == data[i]);
    return 0;
}
