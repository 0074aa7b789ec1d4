// Reads arbitrary bytes as the editor's scene file, the way the editor's open
// does (the faults collected): the load that changes the editor state
// (animation range, camera slots, notes, materials, render settings), a save
// of what was read through the replacing writer and a second load of that
// save, which must meet no fault and give back the same models and voxels;
// then the model recovery of a damaged file, and the first bytes read as
// those of a backup (whose work it holds) and of a user's file (its
// digest). A sanitizer report or a hang is a failure: the time limit per
// input is one that a read whose work grows faster than the file (with the
// number of its faults, say) would break on the corpus's file of many
// faults.

#include "editor/env.h"
#include "editor/scene_file.h"
#include "scene/model.h"
#include "scene/scene.h"
#include "scene/traversal.h"
#include "fuzz_support.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The models of a scene in the order a save numbers (and writes) them.
std::vector<std::shared_ptr<QD_ShapeModel>> ModelsById(const QD_Scene& scene)
{
    int nodes = 0, models = 0;
    NumberNodesAndModels(scene.root, nodes, models);
    std::vector<std::shared_ptr<QD_ShapeModel>> out(static_cast<size_t>(models));
    CollectModelsById(scene.root, out);
    return out;
}

void CheckSameModels(const QD_Scene& saved, const QD_Scene& back)
{
    const auto a = ModelsById(saved), b = ModelsById(back);
    Check(a.size() == b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        Check(a[i] && b[i] && a[i]->size == b[i]->size && a[i]->voxels.Count() == b[i]->voxels.Count());
        Check(a[i]->voxels.Count() == 0 ||
              std::memcmp(a[i]->voxels.data, b[i]->voxels.data, size_t(a[i]->voxels.Count()) * 4) == 0);
    }
}

} // namespace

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

    QD_VoxReadReport report;
    if (auto scene = LoadVoxScene(*env, in, -1, nullptr, &report)) {
        env->m_document.SetScene(scene);
        Check(SaveVoxScene(*env, out, -1));
        QD_VoxReadReport again;
        auto back = LoadVoxScene(*env, out, -1, nullptr, &again);
        Check(back && again.faults.Empty() && again.format.empty());
        CheckSameModels(*env->m_document.m_scene, *back);
    }
    QD_VoxReadReport recovered;
    if (auto models = RecoverVoxModels(in, &recovered))
        Check(models->root != nullptr);
    // Whose work the bytes say they hold, as a backup found in the cache is
    // asked: a digest is one the writer could have put, a file an absolute
    // path.
    QD_BackupSource owner;
    if (ReadBackupOwner(in, &owner)) {
        Check(owner.digest.empty() || owner.digest.size() == 32);
        Check(owner.file.empty() || owner.file.front() == '/');
    }
    const std::string digest = DigestOfFileAt(in);
    Check(digest.empty() || digest.size() == 32);
    return 0;
}
