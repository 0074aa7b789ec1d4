// The camera key/value text as the scene file and settings files hand it over:
// one value per line, for the keys in the order the camera writes them.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/orbit_camera.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const char* const kKeys[] = {"_mode", "_focus", "_angle", "_radius", "_frustum", "_fov"};
    const std::string text(reinterpret_cast<const char*>(data), size);

    LRV_Dict dict;
    size_t start = 0;
    for (const char* key : kKeys) {
        if (start > text.size())
            break;
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        dict[key] = text.substr(start, end - start);
        start = end + 1;
    }

    R_OrbitCamera cam;
    cam.Load(dict);
    std::vector<std::pair<std::string, std::string>> saved;
    cam.Save(saved);
    R_OrbitCamera again;
    again.Load(LRV_Dict(saved.begin(), saved.end()));

    // Whatever the file says, the camera keeps a usable projection.
    LRV_Mat4 m;
    cam.GetProjectionMatrix(m);
    for (float e : m.m)
        if (!std::isfinite(e))
            std::abort();
    if (!(cam.fov > 0.0f && cam.fov < 180.0f) || !(cam.halfExtent[1] > 0.0f))
        std::abort();
    return 0;
}
