/*
 * Joins a 3D camera view to the editor's brushes and to the renderers the environment holds. A
 * left press goes to the camera first; if the camera leaves it, OnLeftDown picks a temporary or
 * settings brush, SetActiveBrush stores it in the environment, and the press is handed on to it.
 * Events take the path of RouteThroughBrush, whose order depends on whether that brush is in
 * mid-stroke. For the picture, OnBeforeDraw fits the camera, Draw fills the background, and
 * CollectRenderCommands queues closures that make the GL calls. The mode is read from
 * g_editorGlobals at each call, and the environment is looked up anew, not stored.
 */
#include "render/scene_view.h"

#include <algorithm>

#include "editor/brush.h"
#include "editor/editor_globals.h"
#include "editor/env.h"
#include "editor/render_automata.h"
#include "render/model_renderer.h"
#include "render/path_tracer.h"
#include "render/scene_renderer.h"
#include "scene/node.h"
#include "scene/node_path.h"
#include "scene/scene.h"
#include "ui/batch.h"
#include "ui/loader.h"
#include "ui/rect.h"
#include "ui/render_command.h"
#include "ui/window.h"

const LRV_ClassInfo UI_SceneView::classInfo{"UI_SceneView", &UI_3DView::classInfo};

namespace {

// Callers compare the whole mask for equality, not bit by bit: CTRL with SHIFT is 2 | 8 = 10, and
// a further key makes it a different case.
constexpr int kCtrl = 2, kAlt = 4, kShift = 8;

// Gives null both for an empty pointer and for a brush that is not a QD_Brush, so callers need one
// test. The result owns nothing and is good only while a shared pointer keeps the brush.
QD_Brush* AsBrush(const std::shared_ptr<QD_IBrush>& brush)
{
    return dynamic_cast<QD_Brush*>(brush.get());
}

// The same registered brush can serve the settings at one press and a modifier at the next, so the
// flag is written again at each choice. A null brush is accepted.
void SetTemporary(const std::shared_ptr<QD_IBrush>& brush, bool temporary)
{
    if (QD_Brush* b = AsBrush(brush))
        b->m_temporary = temporary;
}

bool RenderMode()
{
    return g_editorGlobals.m_ptMode != 0;
}

bool ModelMode()
{
    return g_editorGlobals.m_modelMode != 0;
}

} // namespace

const char* const UI_SceneView::kRenderUnavailable =
    "Rendering is not available on this graphics driver (see the log).";

UI_SceneView::UI_SceneView() = default;

UI_SceneView::~UI_SceneView() = default;

QD_Env* UI_SceneView::GetEnv() const
{
    return dynamic_cast<QD_Env*>(GetContent());
}

// Returns an owning copy: a caller that keeps it in a local can go on using the brush after a
// handler has put another one into m_activeBrush.
std::shared_ptr<QD_IBrush> UI_SceneView::Brush() const
{
    const QD_Env* env = GetEnv();
    return env && env->SceneView() == this ? env->m_activeBrush : std::shared_ptr<QD_IBrush>();
}

// ---------------------------------------------------------------------------
// Brush choice

std::shared_ptr<QD_IBrush> UI_SceneView::FindBrush(const std::vector<std::shared_ptr<QD_IBrush>>& brushes,
                                                   const std::string& operation, const std::string& shape)
{
    for (const std::shared_ptr<QD_IBrush>& brush : brushes) {
        const QD_Brush* b = AsBrush(brush);
        // A brush registered as "obj" without a shape also answers "obj", "move", and the request
        // "pt", "" takes the first "pt" brush whatever its shape. Among brushes of one operation
        // the order in the list therefore matters: a shapeless one hides those after it.
        if (b && b->m_operation == operation && (b->m_shape.empty() || shape.empty() || b->m_shape == shape))
            return brush;
    }
    return {};
}

std::shared_ptr<QD_IBrush> UI_SceneView::FindBrush(const std::string& operation, const std::string& shape) const
{
    const QD_Env* env = GetEnv();
    return env ? FindBrush(env->m_brushes, operation, shape) : std::shared_ptr<QD_IBrush>();
}

