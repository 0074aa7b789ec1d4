#pragma once

// The editor's process-wide settings block: the program's folders, the view
// colours and UI scale read from "config.txt", the GPU-edit switch, the
// variables behind most named settings (the setting key is noted beside each),
// the current colour index and palette selection, palette notes, camera slots,
// the material being edited and the voxel-shader argument table. One instance,
// g_editorGlobals, is built before main; "config.txt" overwrites part of it at
// start-up (LoadConfigFile).

#include "base/vec.h"
#include "editor/xs_args.h"
#include "platform/orbit_camera.h"
#include "scene/layer.h"
#include "scene/material.h"

#include <string>
#include <vector>

struct QD_EditorGlobals {
    static constexpr int kNoteCount = 32;
    static constexpr int kCameraSlots = 10;
    static constexpr int kXsArgCount = kXsArgSlots;

    // Every default; the folders below rootFolder ("/" appended when missing).
    explicit QD_EditorGlobals(const std::string& rootFolder);
    // The defaults for the folder of the program file.
    QD_EditorGlobals();

    // ---- Folders, each ending in "/" ----
    std::string m_rootFolder;
    std::string m_configFolder;    // config/
    std::string m_uiFolder;        // config/ui/
    std::string m_pluginFolder;    // plugin/      dir_plugin
    std::string m_xsShaderFolder;  // shader/      dir_xs_shader
    std::string m_modelFolder;     // vox/         dir_model
    std::string m_patternFolder;   // vox/         dir_pattern
    std::string m_paletteFolder;   // palette/     dir_palette
    std::string m_iblFolder;       // ibl/         dir_ibl
    std::string m_iblSearchFolder; // copy of m_iblFolder
    std::string m_importFolder;    // vox/         dir_import
    std::string m_exportFolder;    // export/      dir_export
    std::string m_snapshotFolder;  // export/      dir_snapshot

    // ---- "config.txt" values ----
    // Every float read from the file is a number within these before use
    // (one that is not a number keeps the value in force).
    static constexpr float kMinUiScale = 0.1f, kMaxUiScale = 8.0f;
    static constexpr float kMaxAmbient = 16.0f; // each component, from 0
    float m_uiScaleRange[2] = {0.5f, 4.0f};
    float m_uiScale = 1.0f;
    LRV_RGBA8 m_groundColor{60, 60, 60, 150};
    LRV_RGBA8 m_edgeColor{17, 17, 17, 255}; // rm_edge_col
    LRV_RGBA8 m_bgColor{38, 38, 38, 255};   // rm_bg_col
    float m_bgFade = 0.5f;
    float m_ambientColor[3] = {0.19f, 0.18f, 0.26f};
    int m_sparseBufferMB = 256;
    int m_denseBufferMB = 256;
    int m_gpuEdit = 1; // compute "gl" or "auto"
    // compute "auto": whole-model edits run on the CPU when the GL renderer
    // is a software one (its map programs are far slower than the CPU loops
    // there), else as map programs. Off when "compute" names the path itself
    // and after the "gl" toggle.
    int m_gpuEditAuto = 0;
    std::string m_renamePrefix = "-";
    std::string m_renameSuffix;

    // ---- Variables behind named settings ----
    int m_ptMode = 0;    // pt_mode
    int m_modelMode = 0; // model_mode
    int m_ptSv = 0;      // pt_sv
    int m_ptSpp = 1024;  // pt_spp

    std::string m_brushMode = "box";          // b_mode
    std::string m_brushType = "erase";        // b_type
    std::string m_brushGeo = "line";          // b_geo
    std::string m_brushMsel = "msel_rect";    // b_msel
    std::string m_brushXform = "move";        // b_xform
    std::string m_brushObj = "msel";          // b_obj
    std::string m_rememberedBrushType = "erase"; // restored when b_type is set empty

    int m_bFacePal = 1, m_bFaceCol = 1, m_bFace4 = 1;        // b_face_pal, b_face_col, b_face_4
    int m_bVoxVol = 1, m_bVoxSize = 1;                       // b_vox_vol, b_vox_size
    int m_bCenterFill = 1, m_bLineProj = 1;                  // b_center_fill, b_line_proj
    int m_bRselCol = 1, m_bRsel4 = 1;                        // b_rsel_col, b_rsel_4
    int m_bMirror[3] = {0, 0, 0};                            // b_mirror_x/y/z
    int m_bAxis[3] = {0, 0, 0};                              // b_axis_x/y/z
    int m_bModifySel = 0, m_bSwitchObj = 0, m_bDragRef = 0;  // b_modify_sel, b_switch_obj, b_drag_ref
    int m_bGizmo = 0, m_bVoxCube = 0, m_bCenterEven = 0;     // b_gizmo, b_vox_cube, b_center_even
    int m_bPattPal = 0, m_bRegion = 0;                       // b_patt_pal, b_region
    int m_bWrapSpace[3] = {0, 0, 0};                         // b_wrap_space_x/y/z
    int m_bObjWrapSpace[3] = {0, 0, 0};                      // b_obj_wrap_space_x/y/z

