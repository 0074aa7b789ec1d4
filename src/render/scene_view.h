#pragma once

// The editor's main 3D viewport (layout word "scene"): a camera view that
// chooses the brush receiving the mouse, routes input between its own camera
// handling and that brush, and fills its frame with the render passes of the
// current mode: in render mode the running render action's picture,
// otherwise the scene renderer and, while a model is open, the model
// renderer, with the brush's overlay on top.
//
// Brush choice: the brush words (b_type, b_mode, b_geo, b_msel, b_xform,
// b_obj) and the modes (pt_mode, model_mode) name the brush of the settings;
// a press may take a temporary brush instead (the camera's focus key, ALT,
// CTRL combinations, double clicks) that hands control back when its stroke
// ends. A pair that no registered brush answers leaves the view without a
// brush: the camera alone takes the input and no overlay is drawn.
//
// Routing: while the brush holds a press it sees every event first; at any
// other time the view (the camera) looks first.
//
// The environment is the window's content.

#include <memory>
#include <string>
#include <vector>

#include "ui/view_3d.h"

class QD_Env;
class QD_IBrush;
class QD_Brush;
class UI_Loader;

class UI_SceneView : public UI_3DView {
public:
    static const char* const kRenderUnavailable;
    static const LRV_ClassInfo classInfo; // parent: UI_3DView
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }

    UI_SceneView();
    ~UI_SceneView() override;

    // The environment of the view's window; null without one.
    QD_Env* GetEnv() const;

    // The brush receiving the mouse: the environment's active brush while
    // this is the environment's scene view, else none.
    std::shared_ptr<QD_IBrush> Brush() const;
    // Chooses and activates the brush: temporary when given, else the brush
    // the settings name. Nothing while the current brush holds a press, and
    // nothing for a view that is not the environment's scene view.
    void SetActiveBrush(std::shared_ptr<QD_IBrush> temporary);
    // The temporary brush for a press with this modifier mask (CTRL 2, ALT 4,
    // SHIFT 8), or none.
    std::shared_ptr<QD_IBrush> GetModifierBrush(int modifiers) const;
    // The temporary brush for a left double click, or none.
    std::shared_ptr<QD_IBrush> GetDoubleClickBrush(const OS_MouseState& mouse) const;
    // The first registered brush of the operation whose shape is the one
    // asked for, or empty on either side.
    std::shared_ptr<QD_IBrush> FindBrush(const std::string& operation, const std::string& shape) const;
    static std::shared_ptr<QD_IBrush> FindBrush(const std::vector<std::shared_ptr<QD_IBrush>>& brushes,
                                                const std::string& operation, const std::string& shape);

    void WalkDown(UI_Event* event) override;
    void SendUp(UI_Event* event) override;
    // Fits the camera's depth range to the world box and the scene.
    void OnBeforeDraw() override;
    // Redraws while the current renderer has pending updates; then the
    // camera's keys and transitions.
    void OnTick(double now, double previous) override;
    bool OnLeftDown(const OS_MouseState& mouse) override;
    bool OnRightDown(const OS_MouseState& mouse) override;
    // The background; in render mode, when the path tracer cannot run on
    // this driver, kRenderUnavailable in the middle.
    void Draw(UI_Batch& batch, const LRV_Rect& clip) override;
    void CollectRenderCommands(UI_RenderCommandList& list, const LRV_Rect& clip) override;

private:
    // The word of what the scene's picture shows besides the camera: the
    // mode, what lies under the view and the environment's count of changes
    // (the renderers' own pending work is their dirty marks).
    uint64_t PictureState() const;
    // Whether a renderer of the scene passes has updates waiting.
    bool RenderersPending() const;
    // The brush of the settings, its temporary flag cleared.
    std::shared_ptr<QD_IBrush> SettingsBrush() const;
    bool BrushHoldsPress() const;
    // The brush's OnEvent and the view's own, in the order of the routing.
    void RouteThroughBrush(UI_Event* event);
};

// Registers "scene" with the layout loader.
void UI_RegisterSceneView(UI_Loader& loader);
