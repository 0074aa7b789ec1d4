#pragma once

// Pieces the volume file plug-ins share: the bytes left in an open file,
// checked reads and writes, and the one-step store of a voxel list.

#include <cstdint>
#include <cstdio>
#include <vector>

#include "scene/model.h"

// Bytes from the current position to the end of the file; -1 when the file
// cannot be measured. The position is kept.
int64_t FileBytesLeft(FILE* file);

// True when every byte arrived.
inline bool ReadBytes(FILE* file, void* out, size_t n)
{
    return n == 0 || std::fread(out, n, 1, file) == 1;
}
inline bool WriteBytes(FILE* file, const void* data, size_t n)
{
    return n == 0 || std::fwrite(data, n, 1, file) == 1;
}
inline bool ReadInt32(FILE* file, int32_t& out)
{
    return ReadBytes(file, &out, 4);
}
inline bool WriteInt32(FILE* file, int32_t v)
{
    return WriteBytes(file, &v, 4);
}

// The model's voxel list becomes the packed words (the list's own growth is
// by a fixed step, too slow for millions of single pushes).
void StoreVoxels(QD_Model& model, const std::vector<uint32_t>& voxels);

// A model held only in packed cells gets them as its voxel list (the packed
// cells stay); a model with a voxel list is left alone.
void UnpackToVoxelList(QD_Model& model);

// fn(x, y, z, colour) for every voxel of the list that lies inside the size.
template <typename Fn>
void ForEachVoxelInside(const QD_Model& model, Fn fn);

template <typename Fn>
void ForEachVoxelInside(const QD_Model& model, Fn fn)
{
    for (uint32_t v : model.voxels) {
        const int x = VoxelX(v), y = VoxelY(v), z = VoxelZ(v);
        if (x < model.size[0] && y < model.size[1] && z < model.size[2])
            fn(x, y, z, VoxelColour(v));
    }
}
