#include "render/model_renderer_glsl.h"

// Values stay in texture units (colour index / 255). Where the preview has a
// value, a layer value becomes dot((a, t), op.xy) when the layer has a voxel
// there and t * op.z when it has none: attach (1, 0, 1) fills empty cells,
// erase (0, 0, 0) clears, paint (0, 1, 0) recolours, (1, 0, 0) keeps.
const char* const QD_ModelLayerHeader = R"GLSL(
#ifndef tex_mask
uniform vec4 tex_mask;
#endif
uniform vec3 a_op;
uniform vec3 s_op;
uniform vec3 t_op;
void voxel_layer( vec3 v, out float a, out float s, out float t )
{
    a = 0.0;
    s = 0.0;
    t = 0.0;
    v = floor( v ) + 0.5;
    if ( clamp( v, vol_bound[0], vol_bound[1] ) != v )
        return;
    if ( tex_mask.x != 0.0 )
        a = volume( tex_a, v - tex_a_offset );
    if ( tex_mask.y != 0.0 )
        s = volume( tex_s, v - tex_s_offset );
    if ( tex_mask.z != 0.0 )
        t = volume( tex_t, v );
    if ( tex_mask.w != 0.0 )
        t = project_map( tex_p, v );
    if ( t > 0.0 ) {
        a = a > 0.0 ? dot( vec2( a, t ), a_op.xy ) : t * a_op.z;
        s = s > 0.0 ? dot( vec2( s, t ), s_op.xy ) : t * s_op.z;
    }
}
)GLSL";

const char* const QD_ModelVolumeVertex =
    "varying vec3 v_p; void main( void ) { v_p = gl_Vertex.xyz; gl_Position = ftransform(); }\n";

// The ray runs from the eye (a point, or for orthographic views a direction
// with w = 0) through v_p. It is clipped to vol_bound and marched through the
// cells (QD_VolumeMarch). The hit is lit like the scene's faces:
// colour * (Le + (max(d, 0) + 0.8 max(-d, 0)) * 1.3), with optional shadow (a second march toward the light) and corner ambient
// occlusion; option_shading.z shows the palette colour as it stands.
// Selected voxels and voxels under a selecting preview (t_op.x 512) are
// tinted toward K_sel, voxels under a deselecting one (-512) darkened.
const char* const QD_ModelRayCells = R"GLSL(
varying vec3 v_p;
uniform vec4 eye;
#ifndef option_shading
uniform vec4 option_shading;
#endif
#ifndef option_line
uniform vec4 option_line;
#endif
uniform float frame_spacing;
uniform vec3 light;
uniform vec3 Le;
uniform vec3 K_grid;
uniform vec3 K_edge;
uniform vec3 K_sel;
uniform sampler1D tex_pal;

float cell_value( vec3 c, out float sel, out float pre )
{
    float a, s;
    voxel_layer( c + 0.5, a, s, pre );
    sel = s > 0.0 ? 1.0 : 0.0;
    return s > 0.0 ? s : a;
}

float occupied( vec3 c )
{
    float sel, pre;
    return cell_value( c, sel, pre ) > 0.0 ? 1.0 : 0.0;
}
)GLSL";

// Needs occupied( cell ) (1.0 for a cell that stops the ray) declared
// before it. The coarse pyramid tex_df (one texel per 4^3 voxels, the edge
// of the aligned empty cube in coarse cells, 0 when occupied; inv_df_size
// one over its size) lets the march cross whole empty blocks.
const char* const QD_VolumeMarch = R"GLSL(
uniform vec3 inv_df_size;
uniform sampler3D tex_df;

// Edge in voxels of the aligned empty block holding voxel v; 0 when its
// coarse cell holds something.
float empty_block( vec3 v )
{
    vec3 c = floor( v * 0.25 );
    return floor( texture3D( tex_df, ( c + 0.5 ) * inv_df_size ).r * 255.0 + 0.5 ) * 4.0;
}

// Marches o + d t (d of unit length, no zero component) over [t0, t1].
// axis is the axis of the last face crossed (the entry face on a hit).
bool march( vec3 o, vec3 d, float t0, float t1, inout float axis, out float t_hit, out vec3 cell )
{
    vec3 inv_d = 1.0 / d;
    vec3 ahead = step( 0.0, d );
    float t = t0;
    t_hit = t1;
    cell = vec3( 0.0 );
    for ( int i = 0; i < 1200; ++i ) {
        if ( t >= t1 )
            return false;
        vec3 v = floor( o + d * ( t + 0.0005 ) );
        float n = empty_block( v );
        vec3 lo;
        if ( n > 0.0 ) {
            lo = floor( v / n ) * n;
        } else {
            if ( occupied( v ) > 0.0 ) {
                t_hit = t;
                cell = v;
                return true;
            }
            lo = v;
            n = 1.0;
        }
        vec3 tb = ( lo + ahead * n - o ) * inv_d;
        float tn = min( tb.x, min( tb.y, tb.z ) );
        axis = tn == tb.x ? 0.0 : ( tn == tb.y ? 1.0 : 2.0 );
        t = max( tn, t + 0.0005 );
    }
    return false;
}

