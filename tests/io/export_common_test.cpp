// What every exporter of this library shares: a model without voxels writes
// nothing, and a write that fails part way (as on a full disk) reports
// failure and leaves the last good file in place.
#include "io/iso_plugin.h"
#include "io/mc_plugin.h"
#include "io/obj_plugin.h"
#include "io/ply_plugins.h"
#include "io/slice_plugin.h"
#include "io/sprite_2d_plugin.h"

#include "io_test_support.h"

#include <functional>
#include <memory>

namespace {

struct Exporter {
    const char* name;
    const char* file;
    std::function<QD_Plugin*()> make;
};

const Exporter kExporters[] = {
    {"slice", "old.png", [] { return new QD_Plugin_Slice; }},
    {"2d", "old.png", [] { return new QD_Plugin_2D; }},
    {"iso", "old.png", [] { return new QD_Plugin_Iso; }},
    {"ply", "old.ply", [] { return new QD_Plugin_PLY; }},
    {"pcl", "old.ply", [] { return new QD_Plugin_PCL; }},
    {"cube", "old.ply", [] { return new QD_Plugin_Cube; }},
    {"obj", "old.obj", [] { return new QD_Plugin_OBJ; }},
    {"mc", "old.ply", [] { return new QD_Plugin_MC; }},
};

TEST(Export, ModelWithoutVoxelsWritesNothing)
{
    const QD_PaletteModel empty = MakeModel(LRV_Vec3i(4, 4, 4), {});
    for (const Exporter& e : kExporters) {
        ScratchDir dir;
        std::unique_ptr<QD_Plugin> plugin(e.make());
        EXPECT_FALSE(plugin->ExportModel(dir.File("e").c_str(), "1", &empty, nullptr)) << e.name;
        EXPECT_EQ(FilesIn(dir), 0u) << e.name;
    }
}

TEST(Export, FailedWritesKeepTheLastGoodFile)
{
    std::mt19937 rng(3);
    const QD_PaletteModel m = RandomModel(rng, LRV_Vec3i(16, 16, 16), 0.5f, 4);
    for (const Exporter& e : kExporters) {
        SCOPED_TRACE(e.name);
        std::unique_ptr<QD_Plugin> plugin(e.make());
        // Past the PNG signature and past the PLY or OBJ header; for OBJ
        // neither the material nor the texture follows a failed mesh.
        const std::string out = ExpectFailedWriteKeepsOldFile(*plugin, m, e.file, 400);
        EXPECT_NE(out.find("[Error] failed to write : "), std::string::npos) << out;
    }
}

} // namespace
