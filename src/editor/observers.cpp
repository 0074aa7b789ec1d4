/*
 * Keeps the editor's widgets in step with its state. CreateObservers registers the observers in
 * g_observers; an event that reaches OnEvent is first tested for its kind, then the handler
 * rewrites flags, texts and values of views found by name in the window. Six observers follow
 * application events, the camera and key ones follow user interface events. Some reach beyond the
 * widgets: a palette change goes on to the renderers, a new colour raises a path-trace event that
 * refills the material panel, a key press runs an action line. Plain settings must be written
 * before Push or PushAll shows them.
 */
#include "editor/observers.h"

#include "base/dict.h"
#include "base/hotkey_table.h"
#include "base/path.h"
#include "base/text.h"
#include "editor/app_event.h"
#include "editor/brush.h"
#include "editor/editor_globals.h"
#include "editor/env.h"
#include "editor/hotkeys.h"
#include "editor/mode_panels.h"
#include "editor/render_automata.h"
#include "editor/render_file_settings.h"
#include "editor/scene_graph.h"
#include "editor/scene_layer.h"
#include "editor/user_actions.h"
#include "scene/layer.h"
#include "scene/model.h"
#include "scene/node.h"
#include "scene/palette.h"
#include "scene/scene.h"
#include "ui/palette_grid.h"
#include "ui/text_field.h"
#include "ui/view.h"
#include "ui/view_3d.h"
#include "ui/window.h"

#include <cmath>

const LRV_ClassInfo QD_Observer_NodeEvent::classInfo{"QD_Observer_NodeEvent", &UI_Control::classInfo};
const LRV_ClassInfo QD_Observer_PaletteEvent::classInfo{"QD_Observer_PaletteEvent", &UI_Responder::classInfo};
const LRV_ClassInfo QD_Observer_PatternEvent::classInfo{"QD_Observer_PatternEvent", &UI_Control::classInfo};
const LRV_ClassInfo QD_Observer_ModelEvent::classInfo{"QD_Observer_ModelEvent", &UI_Control::classInfo};
const LRV_ClassInfo QD_Observer_CmdEvent::classInfo{"QD_Observer_CmdEvent", &UI_Control::classInfo};
const LRV_ClassInfo QD_Observer_PtEvent::classInfo{"QD_Observer_PtEvent", &UI_Control::classInfo};
const LRV_ClassInfo QD_Observer_CameraEvent::classInfo{"QD_Observer_CameraEvent", &UI_Control::classInfo};
const LRV_ClassInfo QD_Observer_KeyEvent::classInfo{"QD_Observer_KeyEvent", &UI_Control::classInfo};

namespace {

// The application event of a kind, or null.
const QD_Event* AppEvent(UI_Event* event, int kind)
{
    // The cast gives null for an event of another class, so kind is read only from an application
    // event. Handlers return at once on null.
    const QD_Event* e = UI_EventCast<QD_Event>(event);
    return e && e->kind == kind ? e : nullptr;
}

bool HoldsShape(const std::shared_ptr<QD_XformNode>& x)
{
    return x && IsShapeNode(x->child.get());
}

bool HoldsGroup(const std::shared_ptr<QD_XformNode>& x)
{
    return x && IsGroupNode(x->child.get());
}

// The palette grid takes the colours in display order, the selection and the
// current colour's cell (position 1 when the colour has none).
void RefreshPaletteGrid(UI_View* view, const QD_Palette* palette)
{
    // The view was found by name alone, so its class is tested before the cast. Without a grid or
    // a palette nothing is touched.
    if (!IsKindOf<UI_Palette>(view) || !palette)
        return;
    auto* grid = static_cast<UI_Palette*>(view);
    const QD_EditorGlobals& g = g_editorGlobals;
    // Cells are display positions.
    for (int p = 1; p < 256; ++p) {
        // ColourAt leads from position to colour index, PositionOf back. As size_t a negative
        // index becomes huge, so the one comparison rejects both ends of the range and the cell
        // gets the default colour. Cell 0 is not written.
        const size_t c = size_t(palette->ColourAt(p));
        grid->colours[p] = c < palette->colours.size() ? palette->colours[c] : LRV_RGBA8();
    }
    // Both calls follow the loop so that they work from the new colours.
    grid->UpdateHoverHint();
    grid->UploadTexture();
    // The flags belong to positions, not colours, so after a reordering old marks would sit on the
    // wrong cells; they are cleared before the selection is marked again. A selected colour
    // without a position gets no mark.
    std::fill(std::begin(grid->flags), std::end(grid->flags), 0);
    for (int c : g.m_paletteSelection)
        if (int p = palette->PositionOf(c); p > 0)
            grid->flags[p] = 1;
    int current = palette->PositionOf(g.m_colorIndex);
    if (current <= 0)
        current = 1;
    grid->selected = current;
    grid->SetNeedsDisplay();
}

} // namespace

