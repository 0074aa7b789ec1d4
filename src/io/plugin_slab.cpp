/*
 * Reads and writes Slab6 volumes and holds the import helpers that other volume plug-ins share.
 * ImportVoxOrSlab looks at the first four bytes to choose between the scene reader and the raw
 * volume reader. ImportVolumePalette gets a picture by running a plug-in's own model import on a
 * scratch record.
 */
#include "io/plugin_slab.h"

#include "base/file.h"
#include "base/image.h"
#include "base/log.h"
#include "io/palette_image.h"
#include "io/volume_io.h"
#include "scene/palette_model.h"
#include "scene/vox_file.h"

#include <cstring>
#include <vector>

bool FileStartsWithVoxId(const char* path)
{
    if (!path)
        return false;
    return ReadFileWith(path, [](FILE* file) {
        char id[4];
        return ReadBytes(file, id, 4) && std::memcmp(id, "VOX ", 4) == 0;
    });
}

bool ImportVoxOrSlab(const char* path, QD_PaletteModel* out)
{
    if (!path || !out)
        return false;
    // Both formats go by the same extension, so only the content can decide. The test opens the
    // file by itself, and the reader chosen then opens it anew.
    if (FileStartsWithVoxId(path))
        return ReadVoxModel(*out, path);
    return ReadFileWith(path, [out](FILE* file) {
        switch (ReadRawVolumeStream(file, out->model, out->palette)) {
        case QD_RawVolumeStatus::Ok:
            return true;
        case QD_RawVolumeStatus::InvalidSize:
            LogError("SLAB : invalid size");
            return false;
        case QD_RawVolumeStatus::SizeMismatch:
            LogError("SLAB : file size not match");
            return false;
        // A failed read returns false without a log line from here, unlike the two size faults.
        case QD_RawVolumeStatus::ReadFailed:
            break;
        }
        return false;
    });
}

bool ImportVolumePalette(QD_Plugin& plugin, const char* path, LRV_Image* out)
{
    if (!path || !out)
        return false;
    // The model is read in full and discarded with this record; out is untouched when the import
    // fails.
    QD_PaletteModel record;
    if (!plugin.ImportModel(path, "", &record))
        return false;
    PaletteToImage(record.palette, out);
    return true;
}

bool QD_Plugin_SLAB::ImportModel(const char* path, const char*, QD_PaletteModel* out)
{
    return ImportVoxOrSlab(path, out);
}

bool QD_Plugin_SLAB::ExportModel(const char* path, const char*, const QD_PaletteModel* record, const QD_Transform*)
{
    if (!path || !record || record->model.voxels.Empty())
        return false;
    const QD_Model& model = record->model;
    const int sx = model.size[0], sy = model.size[1], sz = model.size[2];
    std::vector<uint8_t> cells(size_t(sx) * size_t(sy) * size_t(sz), 255);
    // With sizes 4, 5, 6 a voxel of colour 7 at (1, 0, 2) goes to (1 * 5 + 4) * 6 + 3 = 57 as
    // value 6. Colours 1 to 255 become 0 to 254, which leaves 255 for empty.
    ForEachVoxelInside(model, [&](int x, int y, int z, int colour) {
        // The file's y and z axes run the other way.
        cells[(size_t(x) * size_t(sy) + size_t(sy - 1 - y)) * size_t(sz) + size_t(sz - 1 - z)] = uint8_t(colour - 1);
    });
    // Entry e holds colour e + 1 (entry 255 colour 0), six bits a channel.
    LRV_Image entries;
    PaletteToImage(record->palette, &entries, QD_PaletteOrder::Index, QD_PaletteLastPixel::ColourZero);
    std::vector<uint8_t> rgb;
    // 256 entries of three bytes make 768; another length would break the file's fixed layout, so
    // it is refused before the file is replaced.
    if (!ImageToRgbTriples(entries, rgb, 2) || rgb.size() != 768)
        return false;
    return ReplaceFileWith(path, [&](FILE* file) {
        return WriteInt32(file, sx) && WriteInt32(file, sy) && WriteInt32(file, sz) &&
               WriteBytes(file, cells.data(), cells.size()) && WriteBytes(file, rgb.data(), rgb.size());
    });
}

bool QD_Plugin_SLAB::ImportImage(const char* path, const char*, LRV_Image* out)
{
    return ImportVolumePalette(*this, path, out);
}
