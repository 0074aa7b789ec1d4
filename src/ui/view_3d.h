#pragma once

// The toolkit's camera view: a view that owns an orbit camera and turns mouse,
// wheel and key input into orbit, pan and zoom, animates smooth camera
// transitions, fits the camera to a box on request, and draws two overlays in
// its bottom-right corner: a view cube that shows the orientation and snaps
// the camera to a face, edge or corner view when clicked, and an optional
// ruler of two strips that show and snap yaw and pitch. It draws no scene:
// the editor's scene view and model preview derive from it and add their
// passes (calling this class's left-down and CollectRenderCommands from
// theirs). Every camera change sends a UI_CameraEvent up the tree.
//
// Mouse: right drag orbits (the press stays unhandled for the parents),
// middle drag pans, the wheel zooms; a left drag orbits, pans or zooms while
// the rotate, span or zoom camera key is held, drags the view cube or a
// ruler strip, else is left to others. Held camera keys (camera_keys.h) move
// the camera every tick.
//
// Attribute words: "proj" (0 perspective, 1 free, 2 orthographic, 3
// isometric), "key_speed", "mouse_speed" (x 100), "ruler", "cube", "snap"
// (ruler step in degrees, 1..180).

#include <functional>

#include "platform/orbit_camera.h"
#include "platform/vertex_batch.h"
#include "ui/batch.h"
#include "ui/picture_cache.h"
#include "ui/view.h"

enum UI_3DViewDrag : int {
    UI_3DVIEW_DRAG_NONE = 0,
    UI_3DVIEW_DRAG_ORBIT = 1,      // right button
    UI_3DVIEW_DRAG_ROTATE_KEY = 2, // left button with the rotate key
    UI_3DVIEW_DRAG_CUBE = 3,       // left press on the view cube
    UI_3DVIEW_DRAG_RULER = 4,      // left press on a ruler strip
    UI_3DVIEW_DRAG_PAN = 5,        // middle button
    UI_3DVIEW_DRAG_SPAN_KEY = 6,   // left button with the span key
    UI_3DVIEW_DRAG_ZOOM_KEY = 7,   // left button with the zoom key
};