// Ray parameters where o + d t enters and leaves the box [lo, hi].
vec2 box_span( vec3 o, vec3 d, vec3 lo, vec3 hi, out float axis )
{
    vec3 ta = ( lo - o ) / d;
    vec3 tb = ( hi - o ) / d;
    vec3 tn = min( ta, tb );
    vec3 tf = max( ta, tb );
    float t0 = max( tn.x, max( tn.y, tn.z ) );
    float t1 = min( tf.x, min( tf.y, tf.z ) );
    axis = t0 == tn.x ? 0.0 : ( t0 == tn.y ? 1.0 : 2.0 );
    return vec2( t0, t1 );
}

vec3 axis_vector( float axis )
{
    return vec3( axis == 0.0 ? 1.0 : 0.0, axis == 1.0 ? 1.0 : 0.0, axis == 2.0 ? 1.0 : 0.0 );
}
)GLSL";

const char* const QD_ModelRayCaster = R"GLSL(
// Occlusion at the face corner between the side cells a and b and the
// diagonal cell c, all in the layer in front of the face.
float corner_occlusion( float a, float b, float c )
{
    return ( a > 0.0 && b > 0.0 ) ? 3.0 : a + b + c;
}

void main( void )
{
    vec3 o;
    vec3 d;
    if ( eye.w == 0.0 ) {
        d = normalize( eye.xyz );
        o = v_p - d * 2048.0;
    } else {
        o = eye.xyz;
        d = normalize( v_p - eye.xyz );
    }
    d = mix( d, vec3( 1e-6 ), vec3( lessThan( abs( d ), vec3( 1e-6 ) ) ) );

    float axis;
    vec2 span = box_span( o, d, vol_bound[0], vol_bound[1], axis );
    if ( span.x < 0.0 ) {
        // The eye is inside the box.
        span.x = 0.0;
        vec3 ad = abs( d );
        axis = ad.x >= ad.y && ad.x >= ad.z ? 0.0 : ( ad.y >= ad.z ? 1.0 : 2.0 );
    }
    if ( span.y <= span.x )
        discard;
    float t_hit;
    vec3 cell;
    if ( !march( o, d, span.x, span.y, axis, t_hit, cell ) )
        discard;

    vec3 e = axis_vector( axis );
    vec3 n = -e * sign( d );
    vec3 u = e.yzx;
    vec3 w = e.zxy;
    vec3 p = o + d * t_hit;
    vec3 local = clamp( p - cell, 0.0, 1.0 );
    float fu = dot( local, u );
    float fw = dot( local, w );

    float sel, pre;
    float value = cell_value( cell, sel, pre );
    float index = floor( value * 255.0 + 0.5 );
    vec3 colour = texture1D( tex_pal, ( index + 0.5 ) / 256.0 ).rgb;

    if ( option_shading.z <= 0.0 ) {
        float dl = dot( light, n );
        float lit = max( dl, 0.0 );
        if ( option_shading.y > 0.0 && dl > 0.0 ) {
            vec3 ld = mix( light, vec3( 1e-6 ), vec3( lessThan( abs( light ), vec3( 1e-6 ) ) ) );
            vec3 so = p + n * 0.001;
            float shadow_axis;
            vec2 shadow_span = box_span( so, ld, vol_bound[0], vol_bound[1], shadow_axis );
            float t_shadow;
            vec3 blocker;
            if ( march( so, ld, 0.0, shadow_span.y, shadow_axis, t_shadow, blocker ) )
                lit *= 0.25;
        }
        colour *= Le + ( lit + 0.8 * max( -dl, 0.0 ) ) * 1.3;
    }

    if ( option_shading.x > 0.0 || option_line.z > 0.0 ) {
        vec3 front = cell + n;
        float su0 = occupied( front - u );
        float su1 = occupied( front + u );
        float sw0 = occupied( front - w );
        float sw1 = occupied( front + w );
        if ( option_shading.x > 0.0 ) {
            float c00 = corner_occlusion( su0, sw0, occupied( front - u - w ) );
            float c10 = corner_occlusion( su1, sw0, occupied( front + u - w ) );
            float c01 = corner_occlusion( su0, sw1, occupied( front - u + w ) );
            float c11 = corner_occlusion( su1, sw1, occupied( front + u + w ) );
            float occ = mix( mix( c00, c10, fu ), mix( c01, c11, fu ), fw );
            colour *= 1.0 - 0.12 * occ;
        }
        if ( option_line.z > 0.0 ) {
            // An edge where the face ends: no neighbour beside it, or one in front of that.
            float eu0 = max( 1.0 - occupied( cell - u ), su0 );
            float eu1 = max( 1.0 - occupied( cell + u ), su1 );
            float ew0 = max( 1.0 - occupied( cell - w ), sw0 );
            float ew1 = max( 1.0 - occupied( cell + w ), sw1 );
            float width = clamp( max( fwidth( fu ), fwidth( fw ) ) * 1.5, 0.01, 0.2 );
            float edge = max( max( eu0 * step( fu, width ), eu1 * step( 1.0 - fu, width ) ),
                              max( ew0 * step( fw, width ), ew1 * step( 1.0 - fw, width ) ) );
            colour = mix( colour, K_edge, edge * 0.85 );
        }
    }

    if ( option_line.x > 0.0 ) {
        vec2 uv = vec2( dot( p, u ), dot( p, w ) );
        vec2 fd = max( max( abs( dFdx( uv ) ), abs( dFdy( uv ) ) ), vec2( 1e-6 ) );
        vec2 g = abs( uv - floor( uv + 0.5 ) ) / fd;
        float grid = min( smoothstep( 0.0, 3.0, min( g.x, g.y ) ) + 0.8, 1.0 );
        colour = mix( K_grid, colour, grid );
    }

    if ( sel > 0.0 )
        colour = mix( colour, K_sel, 0.35 );
    if ( pre > 0.0 && t_op.x > 0.0 )
        colour = mix( colour, K_sel, 0.5 );
    if ( pre > 0.0 && t_op.x < 0.0 )
        colour *= 0.5;

    vec4 clip = gl_ModelViewProjectionMatrix * vec4( p, 1.0 );
    float z = clip.z / clip.w;
    gl_FragDepth = 0.5 * ( gl_DepthRange.diff * z + gl_DepthRange.near + gl_DepthRange.far );
    gl_FragColor = vec4( colour, 1.0 );
}
)GLSL";

