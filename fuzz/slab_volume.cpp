// Feeds arbitrary bytes to the model and palette imports of QD_Plugin_SLAB.

#include "io/plugin_slab.h"
#include "plugin_input.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    QuietStdout();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QD_Plugin_SLAB plugin;
    FuzzVolumePlugin(plugin, data, size);
    return 0;
}