std::shared_ptr<QD_IBrush> UI_SceneView::SettingsBrush() const
{
    const QD_EditorGlobals& g = g_editorGlobals;
    std::shared_ptr<QD_IBrush> brush;
    // Render mode is tested first and so wins when both mode flags are set.
    if (RenderMode()) {
        brush = FindBrush("pt", "");
    } else if (ModelMode()) {
        // The types "msel" and "xform" are only groups; the operation comes from the group's own
        // setting. With m_brushType "xform", the value of m_brushXform is looked up as the
        // operation, while the shape is still chosen by m_brushMode below.
        std::string operation = g.m_brushType;
        if (operation == "msel")
            operation = g.m_brushMsel;
        else if (operation == "xform")
            operation = g.m_brushXform;
        const std::string& shape = g.m_brushMode == "geo" ? g.m_brushGeo : g.m_brushMode;
        brush = FindBrush(operation, shape);
    } else {
        brush = FindBrush("obj", g.m_brushObj);
    }
    // An earlier press may have marked this brush as temporary.
    SetTemporary(brush, false);
    return brush;
}

// A brush that is not a QD_Brush has no m_dragging and never counts as holding a press, so it can
// be replaced at any time and sees events after the view.
bool UI_SceneView::BrushHoldsPress() const
{
    const QD_Brush* b = AsBrush(Brush());
    return b && b->m_dragging;
}

void UI_SceneView::SetActiveBrush(std::shared_ptr<QD_IBrush> temporary)
{
    // Only the environment's scene view holds a brush: a view of a replaced
    // layout has none.
    QD_Env* env = GetEnv();
    // A request made during a stroke is dropped, not queued, so a brush is never deactivated here
    // in the middle of its drag.
    if (!env || env->SceneView() != this || BrushHoldsPress())
        return;
    std::shared_ptr<QD_IBrush> brush = temporary ? std::move(temporary) : SettingsBrush();
    // Compared by identity: choosing the brush that is already active runs neither Deactivate nor
    // Activate, and its state carries over from press to press.
    if (brush != env->m_activeBrush) {
        // The old brush is deactivated while it is still the active one, and the new one is stored
        // and given its environment before Activate. Code that asks for the active brush inside
        // either call thus finds the brush being called.
        if (const std::shared_ptr<QD_IBrush> old = env->m_activeBrush)
            old->Deactivate();
        env->m_activeBrush = brush;
        if (brush) {
            if (QD_Brush* b = AsBrush(brush))
                b->m_env = env;
            brush->Activate(env);
        }
    }
    SetNeedsDisplay();
}

std::shared_ptr<QD_IBrush> UI_SceneView::GetModifierBrush(int modifiers) const
{
    if (RenderMode())
        return {};
    // The camera's focus key outranks the modifiers, in model mode as well as in scene mode.
    if (keyFocus)
        return FindBrush("focus", "");
    if (modifiers == kAlt)
        return FindBrush("pick", "");
    if (ModelMode()) {
        // CTRL with ALT alone (6) gives no brush in model mode, but with SHIFT added (14) it gives
        // "move". In scene mode below it is the other way round: 6 gives "patt" and 14 nothing.
        if (modifiers == kCtrl || modifiers == (kCtrl | kShift) || modifiers == (kCtrl | kAlt | kShift))
            return FindBrush("move", "");
        return {};
    }
    if (modifiers == kCtrl || modifiers == (kCtrl | kShift))
        return FindBrush("obj", "move");
    if (modifiers == (kCtrl | kAlt))
        return FindBrush("obj", "patt");
    return {};
}