class UI_3DView : public UI_View {
public:
    static const LRV_ClassInfo classInfo; // parent: UI_View
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }

    UI_3DView();

    void SetAttributes(const LRV_Dict& attributes) override;
    void OnWindowActivated() override;
    void OnWindowDeactivated() override;
    void OnTick(double now, double previous) override;
    bool OnMouseEnter(const OS_MouseState& m) override;
    bool OnMouseLeave(const OS_MouseState& m) override;
    bool OnMouseMove(const OS_MouseState& m) override;
    bool OnMouseWheel(const OS_MouseState& m) override;
    bool OnLeftDown(const OS_MouseState& m) override;
    bool OnLeftDrag(const OS_MouseState& m) override;
    bool OnLeftUp(const OS_MouseState& m) override;
    bool OnRightDown(const OS_MouseState& m) override;
    bool OnRightDrag(const OS_MouseState& m) override;
    bool OnRightUp(const OS_MouseState& m) override;
    bool OnMiddleDown(const OS_MouseState& m) override;
    bool OnMiddleDrag(const OS_MouseState& m) override;
    bool OnMiddleUp(const OS_MouseState& m) override;
    bool OnKeyDown(const OS_KeyEvent& key) override;
    bool OnKeyUp(const OS_KeyEvent& key) override;
    void Layout(const LRV_Rect& parentRect) override;
    void CollectRenderCommands(UI_RenderCommandList& list, const LRV_Rect& clip) override;
    bool AcceptsKeyFocus() override { return true; }
    void OnKeyFocusLost() override;
    // A frame, with the scene drawn anew (its picture is no longer kept).
    void SetNeedsDisplay() override;
    // A frame for what is drawn over the scene (the cube, the ruler, a
    // brush's marks): the scene's kept picture still serves.
    void SetNeedsOverlay();

    // The camera held within keepInReach first; then redraw, cube hover at
    // the window's mouse, and a UI_CameraEvent sent up.
    virtual void OnCameraChanged();
    virtual bool Reserved() { return false; }

    // Camera operations; each first stops a running transition.
    // The camera becomes state (ignored during a drag), at once or animated.
    void SetCameraState(const R_OrbitCamera& state, bool animate);
    void AnimateCameraTo(const R_OrbitCamera& state);
    // One tick of the transition: every quantity one sixth of the way.
    void StepCameraAnimation();
    void StopCameraAnimation();
    // box = {min x, y, z, max x, y, z}. fit: aim at the box centre from a
    // distance of its diagonal + 20. snap: pitch and yaw rounded to multiples
    // of angles.x and angles.y (the isometric pitch kept), roll 0; without
    // snap the camera takes angles.
    void FitCameraToBox(const float box[6], const LRV_Vec3f& angles, bool fit, bool snap, bool animate);
    void Zoom(float amount);
    void Pan(const LRV_Vec2f& delta);
    void Orbit(const LRV_Vec2f& delta);
    void ReleaseCameraKeys();

    // width / height of the frame, 0 when either is not positive.
    float Aspect() const;

    // View cube.
    LRV_Rect CubeRect() const;
    LRV_Rect RulerRect() const;
    void UpdateCubeHover(const LRV_Vec2f& position);
    static R_View MakeCubeView(const LRV_Rect& cubeRect, const R_OrbitCamera& camera, float scale = 0.5f);
    // The face code (-1 for none) and the part (face, edge or corner
    // direction) of the cube under a point of the cube rectangle.
    static void HitTestCube(const LRV_Rect& cubeRect, const R_OrbitCamera& camera, const LRV_Vec2f& position,
                            int* face, int part[3]);
    // The camera angles that a click on a cube part animates to.
    LRV_Vec3f CubeClickAngles(const int part[3]) const;
    void BuildCubeBatches();
    // The two strips and their labels into the ruler batch.
    void BuildRuler();
    // The text of a ruler label for a value: "+" before a positive one.
    static std::string RulerLabel(int value);
    static int YawLabelValue(float yaw);

    R_OrbitCamera camera;
    // Holds a camera where what the view shows stays in reach: called with
    // the camera at every change, whatever made it, and with the target of
    // a transition. Empty: the camera goes anywhere.
    std::function<void(R_OrbitCamera&)> keepInReach;
    bool animating = false;
    R_OrbitCamera target;
    int dragMode = UI_3DVIEW_DRAG_NONE;
    bool windowActive = false;
    bool rulerShown = false;
    bool cubeShown = true;
    float cubeSize = 110;
    float cubeMargin = 10;
    float rulerWidth = 28;
    int hoverFace = -1;
    int hoverPart[3] = {0, 0, 0};
    // Held camera keys.
    int keyRight = 0, keyUp = 0, keyForward = 0, keyLeft = 0, keyDown = 0, keyBackward = 0;
    bool keyZoom = false, keySpan = false, keyRotate = false, keyFocus = false;
    float keySpeed = 1.0f;
    float keyPanSpeed = 0.01f;
    float keyZoomSpeed = 0.01f;
    float orbitSpeed = 1.5f;
    float mouseSpeed = 100;
    float wheelSpeed = 10;
    int rulerHits[2] = {0, 0}; // pitch strip, yaw strip
    LRV_Vec3f rulerAngles;
    int snap = 5;
    int pressTicks = 0;
    UI_Batch rulerBatch;
    R_VertexBatch cubeEdges;
    R_VertexBatch cubeFaces;
    // Times the scene's passes were added to a frame (the kept picture not
    // serving).
    long long scenesDrawn = 0;

    void OnGLInit() override;

protected:
    // Adds the scene's passes to the frame, or the kept picture in their
    // place: the picture serves while the view asked for no display of the
    // scene since it was drawn (SetNeedsDisplay) and the camera, the frame in
    // pixels, the window's size and `state` (the deriving view's word for
    // everything else the scene shows, and what lies under it) are those it
    // was drawn with. `addPasses` adds the pass commands; with `keep` false
    // the passes run without a picture kept (one that changes every frame).
    void AddScenePasses(UI_RenderCommandList& list, uint64_t state, bool keep,
                        const std::function<void(UI_RenderCommandList&)>& addPasses);
    // A word of what lies under the view in its layer: the layer's content
    // as last drawn (UI_Layer::contentWord); 0 outside a layer.
    uint64_t UnderlayWord() const;

    // The view asked for display of its scene since the picture was drawn.
    bool pictureStale = true;

private:
    UI_PictureCache m_picture;
    bool m_restoreFailed = false;

    bool IsFree() const { return camera.mode == R_OrbitCamera::kFree; }
    // (previous - current) / half the frame height; 0 for an empty frame.
    LRV_Vec2f DragDelta(const OS_MouseState& m) const;
    bool LeftButtonHeldOutsideDrag() const;
    void PlaceEye();
    bool PressRuler(const LRV_Vec2f& position);
    void DragRuler(const LRV_Vec2f& d);
    void ClickCube(const OS_MouseState& m);
    bool HoldKey(int keyCode, bool down);
    // Any modifier, or the left button held outside a drag, releases every
    // held key; else the key is held or let go.
    bool OnCameraKey(const OS_KeyEvent& key, bool down);
};