// ---------------------------------------------------------------- common

UI_View* QD_Observer::Find(const char* name) const
{
    // Looked up afresh at each call, so no view pointer is kept between events. The result is null
    // without a window, a root or a view of that name, and it can be of any view class: test both
    // before a cast.
    UI_View* root = m_env && m_env->m_window ? m_env->m_window->GetRoot() : nullptr;
    return root ? UI_View::FindView(root, name, &UI_View::classInfo) : nullptr;
}

void QD_Observer::Set(const char* name, const char* attribute, const std::string& text) const
{
    // A name without a view is passed over, so handlers may address widgets that the present
    // layout lacks.
    if (UI_View* v = Find(name))
        v->SetAttributes(LRV_Dict{{attribute, text}});
}

void QD_Observer::Push(const char* key) const
{
    // find adds no entry for an unknown key, which is simply ignored.
    auto it = m_env->values.find(key);
    if (it != m_env->values.end())
        it->second.NotifyViews();
}

// For changes that can touch any setting: a new scene, and a path-trace event with argument 1.
void QD_Observer::PushAll() const
{
    for (auto& [key, ref] : m_env->values)
        ref.NotifyViews();
}

// An open shape's edit volume comes first; otherwise the first selected node counts, if it holds a
// shape with a model. In all other cases the size stays 0 and the label is blanked. A volume of 40
// cells a side reads "40 40 40".
void QD_Observer::ShowModelSize() const
{
    const QD_SceneDocument& doc = m_env->m_document;
    LRV_Vec3i size(0, 0, 0);
    if (doc.IsShapeOpen()) {
        size = m_env->m_modelEditor.m_size;
    } else {
        const auto& selection = doc.m_selection.selection;
        const QD_Node* content = selection.empty() || !selection.front() ? nullptr : selection.front()->child.get();
        // This is the model's size in its own orientation, while the open editor's size is in
        // world orientation. A 10 x 20 x 30 model turned a quarter about z reads "10 20 30" when
        // selected and "20 10 30" when open.
        if (IsShapeNode(content) && static_cast<const QD_ShapeNode*>(content)->model)
            size = static_cast<const QD_ShapeNode*>(content)->model->size;
    }
    Set("size", "text", size[0] > 0 ? FormatString("%d %d %d", size[0], size[1], size[2]) : std::string());
}

// m_observers owns the objects and g_observers gets plain pointers to them, so the objects must
// live as long as they are registered. Each call appends to g_observers, so call it once per
// environment.
void QD_Env::CreateObservers()
{
    m_observers = {
        std::make_shared<QD_Observer_NodeEvent>(this),  std::make_shared<QD_Observer_PaletteEvent>(this),
        std::make_shared<QD_Observer_PatternEvent>(this), std::make_shared<QD_Observer_ModelEvent>(this),
        std::make_shared<QD_Observer_CmdEvent>(this),   std::make_shared<QD_Observer_PtEvent>(this),
        std::make_shared<QD_Observer_CameraEvent>(this), std::make_shared<QD_Observer_KeyEvent>(this),
    };
    for (const auto& o : m_observers)
        g_observers.push_back(o.get());
}

// ---------------------------------------------------------------- history

