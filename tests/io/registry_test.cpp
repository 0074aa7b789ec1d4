// The two plug-in registries as RegisterPlugins fills them: every row, the
// lookups by key and extension, the export dialog's filter, the operations
// each format lacks, and the configuration file the configurable rows read.
#include "io/register_plugins.h"

#include "editor/plugin.h"
#include "io/iso_plugin.h"
#include "io/mc_plugin.h"
#include "io/obj_plugin.h"
#include "io/plugin_act.h"
#include "io/plugin_hdr.h"
#include "io/plugin_jpeg.h"
#include "io/plugin_png.h"
#include "io/plugin_qb.h"
#include "io/plugin_raw.h"
#include "io/plugin_slab.h"
#include "io/plugin_vox.h"
#include "io/ply_plugins.h"
#include "io/slice_plugin.h"
#include "io/sprite_2d_plugin.h"

#include "io_test_support.h"

#include "base/image.h"

#include <algorithm>
#include <filesystem>
#include <typeinfo>

namespace {

// One expected registry row. The type is held as a reference because std::type_info cannot be
// copied; the objects typeid yields last for the whole program, so static tables may refer to
// them.
struct Row {
    const char* key;
    const char* extension;
    const char* description;
    const std::type_info& type;
};

// The order is part of the expectation, since ExpectRows compares by position. Keys are unique
// here but extensions are not: "ply" stands in four rows, "png" in three and "vox" in two.
const Row kExportRows[] = {
    {"vox", "vox", "Quadrell", typeid(QD_Plugin_VOX)},
    {"obj", "obj", "Alias Wavefront", typeid(QD_Plugin_OBJ)},
    {"ply", "ply", "Stanford Polygon", typeid(QD_Plugin_PLY)},
    {"mc", "ply", "Marching Cubes", typeid(QD_Plugin_MC)},
    {"slab", "vox", "Slab6", typeid(QD_Plugin_SLAB)},
    {"xraw", "xraw", "Raw Volume", typeid(QD_Plugin_RAW)},
    {"qb", "qb", "Qubicle Binary", typeid(QD_Plugin_QB)},
    {"iso", "png", "Isometric Sprite", typeid(QD_Plugin_Iso)},
    {"2d", "png", "2D Sprite", typeid(QD_Plugin_2D)},
    {"slice", "png", "Image Slices", typeid(QD_Plugin_Slice)},
    {"cube", "ply", "Cubes", typeid(QD_Plugin_Cube)},
    {"pcl", "ply", "Point Clouds", typeid(QD_Plugin_PCL)},
};

// "slab" at index 4 comes before "vox" at index 5 and both have the extension "vox", so a lookup
// that took the first matching extension would return Slab6 for "vox". The two Jpeg rows share one
// class and differ in key and extension.
const Row kAllRows[] = {
    {"obj", "obj", "Alias Wavefront", typeid(QD_Plugin_OBJ)},
    {"ply", "ply", "Stanford Polygon", typeid(QD_Plugin_PLY)},
    {"qb", "qb", "Qubicle Binary", typeid(QD_Plugin_QB)},
    {"xraw", "xraw", "Raw Volume", typeid(QD_Plugin_RAW)},
    {"slab", "vox", "Slab6", typeid(QD_Plugin_SLAB)},
    {"vox", "vox", "Quadrell", typeid(QD_Plugin_VOX)},
    {"png", "png", "Png", typeid(QD_Plugin_PNG)},
    {"jpg", "jpg", "Jpeg", typeid(QD_Plugin_JPEG)},
    {"jpeg", "jpeg", "Jpeg", typeid(QD_Plugin_JPEG)},
    {"act", "act", "Palette", typeid(QD_Plugin_ACT)},
    {"2d", "png", "2D Sprite", typeid(QD_Plugin_2D)},
    {"iso", "png", "Isometric Sprite", typeid(QD_Plugin_Iso)},
    {"mc", "ply", "Marching Cubes", typeid(QD_Plugin_MC)},
    {"slice", "png", "Image Slices", typeid(QD_Plugin_Slice)},
    {"cube", "ply", "Cubes", typeid(QD_Plugin_Cube)},
    {"pcl", "ply", "Point Clouds", typeid(QD_Plugin_PCL)},
    {"hdr", "hdr", "Radiance HDR", typeid(QD_Plugin_HDR)},
};

// Applied to a reference to a polymorphic class, typeid gives the type of the object behind it, so
// a plug-in held by its base compares equal to the derived class named in the tables.
const std::type_info& TypeOf(const QD_Plugin& plugin)
{
    return typeid(plugin);
}

// googletest builds a new fixture for each test, so both registries are filled again and a
// configuration file written by one test is not left in the directory object of the next.
class Registries : public testing::Test {
protected:
    // No configuration file: the configurable rows keep their defaults.
    void SetUp() override { RegisterPlugins(all, exports, dir.File("config.txt")); }

