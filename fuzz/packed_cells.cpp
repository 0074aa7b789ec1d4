// The run-length decoder must stay inside its target whatever bytes it gets,
// and the encoder must give back exactly the bytes it was given.

#include <cstdint>
#include <cstring>
#include <vector>

#include "scene/model.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The first byte picks the target's cell count.
    if (size == 0)
        return 0;
    const size_t cells = size_t(data[0]) * 7;
    std::vector<uint8_t> target(cells);
    size_t written = UnpackCells(data + 1, data + size, target.data(), target.size());
    if (written > cells)
        __builtin_trap();

    std::vector<uint8_t> packed;
    PackCells(data, data + size, packed);
    std::vector<uint8_t> back(size);
    if (UnpackCells(packed.data(), packed.data() + packed.size(), back.data(), back.size()) != size ||
        std::memcmp(back.data(), data, size) != 0)
        __builtin_trap();
    return 0;
}