void QD_Observer_CmdEvent::OnEvent(UI_Event* event)
{
    if (!AppEvent(event, QD_EventKind::History))
        return;
    const LRV_CommandHistory& h = m_env->m_history;
    SetFlag("undo", "disabled", h.undo.empty());
    SetFlag("redo", "disabled", h.redo.empty());
    // A brush that keeps steps of its own (a box kept by the gizmo, a
    // pending rotation) offers them on the brush undo buttons.
    if (const std::shared_ptr<QD_IBrush>& brush = m_env->m_activeBrush) {
        // Without an active brush these two buttons keep the state they had.
        SetFlag("undo_brush", "disabled", brush->UndoCount() <= 0);
        SetFlag("redo_brush", "disabled", brush->RedoCount() <= 0);
    }
    // The button is marked, not disabled, so saving stays possible when nothing is modified.
    SetFlag("bn_save", "selected", h.IsModified());
}

// ---------------------------------------------------------------- model

void QD_Observer_ModelEvent::OnEvent(UI_Event* event)
{
    const QD_Event* e = AppEvent(event, QD_EventKind::Model);
    if (!e)
        return;
    // The argument is a set of bits here, so one event can refresh size, name and file lists
    // together.
    if (e->arg & QD_ModelChange::Size)
        ShowModelSize();
    if (e->arg & QD_ModelChange::FileName) {
        const std::string path = m_env->m_document.m_scene ? m_env->m_document.m_scene->name : std::string();
        // The label shows what of the name fits; its hint, the whole name.
        Set("name", "text", GetFileTitle(path));
        Set("name", "hint", GetFileTitle(path));
        // The list is given the whole name, not the title that the label shows.
        Set("file", "selected", path);
    }
    if (e->arg & QD_ModelChange::FileLists) {
        Set("file", "update", "");
        Set("file_patt", "update", "");
    }
}

// ---------------------------------------------------------------- patterns

void QD_Observer_PatternEvent::OnEvent(UI_Event* event)
{
    if (!AppEvent(event, QD_EventKind::Pattern))
        return;
    if (UI_View* v = Find("preview")) {
        v->SetNeedsLayout();
        v->SetNeedsDisplay();
    }
}

// ---------------------------------------------------------------- palette

void QD_Observer_PaletteEvent::OnEvent(UI_Event* event)
{
    const QD_Event* e = AppEvent(event, QD_EventKind::Palette);
    if (!e)
        return;
    QD_EditorGlobals& g = g_editorGlobals;
    // Unlike the model and node events, the argument is compared as one value. Notes ends here;
    // All and Selection do their own work and then share the grid and colour box refresh below.
    if (e->arg == QD_PaletteChange::Notes) {
        // The note fields are the text fields among the direct children of
        // "note": child i shows note i.
        if (UI_View* notes = Find("note")) {
            // i counts children of every class, so one that is no text field still uses up a note:
            // with a label first, the field after it shows note 1, not note 0.
            int i = 0;
            for (const std::shared_ptr<UI_View>& child : notes->children) {
                if (i >= QD_EditorGlobals::kNoteCount)
                    break;
                if (IsKindOf<UI_TextField>(child.get()))
                    static_cast<UI_TextField&>(*child).SetText(g.m_notes[i]);
                ++i;
            }
        }
        return;
    }
    if (e->arg == QD_PaletteChange::All) {
        // The renderers take the new colours; the running render action
        // starts its picture again with them.
        const std::shared_ptr<QD_Palette> colours =
            m_env->m_document.m_scene ? m_env->m_document.m_scene->palette : nullptr;
        // A renderer may leave this hook unset. Those that have it receive null when no scene is
        // loaded.
        for (const QD_RendererHooks& hooks : m_env->m_rendererHooks)
            if (hooks.paletteChanged)
                hooks.paletteChanged(colours);
        m_env->NoteChange();
        // The local copy keeps the task alive through the call, even if m_task is replaced
        // meanwhile.
        if (const std::shared_ptr<QD_IRenderAutomata> task = m_env->m_task)
            task->Invalidate(RenderRestartFlag::RESTART);
    }
    if (e->arg == QD_PaletteChange::Selection) {
        // The material panel follows the current colour. The index is stored before the broadcast
        // because QD_Observer_PtEvent reads it; argument 0 makes that observer reload the material
        // without pushing every setting. If colour 12 becomes current while the panel is at 7, the
        // panel's index moves to 12.
        if (g.m_colorIndex != g.m_materialIndex) {
            g.m_materialIndex = g.m_colorIndex;
            QD_BroadcastEvent(QD_EventKind::PathTrace, 0);
        }
        // Done even when the index is unchanged, so that the active brush's preview is built again
        // for the new selection.
        m_env->m_modelEditor.m_previewChanged.MarkDirty();
    }
    const QD_Palette* palette = m_env->m_document.m_scene ? m_env->m_document.m_scene->palette.get() : nullptr;
    RefreshPaletteGrid(Find("pal"), palette);
    // The colour shown: the first selected index, else the current colour index.
    const int shown = g.m_paletteSelection.empty() ? g.m_colorIndex : g.m_paletteSelection.front();
    // With no palette or an index outside it, both colour views keep what they last showed.
    if (palette && shown >= 0 && shown < int(palette->colours.size())) {
        const LRV_RGBA8 c = palette->colours[size_t(shown)];
        const std::string rgb = FormatString("%d %d %d", c.r, c.g, c.b);
        Set("pal_col_box", "rgb", rgb);
        Set("pal_col", "bgColor", rgb);
    }
}