// In model mode a double click on a voxel yields no temporary brush, so the settings brush takes
// the press; only a click that misses the voxels, or finds no usable frame, gets "switch".
std::shared_ptr<QD_IBrush> UI_SceneView::GetDoubleClickBrush(const OS_MouseState& mouse) const
{
    if (ModelMode()) {
        const QD_Env* env = GetEnv();
        const float w = frame.Width(), h = frame.Height();
        if (env && w > 0 && h > 0) {
            LRV_Ray ray;
            // The ray takes the mouse as fractions of the frame: with x0 = 100 and a width of 800,
            // a mouse at 500 gives 0.5. The size test above keeps the division from meeting zero.
            camera.GetRay(ray, LRV_Vec2f((mouse.position[0] - frame.x0) / w, (mouse.position[1] - frame.y0) / h));
            QD_NodePath path;
            path.path = env->m_document.m_path;
            // This must remain the same product that CollectRenderCommands hands to the model
            // renderer, or the pick would test voxels elsewhere than they are drawn.
            const QD_Transform toWorld =
                QD_Transform::Multiply(path.GetWorldTransform(), env->m_modelEditor.GetTransform());
            const LRV_Ray cells = QD_Transform::ApplyToRay(QD_Transform::Inverse(toWorld), ray);
            QD_VoxelHit hit;
            if (env->m_modelEditor.PickVoxel(cells, hit))
                return {};
        }
    } else if (g_editorGlobals.m_brushObj == "patt" || g_editorGlobals.m_brushObj == "move") {
        return {};
    }
    return FindBrush("switch", "");
}

// ---------------------------------------------------------------------------
// Input

void UI_SceneView::RouteThroughBrush(UI_Event* event)
{
    // A brush may end its stroke (and so be replaced) while it handles the
    // event: each call holds the brush it was made on.
    if (BrushHoldsPress()) {
        const std::shared_ptr<QD_IBrush> brush = Brush();
        brush->OnEvent(event);
        if (event->unhandled)
            OnEvent(event);
        return;
    }
    OnEvent(event); // a press may choose another brush here
    if (const std::shared_ptr<QD_IBrush> brush = Brush(); brush && event->unhandled)
        brush->OnEvent(event);
}

void UI_SceneView::WalkDown(UI_Event* event)
{
    if (!event->unhandled)
        return;
    RouteThroughBrush(event);
    WalkChildren(event);
}

void UI_SceneView::SendUp(UI_Event* event)
{
    if (!event || !event->unhandled)
        return;
    // A handler may replace the layout and drop the last other reference to this view; parent and
    // window are read after it returns, so the view has to stay alive until then.
    const std::shared_ptr<UI_View> self = weak_from_this().lock();
    RouteThroughBrush(event);
    if (!event->unhandled)
        return;
    if (parent)
        parent->SendUp(event);
    else if (window)
        window->SendUp(event);
}

bool UI_SceneView::OnLeftDown(const OS_MouseState& mouse)
{
    if (UI_3DView::OnLeftDown(mouse))
        return true;
    std::shared_ptr<QD_IBrush> temporary;
    if (!RenderMode()) {
        // A double click ignores the modifiers. When no temporary brush is found, the null passed
        // to SetActiveBrush selects the settings brush.
        temporary = mouse.doubleClick ? GetDoubleClickBrush(mouse) : GetModifierBrush(mouse.modifiers);
        SetTemporary(temporary, true);
    }
    SetActiveBrush(temporary);
    // Asked again instead of using the local choice, because SetActiveBrush may have refused it or
    // fallen back on the settings.
    const std::shared_ptr<QD_IBrush> brush = Brush();
    return brush ? brush->OnLeftDown(mouse) : false;
}

bool UI_SceneView::OnRightDown(const OS_MouseState& mouse)
{
    UI_3DView::OnRightDown(mouse);
    const QD_Env* env = GetEnv();
    if (mouse.doubleClick && !RenderMode() && env && env->m_document.m_path.size() > 1) {
        // SetActiveBrush is called only with a brush in hand; a null would switch to the settings
        // brush instead.
        if (std::shared_ptr<QD_IBrush> brush = FindBrush("switch", "")) {
            SetTemporary(brush, true);
            SetActiveBrush(brush);
        }
    }
    return false;
}

// ---------------------------------------------------------------------------
// Drawing

