// The model renderer's map-program runner: one screen quad over a target
// 4096 texels wide, one fragment per destination voxel, read back straight
// into the destination's cells.

#include "render/model_renderer.h"

#include "base/frustum.h"
#include "editor/model_editor.h"
#include "render/gl_uniform.h"
#include "render/map_program.h"
#include "scene/volume.h"

#include <algorithm>

namespace {

// A size of zero or less gives 0 instead of an infinity, so an empty source still uploads finite
// scales; a size of 40 gives 0.025.
float Inverse(int n)
{
    return n > 0 ? 1.0f / float(n) : 0.0f;
}

// Keeps a voxel of the source inside both slabs along axis[0] and axis[1],
// or, when it is not wholly inside them, inside all three cross slabs.
const char* const kSlabSnippet = R"GLSL(
uniform vec3 axis[3];
uniform vec2 extent[3];
uniform vec3 crossAxis[3];
uniform vec2 crossExtent[3];
float map( vec3 dst_p )
{
    if ( voxel( dst_p ) == 0.0 )
        return 0.0;
    vec3 c = dst_p;
    int inside = 0;
    for ( int k = 0; k < 2; ++k ) {
        vec3 n = axis[k];
        float r = 0.5 * ( abs( n.x ) + abs( n.y ) + abs( n.z ) );
        float d = abs( dot( c, n ) - extent[k].x );
        if ( d - r > extent[k].y )
            return 0.0;
        if ( d + r <= extent[k].y )
            inside += 1;
    }
    if ( inside == 2 )
        return 255.0;
    for ( int k = 0; k < 3; ++k ) {
        vec3 n = crossAxis[k];
        float r = 0.5 * ( abs( n.x ) + abs( n.y ) + abs( n.z ) );
        float d = abs( dot( c, n ) - crossExtent[k].x );
        if ( d - r > crossExtent[k].y )
            return 0.0;
    }
    return 255.0;
}
)GLSL";

// Keeps a voxel of the source inside four planes, or, when it is not wholly
// inside them, on the kept side of each axis position.
const char* const kPlaneSnippet = R"GLSL(
uniform vec4 plane[4];
uniform vec2 extent[3];
float map( vec3 dst_p )
{
    if ( voxel( dst_p ) == 0.0 )
        return 0.0;
    vec3 c = dst_p;
    int inside = 0;
    for ( int k = 0; k < 4; ++k ) {
        vec3 n = plane[k].xyz;
        float r = 0.5 * ( abs( n.x ) + abs( n.y ) + abs( n.z ) );
        float d = dot( c, n ) + plane[k].w;
        if ( d - r > 0.0 )
            return 0.0;
        if ( d + r <= 0.0 )
            inside += 1;
    }
    if ( inside == 4 )
        return 255.0;
    for ( int a = 0; a < 3; ++a ) {
        float d = c[a] - extent[a].x;
        if ( abs( d ) > 0.5 && extent[a].y < 1.5 && d * extent[a].y <= 0.0 )
            return 0.0;
    }
    return 255.0;
}
)GLSL";

} // namespace

// Gives the first count map targets storage of kMapTargetWidth by the rows that dims need, with
// count held to 0..2. When dims need no rows it returns with the targets as they were, so the
// runners test the row count themselves and look at the texture id afterwards.
void QD_ModelRenderer::FitMapTarget(const int dims[3], int count)
{
    const int rows = MapTargetRows(dims);
    if (rows <= 0)
        return;
    const int size[3] = {kMapTargetWidth, rows, 1};
    count = std::clamp(count, 0, 2);
    for (int i = 0; i < count; ++i) {
        R_Texture& t = m_mapTargets[i];
        // A target that already has this size is kept along with its old texels, so repeated
        // passes on volumes with the same row count allocate nothing. Whatever a pass doesn't
        // overwrite is left from the pass before.
        if (t.id != 0 && t.size[0] == size[0] && t.size[1] == size[1])
            continue;
        // Null pixels reserve storage without filling it: the texels are undefined until a pass
        // draws them or SetSubImage uploads them. One 8-bit channel is enough for a colour index.
        t.SetImage(GL_TEXTURE_2D, GL_R8, size, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        // Nearest filtering keeps the stored bytes exact; a blend of two colour indices would name
        // an unrelated colour. It also lets the texture work without mipmaps.
        SetTextureParams(t, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE, GL_NEAREST);
    }
}

// With both matrices at identity, the quad from -1 to 1 fills the viewport, and a viewport of the
// target's size makes that one fragment per texel. The matrices, the viewport and the two disabled
// states stay changed afterwards, so code that draws next has to set its own.
void QD_ModelRenderer::BeginMapPass(int rows)
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glViewport(0, 0, kMapTargetWidth, rows);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_MULTISAMPLE);
}

