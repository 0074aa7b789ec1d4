#pragma once

// The model renderer's GLSL texts. The volume and coarse programs are the
// volume header (render/map_program.h), the layer header and their body; the
// frame program is its vertex text and body alone.
//
// Layer header: uniforms tex_mask (which of base, selection, preview volume
// and plane preview are sampled), a_op, s_op, t_op, and voxel_layer(v, a, s, t)
// which samples the three at a voxel inside vol_bound and applies the
// preview to the base (a_op) and selection (s_op) values.
//
// tex_mask, and the ray caster's option_shading and option_line, are
// uniforms unless a piece before them defines them as constants (a vec4
// each), which leaves out of the program what they turn off.

extern const char* const QD_ModelLayerHeader;
// Passes the vertex position on as v_p.
extern const char* const QD_ModelVolumeVertex;
// Ray caster: from v_p on a far face of the edit box back toward eye; its
// cells (the layers' values) go first, then the march, then the caster.
extern const char* const QD_ModelRayCells;
extern const char* const QD_ModelRayCaster;
// The march of a ray through a volume's cells, skipping empty blocks by a
// coarse pyramid: empty_block, march, box_span and axis_vector. Needs
// occupied( cell ) declared before it; declares tex_df and inv_df_size.
extern const char* const QD_VolumeMarch;
// Coarse pass: texel (x + X*y, z) gets 1 when the 4^3 voxels of coarse cell
// (x, y, z) show nothing, else 0.
extern const char* const QD_ModelCoarsePass;
// Passes position and normal on as v_p and v_n.
extern const char* const QD_ModelFrameVertex;
// Box lines on the far faces, blended over the scene.
extern const char* const QD_ModelFrameLines;