// ---------------------------------------------------------------- path-trace settings

void QD_Observer_PtEvent::OnEvent(UI_Event* event)
{
    const QD_Event* e = AppEvent(event, QD_EventKind::PathTrace);
    if (!e || (e->arg != 0 && e->arg != 1))
        return;
    // Argument 1 pushes all settings and then goes on to the material, which argument 0 refreshes
    // alone.
    if (e->arg == 1)
        PushAll();
    // The material panel shows the tracer's record of the panel's index, or,
    // when the panel shows the current colour, of the first selected index.
    const QD_EditorGlobals& g = g_editorGlobals;
    // With panel and current colour both at 5 and a selection of 9 and 5, record 9 is shown. With
    // the panel at 3 and the current colour at 5, it is record 3, whatever is selected.
    int i = g.m_materialIndex;
    if (i == g.m_colorIndex)
        i = g.m_paletteSelection.empty() ? g.m_colorIndex : g.m_paletteSelection.front();
    const std::shared_ptr<QD_Material> table = m_env->m_renderFile ? m_env->m_renderFile->GetMaterials() : nullptr;
    if (!table || i < 0 || i >= int(table->records.size()))
        return;
    // The record is copied before the pushes, since the material fields show this copy and not the
    // table.
    g_editorGlobals.m_material = table->records[size_t(i)];
    for (const char* key : {"pt_mtl_t", "pt_media", "pt_rough", "pt_metal", "pt_trans", "pt_ri", "pt_sp", "pt_g",
                            "pt_d", "pt_emit", "pt_flux", "pt_ldr"})
        Push(key);
}

// ---------------------------------------------------------------- camera

void QD_Observer_CameraEvent::WriteReadout(QD_Env& env, const R_OrbitCamera& c)
{
    QD_EditorGlobals& g = g_editorGlobals;
    // Yaw and roll shown within (-180, 180], turned the other way; no -0.
    auto turned = [](float a) {
        // One turn at most is taken off, which suits angles from 0 to 360: 270 becomes -90 and is
        // shown as 90, while 90 is shown as -90. Zero is returned by itself because negating it
        // would give -0.
        if (a > 180.0f)
            a -= 360.0f;
        return a == 0.0f ? 0.0f : -a;
    };
    // These values go through the environment's setters, so no Push follows as it does after plain
    // assignments.
    env.SetIntValue(&g.m_camMode, c.mode);
    // A free camera is placed by its eye; the other modes show the point they look at.
    const LRV_Vec3f& p = c.mode == R_OrbitCamera::kFree ? c.eye : c.focus;
    env.SetFloatValue(&g.m_camPos[0], p[0]);
    env.SetFloatValue(&g.m_camPos[1], p[1]);
    env.SetFloatValue(&g.m_camPos[2], p[2]);
    env.SetFloatValue(&g.m_camRot[0], c.angles[0]);
    env.SetFloatValue(&g.m_camRot[1], turned(c.angles[1]));
    env.SetFloatValue(&g.m_camRot[2], turned(c.angles[2]));
    env.SetFloatValue(&g.m_camFov, c.fov);
    // An orthographic view has its full width as zoom, so a half extent of 20 reads 40; a
    // perspective view has its distance from the focus.
    env.SetFloatValue(&g.m_camZoom, c.orthographic ? 2.0f * c.halfExtent[0] : c.radius);
}

