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

namespace {

template <typename T>
QD_Plugin* Make()
{
    return new T;
}

} // namespace

void RegisterPlugins(QD_PluginRegistry& all, QD_PluginRegistry& exports)
{
    // The export dialog's filter index is the row index plus one.
    exports.Add("vox", "vox", "Quadrell", Make<QD_Plugin_VOX>);
    exports.Add("slab", "vox", "Slab6", Make<QD_Plugin_SLAB>);
    exports.Add("xraw", "xraw", "Raw Volume", Make<QD_Plugin_RAW>);
    exports.Add("qb", "qb", "Qubicle Binary", Make<QD_Plugin_QB>);

    // Lookups take the first row whose key, or else extension, matches.
    all.Add("qb", "qb", "Qubicle Binary", Make<QD_Plugin_QB>);
    all.Add("xraw", "xraw", "Raw Volume", Make<QD_Plugin_RAW>);
    all.Add("slab", "vox", "Slab6", Make<QD_Plugin_SLAB>);
    all.Add("vox", "vox", "Quadrell", Make<QD_Plugin_VOX>);
    all.Add("png", "png", "Png", Make<QD_Plugin_PNG>);
    all.Add("jpg", "jpg", "Jpeg", Make<QD_Plugin_JPEG>);
    all.Add("jpeg", "jpeg", "Jpeg", Make<QD_Plugin_JPEG>);
    all.Add("act", "act", "Palette", Make<QD_Plugin_ACT>);
    all.Add("hdr", "hdr", "Radiance HDR", Make<QD_Plugin_HDR>);
}
