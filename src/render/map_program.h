#pragma once

// Map programs: GLSL passes that compute a whole destination voxel volume,
// one fragment per destination voxel. The destination of X x Y x Z voxels is
// laid out linearly (index x + X*y + X*Y*z, the cell order of QD_Volume) in a
// 2D GL_R8 target exactly kMapTargetWidth texels wide, so texel (u, v) holds
// index u + 4096*v and the read-back lands in the cells as it stands.
//
// A caller writes "float map( vec3 dst_p )" (dst_p the centre of a
// destination voxel; the result a colour index, 0 empty) and may call the
// prelude's voxel(), volume() and index helpers. Its program is compiled
// once per snippet into a handle the caller keeps (0 until compiled); the
// model renderer's runner then draws it (QD_ModelRenderer::RunMapProgram).
//
// The fixed texts are shared: the index helpers with the voxel shaders, the
// volume header with the model renderer's own programs.

#include "platform/gl_entry.h"
#include "scene/int_box.h"

struct R_Uniforms;

constexpr int kMapTargetWidth = 4096;

// Rows of the map target for a destination of dims (at least 1 row for any
// non-empty destination).
int MapTargetRows(const int dims[3]);

// "void main( void ) { gl_Position = ftransform(); }"
extern const char* const QD_MapVertexText;
// mod_f, mod_uvs, convert_loc_from_buffer_to_voxel, convert_loc_from_voxel_to_buffer.
extern const char* const QD_MapIndexHelpers;
// Samplers tex_a, tex_s, tex_t (3D) and tex_p (2D); inv_vol_size, vol_bound[2],
// tex_a_offset, tex_s_offset; volume() and project_map().
extern const char* const QD_VolumeHeader;
// dst_buf_size, src/dst_vol_size, src/dst_bound[2], voxel(), the declaration
// of map() and main.
extern const char* const QD_MapPrelude;

// True at once when *handle is not 0. Otherwise builds the program from the
// fixed texts and the snippet; on failure the driver's log is printed, the
// program is deleted, *handle stays 0 and the result is false (the next call
// tries again).
bool CompileMapProgram(GLuint* handle, const char* snippet);
// The fixed vertex text and the fragment pieces (ended by a null pointer)
// into *handle; on failure the log is printed, the program deleted, *handle
// set to 0 and the result false.
bool BuildMapStageProgram(GLuint* handle, const char* const* fragmentPieces);

// The runners' "nothing" box: no voxel centre lies inside it.
extern const QD_IntBox kMapNothingBox;
// A box as the uniform vec3 name[2]: min, then max, as floats.
void SetMapBoundUniform(const R_Uniforms& u, const char* name, const QD_IntBox& box);
