/*
 * Binds named setting keys to variables in the editor globals and the path tracer, many with a
 * callback that clamps the new value, passes it on and asks the render task to restart.
 * QD_RegisterSettings drives it, calling the Add helpers in table order on one registrar and
 * leaving out those that bind tracer fields when there is no tracer. The callbacks run later, once
 * the variable holds its new value, and keep raw pointers to the environment and the tracer, so
 * both must outlive them. Material edits share one path: edited record, tracer table, restart,
 * modified mark.
 */
#include "render/setting_keys.h"

#include "base/text.h"
#include "editor/editor_globals.h"
#include "editor/env.h"
#include "editor/render_automata.h"
#include "editor/settings_registry.h"
#include "render/path_tracer.h"
#include "render/pt_scene.h"
#include "render/scene_view.h"
#include "scene/material.h"
#include "scene/vox_file.h"
#include "ui/window.h"

namespace {

using Flag = RenderRestartFlag;

// The class of a primitive kind: a change of class needs a new scene upload.
int PrimitiveClass(int kind)
{
    // Kinds of one class can replace each other without an upload: sphere and cylinder are both 3,
    // clay and marching cubes both 2. A kind with no case falls into class 0, so a new kind with
    // scene data of its own needs a case.
    switch (kind) {
    case kPrimBrick:
        return 1;
    case kPrimClay:
    case kPrimMarchingCubes:
        return 2;
    case kPrimSphere:
    case kPrimCylinder:
        return 3;
    default:
        return 0;
    }
}

// The ref goes unused because the brush is chosen from the settings in the globals, which already
// hold the new value.
QD_SettingCallback RefreshBrushSetting(QD_Env* env)
{
    return [env](UI_MetaRef*) { QD_RefreshBrush(*env); };
}

// "b_type": an empty value takes the remembered type back; any other value
// but exactly "resize" becomes the remembered type.
QD_SettingCallback BrushTypeSetting(QD_Env* env, std::string* remembered)
{
    // Leaving out "resize" lets an empty value return to the tool used before it: "paint", then
    // "resize", then "" ends on "paint". The type is settled before the refresh, since the brush
    // is chosen from it.
    return [env, remembered](UI_MetaRef* ref) {
        std::string& type = *static_cast<std::string*>(ref->value);
        if (type.empty())
            type = *remembered;
        else if (type != "resize")
            *remembered = type;
        QD_RefreshBrush(*env);
    };
}

// T is deduced from the limits and is also the type the untyped value pointer is cast to, so the
// limits must have exactly the variable's type. A float variable given the limits 0 and 1 would
// have its bits read as an int.
template <typename T>
QD_SettingCallback ClampMaterialSetting(T lo, T hi, QD_Env* env)
{
    return [lo, hi, env](UI_MetaRef* ref) {
        T& v = *static_cast<T*>(ref->value);
        v = ClampSettingValue(v, lo, hi);
        QD_ApplyEditedMaterial(*env);
    };
}

// Registered with or without a tracer, hence the null test. The tracer learns the mode before the
// restart is requested, and SCENE asks for a new upload with it.
QD_SettingCallback SparseSetting(QD_Env* env, QD_PathTracer* tracer)
{
    return [env, tracer](UI_MetaRef* ref) {
        if (tracer)
            tracer->SetSparse(*static_cast<int*>(ref->value) != 0);
        QD_InvalidateTask(*env, Flag::RESTART | Flag::SCENE);
    };
}

// The limited value is written back even without a tracer, so 10 reads as 64 afterwards. No
// restart is requested; the new limit is just handed to the tracer.
QD_SettingCallback SampleLimitSetting(QD_PathTracer* tracer)
{
    return [tracer](UI_MetaRef* ref) {
        int& spp = *static_cast<int*>(ref->value);
        spp = ClampSettingValue(spp, 64, 100000);
        if (tracer)
            tracer->SetSampleLimit(spp);
    };
}

// Uses the tracer without a test, so it may be registered only when one exists. Each side is
// limited on its own, which can change the proportions: 4096 by 1024 becomes 2048 by 1024.
QD_SettingCallback ImageSizeSetting(QD_Env* env, QD_PathTracer* tracer)
{
    return [env, tracer](UI_MetaRef* ref) {
        LRV_Vec2i& size = *static_cast<LRV_Vec2i*>(ref->value);
        size = LRV_Vec2i(ClampSettingValue(size[0], 16, 2048), ClampSettingValue(size[1], 16, 2048));
        tracer->SetImageSize(size[0], size[1]);
        QD_InvalidateTask(*env, Flag::RESTART | Flag::CLEAR);
    };
}

// An unknown word, or the kind the tracer's scene already has, ends the callback without a
// restart.
QD_SettingCallback PrimitiveSetting(QD_Env* env, QD_PathTracer* tracer)
{
    return [env, tracer](UI_MetaRef* ref) {
        const int kind = QD_PrimitiveKindOfWord(*static_cast<std::string*>(ref->value));
        if (kind < 0 || !tracer || kind == tracer->scene->kind)
            return;
        // Worked out before SetPrimitive, while the scene still has its old kind. From "sphr" to
        // "cyli" the class stays 3 and a plain restart is enough; from "cube" to "lego" it goes
        // from 0 to 1 and SCENE is added.
        const bool classChanged = PrimitiveClass(kind) != PrimitiveClass(tracer->scene->kind);
        tracer->SetPrimitive(kind);
        QD_InvalidateTask(*env, classChanged ? Flag::RESTART | Flag::SCENE : Flag::RESTART);
    };
}

// Marks the document modified as well, which the sample limit, image size and ground colour
// callbacks do not do. Needs a tracer.
QD_SettingCallback GammaSetting(QD_Env* env, QD_PathTracer* tracer)
{
    return [env, tracer](UI_MetaRef* ref) {
        tracer->SetGamma(*static_cast<float*>(ref->value));
        QD_InvalidateTask(*env, Flag::RESTART | Flag::CLEAR);
        env->m_history.MarkModified();
    };
}

// The bound variable is already a tracer field, yet the colour also goes through SetGroundColor,
// which a plain RestartSetting would leave out. Needs a tracer.
QD_SettingCallback GroundColourSetting(QD_Env* env, QD_PathTracer* tracer)
{
    return [env, tracer](UI_MetaRef* ref) {
        tracer->SetGroundColor(*static_cast<LRV_RGBA8*>(ref->value));
        QD_InvalidateTask(*env, Flag::RESTART);
    };
}

// The tracer's keys, in table order around the editor's.
void AddTracerSettings(QD_SettingsRegistrar& r, QD_Env* env, QD_PathTracer& t)
{
    // The limits are float parameters, so whole numbers such as 1 and 360 are converted before
    // ClampRestartSetting sees them. pt_env and pt_proj bypass this helper because they pass int
    // limits.
    auto restart = [&](const char* key, auto* variable, float lo, float hi, int flag) {
        r.Add(key, variable, ClampRestartSetting(lo, hi, env, flag));
    };
    restart("pt_fov", &t.pt_fov, 1, 360, Flag::RESTART | Flag::CLEAR);
    restart("pt_dof", &t.pt_dof, 0, 1, Flag::DOF);
    restart("pt_blade_num", &t.pt_blade_num, 0, 8, Flag::DOF | Flag::FILTER);
    restart("pt_blade_rot", &t.pt_blade_rot, -180, 180, Flag::DOF | Flag::FILTER);
    restart("pt_focus", &t.pt_focus, 0, 9999, Flag::RESTART);
    // DISPLAY without RESTART: this key and the next two, like pt_bg_col further down, do not ask
    // for the render to begin again.
    restart("pt_expo", &t.pt_expo, 0.1f, 30, Flag::DISPLAY);
    restart("pt_vig", &t.pt_vig, 0, 2, Flag::DISPLAY);
    restart("pt_bloom_mix", &t.pt_bloom_mix, 0, 1, Flag::DISPLAY);
    restart("pt_bloom_sca", &t.pt_bloom_sca, 0, 1, Flag::FILTER);
    restart("pt_bloom_asp", &t.pt_bloom_asp, 0, 1, Flag::FILTER);
    restart("pt_bloom_thr", &t.pt_bloom_thr, 0, 100, Flag::FILTER);
    restart("pt_sun_p", &t.pt_sun_p, -90, 90, Flag::RESTART | Flag::CLEAR);
    restart("pt_sun_y", &t.pt_sun_y, 0, 360, Flag::RESTART | Flag::CLEAR);
    restart("pt_sun_area", &t.pt_sun_area, 0, 1, Flag::RESTART);
    restart("pt_isun", &t.pt_isun, 0, 5, Flag::RESTART);
    restart("pt_isky", &t.pt_isky, 0, 5, Flag::RESTART);
    restart("pt_ibl_i", &t.pt_ibl_i, 0, 5, Flag::RESTART);
    restart("pt_ibl_rot", &t.pt_ibl_rot, 0, 360, Flag::RESTART | Flag::CLEAR);
    r.Add("pt_ibl_name", &t.pt_ibl_name);
    r.Add("pt_env", &t.pt_env, ClampRestartSetting(0, 2, env, Flag::RESTART));
    r.Add("pt_proj", &t.pt_proj, ClampRestartSetting(0, 2, env, Flag::RESTART | Flag::CLEAR));
    restart("pt_ray_d", &t.pt_ray_d, 0, 1, Flag::RESTART);
    restart("pt_o3_d", &t.pt_o3_d, 0, 1, Flag::RESTART);
    restart("pt_mie_d", &t.pt_mie_d, 0, 1, Flag::RESTART);
    restart("pt_mie_g", &t.pt_mie_g, -0.9f, 0.9f, Flag::RESTART);
    restart("pt_fog_et", &t.pt_fog_et, 0, 9999, Flag::RESTART);
    restart("pt_fog_eg", &t.pt_fog_eg, -0.9f, 0.9f, Flag::RESTART);
    // The first entry spells out std::pair to give the list its element type, and the others can
    // then be bare braces. A field of another type cannot join the list and needs its own Add.
    for (auto [key, colour] : {std::pair{"pt_sun_col", &t.pt_sun_col}, {"pt_sky_col", &t.pt_sky_col},
                               {"pt_ray_col", &t.pt_ray_col}, {"pt_o3_col", &t.pt_o3_col},
                               {"pt_mie_col", &t.pt_mie_col}, {"pt_fog_col", &t.pt_fog_col},
                               {"pt_grid_col", &t.pt_grid_col}, {"pt_edge_col", &t.pt_edge_col}})
        r.Add(key, colour, RestartSetting(env, Flag::RESTART));
    r.Add("pt_bg_col", &t.pt_bg_col, RestartSetting(env, Flag::DISPLAY));
    r.Add("pt_gd_col", &t.pt_gd_col, GroundColourSetting(env, &t));
    r.Add("pt_gamma", &t.pt_gamma, GammaSetting(env, &t));
}

void AddTracerSwitches(QD_SettingsRegistrar& r, QD_Env* env, QD_PathTracer& t)
{
    r.Add("pt_sun_disk", &t.pt_sun_disk, RestartSetting(env, Flag::RESTART));
    r.Add("pt_aces", &t.pt_aces, RestartSetting(env, Flag::DISPLAY));
    for (auto [key, variable] : {std::pair{"pt_jit", &t.pt_jit}, {"pt_px", &t.pt_px}, {"pt_tr", &t.pt_tr},
                                 {"pt_mis_ggx", &t.pt_mis_ggx}, {"pt_mis_cloud", &t.pt_mis_cloud}})
        r.Add(key, variable, RestartSetting(env, Flag::RESTART));
    // The lower limits differ: pt_bounce_d may go down to 0, while a 2 given to pt_bounce_sp or
    // pt_bounce_sc becomes 5.
    r.Add("pt_bounce_d", &t.pt_bounce_d, ClampRestartSetting(0, 15, env, Flag::RESTART));
    r.Add("pt_bounce_sp", &t.pt_bounce_sp, ClampRestartSetting(5, 15, env, Flag::RESTART));
    r.Add("pt_bounce_sc", &t.pt_bounce_sc, ClampRestartSetting(5, 15, env, Flag::RESTART));
    r.Add("pt_clamp", &t.pt_clamp, ClampRestartSetting(0.0f, 9999.0f, env, Flag::RESTART));
    for (auto [key, variable] : {std::pair{"pt_ws_x", &t.pt_ws_x}, {"pt_ws_y", &t.pt_ws_y}, {"pt_ws_z", &t.pt_ws_z}})
        r.Add(key, variable, ClampRestartSetting(0.1f, 10.0f, env, Flag::RESTART | Flag::CLEAR));
    r.Add("pt_cell", &t.pt_cell, ClampRestartSetting(0.0f, 1.0f, env, Flag::RESTART | Flag::CLEAR));
    r.Add("pt_hor_et", &t.pt_hor_et, ClampRestartSetting(0.0f, 1.0f, env, Flag::RESTART));
    r.Add("pt_grid_spa", &t.pt_grid_spa, ClampRestartSetting(1, 1024, env, Flag::RESTART | Flag::CLEAR));
    r.Add("pt_grid_w", &t.pt_grid_w, ClampRestartSetting(0.01f, 10.0f, env, Flag::RESTART | Flag::CLEAR));
    r.Add("pt_edge_w", &t.pt_edge_w, ClampRestartSetting(0.01f, 10.0f, env, Flag::RESTART | Flag::CLEAR));
    r.Add("pt_spin_frames", &t.pt_spin_frames, ClampRestartSetting(1, 3600, env, Flag::NONE));
    r.Add("pt_spin_angle", &t.pt_spin_angle, ClampRestartSetting(0.0f, 360.0f, env, Flag::RESTART));
    r.Add("pt_spin_blur", &t.pt_spin_blur, ClampRestartSetting(0.0f, 1.0f, env, Flag::RESTART));
}

void AddTracerFlags(QD_SettingsRegistrar& r, QD_Env* env, QD_PathTracer& t)
{
    // Nine keys share this one int; the template argument tells which bit a key stands for.
    int* flags = &t.pt_flags;
    r.AddFlag<kPtEdge>("pt_b_edge", flags, RestartSetting(env, Flag::RESTART));
    r.AddFlag<kPtGrid>("pt_b_grid", flags, RestartSetting(env, Flag::RESTART));
    r.AddFlag<kPtShadow>("pt_b_sw", flags, RestartSetting(env, Flag::RESTART));
    r.AddFlag<kPtGround>("pt_b_gd", flags, RestartSetting(env, Flag::RESTART));
    r.AddFlag<kPtBgAlpha>("pt_b_bg_a", flags, RestartSetting(env, Flag::RESTART));
    r.AddFlag<kPtBgColour>("pt_b_bg_c", flags, RestartSetting(env, Flag::RESTART));
    r.AddFlag<kPtAntiAlias>("pt_b_aa", flags, RestartSetting(env, Flag::RESTART));
    r.AddFlag<kPtGroundGrid>("pt_b_gd_grid", flags, RestartSetting(env, Flag::RESTART));
    r.AddFlag<kPtMotion>("pt_b_motion", flags, RestartSetting(env, Flag::RESTART));
}

void AddMaterialPanel(QD_SettingsRegistrar& r, QD_Env* env)
{
    // The keys bind the record being edited in the editor globals, not an entry of the tracer's
    // table, so they exist without a tracer too. ClampMaterialSetting carries each change on to
    // the table.
    qd_mtl_t& m = g_editorGlobals.m_material;
    r.Add("pt_mtl_t", &m.type, ClampMaterialSetting(0, 5, env));
    r.Add("pt_media", &m.mediaType, ClampMaterialSetting(0, 3, env));
    // The limits are stored as floats, so every row gets the float version of
    // ClampMaterialSetting; the two keys with int limits stay outside for that reason. A pt_g of
    // 1.5 ends as 0.9, a pt_ri of 0 as 1.
    const struct {
        const char* key;
        int param;
        float lo, hi;
    } params[] = {
        {"pt_rough", kMtlRough, 0, 1},   {"pt_metal", kMtlMetal, 0, 1}, {"pt_trans", kMtlTrans, 0, 1},
        {"pt_ri", kMtlRi, 1, 10},        {"pt_sp", kMtlSp, 0.1f, 10},   {"pt_g", kMtlG, -0.9f, 0.9f},
        {"pt_d", kMtlD, 0, 9999},        {"pt_emit", kMtlEmit, 0, 1},   {"pt_flux", kMtlFlux, 0, 4},
        {"pt_ldr", kMtlLdr, 0, 1},
    };
    for (const auto& p : params)
        r.Add(p.key, &m.params[p.param], ClampMaterialSetting(p.lo, p.hi, env));
}

void AddCameraAndShader(QD_SettingsRegistrar& r, QD_Env* env)
{
    QD_EditorGlobals& g = g_editorGlobals;
    r.Add("cam_slot", &g.m_camSlot, ClampSetting(0, QD_EditorGlobals::kCameraSlots - 1));
    // From cam_mode to cam_zoom there is no callback: a new value is stored as given, without
    // limits.
    r.Add("cam_mode", &g.m_camMode);
    r.Add("cam_x", &g.m_camPos[0]);
    r.Add("cam_y", &g.m_camPos[1]);
    r.Add("cam_z", &g.m_camPos[2]);
    r.Add("cam_rx", &g.m_camRot[0]);
    r.Add("cam_ry", &g.m_camRot[1]);
    r.Add("cam_rz", &g.m_camRot[2]);
    r.Add("cam_fov", &g.m_camFov);
    r.Add("cam_zoom", &g.m_camZoom);
    r.Add("cam_key", &g.m_camKey, ClampSetting(0.01f, 100.0f));
    r.Add("cam_mouse", &g.m_camMouse, ClampSetting(0.01f, 3.0f));
    r.Add("cam_dx", &g.m_camDx, ClampSetting(0.01f, 10.0f));
    r.Add("cam_dy", &g.m_camDy, ClampSetting(0.01f, 10.0f));
    r.Add("xs_iter", &g.m_xsIter, ClampSetting(1, 64));
    // The key binds the slot's value, while the callback gets the whole slot and so can use its
    // other fields too.
    for (int i = 0; i < QD_EditorGlobals::kXsArgCount; ++i)
        r.Add(FormatString("xs_arg_%d", i), &g.m_xsArgs[i].value, XsArgSetting(env, &g.m_xsArgs[i]));
}

void AddModelView(QD_SettingsRegistrar& r)
{
    QD_EditorGlobals& g = g_editorGlobals;
    // The nine rm_b keys are bits of m_rmFlags, given by number, so a mask changed here must also
    // change wherever the flags are read. With just rm_b_edge and rm_b_wire on, the value is 0x1 |
    // 0x8 = 0x9.
    int* flags = &g.m_rmFlags;
    r.AddFlag<0x1>("rm_b_edge", flags);
    r.AddFlag<0x2>("rm_b_grid", flags);
    r.AddFlag<0x400>("rm_b_sw", flags);
    r.AddFlag<0x200>("rm_b_ao", flags);
    r.AddFlag<0x800>("rm_b_const", flags);
    r.AddFlag<0x4>("rm_b_frame", flags);
    r.AddFlag<0x8>("rm_b_wire", flags);
    r.AddFlag<0x2000>("rm_b_bo", flags);
    r.AddFlag<0x4000>("rm_b_fade", flags);
    r.Add("rm_space", &g.m_rmSpace, ClampSetting(1, 128));
    r.Add("rm_grid_col", &g.m_gridColor);
    r.Add("rm_edge_col", &g.m_edgeColor);
    r.Add("rm_bg_col", &g.m_bgColor);
    r.Add("rm_sel_col", &g.m_selectionColor);
}

void AddBrushes(QD_SettingsRegistrar& r, QD_Env* env)
{
    QD_EditorGlobals& g = g_editorGlobals;
    r.Add("b_msel", &g.m_brushMsel, RefreshBrushSetting(env));
    r.Add("b_xform", &g.m_brushXform, RefreshBrushSetting(env));
    r.Add("b_geo", &g.m_brushGeo, RefreshBrushSetting(env));
    r.Add("b_obj", &g.m_brushObj, RefreshBrushSetting(env));
    r.Add("b_mode", &g.m_brushMode, RefreshBrushSetting(env));
    r.Add("b_type", &g.m_brushType, BrushTypeSetting(env, &g.m_rememberedBrushType));
    // Attached from the shared table, which keeps the accepted words in one place. The case
    // argument stays at its default here, while pt_prim passes true.
    for (const QD_SettingChoices& c : QD_BrushSettingChoices())
        r.Choices(c.key, c.words);
    const char* const axes = "xyz";
    // A loop for each family, not one loop over the axes, because registration order is the order
    // of the returned keys: b_mirror_x, b_mirror_y, b_mirror_z, then b_axis_x.
    for (int i = 0; i < 3; ++i)
        r.Add(FormatString("b_mirror_%c", axes[i]), &g.m_bMirror[i], MarkPreviewSetting(env));
    for (int i = 0; i < 3; ++i)
        r.Add(FormatString("b_axis_%c", axes[i]), &g.m_bAxis[i], MarkPreviewSetting(env));
    for (int i = 0; i < 3; ++i)
        r.Add(FormatString("b_wrap_space_%c", axes[i]), &g.m_bWrapSpace[i], ClampPreviewSetting(0, 256, env));
    for (int i = 0; i < 3; ++i)
        r.Add(FormatString("b_obj_wrap_space_%c", axes[i]), &g.m_bObjWrapSpace[i], ClampPreviewSetting(0, 256, env));
    r.Add("b_modify_sel", &g.m_bModifySel);
    r.Add("b_switch_obj", &g.m_bSwitchObj);
    r.Add("b_gizmo", &g.m_bGizmo, MarkPreviewSetting(env));
    r.Add("b_vox_vol", &g.m_bVoxVol, MarkPreviewSetting(env));
    r.Add("b_vox_cube", &g.m_bVoxCube, MarkPreviewSetting(env));
    r.Add("b_vox_size", &g.m_bVoxSize, ClampPreviewSetting(1, 64, env));
    for (auto [key, variable] :
         {std::pair{"b_region", &g.m_bRegion}, {"b_face_col", &g.m_bFaceCol}, {"b_face_4", &g.m_bFace4},
          {"b_face_pal", &g.m_bFacePal}, {"b_line_proj", &g.m_bLineProj}, {"b_center_even", &g.m_bCenterEven},
          {"b_center_fill", &g.m_bCenterFill}, {"b_patt_pal", &g.m_bPattPal}, {"b_rsel_col", &g.m_bRselCol},
          {"b_rsel_4", &g.m_bRsel4}, {"b_drag_ref", &g.m_bDragRef}})
        r.Add(key, variable);
}

void AddObjectsAndFiles(QD_SettingsRegistrar& r, QD_Env* env, const QD_SettingCommands& commands)
{
    QD_EditorGlobals& g = g_editorGlobals;
    r.Add("oname", &g.m_objectName, CommandSetting(env, commands.nameNode));
    r.Add("opos_x", &g.m_objectPos[0], PositionSetting(env, 'x'));
    r.Add("opos_y", &g.m_objectPos[1], PositionSetting(env, 'y'));
    r.Add("opos_z", &g.m_objectPos[2], PositionSetting(env, 'z'));
    r.Add("lay_col", &g.m_layer.colour, CommandSetting(env, commands.layerColor));
    r.Add("lay_name", &g.m_layer.name, CommandSetting(env, commands.layerName));
    r.Add("a_time", &g.m_aTime, FrameSetting(env));
    // Each end of the range gets a pointer to the other, so its callback can compare the two
    // whichever is edited.
    r.Add("a_min", &g.m_aMin, AnimFirstSetting(env, &g.m_aMax));
    r.Add("a_max", &g.m_aMax, AnimLastSetting(env, &g.m_aMin));
    r.Add("a_speed", &g.m_aSpeed);
    int* save = &g.m_saveFlags;
    r.AddFlag<kVoxPalette>("save_pal", save);
    r.AddFlag<kVoxMaterials>("save_mtl", save);
    r.AddFlag<kVoxRender>("save_render", save);
    r.AddFlag<kVoxCameras>("save_camera", save);
    r.AddFlag<kVoxNotes>("save_note", save);
    for (auto [key, variable] :
         {std::pair{"export_sel", &g.m_exportSel}, {"export_local", &g.m_exportLocal}, {"import_match", &g.m_importMatch},
          {"import_patt_match", &g.m_importPattMatch}, {"import_pal_sel", &g.m_importPalSel}})
        r.Add(key, variable);
}

} // namespace

