#include "io/register_plugins.h"

#include "editor/plugin.h"
#include "io/plugin_act.h"
#include "io/plugin_hdr.h"
#include "io/plugin_jpeg.h"
#include "io/plugin_png.h"
#include "io/plugin_qb.h"
#include "io/plugin_raw.h"
#include "io/plugin_slab.h"
#include "io/plugin_vox.h"

#include <gtest/gtest.h>

#include "base/image.h"
#include "scene/palette_model.h"

#include <filesystem>
#include <typeinfo>

namespace {

struct Row {
    const char* key;
    const char* extension;
    const char* description;
    const std::type_info& type;
};

class Registries : public testing::Test {
protected:
    void SetUp() override { RegisterPlugins(all, exports); }

    static void ExpectRows(const QD_PluginRegistry& registry, const std::vector<Row>& rows)
    {
        ASSERT_EQ(registry.rows.size(), rows.size());
        for (size_t i = 0; i < rows.size(); ++i) {
            const QD_PluginEntry& e = registry.rows[i];
            EXPECT_EQ(e.key, rows[i].key) << i;
            EXPECT_EQ(e.extension, rows[i].extension) << i;
            EXPECT_EQ(e.description, rows[i].description) << i;
            auto plugin = registry.CreateAt(int(i));
            ASSERT_TRUE(plugin) << i;
            const QD_Plugin& made = *plugin;
            EXPECT_EQ(typeid(made), rows[i].type) << i;
        }
    }

    QD_PluginRegistry all, exports;
};

TEST_F(Registries, RowsInOrder)
{
    ExpectRows(exports, {{"vox", "vox", "Quadrell", typeid(QD_Plugin_VOX)},
                         {"slab", "vox", "Slab6", typeid(QD_Plugin_SLAB)},
                         {"xraw", "xraw", "Raw Volume", typeid(QD_Plugin_RAW)},
                         {"qb", "qb", "Qubicle Binary", typeid(QD_Plugin_QB)}});
    ExpectRows(all, {{"qb", "qb", "Qubicle Binary", typeid(QD_Plugin_QB)},
                     {"xraw", "xraw", "Raw Volume", typeid(QD_Plugin_RAW)},
                     {"slab", "vox", "Slab6", typeid(QD_Plugin_SLAB)},
                     {"vox", "vox", "Quadrell", typeid(QD_Plugin_VOX)},
                     {"png", "png", "Png", typeid(QD_Plugin_PNG)},
                     {"jpg", "jpg", "Jpeg", typeid(QD_Plugin_JPEG)},
                     {"jpeg", "jpeg", "Jpeg", typeid(QD_Plugin_JPEG)},
                     {"act", "act", "Palette", typeid(QD_Plugin_ACT)},
                     {"hdr", "hdr", "Radiance HDR", typeid(QD_Plugin_HDR)}});
}

TEST_F(Registries, CreateAndIndexOfKey)
{
    struct Case {
        const char* name;
        const char* key; // of the plug-in made, nullptr for none
        const char* extension;
        const char* description;
    };
    const Case cases[] = {
        {"vox", "vox", "vox", "Quadrell"},   {"slab", "slab", "vox", "Slab6"}, {"jpg", "jpg", "jpg", "Jpeg"},
        {"jpeg", "jpeg", "jpeg", "Jpeg"},    {"xraw", "xraw", "xraw", "Raw Volume"},
        {"hdr", "hdr", "hdr", "Radiance HDR"}, {"VOX", nullptr, "", ""},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStdout();
        auto plugin = all.Create(c.name);
        const std::string printed = testing::internal::GetCapturedStdout();
        if (!c.key) {
            EXPECT_FALSE(plugin) << c.name;
            EXPECT_EQ(printed, std::string("[Error] failed to load plugin : ") + c.name + "\n");
            continue;
        }
        ASSERT_TRUE(plugin) << c.name;
        EXPECT_EQ(printed, "");
        EXPECT_EQ(plugin->key, c.key);
        EXPECT_EQ(plugin->extension, c.extension);
        EXPECT_EQ(plugin->description, c.description);
    }
    const auto jpg = all.Create("jpg"), jpeg = all.Create("jpeg"), vox = all.Create("vox");
    const QD_Plugin &a = *jpg, &b = *jpeg, &v = *vox;
    EXPECT_EQ(typeid(a), typeid(b));
    EXPECT_EQ(typeid(v), typeid(QD_Plugin_VOX));

    testing::internal::CaptureStdout();
    EXPECT_FALSE(all.Create("txt"));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[Error] failed to load plugin : txt\n");
    EXPECT_EQ(all.IndexOfKey("VOX"), -1);
    EXPECT_EQ(all.IndexOfKey("vox"), 3);
    EXPECT_EQ(exports.IndexOfKey("qb"), 3);
}

TEST_F(Registries, ExportDialogFilterIsByteExact)
{
    std::vector<char> out;
    exports.BuildDialogFilter(out);
    static const char kExpected[] = "Quadrell (*.vox)\0*.vox\0Slab6 (*.vox)\0*.vox\0Raw Volume (*.xraw)\0*.xraw\0"
                                    "Qubicle Binary (*.qb)\0*.qb\0";
    EXPECT_EQ(std::string(out.begin(), out.end()), std::string(kExpected, sizeof kExpected));
}

TEST_F(Registries, ExportsAFormatLacksWriteNothing)
{
    // Inputs every exporter of the kind accepts: the refusal is the format's.
    const std::string path = testing::TempDir() + "qd_io_lacking_export";
    std::filesystem::remove(path);
    QD_PaletteModel record;
    record.model.voxels.Push(PackVoxel(0, 0, 0, 1));
    LRV_Image image;
    image.Reset(256, 1, LRV_IMAGE_RGB8);
    for (const char* name : {"jpg", "jpeg", "hdr"})
        EXPECT_FALSE(all.Create(name)->ExportModel(path.c_str(), "0", &record, nullptr)) << name;
    for (const char* name : {"vox", "slab", "xraw", "qb", "hdr"})
        EXPECT_FALSE(all.Create(name)->ExportImage(path.c_str(), "", &image)) << name;
    EXPECT_FALSE(std::filesystem::exists(path));
    ASSERT_TRUE(all.Create("act")->ExportImage(path.c_str(), "", &image)); // the same inputs do write
    EXPECT_TRUE(std::filesystem::exists(path));
    std::filesystem::remove(path);
}

} // namespace
