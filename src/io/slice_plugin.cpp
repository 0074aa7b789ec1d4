/*
 * Paints each voxel's palette colour into one RGBA image, layer above layer, and writes that image
 * as a picture whose row 0 is the bottom.
 */
#include "io/slice_plugin.h"

#include "base/image.h"
#include "io/export_file.h"
#include "io/palette_image.h"
#include "io/volume_io.h"
#include "scene/palette_model.h"

bool QD_Plugin_Slice::ExportModel(const char* path, const char*, const QD_PaletteModel* m, const QD_Transform*)
{
    if (!path || !m || m->model.voxels.count == 0)
        return false;
    const LRV_Vec3i size = m->model.size;
    LRV_Image picture;
    picture.Reset(size[0], size[1] * size[2], LRV_IMAGE_RGBA8);
    if (!picture.IsLoaded())
        return false;
    ForEachVoxelInside(m->model, [&](int x, int y, int z, int c) {
        const LRV_RGBA8 colour = PaletteColour(m->palette, c);
        // Each layer takes size[1] rows: with a y size of 8, the voxel at y 3, z 2 lands in row
        // 19.
        uint8_t* p = picture.Row(y + size[1] * z) + x * 4;
        p[0] = colour.r;
        p[1] = colour.g;
        p[2] = colour.b;
        p[3] = colour.a;
    });
    return WriteBottomUpPicture(path, picture);
}
