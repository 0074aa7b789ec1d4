#pragma once

// The mouse tools that the scene view drives. QD_IBrush is what the view
// calls: the input handlers (OnLeftDown directly after it chose the brush,
// every other event through OnEvent), the overlay (OnDraw, inside the view's
// GL pass), Activate and Deactivate around the time a brush is the view's,
// camera events and the brush-local undo. QD_Brush adds what every brush
// carries: its key in the environment's brush list (operation and shape,
// set by QD_Env::RegisterBrush), the environment (set by the view before
// Activate, not owned), through which it reaches the scene view of the
// current layout, and two flags:
// temporary (chosen for one stroke by modifier keys or a double click) and
// dragging (a stroke is in progress; the view then keeps the brush and gives
// it every event first).
//
// View, EndStroke and PickPath reach the scene view and the renderers: they are
// defined with the brushes (brushes/brush_base.cpp), which every program that
// creates working brushes links.
//
// No class record of its own (answers UI_Responder's).

#include "ui/input_responder.h"

#include <memory>
#include <string>
#include <vector>

class QD_Env;
class QD_XformNode;
class UI_SceneView;

class QD_IBrush : public UI_InputControl {
public:
    virtual void Activate(QD_Env* env) { (void)env; }
    virtual void Deactivate() {}
    virtual void OnCameraEvent() {}
    virtual void UndoStep() {}
    virtual void RedoStep() {}
    virtual int UndoCount() { return 0; }
    virtual int RedoCount() { return 0; }
    // A change kept by the brush (a box, a rotation, a new size) that the
    // next commit of the model editor's brush node will record.
    virtual bool HasPendingEdit() const { return false; }
    // Whether the overlay tests against the depth the scene's passes left
    // (hidden where a model stands in front): the view then runs the passes
    // every frame instead of showing a kept picture, which may hold no depth.
    virtual bool OverlayTestsSceneDepth() const { return false; }
};

class QD_Brush : public QD_IBrush {
public:
    // The input dispatch; a camera event then goes to OnCameraEvent; while a
    // stroke is in progress every key and mouse event is consumed, whatever
    // the handler said, so nothing behind the brush sees it.
    void OnEvent(UI_Event* event) override;
    // Keeps the environment.
    void Activate(QD_Env* env) override;
    // Shows "console", ends any stroke and the temporary flag; safe to call
    // twice.
    void Deactivate() override;
    // Leaving the view shows "console" in the command bar.
    bool OnMouseLeave(const OS_MouseState& mouse) override;

    // The end of a stroke. A temporary brush deactivates itself and hands
    // the view back to the brush of the settings; when that is this brush
    // again, it is activated anew. Any other brush only leaves the stroke.
    void EndStroke();
    // The text shown in the command bar (attribute "default" of the view
    // "cmd" of the main window) while nothing is typed; nothing without a
    // view, a window or such a view.
    void ShowHint(const std::string& text) const;
    // The node path a click at the cursor (window points) leads to: the open
    // path when a model is open and its voxels or edit box are hit, else
    // (with b_switch_obj, or in a group) the picked node; empty for nowhere.
    void PickPath(const LRV_Vec2f& cursor, std::vector<std::shared_ptr<QD_XformNode>>& path) const;
    // The environment's scene view, looked up by the environment whenever a
    // layout is installed; null without an environment or such a view. Never
    // kept: a reloaded layout brings another view.
    UI_SceneView* View() const;

    std::string m_operation;
    std::string m_shape;
    QD_Env* m_env = nullptr;
    bool m_temporary = false;
    bool m_dragging = false;
};
