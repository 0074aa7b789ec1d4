#pragma once

// The common part of every render action: the bindings to the environment's
// document, path tracer and main window that Enter makes and Leave drops, the
// change node that tells the scene view the picture changed (it pushes into
// the tracer's output node), the denoiser library an action may hold, and
// the step helpers the actions share: the scene upload when the tracer's
// scene node is dirty, the material and program rebuild after a restart, and
// the hand-over of the scene view's camera to the tracer.
//
// An action runs only while the editor shows the traced picture (pt_mode not
// 0) and while it is active (the denoise command pauses it while its filtered
// image is shown).

#include <memory>
#include <string>

#include "base/dg_node.h"
#include "base/image.h"
#include "base/vec.h"
#include "editor/render_automata.h"
#include "platform/dynamic_library.h"
#include "platform/orbit_camera.h"

class QD_PathTracer;
struct QD_RenderTarget;
class QD_SceneDocument;
class UI_3DView;
class UI_OrvWindow;
class UI_View;
struct QD_RenderSettings;

// The denoiser library's entry "denoise": width, height, the RGB float
// picture (bottom row first), albedo and normal pictures (null), the output
// buffer of the same layout, options (""); nonzero on success.
using QD_DenoiseFunction = int (*)(int, int, const float*, const float*, const float*, float*, const char*);

// Loads "<plug-in folder><name>.so" into handle and looks up its "denoise".
// Errors: "failed to load the plugin: <path>", "denoise api is not found"
// (the library is freed again); success logs "load plugin : <name>".
QD_DenoiseFunction LoadDenoiserLibrary(const std::string& name, OS_LibraryHandle& handle);

// Steps 1 to 3 of the camera hand-over: a copy of the view's camera for a
// picture of size w x h. An orthographic copy starts its rays 5000 units
// behind the focus point along its view axis; the horizontal half extent
// follows the picture's aspect.
R_OrbitCamera HandOverCamera(const R_OrbitCamera& camera, int w, int h);
// Step 4: the camera's view and focus point become the tracer's.
void StoreCamera(QD_PathTracer& tracer, const R_OrbitCamera& camera);

// The window's view of that name (any class, the root included) shown or
// hidden; returns it, or null without window or view.
UI_View* SetViewHidden(UI_OrvWindow* window, const char* name, bool hidden);
// The view becomes the window's default focus and takes the key focus;
// nothing without window or view.
void FocusView(UI_OrvWindow* window, UI_View* view);

// An action's registry name; "" for one not built on QD_RenderAutomata.
std::string RenderAutomatonName(const QD_IRenderAutomata* action);
// The environment's first action whose name equals name exactly, or empty.
std::shared_ptr<QD_IRenderAutomata> FindRenderAutomaton(const QD_Env& env, const std::string& name);

// Binds the target's framebuffer, or the window's for null.
void BindTarget(const QD_RenderTarget* target);
// Clears the bound framebuffer to transparent black; the clear colour the
// window uses stays as it was.
void ClearBoundTarget();

class QD_RenderAutomata : public QD_IRenderAutomata {
public:
    QD_RenderAutomata();
    // Frees the denoiser library when one is still held.
    ~QD_RenderAutomata() override;

    // Binds the document, the path tracer (and its settings) and the main
    // window of m_env, links the change node to the tracer's output node and
    // marks it; no refusal yet. False without an environment.
    bool Enter() override;
    // Drops the link and the bindings; safe after a partial Enter.
    void Leave() override;
    // Active, and the editor in render mode.
    bool IsRunning() override;
    // The actions that do not restart on changes ignore them.
    void Invalidate(int flags) override;

    // The environment's scene view at this moment (a layout reload replaces
    // it while the action runs), or null. Never kept.
    UI_3DView* SceneView() const;

    // Commits a pending model edit; when the tracer's scene node is dirty,
    // brings it up to date and uploads the document's scene with the
    // configured volume budgets. True when it uploaded.
    bool UploadSceneIfDirty();
    // Emission table, materials and, when the option mask changed, the
    // programs.
    void RebuildShader();

    std::string m_name;
    // Why the last Enter refused to start, for the user (the task command
    // shows it); empty when it started, or when the user cancelled it.
    std::string m_refusal;
    bool m_active = true;
    QD_SceneDocument* m_document = nullptr;
    QD_PathTracer* m_tracer = nullptr;
    QD_RenderSettings* m_settings = nullptr; // the tracer's settings part
    UI_OrvWindow* m_window = nullptr;
    LRV_DGNode m_node; // dirty: this action's picture changed
    OS_LibraryHandle m_denoiserModule = nullptr;
    QD_DenoiseFunction m_denoise = nullptr;
    LRV_Image m_denoiseIn;  // float RGB
    LRV_Image m_denoiseOut; // float RGB
};
