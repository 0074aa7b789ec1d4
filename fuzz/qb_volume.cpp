// Feeds arbitrary bytes to the model and palette imports of QD_Plugin_QB. A
// sanitizer report, an accepted model outside its bounds or a palette picture
// of another shape is a failure.

#include "base/image.h"
#include "io/plugin_qb.h"
#include "plugin_input.h"
#include "scene/palette_model.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    QuietStdout();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = WriteInputFile(data, size);
    if (path.empty())
        return 0;
    QD_Plugin_QB plugin;
    QD_PaletteModel record;
    if (plugin.ImportModel(path.c_str(), "", &record))
        CheckModel(record.model);
    LRV_Image image;
    if (plugin.ImportImage(path.c_str(), "", &image))
        Check(image.width == 256 && image.height == 1 && image.format == LRV_IMAGE_RGBA8);
    return 0;
}
