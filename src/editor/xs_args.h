#pragma once

// The argument slots of a voxel shader. A shader file is GLSL whose "//"
// comment header declares up to 16 float arguments between a line starting
// with xs_begin and one starting with xs_end, each on an arg line:
//
//   // xs_begin
//   // arg : { var : 'radius'  name : 'Radius'  range : '0 1'  value : '0.5'  step : '0.05'  precision : '2' }
//   // xs_end
//
// Every "//" line is read as a tree document (numbers quoted); a line the
// reader rejects declares nothing, and the next arg line takes the slot. The
// shared slots (the loaded shader's, in the editor globals) feed the settings
// xs_arg_0 .. xs_arg_15 and the rows of the "xs" panel.

#include <span>
#include <string>

struct QD_XsArg {
    int index = -1;     // the slot's own position when declared; -1 when not
    std::string name;   // GLSL variable (key var)
    std::string text;   // display name (key name)
    float rangeMin = 0.0f;
    float rangeMax = 1.0f;
    float value = 0.0f;
    float step = 0.1f;
    int format = 1;     // decimals, 0..3 (keys precision, decimal)
};

constexpr int kXsArgSlots = 16;

// value rounded down to the slot's decimals and clamped into its range
// (rangeMin wins). A value typed with exactly that many decimals keeps them,
// although it is not exact in binary: the scaled value is nudged up by a
// hair before the floor (0.29 with 2 decimals stays 0.29, 0.57 with 1 gives
// 0.5, -0.55 with 1 gives -0.6).
float RoundXsArgValue(const QD_XsArg& slot, float value);

// Resets every slot, then fills slots from the header of a shader's text (at
// most 16, and no more than slots holds).
void ParseXsArgs(const char* text, std::span<QD_XsArg> slots);
