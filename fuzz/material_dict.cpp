// Material dictionaries come from scene files and settings files: whatever
// they hold, the record read from them must be a valid, clamped material.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "scene/material.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Lines of "key=value".
    LRV_Dict dict;
    std::string text(reinterpret_cast<const char*>(data), size);
    size_t pos = 0;
    while (pos <= text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(pos, end - pos);
        size_t eq = line.find('=');
        if (eq != std::string::npos)
            dict[line.substr(0, eq)] = line.substr(eq + 1);
        pos = end + 1;
    }
    for (int index : {0, 1, 256}) {
        qd_mtl_t m;
        ReadMaterialDict(m, dict, index);
        if (m.type < 0 || m.type > 5 || m.mediaType < 0 || m.mediaType > 3)
            __builtin_trap();
        if (index == 256 && m.type != 0 && m.type != 3)
            __builtin_trap();
        for (float p : m.params)
            if (!std::isfinite(p))
                __builtin_trap();
        // Writing the record and reading it back gives the same record
        // (each number to the six digits it is written with).
        std::vector<std::pair<std::string, std::string>> pairs;
        WriteMaterialDict(m, pairs);
        LRV_Dict again(pairs.begin(), pairs.end());
        qd_mtl_t back;
        ReadMaterialDict(back, again, index);
        if (back.type != m.type || back.mediaType != m.mediaType)
            __builtin_trap();
        for (int i = 0; i < kMtlParamCount; ++i)
            if (!(std::fabs(back.params[i] - m.params[i]) <= 1e-5f * std::max(1.0f, std::fabs(m.params[i]))))
                __builtin_trap();
    }
    return 0;
}
