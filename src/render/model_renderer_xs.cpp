// The model renderer's voxel-shader runners: the iterated one of the "xs"
// command, which ping-pongs the two map targets and reads back only the
// last, and the single pass of the voxel-shader brush's preview. Both hand
// the program the same tables: the remap between stored colour indices and
// palette positions, and the palette's colours in display order.

#include "render/model_renderer.h"

#include "editor/editor_globals.h"
#include "render/gl_uniform.h"
#include "render/map_program.h"
#include "scene/palette.h"
#include "scene/volume.h"

#include <algorithm>

// Uploads the remap and palette textures anew from the palette's present state, so both runners
// call it before drawing. paletteEntries sets how many colours the palette texture holds, clamped
// to 1..256: the iterated run asks for 256, the brush for the palette's own count.
void QD_ModelRenderer::BuildVoxelShaderTables(const QD_Palette& palette, int paletteEntries)
{
    // Red: the position showing colour index i; green: the index shown at
    // position i.
    uint8_t remap[256 * 2];
    for (int i = 0; i < 256; ++i) {
        // If colour index 20 is shown at position 3, remap[40] becomes 3 and remap[7] becomes 20,
        // so one texture answers lookups in both directions.
        remap[2 * i] = uint8_t(palette.PositionOf(i));
        remap[2 * i + 1] = uint8_t(palette.ColourAt(i));
    }
    const int remapSize[3] = {256, 1, 1};
    if (m_texRemap.size[0] != 256)
        m_texRemap.Release();
    m_texRemap.SetImage(GL_TEXTURE_1D, GL_RG8, remapSize, GL_RG, GL_UNSIGNED_BYTE, remap);
    SetTextureParams(m_texRemap, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE, GL_NEAREST);

    uint32_t colours[256];
    palette.GetMappedColors(colours);
    const int paletteSize[3] = {std::clamp(paletteEntries, 1, 256), 1, 1};
    m_texXsPalette.SetImage(GL_TEXTURE_1D, GL_RGBA8, paletteSize, GL_RGBA, GL_UNSIGNED_BYTE, colours);
    SetTextureParams(m_texXsPalette, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE, GL_NEAREST);
}

// The program must be current already, because glUniform calls act on the current program; both
// runners call glUseProgram first. The sampler units set here have to match those used by
// BindVoxelShaderTables, with unit 0 left for the image being read.
void QD_ModelRenderer::SetVoxelShaderUniforms(GLuint program, const QD_Palette& palette, const VoxelShaderRun& run,
                                              int rows, const int dims[3])
{
    const QD_EditorGlobals& g = g_editorGlobals;
    const R_Uniforms u(program);
    u.Int("i_tex_image_buffer", 0);
    u.Int("i_tex_pal", 1);
    u.Int("i_tex_remap", 2);
    u.Vec2("i_image_buffer_size", float(kMapTargetWidth), float(rows));
    u.Vec3("i_volume_buffer_size", float(dims[0]), float(dims[1]), float(dims[2]));
    // The brush passes an empty source box, which is swapped for kMapNothingBox here. The
    // destination box needs no such step: the brush returns early on an empty one, and the
    // iterated run uses the whole volume.
    SetMapBoundUniform(u, "i_src_bound", run.srcBound.IsEmpty() ? kMapNothingBox : run.srcBound);
    SetMapBoundUniform(u, "i_dst_bound", run.dstBound);
    u.Vec3("i_volume_size", run.volumeSize[0], run.volumeSize[1], run.volumeSize[2]);

    // Colour values the shader sees are display positions.
    const int colourIndex = g.m_colorIndex;
    // An index outside the palette is sent as position 0 instead of being looked up.
    const bool known = colourIndex >= 0 && colourIndex < int(palette.colours.size());
    u.Float("i_color_index", known ? float(palette.PositionOf(colourIndex)) : 0.0f);
    float selections[256];
    int count = 0;
    // The array has room for 256 entries, so a longer selection is cut off there.
    for (int c : g.m_paletteSelection) {
        if (count == 256)
            break;
        selections[count++] = float(palette.PositionOf(c));
    }
    // With nothing selected, the current colour becomes the one entry, so the shader gets a count
    // of at least 1.
    if (count == 0)
        selections[count++] = float(palette.PositionOf(colourIndex));
    u.Int("i_num_color_sels", count);
    GLEntryTable::glUniform1fv(u.Location("i_color_sels"), count, selections);

    u.Vec3("i_mirror", float(g.m_bMirror[0]), float(g.m_bMirror[1]), float(g.m_bMirror[2]));
    u.Vec3("i_axis", float(g.m_bAxis[0]), float(g.m_bAxis[1]), float(g.m_bAxis[2]));
    GLEntryTable::glUniform1fv(u.Location("i_args"), 16, run.args);
    u.Float("i_frame", 0.0f);
    u.Float("i_num_frames", 1.0f);
    u.Vec4("i_rand", run.rand[0], run.rand[1], run.rand[2], run.rand[3]);
    u.Float("i_iter", 0.0f);
}

