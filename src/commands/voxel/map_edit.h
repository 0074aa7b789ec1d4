#pragma once

// The GPU side of the whole-volume edits. Each edit that has a map program
// keeps one QD_EditProgram: the text of its map() function and the program
// handle it compiles to on first use (kept for the rest of the run; a failed
// compile leaves it 0 and is tried again next time). RunEditProgram makes one
// pass from the edited layer into the merge volume; it returns false whenever
// the pass did not produce the result (GPU editing off, no model renderer, a
// snippet that does not compile, a target the renderer could not use), and
// the edit then takes its CPU path.

#include "scene/int_box.h"

#include <functional>

class QD_Env;
struct QD_Volume;
struct R_Uniforms;

struct QD_EditProgram {
    const char* snippet;
    unsigned int handle = 0; // GL program name; 0 until compiled
    // The pass beats the CPU loop even on a software renderer (measured):
    // "compute auto" keeps it there.
    bool fastOnSoftware = false;
};

using QD_SetUniforms = std::function<void(const R_Uniforms&)>;

// Boxes are half-open (max exclusive), or inclusive when inclusive is set;
// destination keeps its size and receives every cell, 0 outside its box.
bool RunEditProgram(QD_Env* env, QD_EditProgram& program, const QD_SetUniforms& setUniforms,
                    const QD_Volume& source, QD_Volume& destination, const QD_IntBox& sourceBox,
                    const QD_IntBox& destinationBox, bool inclusive = false);

// The half-open box of a whole volume of this size.
QD_IntBox WholeBox(const LRV_Vec3i& size);
