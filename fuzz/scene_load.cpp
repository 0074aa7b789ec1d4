// Reads arbitrary bytes as the editor's scene file: the load that changes the
// editor state (animation range, camera slots, notes, materials, render
// settings), the model recovery of a damaged file, and a save of what was
// read through the replacing writer. A sanitizer report or a hang is a failure.

#include "editor/env.h"
#include "editor/scene_file.h"
#include "scene/scene.h"
#include "fuzz_support.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Memory-backed when there is such a folder: every save syncs its file.
    static const std::string in = std::string(access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") +
                                  "/qd_fuzz_scene_" + std::to_string(getpid()) + ".vox";
    static const std::string out = in + ".out";
    static QD_Env* env = [] {
        QuietStdout();
        std::atexit([] {
            std::remove(in.c_str());
            std::remove(out.c_str());
        });
        return new QD_Env();
    }();
    std::FILE* f = std::fopen(in.c_str(), "wb");
    if (!f)
        return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    if (auto scene = LoadVoxScene(*env, in, -1)) {
        env->m_document.SetScene(scene);
        Check(SaveVoxScene(*env, out, -1));
    }
    if (auto recovered = RecoverVoxModels(in))
        Check(recovered->root != nullptr);
    return 0;
}