void QD_RefreshBrush(QD_Env& env)
{
    // SceneView returns the base type UI_3DView, so IsKindOf has to confirm the kind before the
    // static_cast is valid.
    if (UI_3DView* view = env.SceneView(); IsKindOf<UI_SceneView>(view))
        static_cast<UI_SceneView*>(view)->SetActiveBrush(nullptr);
}

const std::vector<std::string>& QD_PrimitiveWords()
{
    // The position is the kind number, since QD_PrimitiveKindOfWord returns the index. Inserting
    // or reordering words would renumber the kinds, so a new word goes at the end.
    static const std::vector<std::string> words = {"cube", "sphr", "cyli", "lego", "clay", "mc"};
    return words;
}

int QD_PrimitiveKindOfWord(const std::string& word)
{
    const std::vector<std::string>& words = QD_PrimitiveWords();
    for (size_t i = 0; i < words.size(); ++i)
        if (EqualsNoCaseASCII(word, words[i]))
            return int(i);
    return -1;
}

const std::vector<QD_SettingChoices>& QD_BrushSettingChoices()
{
    // "msel" and "xform" stand for the operation that "b_msel" and "b_xform"
    // hold, "geo" for the shape "b_geo" holds; an empty type takes the
    // remembered one back.
    static const std::vector<QD_SettingChoices> table = {
        {"b_type",
         {"", "attach", "erase", "paint", "msel", "xform", "remove", "replace", "asel", "msel_rect", "msel_box", "pick",
          "move", "wrap", "scale", "rotate", "focus", "resize"}},
        {"b_mode", {"vox", "face", "box", "geo", "line", "circle", "square", "code", "pattern"}},
        {"b_geo", {"line", "circle", "square"}},
        {"b_msel", {"msel_rect", "msel_box", "msel"}},
        {"b_xform", {"move", "wrap", "scale", "rotate"}},
        {"b_obj", {"msel", "move", "wrap", "patt"}},
    };
    return table;
}

