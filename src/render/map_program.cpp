/*
 * Builds the fragment programs that compute a volume cell by cell into a flat 2D target. Each
 * fragment turns its position into a linear index and that into a cell: in a target 10 wide,
 * column 7 of row 5 is index 57, which in a 4 x 4 x 4 volume is cell (1, 2, 3). Cells outside
 * dst_bound get 0, the others the snippet's map() result divided by 255 and clamped to 0..1.
 */
#include "render/map_program.h"

#include "platform/program.h"
#include "render/gl_uniform.h"

int MapTargetRows(const int dims[3])
{
    // The cast comes first so that the whole product is formed in 64 bits; the division below
    // rounds up, so one cell more than a full row takes a second row.
    const long long n = (long long)dims[0] * dims[1] * dims[2];
    if (n <= 0)
        return 0;
    return int((n + kMapTargetWidth - 1) / kMapTargetWidth);
}

const char* const QD_MapVertexText = "void main( void ) { gl_Position = ftransform(); }\n";

// Integer division on floats. The half added in mod_f keeps floor() on the
// right side of a quotient that rounding left just below a whole number;
// mod_uvs never forms u + v*s, which could pass the 24 bits a float holds
// exactly.
const char* const QD_MapIndexHelpers = R"GLSL(
void mod_f( float v, float m, out float f, out float i )
{
    v += 0.5;
    i = floor( v / m );
    f = floor( v - i * m );
}
void mod_uvs( float u, float v, float s, float m, out float f, out float i )
{
    float fu, iu, fv, iv, fs, i_s, q;
    mod_f( u, m, fu, iu );
    mod_f( v, m, fv, iv );
    mod_f( s, m, fs, i_s );
    mod_f( fu + fv * fs, m, f, q );
    i = q + iu + iv * fs + i_s * fv + iv * i_s * m;
}
vec3 convert_loc_from_buffer_to_voxel( vec2 p, vec2 s, vec3 m )
{
    p = floor( p );
    float fx, ix, fy, iy;
    mod_uvs( p.x, p.y, s.x, m.x, fx, ix );
    mod_f( ix, m.y, fy, iy );
    return vec3( fx, fy, iy ) + 0.5;
}
vec2 convert_loc_from_voxel_to_buffer( vec3 p, vec2 s, vec3 m )
{
    p = floor( p );
    float fx, ix;
    mod_uvs( p.x + p.y * m.x, p.z, m.x * m.y, s.x, fx, ix );
    return vec2( fx, ix ) + 0.5;
}
)GLSL";

// Positions are in cells, scaled to texture coordinates by inv_vol_size. project_map takes the
// lowest of three projections, one per channel, repeating or clamping past 256 cells as the
// texture's wrap mode says.
const char* const QD_VolumeHeader = R"GLSL(
uniform sampler3D tex_a;
uniform sampler3D tex_s;
uniform sampler3D tex_t;
uniform sampler2D tex_p;
uniform vec3 inv_vol_size;
uniform vec3 vol_bound[2];
uniform vec3 tex_a_offset;
uniform vec3 tex_s_offset;
float volume( sampler3D tex, vec3 v )
{
    return texture3D( tex, v * inv_vol_size ).r;
}
float project_map( sampler2D tex, vec3 v )
{
    float r = texture2D( tex, v.yz / 256.0 ).r;
    float g = texture2D( tex, v.zx / 256.0 ).g;
    float b = texture2D( tex, v.xy / 256.0 ).b;
    return min( r, min( g, b ) );
}
)GLSL";

// Bounds are whole numbers with an exclusive maximum, so testing voxel
// centres against them inclusively admits exactly min <= cell < max.
const char* const QD_MapPrelude = R"GLSL(
uniform vec2 dst_buf_size;
uniform vec3 src_vol_size;
uniform vec3 dst_vol_size;
uniform vec3 src_bound[2];
uniform vec3 dst_bound[2];
float voxel( vec3 v )
{
    v = floor( v ) + 0.5;
    if ( clamp( v, src_bound[0], src_bound[1] ) != v )
        return 0.0;
    return floor( volume( tex_a, v ) * 255.0 + 0.5 );
}
float map( vec3 dst_p );
void main( void )
{
    vec3 dst_p = convert_loc_from_buffer_to_voxel( gl_FragCoord.xy, dst_buf_size, dst_vol_size );
    if ( clamp( dst_p, dst_bound[0], dst_bound[1] ) != dst_p ) {
        gl_FragColor = vec4( 0.0 );
        return;
    }
    gl_FragColor = vec4( clamp( map( dst_p ) / 255.0, 0.0, 1.0 ) );
}
)GLSL";

bool BuildMapStageProgram(GLuint* handle, const char* const* fragmentPieces)
{
    const char* const vertex[] = {QD_MapVertexText, nullptr};
    R_Program program;
    if (!program.BuildFromLines(vertex, fragmentPieces)) {
        // A failed build can leave a program object behind, and its id would be lost once the
        // handle is zeroed.
        if (program.program != 0)
            GLEntryTable::glDeleteProgram(program.program);
        *handle = 0;
        return false;
    }
    *handle = program.program;
    return true;
}

bool CompileMapProgram(GLuint* handle, const char* snippet)
{
    if (!handle)
        return false;
    // A program already built is kept without looking at the snippet; a failed build leaves 0, so
    // the next call tries again.
    if (*handle != 0)
        return true;
    // The order matters: the prelude calls the helpers and volume(), and only declares map(),
    // which the snippet has to define.
    const char* const fragment[] = {QD_MapIndexHelpers, "\n", QD_VolumeHeader, "\n", QD_MapPrelude, "\n",
                                    snippet ? snippet : "",  "\n", nullptr};
    return BuildMapStageProgram(handle, fragment);
}

// Admits no cell: minimum and maximum coincide on a whole number, while the shader tests cell
// centres, which end in .5.
const QD_IntBox kMapNothingBox(LRV_Vec3i(-1024, -1024, -1024), LRV_Vec3i(-1024, -1024, -1024));

void SetMapBoundUniform(const R_Uniforms& u, const char* name, const QD_IntBox& box)
{
    // Element 0 is the minimum and element 1 the maximum, as the shader's bound arrays expect; 0
    // to 4 on an axis admits centres 0.5 to 3.5, four cells.
    const float v[6] = {float(box.min[0]), float(box.min[1]), float(box.min[2]),
                        float(box.max[0]), float(box.max[1]), float(box.max[2])};
    u.Vec3Array(name, v, 2);
}