void QD_Observer_CameraEvent::OnEvent(UI_Event* event)
{
    const UI_CameraEvent* e = UI_EventCast<UI_CameraEvent>(event);
    if (e && IsKindOf<UI_3DView>(e->view))
        WriteReadout(*m_env, static_cast<const UI_3DView*>(e->view)->camera);
}

// ---------------------------------------------------------------- keys

void QD_Observer_KeyEvent::OnEvent(UI_Event* event)
{
    const UI_KeyEvent* k = UI_EventCast<UI_KeyEvent>(event);
    if (!k || k->kind != UI_EventKind::KeyDown || k->key.keyCode <= 0)
        return;
    // While the first mouse button is held no hotkey runs, so a command cannot change the document
    // in the middle of a stroke or drag.
    if (m_env->m_window && m_env->m_window->mouse.buttonDown[0])
        return;
    const std::string line = FindHotkeyLine(*m_env, k->key.keyCode, k->key.modifiers, k->key.repeat != 0);
    // The lookup tells a repeat from a first press, but the key passed on is made without the
    // repeat mark, so a held key counts as the same key throughout.
    if (!line.empty())
        RunActionLine(*m_env, line, "",
                      KeyAction(line, LRV_HotkeyTable::MakeKey(k->key.keyCode, k->key.modifiers, false)));
}

// ---------------------------------------------------------------- document

