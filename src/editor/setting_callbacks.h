#pragma once

// The change callbacks of the named settings that need only the editor: each
// is a function object run with the setting's binding after its text was
// converted into the variable (also when the conversion failed). Kinds:
//   ClampRestartSetting  clamp, flags to the running render action, document modified
//   RestartSetting       flags to the running render action, document modified
//   ClampSetting         clamp only
//   ClampPreviewSetting  clamp, the model editor's preview must be rebuilt
//   MarkPreviewSetting   the model editor's preview must be rebuilt
// and the per-key ones of the frame, the animation range, the object and
// layer readouts and the voxel-shader arguments. The callbacks that reach
// the path tracer or the scene view (the brush keys) live with them.
//
// A key whose value runs a command (the frame, the object and layer
// readouts) keeps no value the command did not take: refused, the readouts
// are read anew from the document and the key tells why (UI_MetaRef::
// refusal), which the window shows beside the value that was given.
//
// Clamp rule: value = min(max(value, lo), hi) in the variable's own type.

#include "base/vec.h"
#include "ui/content.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

class LRV_Command;
class QD_Env;
struct QD_XsArg;

using QD_SettingCallback = std::function<void(UI_MetaRef*)>;

template <typename T>
T ClampSettingValue(T value, T lo, T hi)
{
    return std::min(std::max(value, lo), hi);
}

// Hands flags to the running render action; nothing without one.
void QD_InvalidateTask(QD_Env& env, int flags);

QD_SettingCallback ClampRestartSetting(int lo, int hi, QD_Env* env, int flag);
QD_SettingCallback ClampRestartSetting(float lo, float hi, QD_Env* env, int flag);
QD_SettingCallback RestartSetting(QD_Env* env, int flag);
QD_SettingCallback ClampSetting(int lo, int hi);
QD_SettingCallback ClampSetting(float lo, float hi);
QD_SettingCallback ClampPreviewSetting(int lo, int hi, QD_Env* env);
QD_SettingCallback MarkPreviewSetting(QD_Env* env);

// "a_time": clamps to [0, 360], moves the document to that frame with the
// console's "astep set <frame>" command, then reports a frame change.
QD_SettingCallback FrameSetting(QD_Env* env);
// "a_min": clamps to [0, *last]; "a_max": clamps to [*first, 360]; both
// report a frame change.
QD_SettingCallback AnimFirstSetting(QD_Env* env, const int* last);
QD_SettingCallback AnimLastSetting(QD_Env* env, const int* first);
// "opos_x", "opos_y", "opos_z": the console's "opos <axis> <value>" on the
// selection.
QD_SettingCallback PositionSetting(QD_Env* env, char axis);
// "xs_arg_<i>" (bound to the record's value): the value cut to the record's
// decimals and clamped into its range, as a shader's header values are
// (RoundXsArgValue); the preview must be rebuilt.
QD_SettingCallback XsArgSetting(QD_Env* env, QD_XsArg* record);

// The commands that "oname", "lay_name" and "lay_col" build with their new
// value (a node name, the current layer's name and colour). They belong to
// the scene-command library, which supplies them to the registry; a missing
// factory leaves the key with its value only.
struct QD_SettingCommands {
    std::function<std::shared_ptr<LRV_Command>(const std::string& name)> nameNode;
    std::function<std::shared_ptr<LRV_Command>(const std::string& name)> layerName;
    std::function<std::shared_ptr<LRV_Command>(const LRV_RGBA8& colour)> layerColor;
};

// Builds the command from the variable's new value and runs it through the
// command hook and the history (no argument text).
QD_SettingCallback CommandSetting(QD_Env* env, std::function<std::shared_ptr<LRV_Command>(const std::string&)> make);
QD_SettingCallback CommandSetting(QD_Env* env, std::function<std::shared_ptr<LRV_Command>(const LRV_RGBA8&)> make);