void UI_SceneView::OnBeforeDraw()
{
    float box[6];
    for (int i = 0; i < 3; ++i) {
        box[i] = float(QD_WorldBox.min[i]);
        box[3 + i] = float(QD_WorldBox.max[i]);
    }
    const QD_Env* env = GetEnv();
    if (env && !env->m_document.m_path.empty() && env->m_document.m_scene && env->m_document.m_scene->root &&
        env->m_document.m_scene->root->child) {
        const QD_IntBox& size = env->m_document.m_scene->root->child->sizeBox;
        // An invalid box is skipped, as its bounds would otherwise enter the minimum and maximum.
        // The world box alone then sets the range.
        if (size.IsValid())
            for (int i = 0; i < 3; ++i) {
                box[i] = std::min(box[i], float(size.min[i]));
                box[3 + i] = std::max(box[3 + i], float(size.max[i]));
            }
    }
    // The margin keeps surfaces lying exactly on the box off the ends of the depth range: bounds
    // of 0 and 256 become -1 and 257.
    for (int i = 0; i < 3; ++i) {
        box[i] -= 1.0f;
        box[3 + i] += 1.0f;
    }
    camera.FitDepthToBox(box);
    // The width follows the height: an aspect of 1.5 and a half height of 10 give a half width of
    // 15. The floor keeps it positive when the aspect is zero.
    camera.halfExtent[0] = std::max(Aspect(), 0.001f) * camera.halfExtent[1];
}

void UI_SceneView::OnTick(double now, double previous)
{
    const QD_Env* env = GetEnv();
    if (env) {
        bool pending = false;
        if (RenderMode())
            pending = env->m_pathTracer && env->m_pathTracer->m_outputNode.dirty;
        else if (ModelMode())
            pending = env->m_modelRenderer && env->m_modelRenderer->m_displayNode.dirty;
        else
            pending = env->m_sceneRenderer && env->m_sceneRenderer->m_sceneNode.dirty;
        // The output and display nodes are updated inside the render passes, so their pending work
        // gets done only if another frame is drawn.
        if (pending)
            SetNeedsDisplay();
    }
    UI_3DView::OnTick(now, previous);
}

void UI_SceneView::Draw(UI_Batch& batch, const LRV_Rect& clip)
{
    if (UI_RectIsEmpty(UI_IntersectRect(clip, frame)))
        return;
    const LRV_RGBA8 colour = RenderMode() ? LRV_RGBA8(25, 25, 25, 255) : g_editorGlobals.m_bgColor;
    batch.FillRect(colour.ToWord(), frame);
    const QD_Env* env = GetEnv();
    if (RenderMode() && env && env->m_pathTracer && !env->m_pathTracer->CanRun()) {
        // Nothing would be drawn over the background: say why.
        UI_TextStyle style;
        style.size = LRV_Vec2f(14, 14);
        style.color = LRV_RGBA8(220, 220, 220, 255);
        batch.DrawText(style, frame, kRenderUnavailable);
    }
}

namespace {

// Multiplication carries changes only towards the higher bits; the shift folds them back into the
// lower ones. The result depends on the order of the calls.
uint64_t Mix(uint64_t h, uint64_t v)
{
    h = (h ^ v) * 0x100000001b3ull;
    return h ^ (h >> 29);
}

} // namespace

uint64_t UI_SceneView::PictureState() const
{
    uint64_t h = Mix(0xcbf29ce484222325ull, uint64_t(RenderMode()) | uint64_t(ModelMode()) << 1);
    h = Mix(h, UnderlayWord());
    const QD_Env* env = GetEnv();
    if (!env)
        return h;
    // Whatever changed the scene, the document, the settings or the
    // palette since: one count.
    return Mix(h, env->Changes());
}

bool UI_SceneView::RenderersPending() const
{
    const QD_Env* env = GetEnv();
    if (!env)
        return false;
    if (env->m_sceneRenderer && env->m_sceneRenderer->m_sceneNode.dirty)
        return true;
    // The model's nodes count only while a shape is open. Its update passes are queued under the
    // same condition, so otherwise a dirty node would mark the picture stale in every frame.
    const QD_ModelRenderer* model = env->m_modelRenderer.get();
    return model && env->m_document.IsShapeOpen() && (model->m_displayNode.dirty || model->m_distanceNode.dirty);
}