// Writes before asking for the restart, so the restarted render finds the new record. Without a
// tracer the restart request and the modified mark still happen, as the edited record itself has
// changed.
void QD_ApplyEditedMaterial(QD_Env& env)
{
    if (env.m_pathTracer)
        QD_WriteEditedMaterial(*env.m_pathTracer, g_editorGlobals.m_material);
    QD_InvalidateTask(env, Flag::RESTART);
    env.m_history.MarkModified();
}

void QD_WriteEditedMaterial(QD_PathTracer& tracer, const qd_mtl_t& record)
{
    const QD_EditorGlobals& g = g_editorGlobals;
    constexpr int kEveryEntry = -1; // SetMaterial writes entries 1 to 256 for an index outside the table
    if (g.m_ptMod != 0) {
        tracer.SetMaterial(kEveryEntry, record);
    } else if (g.m_materialIndex != g.m_colorIndex) {
        tracer.SetMaterial(g.m_materialIndex, record);
    } else if (g.m_paletteSelection.empty()) {
        tracer.SetMaterial(g.m_colorIndex, record);
    } else {
        // The selection replaces the current colour instead of adding to it: with colour 5 current
        // and 3 and 7 selected, entries 3 and 7 are written and 5 is not.
        for (int index : g.m_paletteSelection)
            tracer.SetMaterial(index, record);
    }
}

