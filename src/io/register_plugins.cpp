/*
 * Builds one table of file formats and hands its rows to two registries. The export registry is
 * filled first, with a chosen subset in an order of its own; the full registry then takes each row
 * in table order. Rows carry a factory instead of a finished plug-in, so a new object is made at
 * each call of the factory.
 */
#include "io/register_plugins.h"

#include "editor/plugin.h"
#include "io/iso_plugin.h"
#include "io/mc_plugin.h"
#include "io/obj_plugin.h"
#include "io/plugin_act.h"
#include "io/plugin_config.h"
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

#include <functional>

namespace {

template <typename T>
QD_Plugin* Make()
{
    // Nothing here keeps the pointer, so whoever calls the factory takes ownership of the plug-in.
    return new T;
}

// A factory that reads the plug-in's options from the configuration file.
template <typename T>
std::function<QD_Plugin*()> Configured(const std::string& configFile)
{
    // The path is copied into the closure because the factory runs after RegisterPlugins has
    // returned, when the string behind its reference parameter may be gone.
    return [configFile] { return NewConfiguredPlugin<T>(configFile); };
}

// Rows may share an extension, so the key is what tells them apart.
struct Format {
    const char* key;
    const char* extension;
    const char* description;
    std::function<QD_Plugin*()> factory;
};

} // namespace

// A key in the export list needs a row in the table, since one without a row adds nothing. The
// rows png, jpg, jpeg, act and hdr go to the full registry only.
void RegisterPlugins(QD_PluginRegistry& all, QD_PluginRegistry& exports, const std::string& configFile)
{
    // Every format, in the order of the full registry: lookups take the
    // first row whose key, or else extension, matches.
    const Format formats[] = {
        {"obj", "obj", "Alias Wavefront", Configured<QD_Plugin_OBJ>(configFile)},
        {"ply", "ply", "Stanford Polygon", Configured<QD_Plugin_PLY>(configFile)},
        {"qb", "qb", "Qubicle Binary", Make<QD_Plugin_QB>},
        {"xraw", "xraw", "Raw Volume", Make<QD_Plugin_RAW>},
        {"slab", "vox", "Slab6", Make<QD_Plugin_SLAB>},
        {"vox", "vox", "Quadrell", Make<QD_Plugin_VOX>},
        {"png", "png", "Png", Make<QD_Plugin_PNG>},
        {"jpg", "jpg", "Jpeg", Make<QD_Plugin_JPEG>},
        {"jpeg", "jpeg", "Jpeg", Make<QD_Plugin_JPEG>},
        {"act", "act", "Palette", Make<QD_Plugin_ACT>},
        {"2d", "png", "2D Sprite", Configured<QD_Plugin_2D>(configFile)},
        {"iso", "png", "Isometric Sprite", Configured<QD_Plugin_Iso>(configFile)},
        {"mc", "ply", "Marching Cubes", Configured<QD_Plugin_MC>(configFile)},
        {"slice", "png", "Image Slices", Make<QD_Plugin_Slice>},
        {"cube", "ply", "Cubes", Configured<QD_Plugin_Cube>(configFile)},
        {"pcl", "ply", "Point Clouds", Configured<QD_Plugin_PCL>(configFile)},
        {"hdr", "hdr", "Radiance HDR", Make<QD_Plugin_HDR>},
    };
    auto add = [](QD_PluginRegistry& registry, const Format& f) {
        registry.Add(f.key, f.extension, f.description, f.factory);
    };

    // The export dialog's filter index is the row index plus one.
    for (const char* key : {"vox", "obj", "ply", "mc", "slab", "xraw", "qb", "iso", "2d", "slice", "cube", "pcl"})
        for (const Format& f : formats)
            if (std::string(f.key) == key)
                add(exports, f);
    // Table order matters here: the ply row stands before mc, cube and pcl, which have the same
    // extension, so a lookup of "ply" finds the plain mesh format.
    for (const Format& f : formats)
        add(all, f);
}