    std::string m_objectName; // oname
    int m_objectPos[3] = {0, 0, 0}; // opos_x/y/z

    QD_Layer m_layer; // copy of the current layer: lay_col, lay_name

    int m_aTime = 0;       // a_time
    float m_aSpeed = 16.0f; // a_speed
    int m_aMin = 0;        // a_min
    int m_aMax = 30;       // a_max

    int m_rmFlags = 0x6218; // rm_b_* (wire 0x8, ao 0x200, bo 0x2000, fade 0x4000, and 0x10)
    LRV_RGBA8 m_gridColor{17, 17, 17, 255};       // rm_grid_col
    LRV_RGBA8 m_selectionColor{255, 255, 255, 255}; // rm_sel_col
    int m_rmSpace = 10;                           // rm_space

    int m_ptFixFocus = 0, m_ptMod = 0, m_ptAuto = 1, m_ptBloom = 0; // pt_fix_focus, pt_mod, pt_auto, pt_bloom
    int m_photoSize[2] = {1024, 1024}; // pt_photo_w, pt_photo_h
    int m_animFrames[2] = {0, 10};     // pt_anim_f0, pt_anim_f1

    int m_saveFlags = -1; // save_* (every bit set)
    int m_exportSel = 0, m_exportLocal = 0;  // export_sel, export_local
    std::string m_exportFormat; // the key of the export format chosen last, offered first by the next export
    int m_importMatch = 1, m_importPattMatch = 1, m_importPalSel = 0; // import_match, import_patt_match, import_pal_sel

    int m_camSlot = 0;                       // cam_slot
    float m_camKey = 1.0f, m_camMouse = 1.0f; // cam_key, cam_mouse
    float m_camDx = 0.1f, m_camDy = 0.1f;     // cam_dx, cam_dy
    // Readout of the scene view's camera (written by the camera observer).
    int m_camMode = 0;                        // cam_mode
    float m_camPos[3] = {0.0f, 0.0f, 0.0f};   // cam_x, cam_y, cam_z: focus, or the eye of a free camera
    float m_camRot[3] = {0.0f, 0.0f, 0.0f};   // cam_rx, cam_ry, cam_rz
    float m_camFov = 45.0f;                   // cam_fov
    float m_camZoom = 0.0f;                   // cam_zoom

    qd_mtl_t m_material{}; // pt_mtl_t, pt_media, pt_rough ... (pt_ri and pt_sp 1.0)
    std::string m_ptPrim = "cube"; // pt_prim
    int m_xsIter = 1;              // xs_iter
    int m_filterAuto = 0;          // filter_auto

    // ---- Other shared state ----
    int m_colorIndex = 1;
    std::vector<int> m_paletteSelection;
    std::string m_notes[kNoteCount];
    R_OrbitCamera m_cameraSlots[kCameraSlots];
    int m_materialIndex = 0;
    // The loaded voxel shader: its argument slots (a fixed table, so that the
    // settings xs_arg_0 .. xs_arg_15 stay bound to the same value fields), its
    // GL program (0 = none) and its file.
    QD_XsArg m_xsArgs[kXsArgCount];
    unsigned int m_xsProgram = 0;
    std::string m_xsPath;
    std::string m_defaultExtension = "vox";
    int m_globalAnimation = 1;
    int m_newModelSize[3] = {40, 40, 40};
    int m_objectDrag = 0;
};

extern QD_EditorGlobals g_editorGlobals;

// A path whose first component is exactly "$" gets the root folder in its
// place; every backslash of the path becomes "/".
void ExpandRootPath(const QD_EditorGlobals& globals, std::string& path);

// Applies the sections view, render, model_editor and workspace of a
// "config.txt" to g_editorGlobals. A missing file leaves every default and
// prints nothing. Returns what became of the values that were not taken as
// written, one text each ("bg_fade 1e999 clamped to 1 (it takes 0 to 1)"),
// for the user to be told.
std::vector<std::string> LoadConfigFile(const std::string& path);
// The same on any settings block (the tests' seam).
std::vector<std::string> LoadConfigFile(QD_EditorGlobals& globals, const std::string& path);
// The same on the text of such a file.
std::vector<std::string> LoadConfigText(QD_EditorGlobals& globals, const char* text);