// The first visible voxel ends the search: solid regions cost one lookup.
const char* const QD_ModelCoarsePass = R"GLSL(
uniform float width;
void main( void )
{
    vec2 f = floor( gl_FragCoord.xy );
    float y = floor( ( f.x + 0.5 ) / width );
    float x = f.x - y * width;
    vec3 base = vec3( x, y, f.y ) * 4.0;
    float empty = 1.0;
    for ( int n = 0; n < 64; ++n ) {
        float fn = float( n );
        float k = floor( fn / 16.0 );
        float j = floor( ( fn - k * 16.0 ) / 4.0 );
        float i = fn - k * 16.0 - j * 4.0;
        float a, s, t;
        voxel_layer( base + vec3( i, j, k ) + 0.5, a, s, t );
        if ( a > 0.0 || s > 0.0 ) {
            empty = 0.0;
            break;
        }
    }
    gl_FragColor = vec4( empty / 255.0 );
}
)GLSL";

const char* const QD_ModelFrameVertex = "varying vec3 v_p; varying vec3 v_n; void main( void ) { v_p = gl_Vertex.xyz; "
                                        "v_n = gl_Normal; gl_Position = ftransform(); }\n";

// option_line: x lines every frame_spacing voxels, y the face borders (the
// box's edges), w faint lines at every voxel (faded out where voxels are
// small on screen). Lines keep their width in pixels.
const char* const QD_ModelFrameLines = R"GLSL(
varying vec3 v_p;
varying vec3 v_n;
uniform vec3 vol_size;
uniform float frame_spacing;
uniform vec4 option_line;
float lines( vec2 uv, float spacing )
{
    vec2 q = uv / spacing;
    vec2 fd = max( fwidth( q ), vec2( 1e-6 ) );
    vec2 g = abs( q - floor( q + 0.5 ) ) / fd;
    return 1.0 - smoothstep( 0.5, 1.5, min( g.x, g.y ) );
}
void main( void )
{
    vec3 an = abs( v_n );
    vec2 uv;
    vec2 extent;
    if ( an.x > 0.5 ) {
        uv = v_p.yz;
        extent = vol_size.yz;
    } else if ( an.y > 0.5 ) {
        uv = v_p.zx;
        extent = vol_size.zx;
    } else {
        uv = v_p.xy;
        extent = vol_size.xy;
    }
    vec2 fd = max( fwidth( uv ), vec2( 1e-6 ) );
    float alpha = 0.0;
    if ( option_line.w > 0.0 ) {
        float fade = 1.0 - smoothstep( 0.15, 0.35, max( fd.x, fd.y ) );
        alpha = max( alpha, 0.12 * fade * lines( uv, 1.0 ) );
    }
    if ( option_line.x > 0.0 )
        alpha = max( alpha, 0.35 * lines( uv, max( frame_spacing, 1.0 ) ) );
    if ( option_line.y > 0.0 ) {
        vec2 border = min( uv, extent - uv ) / fd;
        alpha = max( alpha, 0.8 * ( 1.0 - smoothstep( 1.0, 2.0, min( border.x, border.y ) ) ) );
    }
    if ( alpha <= 0.0 )
        discard;
    gl_FragColor = vec4( 0.55, 0.55, 0.55, alpha );
}
)GLSL";