void UI_SceneView::CollectRenderCommands(UI_RenderCommandList& list, const LRV_Rect& clip)
{
    if (hidden || UI_RectIsEmpty(UI_IntersectRect(clip, frame)))
        return;
    QD_Env* env = GetEnv();
    // Copied so that the closures draw with the camera of this moment. They hold env as a plain
    // pointer, so the environment must outlive the command list.
    const R_View view = camera;
    if (env && RenderMode()) {
        // The running render action's picture, drawn each frame (it changes
        // as the samples come in, and the action binds its own targets).
        // Between two actions (the next one asks where its file goes while
        // the dialog stands over the window) the last picture stays.
        AddScenePasses(list, PictureState(), false, [env, this, view](UI_RenderCommandList& passes) {
            passes.Add(frame, view, [env](const LRV_Rect& rect, const R_View&) {
                // Fetched when the pass runs, not when it is queued, since the tracer and the task
                // may have changed in between.
                QD_PathTracer* tracer = env->m_pathTracer.get();
                if (!tracer || !tracer->CanRun())
                    return;
                glDisable(GL_MULTISAMPLE);
                if (!env->m_task) {
                    tracer->DrawImage(rect, tracer->m_display.texture);
                    return;
                }
                tracer->m_outputNode.Update();
                env->m_task->Draw(rect);
            });
        });
    } else if (env) {
        // Updates waiting in a renderer change what the scene shows.
        if (RenderersPending())
            pictureStale = true;
        const std::shared_ptr<QD_IBrush> brush = Brush();
        // With no brush the picture may be kept; a brush whose overlay tests the scene's depth
        // rules that out.
        const bool keep = !(brush && brush->OverlayTestsSceneDepth());
        AddScenePasses(list, PictureState(), keep, [env, this, view](UI_RenderCommandList& passes) {
            if (env->m_sceneRenderer) {
                // A copy of the open path: a QD_NodePath copy keeps its path
                // only with a selection, so the nodes are copied on their own.
                passes.Add(frame, view,
                           [renderer = env->m_sceneRenderer, scene = env->m_document.m_scene,
                            nodes = env->m_document.m_path](const LRV_Rect& rect, const R_View& v) {
                               QD_NodePath path;
                               path.path = nodes;
                               renderer->Draw(rect, v, scene, path);
                           });
            }
            if (env->m_modelRenderer && env->m_document.IsShapeOpen()) {
                // The open model ray-cast in its edit box: its uploads first,
                // then the volume with the transform of this frame.
                QD_ModelRenderer* model = env->m_modelRenderer.get();
                QD_NodePath open;
                open.path = env->m_document.m_path;
                const QD_Transform transform =
                    QD_Transform::Multiply(open.GetWorldTransform(), env->m_modelEditor.GetTransform());
                passes.Add(frame, view, [model](const LRV_Rect&, const R_View&) {
                    model->m_displayNode.Update();
                    model->m_distanceNode.Update();
                });
                passes.Add(frame, view,
                           [model, transform](const LRV_Rect& rect, const R_View& v) { model->Draw(rect, v, transform); });
            }
        });
    }
    // Queued outside AddScenePasses, after the scene, so the overlay is no part of the scene's
    // picture. The closure shares ownership of the brush, which may be replaced before the pass
    // runs.
    if (const std::shared_ptr<QD_IBrush> brush = Brush()) {
        list.Add(frame, view, [brush](const LRV_Rect& rect, const R_View& v) {
            glEnable(GL_MULTISAMPLE);
            // The overlay starts without a depth test, whatever state the scene passes left; a
            // brush that wants one has to enable it in OnDraw.
            glDisable(GL_DEPTH_TEST);
            glDepthMask(GL_TRUE);
            brush->OnDraw(rect, v);
            glDisable(GL_MULTISAMPLE);
        });
    }
    UI_3DView::CollectRenderCommands(list, clip);
}

void UI_RegisterSceneView(UI_Loader& loader)
{
    loader.RegisterWidgetType("scene", UI_WidgetType{UI_CreateObject<UI_SceneView>, {}});
}
