/*
 * Builds the program for a user's voxel shader by joining helper, alias, uniform and argument
 * text, the user's source and a fixed runner into one fragment shader. The runner's main turns
 * each buffer pixel into a voxel position, writes zero outside the destination bounds and
 * otherwise stores what the user's map returns, converted from a display position to a colour
 * index.
 */
#include "render/voxel_shader.h"

#include "base/text.h"
#include "editor/xs_args.h"
#include "render/map_program.h"

#include <string>

namespace {

const char* const kAliases = R"GLSL(
#define iVolumeSize i_volume_size
#define iColorIndex i_color_index
#define iMirror i_mirror
#define iAxis i_axis
#define iArgs i_args
#define iFrame i_frame
#define iNumFrames i_num_frames
#define iRand i_rand
#define iIter i_iter
)GLSL";

const char* const kUniforms = R"GLSL(
uniform vec3 i_volume_size;
uniform float i_color_index;
uniform int i_num_color_sels;
uniform float i_color_sels[256];
uniform vec3 i_mirror;
uniform vec3 i_axis;
uniform float i_args[16];
uniform float i_frame;
uniform float i_num_frames;
uniform vec4 i_rand;
uniform float i_iter;
float voxel( vec3 v );
float color_sel( float k );
vec4 palette( float index );
)GLSL";

// The image buffer holds stored colour indices; the remap table's red
// channel turns an index into the position that shows it, its green channel
// a position back into the index stored.
const char* const kRunner = R"GLSL(
uniform vec2 i_image_buffer_size;
uniform vec3 i_volume_buffer_size;
uniform sampler2D i_tex_image_buffer;
uniform sampler1D i_tex_pal;
uniform sampler1D i_tex_remap;
uniform vec3 i_src_bound[2];
uniform vec3 i_dst_bound[2];
float voxel( vec3 v )
{
    v = floor( v ) + 0.5;
    if ( clamp( v, i_src_bound[0], i_src_bound[1] ) != v )
        return 0.0;
    vec2 t = convert_loc_from_voxel_to_buffer( v, i_image_buffer_size, i_volume_buffer_size ) / i_image_buffer_size;
    float r = texture2D( i_tex_image_buffer, t ).r;
    return floor( texture1D( i_tex_remap, ( r * 255.0 + 0.5 ) / 256.0 ).r * 255.0 + 0.5 );
}
vec4 palette( float index )
{
    return texture1D( i_tex_pal, ( floor( index ) + 0.5 ) / 256.0 );
}
float color_sel( float k )
{
    return i_color_sels[ int( clamp( k, 0.0, float( i_num_color_sels - 1 ) ) ) ];
}
void main( void )
{
    vec3 dst_p = convert_loc_from_buffer_to_voxel( gl_FragCoord.xy, i_image_buffer_size, i_volume_buffer_size );
    if ( clamp( dst_p, i_dst_bound[0], i_dst_bound[1] ) != dst_p ) {
        gl_FragColor = vec4( 0.0 );
        return;
    }
    float index = map( dst_p - i_dst_bound[0] );
    gl_FragColor = vec4( texture1D( i_tex_remap, ( index + 0.5 ) / 256.0 ).g );
}
)GLSL";

} // namespace

bool CompileVoxelShader(const char* source, GLuint* program, std::span<QD_XsArg> slots)
{
    // Parsed before the null test, so a call with a null program fills the slots without building
    // anything.
    ParseXsArgs(source, slots);
    if (!program)
        return false;
    std::string args;
    // A slot named radius with index 2 adds "float radius = i_args[2];", while a slot without a
    // name adds nothing.
    for (const QD_XsArg& slot : slots)
        if (!slot.name.empty())
            args += FormatString("float %s = i_args[%d];\n", slot.name.c_str(), slot.index);
    // Order matters: the arguments read i_args from kUniforms, the user's text can call voxel,
    // palette and color_sel through the prototypes there, and kRunner comes last because its main
    // calls map. The null pointer ends the list, so a null source becomes an empty string.
    const char* const fragment[] = {QD_MapIndexHelpers, "\n", kAliases, "\n", kUniforms, "\n", args.c_str(), "\n",
                                    source ? source : "", "\n", kRunner, "\n", nullptr};
    return BuildMapStageProgram(program, fragment);
}
