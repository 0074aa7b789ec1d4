// Feeds arbitrary text to the OBJ mesh reader, and fits what it reads.
#include "base/obj_mesh.h"
#include "fuzz_support.h"

#include <cstdint>
#include <cstdio>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The reader prints what it skips; keep the fuzzer's own output readable.
    QuietStdout();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size); // adds the terminating NUL
    LRV_ObjMesh mesh;
    if (mesh.LoadFromText(text.c_str())) {
        const float target[6] = {0.5f, 0.5f, 0.5f, 255.5f, 255.5f, 255.5f};
        mesh.FitToBox(target);
        for (int k = 0; k + 1 < mesh.faceStarts.count; ++k)
            for (int i = mesh.faceStarts[k]; i < mesh.faceStarts[k + 1]; ++i)
                if (mesh.indices[i] < 0 || mesh.indices[i] >= mesh.vertices.count)
                    __builtin_trap();
    }
    return 0;
}