void QD_Observer_NodeEvent::OnEvent(UI_Event* event)
{
    const QD_Event* e = AppEvent(event, QD_EventKind::Node);
    if (!e)
        return;
    // A set of bits: the blocks below run in their written order, and a new scene is dealt with
    // before the panels are brought up to date.
    const int f = e->arg;
    QD_Env& env = *m_env;
    QD_EditorGlobals& g = g_editorGlobals;
    const QD_SceneDocument& doc = env.m_document;
    // A copy, so the commands run below cannot change the list while it is being read.
    const std::vector<std::shared_ptr<QD_XformNode>> selection = doc.m_selection.selection;
    const bool shapeOpen = doc.IsShapeOpen();
    const std::shared_ptr<QD_XformNode> firstSelected = selection.empty() ? nullptr : selection.front();

    if (f & QD_DocChange::NewScene) {
        // The camera frames the new scene first.
        env.ExecuteCommand(env.FindCommand("cam", 0), "reset");
        // Caches and undo steps belong to the scene that was replaced, so they go before the
        // settings are pushed.
        env.ReleaseCaches();
        env.m_history.Clear();
        PushAll();
    }

    if (f & QD_DocChange::Path) {
        // The panels follow the mode from the state, so a missed or repeated
        // change cannot leave the other mode's panels shown.
        if (g.m_modelMode != (shapeOpen ? 1 : 0)) {
            env.SetIntValue(&g.m_modelMode, shapeOpen ? 1 : 0);
            ApplyModePanels(env);
        }
        const bool firstIsShape = HoldsShape(firstSelected);
        // Enabled with a shape open, to leave it, or with a shape selected first, to enter it.
        SetFlag("lv_edit", "disabled", !shapeOpen && !firstIsShape);
        SetFlag("lv_edit", "selected", shapeOpen);
        // The mode buttons say where they go.
        SetFlag("mode", "disabled", !shapeOpen && !firstIsShape);
        Set("mode", "text", shapeOpen ? "Scene" : "Model");
        if (UI_View* render = Find("pt_mode")) {
            // The switch reads a lone "text" as both of its labels.
            const std::string off = GetDictValue(render->attributes, "text2");
            render->SetAttributes(LRV_Dict{{"text", shapeOpen ? "Model" : "Scene"}, {"text2", off}});
        }
        // Going up needs at least two path entries. Going down is not offered for a shape, which
        // lv_edit opens instead.
        SetFlag("lv_prev", "disabled", doc.m_path.size() < 2);
        SetFlag("lv_next", "disabled", !firstSelected || firstIsShape);
        SetFlag("onew", "disabled", shapeOpen);
        SetFlag("odel", "disabled", selection.empty());
        SetFlag("ogroup", "disabled", selection.empty());
        bool anyGroup = false, anyShared = false;
        for (const auto& x : selection) {
            anyGroup = anyGroup || HoldsGroup(x);
            // A child is shared when two or more nodes refer to it; one such child in the
            // selection is enough to enable r2d.
            anyShared = anyShared || (x && x->child && x->child->GetReferencingNodes().size() >= 2);
        }
        SetFlag("oungroup", "disabled", !anyGroup);
        SetFlag("r2d", "disabled", !anyShared);
    }

    // The frame setting takes the document's frame before it is pushed below,
    // so that the timeline never shows the frame before the change.
    if (f & QD_DocChange::Attribute)
        g.m_aTime = doc.m_frame;

    if (f & (QD_DocChange::Keys | QD_DocChange::Frame)) {
        if (UI_View* anim = Find("anim"))
            anim->SetNeedsDisplay();
        Push("a_time");
        Push("a_min");
        Push("a_max");
        Set("a_global", "value", FormatString("%d", g.m_globalAnimation));
    }

    if (f & QD_DocChange::Attribute) {
        // The views are only marked here and rebuild later.
        if (UI_View* v = Find("graph"); v && IsKindOf<UI_SceneGraph>(v))
            static_cast<UI_SceneGraph*>(v)->MarkForRebuild();
        if (UI_View* v = Find("sceneLayer"); v && IsKindOf<UI_SceneLayer>(v)) {
            static_cast<UI_SceneLayer*>(v)->m_needsRebuild = true;
            v->SetNeedsDisplay();
        }
        if (UI_View* v = Find("anim"))
            v->SetNeedsDisplay();
        bool anyVisible = false, anyHidden = false;
        for (const auto& x : selection) {
            anyVisible = anyVisible || (x && !x->hidden);
            anyHidden = anyHidden || (x && x->hidden);
        }
        // A mixed selection enables both buttons: with one node visible and one hidden, either
        // command has something to do.
        SetFlag("ohide", "disabled", !anyVisible);
        SetFlag("oshow", "disabled", !anyHidden);
        // The selection, a model's size or the open model may have changed.
        ShowModelSize();
        g.m_layer = doc.m_layer ? *doc.m_layer : QD_Layer();
        // An open shape gives the name of the path's last node, even if something is selected.
        // Several selected nodes have no common name, so the field is emptied.
        if (shapeOpen)
            g.m_objectName = doc.m_path.back()->name;
        else if (selection.size() == 1 && firstSelected)
            g.m_objectName = firstSelected->name;
        else
            g.m_objectName.clear();
        const QD_IntBox bounds = doc.m_selection.GetWorldSelectionBounds();
        // Without valid bounds, the position reads 0 0 0 instead of keeping that of an earlier
        // selection.
        const LRV_Vec3i centre = bounds.IsValid() ? bounds.GetCenter() : LRV_Vec3i(0, 0, 0);
        for (int i = 0; i < 3; ++i)
            g.m_objectPos[i] = centre[i];
        bool loop = false;
        // The node returned may be a shape or a transform, and each keeps a loop flag of its own;
        // with neither, the switch shows off.
        if (const std::shared_ptr<QD_Node> n = doc.GetShapeNode()) {
            if (IsShapeNode(n.get()))
                loop = static_cast<const QD_ShapeNode&>(*n).loop;
            else if (n->IsKindOf<QD_XformNode>())
                loop = static_cast<const QD_XformNode&>(*n).loop;
        }
        SetFlag("a_loop", "value", loop);
        // Last, because these keys show the layer, name and position assigned above.
        for (const char* key : {"lay_col", "lay_name", "oname", "opos_x", "opos_y", "opos_z"})
            Push(key);
    }
}
