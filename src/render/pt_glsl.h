#pragma once

// The path tracer's GLSL: the shared vertex stage, the version line that
// opens every stage, and the fourteen fragment pieces the programs are put
// together from (pieces 1..14; entry 0 is unused):
//   1  common declarations            (trace, probe, bloom)
//   2  random numbers                 (trace, bloom)
//   3  sampling and colour helpers    (trace, bloom)
//   4  materials and scattering       (trace)
//   5  volume access                  (trace, probe)
//   6  voxel primitives               (trace, probe)
//   7  ray marching and the ground    (trace, probe)
//   8  lights and shadow rays         (trace)
//   9  sky, sun, atmosphere, image    (trace)
//  10  camera rays                    (trace, probe)
//  11  probe main                     (probe)
//  12  path-tracing main              (trace)
//  13  display: tone mapping          (display, whole)
//  14  bloom main                     (bloom)

extern const char* const QD_PtVersionLine;
extern const char* const QD_PtVertexShader;
extern const char* const QD_PtPieces[15];