std::vector<std::string> QD_RegisterSettings(QD_Env& env, const QD_SettingCommands& commands)
{
    QD_EditorGlobals& g = g_editorGlobals;
    // The callbacks keep this raw pointer. If env.m_pathTracer were replaced later, they would
    // still use the old tracer, so a new tracer calls for registering again.
    QD_PathTracer* t = env.m_pathTracer.get();
    QD_Env* e = &env;
    QD_SettingsRegistrar r(env);

    // pt_sv, pt_spp and pt_prim bind editor globals and are registered even when t is null, which
    // is why their callbacks test it. pt_image is a tracer field, so without a tracer there is
    // nothing to bind.
    r.Add("pt_sv", &g.m_ptSv, SparseSetting(e, t));
    r.Add("pt_spp", &g.m_ptSpp, SampleLimitSetting(t));
    if (t)
        r.Add("pt_image", &t->pt_image, ImageSizeSetting(e, t));
    r.Add("pt_prim", &g.m_ptPrim, PrimitiveSetting(e, t));
    // Case is ignored to match QD_PrimitiveKindOfWord, so a word accepted as a choice also yields
    // a kind.
    r.Choices("pt_prim", QD_PrimitiveWords(), true);
    r.Add("pt_mode", &g.m_ptMode, RefreshBrushSetting(e));
    r.Add("model_mode", &g.m_modelMode, RefreshBrushSetting(e));
    // No restart bits for these: pt_mod, for one, just decides which entries the next material
    // write reaches.
    for (auto [key, variable] : {std::pair{"pt_auto", &g.m_ptAuto}, {"pt_bloom", &g.m_ptBloom},
                                 {"pt_fix_focus", &g.m_ptFixFocus}, {"pt_mod", &g.m_ptMod}})
        r.Add(key, variable, RestartSetting(e, RenderRestartFlag::NONE));
    // The tracer's keys come in three guarded groups, since filter_auto and the photo and frame
    // keys have their place between them in the table order.
    if (t)
        AddTracerSettings(r, e, *t);
    r.Add("filter_auto", &g.m_filterAuto);
    if (t)
        AddTracerSwitches(r, e, *t);
    r.Add("pt_photo_w", &g.m_photoSize[0], ClampRestartSetting(1, 20000, e, RenderRestartFlag::NONE));
    r.Add("pt_photo_h", &g.m_photoSize[1], ClampRestartSetting(1, 20000, e, RenderRestartFlag::NONE));
    r.Add("pt_anim_f0", &g.m_animFrames[0], ClampRestartSetting(0, 360, e, RenderRestartFlag::NONE));
    r.Add("pt_anim_f1", &g.m_animFrames[1], ClampRestartSetting(0, 360, e, RenderRestartFlag::NONE));
    if (t)
        AddTracerFlags(r, e, *t);
    AddMaterialPanel(r, e);
    AddCameraAndShader(r, e);
    AddModelView(r);
    AddBrushes(r, e);
    AddObjectsAndFiles(r, e, commands);

    // Comes after the last Add, because binding the views and pushing the values has to cover
    // every key.
    r.Finish();
    return r.Keys();
}