// Copies src to dst first, so a failure hands back the source and false, and zero iterations hand
// back the source and true. src must be a different volume from dst, because the failure path
// copies it again after dst.cells has been resized.
bool QD_ModelRenderer::RunVoxelShaderPasses(GLuint program, const QD_Palette& palette, const QD_Volume& src,
                                            QD_Volume& dst, int iterations, const float args[16],
                                            const float rand[4])
{
    const int dims[3] = {src.size[0], src.size[1], src.size[2]};
    const int rows = MapTargetRows(dims);
    dst.Assign(src);
    if (program == 0 || m_mapFramebuffer == 0 || rows <= 0)
        return false;
    if (iterations <= 0)
        return true; // no pass: the source as it was
    BuildVoxelShaderTables(palette, 256);
    FitMapTarget(dims, 2);
    if (m_mapTargets[0].id == 0 || m_mapTargets[1].id == 0)
        return false;
    const size_t voxels = size_t(dims[0]) * size_t(dims[1]) * size_t(dims[2]);

    // The source goes into target 0; the tail of its last row is scratch.
    dst.cells.resize(size_t(kMapTargetWidth) * size_t(rows));
    const int offset[3] = {0, 0, 0};
    const int region[3] = {kMapTargetWidth, rows, 1};
    // The upload reads a full rectangle of rows from memory, which is why dst.cells was grown
    // beyond the voxel count just before.
    m_mapTargets[0].SetSubImage(offset, region, GL_RED, GL_UNSIGNED_BYTE, dst.cells.data());

    VoxelShaderRun run;
    run.srcBound = QD_IntBox(LRV_Vec3i(0, 0, 0), src.size);
    run.dstBound = run.srcBound;
    run.volumeSize = LRV_Vec3f(float(dims[0]), float(dims[1]), float(dims[2]));
    std::copy(args, args + 16, run.args);
    std::copy(rand, rand + 4, run.rand);

    GLint previousFramebuffer = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previousFramebuffer);
    BeginMapPass(rows);
    GLEntryTable::glUseProgram(program);
    SetVoxelShaderUniforms(program, palette, run, rows, dims);
    const R_Uniforms u(program);
    GLEntryTable::glBindFramebuffer(GL_FRAMEBUFFER, m_mapFramebuffer);
    BindVoxelShaderTables();
    bool complete = true;
    // Pass k reads target k % 2 and writes the other one, since sampling a texture while drawing
    // into it is undefined. Three iterations go 0 to 1, 1 to 0, 0 to 1. i_iter is the one uniform
    // that changes between passes.
    for (int k = 0; k < iterations && complete; ++k) {
        u.Float("i_iter", float(k));
        GLEntryTable::glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                                             m_mapTargets[1 - k % 2].id, 0);
        // The attachment has just been changed, so completeness is tested again in every pass
        // before anything is drawn.
        complete = GLEntryTable::glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        if (!complete)
            break;
        glBindTexture(GL_TEXTURE_2D, m_mapTargets[k % 2].id);
        m_batch.SetScreenQuad(-1, -1, 1, 1);
        m_batch.Draw();
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    UnbindVoxelShaderTables();
    GLEntryTable::glBindFramebuffer(GL_FRAMEBUFFER, GLuint(previousFramebuffer));
    GLEntryTable::glUseProgram(0);
    // By now dst.cells has the padded length of the target, so copying the source again restores
    // its size as well as its contents.
    if (!complete) {
        dst.Assign(src);
        return false;
    }
    // The last pass, k = iterations - 1, wrote target iterations % 2: after three iterations that
    // is target 1. Unit 0 is active here because UnbindVoxelShaderTables ends on it.
    glBindTexture(GL_TEXTURE_2D, m_mapTargets[iterations % 2].id);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RED, GL_UNSIGNED_BYTE, dst.cells.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    dst.cells.resize(voxels);
    return true;
}

