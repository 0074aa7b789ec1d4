#pragma once

// The table of named settings: every key the editor knows (196: 180 fixed
// keys and "xs_arg_0" to "xs_arg_15"), in registration order, each bound to
// its variable in the editor globals or the path tracer, with its type, its
// clamp range, its change callback and the restart flags the callback hands
// to the running render action. The table lives here, beside the tracer whose
// fields half of the keys bind; the callbacks that need only the editor are
// in editor/setting_callbacks.h.
//
// The callbacks that reach the tracer:
//   ClampMaterialSetting  the twelve material-panel keys: clamp, write the
//                         edited record into the tracer's material table,
//                         restart, document modified
//   "pt_sv", "pt_spp", "pt_image", "pt_prim", "pt_gamma", "pt_gd_col"
// and those that reach the scene view:
//   RefreshBrushSetting   the scene view chooses its brush again
//   BrushTypeSetting      brush-type memory, then as RefreshBrushSetting

#include "editor/setting_callbacks.h"

#include <string>
#include <vector>

class QD_Env;
class QD_PathTracer;
struct qd_mtl_t;

// Registers every key on the environment, attaches the views of its main
// window bound to them, indexes the variables by address and pushes every
// value to its views. The tracer keys need env.m_pathTracer; without a tracer
// they are left out. Touches no GL. Returns the keys in table order.
std::vector<std::string> QD_RegisterSettings(QD_Env& env, const QD_SettingCommands& commands = {});

// The material write of the material-panel keys: with "pt_mod" set, into
// entries 1 to 256; else, when the panel's index is not the current colour,
// into that entry (every entry 1 to 256 when it lies outside the table); else
// into the current colour, or into each selected palette index when there is
// a selection. Each written entry is validated.
void QD_WriteEditedMaterial(QD_PathTracer& tracer, const qd_mtl_t& record);

// The edited material (g_editorGlobals.m_material) written as above into the
// environment's path tracer, a running render restarted and the document
// marked changed without a history entry: what the material-panel keys and
// the material commands do after changing it.
void QD_ApplyEditedMaterial(QD_Env& env);

// The environment's scene view chooses its brush again from the brush
// settings (no temporary brush). Nothing without one.
void QD_RefreshBrush(QD_Env& env);

// The primitive kind of a "pt_prim" word, ignoring the case of A to Z:
// "cube" 0, "sphr" 1, "cyli" 2, "lego" 3, "clay" 4, "mc" 5; -1 for any other.
int QD_PrimitiveKindOfWord(const std::string& word);
// Those words, in kind order: the choices of "pt_prim" (case ignored).
const std::vector<std::string>& QD_PrimitiveWords();

// The words a brush key takes: those with which the scene view finds a
// brush (UI_SceneView::SettingsBrush).
struct QD_SettingChoices {
    std::string key;
    std::vector<std::string> words;
};
const std::vector<QD_SettingChoices>& QD_BrushSettingChoices();