bool QD_ModelRenderer::RunMapProgram(const GLuint* program, const QD_Volume& src, QD_Volume& dst, QD_IntBox srcBound,
                                     QD_IntBox dstBound)
{
    if (!program || *program == 0 || m_mapFramebuffer == 0)
        return false;
    const int dims[3] = {dst.size[0], dst.size[1], dst.size[2]};
    const int rows = MapTargetRows(dims);
    if (rows <= 0)
        return false;
    FitMapTarget(dims, 1);
    const R_Texture& target = m_mapTargets[0];
    if (target.id == 0)
        return false;

    // The caller may be drawing into a framebuffer of its own, so the current one is remembered
    // and bound again on the failure path as well as after the draw.
    GLint previousFramebuffer = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previousFramebuffer);
    GLEntryTable::glBindFramebuffer(GL_FRAMEBUFFER, m_mapFramebuffer);
    GLEntryTable::glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target.id, 0);
    if (GLEntryTable::glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        GLEntryTable::glBindFramebuffer(GL_FRAMEBUFFER, GLuint(previousFramebuffer));
        return false;
    }

    BeginMapPass(rows);

    // The source is one of the editor's two layers, by identity, and only
    // while that layer has voxels.
    const R_Texture* source = nullptr;
    LRV_DGNode* sourceNode = nullptr;
    // A volume that is neither layer has no texture here, even if its cells equal a layer's.
    // source then stays null and the program is run with nothing to read.
    if (m_editor && &src == &m_editor->m_base && !m_editor->m_base.isEmpty) {
        source = &m_texA;
        sourceNode = &m_baseNode;
    } else if (m_editor && &src == &m_editor->m_selection && !m_editor->m_selection.isEmpty) {
        source = &m_texS;
        sourceNode = &m_selectionNode;
    }
    // Without a source texture the caller's box must not reach the program, or it would sample
    // whatever unit 1 holds. An empty box takes the same replacement.
    if (!source || srcBound.IsEmpty())
        srcBound = kMapNothingBox;
    if (dstBound.IsEmpty())
        dstBound = kMapNothingBox;

    const R_Uniforms u(*program);
    // The reciprocals belong to the source, while the target's layout below follows dst: a source
    // of 40 x 20 x 10 gives 0.025, 0.05 and 0.1.
    u.Vec3("inv_vol_size", Inverse(src.size[0]), Inverse(src.size[1]), Inverse(src.size[2]));
    u.Vec2("dst_buf_size", float(kMapTargetWidth), float(rows));
    u.Vec3("src_vol_size", float(src.size[0]), float(src.size[1]), float(src.size[2]));
    u.Vec3("dst_vol_size", float(dims[0]), float(dims[1]), float(dims[2]));
    SetMapBoundUniform(u, "src_bound", srcBound);
    SetMapBoundUniform(u, "dst_bound", dstBound);
    u.Int("tex_a", 1);
    if (sourceNode) {
        // The texture must hold the layer as it is now.
        sourceNode->Update();
        // Unit 1 has to agree with the value given to tex_a above. Unit 0 is made active again
        // because the plain glBindTexture calls elsewhere expect it.
        GLEntryTable::glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_3D, source->id);
        GLEntryTable::glActiveTexture(GL_TEXTURE0);
    }

    m_batch.SetScreenQuad(-1, -1, 1, 1);
    m_batch.Draw();

    GLEntryTable::glBindFramebuffer(GL_FRAMEBUFFER, GLuint(previousFramebuffer));
    if (sourceNode) {
        GLEntryTable::glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_3D, 0);
        GLEntryTable::glActiveTexture(GL_TEXTURE0);
    }

    // Texel order is voxel order: byte L of the read-back is voxel L. The
    // texels past the last voxel are read into scratch room and cut off.
    const size_t voxels = size_t(dims[0]) * size_t(dims[1]) * size_t(dims[2]);
    // glGetTexImage writes the whole target, so the buffer must have room for all rows or it would
    // be overrun. A 40 x 40 x 40 volume has 64000 voxels; in 16 rows of 4096 the read-back is
    // 65536 bytes and the last 1536 are dropped. A row length divisible by 4 also means that GL's
    // default pack alignment adds no padding.
    dst.cells.resize(size_t(kMapTargetWidth) * size_t(rows));
    GLEntryTable::glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, target.id);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RED, GL_UNSIGNED_BYTE, dst.cells.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    dst.cells.resize(voxels);
    return true;
}