// Draws one pass inside box with no source voxels. There is no result code: when the pass can't
// run, dst gets zeros for all its voxels, so a preview from an earlier call doesn't linger.
void QD_ModelRenderer::RunVoxelShader(const GLuint* program, QD_Volume& dst, const QD_IntBox& box)
{
    const int dims[3] = {dst.size[0], dst.size[1], dst.size[2]};
    const int rows = MapTargetRows(dims);
    // Dimensions that need no target rows give a count of 0, and the early return then leaves dst
    // with no cells.
    const size_t voxels = rows > 0 ? size_t(dims[0]) * size_t(dims[1]) * size_t(dims[2]) : 0;
    if (!m_palette || !program || *program == 0 || box.IsEmpty() || m_mapFramebuffer == 0 || rows <= 0) {
        dst.cells.assign(voxels, 0);
        return;
    }
    BuildVoxelShaderTables(*m_palette, int(m_palette->colours.size()));
    FitMapTarget(dims, 1);
    const R_Texture& target = m_mapTargets[0];

    VoxelShaderRun run;
    run.srcBound = QD_IntBox(); // an empty source
    run.dstBound = box;
    // The shader is told the size of the box, not of dst: a box from 10 to 14 along an axis counts
    // as 4 voxels there.
    run.volumeSize = LRV_Vec3f(float(box.max[0] - box.min[0]), float(box.max[1] - box.min[1]),
                               float(box.max[2] - box.min[2]));
    for (int i = 0; i < 16; ++i)
        run.args[i] = g_editorGlobals.m_xsArgs[i].value;

    GLint previousFramebuffer = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previousFramebuffer);
    GLEntryTable::glBindFramebuffer(GL_FRAMEBUFFER, m_mapFramebuffer);
    if (target.id != 0)
        GLEntryTable::glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target.id, 0);
    // A target without a texture must be caught as well as an incomplete framebuffer, because in
    // that case the attachment call above was skipped and the framebuffer may still hold an older
    // attachment.
    if (target.id == 0 || GLEntryTable::glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        GLEntryTable::glBindFramebuffer(GL_FRAMEBUFFER, GLuint(previousFramebuffer));
        dst.cells.assign(voxels, 0);
        return;
    }
    BeginMapPass(rows);
    GLEntryTable::glUseProgram(*program);
    SetVoxelShaderUniforms(*program, *m_palette, run, rows, dims);
    BindVoxelShaderTables();
    m_batch.SetScreenQuad(-1, -1, 1, 1);
    m_batch.Draw();
    UnbindVoxelShaderTables();
    GLEntryTable::glBindFramebuffer(GL_FRAMEBUFFER, GLuint(previousFramebuffer));
    GLEntryTable::glUseProgram(0);

    // Room for the full target is needed during the read-back; the second resize cuts the cells to
    // the voxel count again.
    dst.cells.resize(size_t(kMapTargetWidth) * size_t(rows));
    glBindTexture(GL_TEXTURE_2D, target.id);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RED, GL_UNSIGNED_BYTE, dst.cells.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    dst.cells.resize(voxels);
}

// Leaves unit 0 active, which the iterated run relies on when it binds its source image with a
// plain glBindTexture. The units match i_tex_pal and i_tex_remap.
void QD_ModelRenderer::BindVoxelShaderTables()
{
    GLEntryTable::glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_1D, m_texXsPalette.id);
    GLEntryTable::glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_1D, m_texRemap.id);
    GLEntryTable::glActiveTexture(GL_TEXTURE0);
}

// Clears both units so that later drawing doesn't pick up these tables, and ends on unit 0 for the
// texture read-back that follows.
void QD_ModelRenderer::UnbindVoxelShaderTables()
{
    GLEntryTable::glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_1D, 0);
    GLEntryTable::glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_1D, 0);
    GLEntryTable::glActiveTexture(GL_TEXTURE0);
}