    // N is deduced from the table passed in, so adding a row to a table raises the expected size
    // with no separate count to keep in step.
    template <size_t N>
    static void ExpectRows(const QD_PluginRegistry& registry, const Row (&rows)[N])
    {
        // The loop indexes registry.rows by the table's positions, so a size mismatch has to stop
        // here. ASSERT leaves only this function: the caller goes on, and the other registry is
        // still checked.
        ASSERT_EQ(registry.rows.size(), N);
        for (size_t i = 0; i < N; ++i) {
            SCOPED_TRACE(rows[i].key);
            const QD_PluginEntry& e = registry.rows[i];
            EXPECT_EQ(e.key, rows[i].key);
            EXPECT_EQ(e.extension, rows[i].extension);
            EXPECT_EQ(e.description, rows[i].description);
            // Making the plug-in by position tests the factory of exactly this row, where a lookup
            // by name could land on another row with the same extension.
            auto plugin = registry.CreateAt(int(i));
            ASSERT_TRUE(plugin);
            EXPECT_EQ(TypeOf(*plugin), rows[i].type);
        }
    }

    // Declared before the registries, so it is destroyed after them and the configuration path
    // they were given stays valid for as long as they exist.
    ScratchDir dir;
    QD_PluginRegistry all, exports;
};

TEST_F(Registries, EveryRowInOrder)
{
    {
        SCOPED_TRACE("export registry");
        ExpectRows(exports, kExportRows);
    }
    {
        SCOPED_TRACE("full registry");
        ExpectRows(all, kAllRows);
    }
}

TEST_F(Registries, CreateTakesKeysBeforeExtensions)
{
    // For names that must not resolve, key is nullptr and the other fields are fillers: the loop
    // continues before it reads them, so typeid(void) is never compared.
    struct Case {
        const char* name;
        const char* key; // of the plug-in made, nullptr for none
        const char* extension;
        const char* description;
        const std::type_info& type;
    };
    const Case cases[] = {
        {"vox", "vox", "vox", "Quadrell", typeid(QD_Plugin_VOX)}, // never the Slab6 row
        {"slab", "slab", "vox", "Slab6", typeid(QD_Plugin_SLAB)},
        {"jpg", "jpg", "jpg", "Jpeg", typeid(QD_Plugin_JPEG)},
        {"jpeg", "jpeg", "jpeg", "Jpeg", typeid(QD_Plugin_JPEG)},
        {"ply", "ply", "ply", "Stanford Polygon", typeid(QD_Plugin_PLY)},
        {"mc", "mc", "ply", "Marching Cubes", typeid(QD_Plugin_MC)}, // by key only
        {"cube", "cube", "ply", "Cubes", typeid(QD_Plugin_Cube)},
        {"pcl", "pcl", "ply", "Point Clouds", typeid(QD_Plugin_PCL)},
        {"png", "png", "png", "Png", typeid(QD_Plugin_PNG)}, // not a sprite row
        {"txt", nullptr, "", "", typeid(void)},
        {"VOX", nullptr, "", "", typeid(void)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The capture spans the Create call alone and is closed before any check can leave the
        // loop body, because googletest allows only one stdout capture at a time.
        testing::internal::CaptureStdout();
        auto plugin = all.Create(c.name);
        const std::string printed = testing::internal::GetCapturedStdout();
        if (!c.key) {
            EXPECT_FALSE(plugin);
            // The whole output is compared, so a failed lookup must print this one line, with the
            // name as it was asked for, and nothing more.
            EXPECT_EQ(printed, std::string("[Error] failed to load plugin : ") + c.name + "\n");
            continue;
        }
        ASSERT_TRUE(plugin);
        EXPECT_EQ(printed, "");
        // The plug-in itself carries the key, extension and description of its row. That is how
        // "jpg" and "jpeg" can be told apart although both make a QD_Plugin_JPEG.
        EXPECT_EQ(plugin->key, c.key);
        EXPECT_EQ(plugin->extension, c.extension);
        EXPECT_EQ(plugin->description, c.description);
        EXPECT_EQ(TypeOf(*plugin), c.type);
    }
    // IndexOfKey looks at keys alone and is case-sensitive. In the export registry "png" gives -1
    // although three rows there have that extension.
    EXPECT_EQ(all.IndexOfKey("VOX"), -1);
    EXPECT_EQ(all.IndexOfKey("vox"), 5);
    EXPECT_EQ(exports.IndexOfKey("vox"), 0);
    EXPECT_EQ(exports.IndexOfKey("pcl"), 11);
    EXPECT_EQ(exports.IndexOfKey("png"), -1);
}

TEST_F(Registries, ExportDialogFilterIsByteExact)
{
    std::vector<char> out;
    exports.BuildDialogFilter(out);
    // One literal per pair: "\0" must not run into a following digit.
    static const char kExpected[] = "Quadrell (*.vox)\0*.vox\0"
                                    "Alias Wavefront (*.obj)\0*.obj\0"
                                    "Stanford Polygon (*.ply)\0*.ply\0"
                                    "Marching Cubes (*.ply)\0*.ply\0"
                                    "Slab6 (*.vox)\0*.vox\0"
                                    "Raw Volume (*.xraw)\0*.xraw\0"
                                    "Qubicle Binary (*.qb)\0*.qb\0"
                                    "Isometric Sprite (*.png)\0*.png\0"
                                    "2D Sprite (*.png)\0*.png\0"
                                    "Image Slices (*.png)\0*.png\0"
                                    "Cubes (*.ply)\0*.ply\0"
                                    "Point Clouds (*.ply)\0*.ply\0"; // the literal's own NUL is the last one
    // The length is passed explicitly because a string built from the pointer alone would end at
    // the first NUL. sizeof counts the literal's terminating NUL, which stands for the empty
    // string that closes the list.
    EXPECT_EQ(std::string(out.begin(), out.end()), std::string(kExpected, sizeof kExpected));
    // Twelve rows give two strings each, a label and a pattern, with one NUL apiece, plus the
    // closing one: 25.
    EXPECT_EQ(std::count(out.begin(), out.end(), '\0'), 2 * 12 + 1);
}

// A ".ply" file imported through the full registry reaches the PLY writer,
// which reads neither models nor pictures.
TEST_F(Registries, PlyFilesReachTheWriterThatCannotReadThem)
{
    const QD_PaletteModel one = MakeModel(LRV_Vec3i(1, 1, 1), {{0, 0, 0, 3}});
    const std::string path = dir.File("one.ply");
    // The file is written first, so the refusals below concern a PLY file that exists and not a
    // missing path.
    ASSERT_TRUE(exports.Create("ply")->ExportModel(path.c_str(), "0", &one, nullptr));

    // extension() returns ".ply" with its dot, and substr(1) leaves "ply", which is a key in the
    // full registry and so wins over the other rows with that extension.
    auto plugin = all.Create(std::filesystem::path(path).extension().string().substr(1));
    ASSERT_TRUE(plugin);
    EXPECT_EQ(TypeOf(*plugin), typeid(QD_Plugin_PLY));
    // The record starts with one voxel, so an import that cleared its output before failing would
    // show as a count of 0.
    QD_PaletteModel record = MakeModel(LRV_Vec3i(2, 2, 2), {{1, 1, 1, 9}});
    EXPECT_FALSE(plugin->ImportModel(path.c_str(), "", &record));
    EXPECT_EQ(record.model.voxels.count, 1);
    LRV_Image image;
    EXPECT_FALSE(plugin->ImportImage(path.c_str(), "", &image));
    EXPECT_EQ(image.pixelCount, 0);
}

// Each class answers the operations it lacks with false, writes nothing and
// leaves the output alone. The exports it has succeed with the same inputs,
// so those refusals are the formats' own.
TEST_F(Registries, OperationsAFormatLacksAreRefused)
{
    struct Ops {
        const char* key;
        // Each letter is searched for on its own, so their order does not matter: "IEi" and "Eie"
        // are both valid.
        const char* has; // I import model, E export model, i import image, e export image
    };
    const Ops ops[] = {
        {"obj", "IE"},  {"ply", "E"},  {"qb", "IEi"},  {"xraw", "IEi"}, {"slab", "IEi"}, {"vox", "IEi"},
        {"png", "Eie"}, {"jpg", "ie"}, {"jpeg", "ie"}, {"act", "Eie"},  {"2d", "E"},     {"iso", "E"},
        {"mc", "E"},    {"slice", "E"}, {"cube", "E"},  {"pcl", "E"},    {"hdr", "i"},
    };
    // ops is walked in step with all.rows, so it must have the same length and order. A row added
    // to the registry needs an entry here at the same position.
    ASSERT_EQ(std::size(ops), all.rows.size());

    const QD_PaletteModel one = MakeModel(LRV_Vec3i(1, 1, 1), {{0, 0, 0, 3}});
    LRV_Image picture;
    // This one picture goes to every exporter marked 'e' (png, jpg, jpeg and act), so its size and
    // pixel format must suit them all.
    picture.Reset(256, 1, LRV_IMAGE_RGB8);
    // Files the importers that lack an operation are handed: a model file and
    // a picture file of our own writers.
    const std::string modelFile = dir.File("model.vox"), pictureFile = dir.File("picture.png");
    ASSERT_TRUE(all.Create("vox")->ExportModel(modelFile.c_str(), "0", &one, nullptr));
    ASSERT_TRUE(all.Create("png")->ExportImage(pictureFile.c_str(), "", &picture));

    for (size_t row = 0; row < std::size(ops); ++row) {
        const Ops& o = ops[row];
        SCOPED_TRACE(o.key);
        ASSERT_EQ(all.rows[row].key, o.key);
        const auto plugin = all.CreateAt(int(row));
        for (const char op : {'I', 'E', 'i', 'e'}) {
            SCOPED_TRACE(std::string(1, op));
            const bool has = std::string(o.has).find(op) != std::string::npos;
            if (has && (op == 'I' || op == 'i'))
                continue; // each format's own tests read its files
            // A new directory for each operation: "png" exports both a model and a picture to
            // "out.png", and a file left by the first would make the existence check of the second
            // meaningless.
            ScratchDir out;
            const std::string target = out.File("out." + plugin->extension);
            QD_PaletteModel record = MakeModel(LRV_Vec3i(2, 2, 2), {{1, 1, 1, 9}});
            LRV_Image image;
            bool ok = false;
            switch (op) {
            case 'I':
                ok = plugin->ImportModel(modelFile.c_str(), "", &record);
                break;
            case 'E':
                ok = plugin->ExportModel(target.c_str(), "0", &one, nullptr);
                break;
            case 'i':
                ok = plugin->ImportImage(pictureFile.c_str(), "", &image);
                break;
            default:
                ok = plugin->ExportImage(target.c_str(), "", &picture);
                break;
            }
            EXPECT_EQ(ok, has);
            // For a refused import has is false and nothing writes to target, so this line also
            // holds there. For exports it ties the file to the result: success leaves a file,
            // refusal leaves none.
            EXPECT_EQ(std::filesystem::exists(target), has);
            EXPECT_EQ(record.model.voxels.count, 1);
            // The record is checked after exports as well as imports. Since supported imports were
            // skipped above, it must hold its original voxel in every pass.
            EXPECT_EQ(record.model.voxels[0], PackVoxel(1, 1, 1, 9));
            EXPECT_EQ(image.pixelCount, 0);
        }
    }
}

// The configurable rows read the configuration file named at registration
// each time they make a plug-in: a file written afterwards counts.
TEST_F(Registries, ConfiguredRowsReadTheFileNamedAtRegistration)
{
    // Read before the file exists, this pins the default of 16 and shows that the later 5 comes
    // from the file. The temporary plug-in lives until the end of the full expression, long enough
    // to read the member.
    EXPECT_EQ(static_cast<QD_Plugin_2D&>(*all.Create("2d")).m_size, 16);
    // Section names do not always match row keys: the "pcl" row reads io_point.
    dir.Write("config.txt", std::string("io_2d : { size : '5' }\n"
                                        "io_iso : { view : '2' }\n"
                                        "io_ply : { scale : '3' }\n"
                                        "io_point : { scale : '4' }\n"
                                        "io_cube : { scale : '5' }\n"
                                        "io_obj : { merge : '0' }\n"
                                        "io_mc : { cw : '1' }\n"));
    // Both registries were filled before the file was written, so both must have kept its path.
    // The casts below are unchecked and rely on the classes that EveryRowInOrder confirms for
    // these keys.
    for (const QD_PluginRegistry* registry : {&all, &exports}) {
        EXPECT_EQ(static_cast<QD_Plugin_2D&>(*registry->Create("2d")).m_size, 5);
        EXPECT_EQ(static_cast<QD_Plugin_Iso&>(*registry->Create("iso")).m_views, 2);
        EXPECT_EQ(static_cast<QD_Plugin_PLY&>(*registry->Create("ply")).m_scale, 3.0f);
        EXPECT_EQ(static_cast<QD_Plugin_PCL&>(*registry->Create("pcl")).m_scale, 4.0f);
        EXPECT_EQ(static_cast<QD_Plugin_Cube&>(*registry->Create("cube")).m_scale, 5.0f);
        EXPECT_EQ(static_cast<QD_Plugin_OBJ&>(*registry->Create("obj")).m_merge, 0);
        EXPECT_EQ(static_cast<QD_Plugin_MC&>(*registry->Create("mc")).m_cw, 1);
    }
}

} // namespace
