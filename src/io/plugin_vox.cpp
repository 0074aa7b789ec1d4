/*
 * Sends model imports and exports to the shared readers and the scene writer, and picks the
 * palette order of a picture import by the kind of file found.
 */
#include "io/plugin_vox.h"

#include "io/export_file.h"
#include "io/palette_image.h"
#include "io/plugin_slab.h"
#include "scene/palette_model.h"
#include "scene/vox_file.h"

bool QD_Plugin_VOX::ImportModel(const char* path, const char*, QD_PaletteModel* out)
{
    return ImportVoxOrSlab(path, out);
}

bool QD_Plugin_VOX::ExportModel(const char* path, const char*, const QD_PaletteModel* model, const QD_Transform*)
{
    if (!path || !model)
        return false;
    // The chunk writer replaces the file through its own temporary file.
    return WriteVoxModel(*model, path);
}

bool QD_Plugin_VOX::ImportImage(const char* path, const char*, LRV_Image* out)
{
    if (!path || !out)
        return false;
    QD_PaletteModel record;
    if (FileStartsWithVoxId(path)) {
        if (!ReadVoxModel(record, path))
            return false;
        PaletteToImage(record.palette, out, QD_PaletteOrder::Display);
        return true;
    }
    // This calls back into ImportModel above, which tests the id again and takes the Slab6 branch;
    // the colours then come by index.
    return ImportVolumePalette(*this, path, out);
}
