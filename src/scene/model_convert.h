#pragma once

// Conversions between voxel models and the geometry or pictures of other
// formats, shared by every importer and exporter: a front-view picture of a
// model, the exposed cube faces of a model, and a picture stood up as a model
// one voxel thick.

#include "base/array.h"
#include "base/vec.h"
#include "scene/exposed_faces.h"

#include <cstdint>

class LRV_Image;
class QD_Model;
class QD_Palette;
struct QD_PaletteModel;


// The model seen along +y from y = 0: image columns are x, rows are z (z = 0 in
// the first row), each column a scale x scale block in the palette colour of its
// front-most voxel; transparent where a column is empty. shade darkens corners
// next to nearer columns; outline draws opaque black where a column meets an
// empty or nearer one, and along the image border. The picture is 8-bit RGBA.
// False, with an empty image, for a model without voxels or a scale below 1.
bool RenderModelFront(const QD_Model& model, const QD_Palette& palette, LRV_Image& out, int scale, bool shade,
                      bool outline);
bool RenderModelFront(const QD_PaletteModel& m, LRV_Image& out, int scale, bool shade, bool outline);

// The exposed faces (see QD_ExposedFaces) as a list of corners. The quads of
// direction k are corners counts[k] up to counts[k + 1]; counts[0] is 0.
void CountExposedFaces(LRV_Vec3i size, const LRV_Array<uint32_t>& voxels, LRV_Array<QD_FaceCorner>& out,
                       int counts[7]);

// Replaces the model by the pixels of an 8-bit RGB or RGBA picture, fitted into
// 256 x 256, each pixel (c, r) a voxel at (c, 0, r) with the nearest palette
// colour; fully transparent pixels make no voxel. Other pictures leave the
// model without voxels.
void ImageToModel(const LRV_Image& image, QD_Model& model, const QD_Palette& palette);
void ImageToModel(const LRV_Image& image, QD_PaletteModel& m);