// For callers whose boxes include their last voxel: such a box from 0 to 9 covers ten voxels,
// while RunMapProgram expects a max one past the end.
bool QD_ModelRenderer::RunMapProgramOnBoxes(const GLuint* program, const QD_Volume& src, QD_Volume& dst,
                                            QD_IntBox srcBound, QD_IntBox dstBound)
{
    return RunMapProgram(program, src, dst, QD_IntBox::FromInclusive(srcBound), QD_IntBox::FromInclusive(dstBound));
}

// Picks the slab or the plane snippet by params.orientedBox and sets that snippet's own uniforms
// before the shared runner adds the volume ones. The two program names are static, so they are
// shared by all renderers and outlive any one of them.
bool QD_ModelRenderer::RunAxisSlabPass(const QD_Volume& src, QD_Volume& dst, const QD_AxisSlabParams& params)
{
    static GLuint slabProgram = 0;
    static GLuint planeProgram = 0;
    GLuint* program = params.orientedBox ? &slabProgram : &planeProgram;
    if (!CompileMapProgram(program, params.orientedBox ? kSlabSnippet : kPlaneSnippet))
        return false;
    const R_Uniforms u(*program);
    if (params.orientedBox) {
        u.Vec3Array("axis", &params.axis[0][0], 3);
        // Here extent holds a slab's centre and half width. With an axis of (1, 0, 0), r is 0.5;
        // for a half width of 4, a voxel 4.4 from the centre is kept for the cross test (3.9 <= 4)
        // and one at 4.6 is dropped.
        u.Vec2Array("extent", &params.extent[0][0], 3);
        u.Vec3Array("crossAxis", &params.crossAxis[0][0], 3);
        u.Vec2Array("crossExtent", &params.crossExtent[0][0], 3);
    } else {
        u.Vec4Array("plane", &params.plane[0][0], 4);
        // Under the same name, extent here holds a position and a side: 1 keeps voxels above the
        // position, -1 those below, and 1.5 or more switches the test off for that axis. Voxels
        // within 0.5 of the position pass either way.
        u.Vec2Array("extent", &params.extent[0][0], 3);
    }
    const QD_IntBox srcBound(LRV_Vec3i(0, 0, 0), src.size);
    const QD_IntBox dstBound(LRV_Vec3i(0, 0, 0), dst.size);
    const bool ran = RunMapProgram(program, src, dst, srcBound, dstBound);
    GLEntryTable::glUseProgram(0);
    return ran;
}

// Translates a frustum into the parameters of the overload above. An orthographic one is described
// by its axes, a perspective one by four side planes, and just the fields that the chosen snippet
// reads need to be filled.
bool QD_ModelRenderer::RunAxisSlabPass(const QD_Volume& src, QD_Volume& dst, const LRV_Frustum& frustum)
{
    if (m_mapFramebuffer == 0)
        return false;
    QD_AxisSlabParams params;
    params.orientedBox = frustum.orthographic;
    if (frustum.orthographic) {
        for (int k = 0; k < 3; ++k)
            for (int i = 0; i < 3; ++i) {
                params.axis[k][i] = frustum.basis[k][i];
                params.crossAxis[k][i] = frustum.crossAxes[k][i];
            }
    } else {
        for (int k = 0; k < 4; ++k)
            std::copy(frustum.planes[k], frustum.planes[k] + 4, params.plane[k]);
    }
    // The pairs are copied in both cases, because extent is read by both snippets; crossExtent
    // matters to the slab one alone.
    for (int k = 0; k < 3; ++k) {
        std::copy(frustum.axisPairs[k], frustum.axisPairs[k] + 2, params.extent[k]);
        std::copy(frustum.crossPairs[k], frustum.crossPairs[k] + 2, params.crossExtent[k]);
    }
    return RunAxisSlabPass(src, dst, params);
}
