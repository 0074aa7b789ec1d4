// Reads arbitrary bytes as a raw volume. A sanitizer report, a voxel outside
// the model or an accepted file of the wrong length is a failure. The input
// file is removed after each run.

#include "scene/model.h"
#include "scene/palette.h"
#include "scene/vox_file.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const TempFile file("raw");
    if (!file.Write(data, size))
        return 0;
    QD_Model model;
    QD_Palette palette;
    if (ReadRawVolume(model, palette, file.Path())) {
        int32_t d[3];
        std::memcpy(d, data, 12);
        if (uint64_t(d[0]) * uint64_t(d[1]) * uint64_t(d[2]) + 780 != size)
            __builtin_trap();
        for (uint32_t v : model.voxels)
            if (int(v & 255) >= model.size[0] || int(v >> 8 & 255) >= model.size[1] ||
                int(v >> 16 & 255) >= model.size[2] || (v >> 24) == 0)
                __builtin_trap();
    }
    return 0;
}
