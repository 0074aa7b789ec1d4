// Reads arbitrary bytes as a pattern file: every model stays inside its size
// and the palette's two maps stay each other's inverse.

#include "io/pattern_file.h"
#include "scene/model.h"
#include "scene/palette.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    QuietStdout();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const TempFile file("pattern");
    if (!file.Write(data, size))
        return 0;
    std::vector<std::shared_ptr<QD_ShapeModel>> models;
    QD_Palette palette;
    if (!ReadPatternFile(file.Path(), models, palette))
        return 0;
    for (const auto& m : models) {
        Check(m != nullptr);
        for (uint32_t v : m->voxels)
            Check(VoxelX(v) < m->size[0] && VoxelY(v) < m->size[1] && VoxelZ(v) < m->size[2]);
    }
    Check(palette.colours.size() == 256 && palette.indexMap.size() == 256 && palette.inverseMap.size() == 256);
    for (int c = 0; c < 256; ++c)
        Check(palette.inverseMap[palette.indexMap[size_t(c)]] == c);
    Check(palette.colours[0] == LRV_RGBA8(0, 0, 0, 0));
    return 0;
}
