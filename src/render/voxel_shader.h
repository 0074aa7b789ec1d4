#pragma once

// Voxel shaders: user GLSL that defines "float map( vec3 v )" and computes a
// voxel volume one voxel at a time, laid out like a map program's destination
// (render/map_program.h). Around the user's text the program declares the
// index helpers, the aliases (iVolumeSize, iColorIndex, iMirror, iAxis,
// iArgs, iFrame, iNumFrames, iRand, iIter), the uniforms, one float per
// declared argument (its var name, holding i_args[slot]) and the runner:
//
//   float voxel( vec3 v )      the source colour at v, 0 outside the source
//   vec4 palette( float c )    the colour of colour value c
//   float color_sel( float k ) entry k of the palette selection (the current
//                              colour when nothing is selected)
//
// Colour values are palette display positions: a voxel of colour index c
// reads as the position that shows c, and a result p is stored as the colour
// index shown at p, so a shader returning voxel( v ) copies every voxel
// whatever the palette's order.

#include "platform/gl_entry.h"

#include <span>

struct QD_XsArg;

// The header's arguments into slots (see editor/xs_args.h), then the program
// built and linked. On failure the driver's log is printed, the program is
// deleted, *program is 0 and the result is false.
bool CompileVoxelShader(const char* source, GLuint* program, std::span<QD_XsArg> slots);
