#pragma once

// The eight observers. Each sees every application event (QD_Event) and every
// UI event that reaches the environment, and refreshes the widgets it knows by
// layout name; a view that is missing is skipped. They keep no state besides
// the environment.
//   Node     document changes: tab panels, object buttons, timeline values
//   Palette  palette colours, selection and notes
//   Pattern  the pattern preview
//   Model    model size, file name and file lists
//   Cmd      undo, redo and save buttons
//   Pt       path-trace settings and the material panel
//   Camera   the scene view's camera into the cam_* readout
//   Key      unconsumed key presses into hotkey command lines

#include "ui/object.h"

#include <string>

class QD_Env;
class UI_View;
struct R_OrbitCamera;

class QD_Observer : public UI_Control {
public:
    explicit QD_Observer(QD_Env* env) : m_env(env) {}

protected:
    // The named view of the main window's tree, or null.
    UI_View* Find(const char* name) const;
    // {attribute: text} on the named view, when there is one.
    void Set(const char* name, const char* attribute, const std::string& text) const;
    void SetFlag(const char* name, const char* attribute, bool on) const { Set(name, attribute, on ? "1" : "0"); }
    // Sends a setting's value to its bound views.
    void Push(const char* key) const;
    void PushAll() const;
    // The tool bar's size label: the open model's edit size; in the world
    // editor the size of the first selected model, empty when none is.
    void ShowModelSize() const;

    QD_Env* m_env;
};

#define QD_OBSERVER(Name)                                                                                          \
    class Name : public QD_Observer {                                                                              \
    public:                                                                                                        \
        static const LRV_ClassInfo classInfo;                                                                      \
        const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }                                  \
        using QD_Observer::QD_Observer;                                                                            \
        void OnEvent(UI_Event* event) override;                                                                    \
    }

QD_OBSERVER(QD_Observer_NodeEvent);
QD_OBSERVER(QD_Observer_PaletteEvent);
QD_OBSERVER(QD_Observer_PatternEvent);
QD_OBSERVER(QD_Observer_ModelEvent);
QD_OBSERVER(QD_Observer_CmdEvent);
QD_OBSERVER(QD_Observer_PtEvent);
QD_OBSERVER(QD_Observer_KeyEvent);

#undef QD_OBSERVER

class QD_Observer_CameraEvent : public QD_Observer {
public:
    static const LRV_ClassInfo classInfo;
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }
    using QD_Observer::QD_Observer;
    void OnEvent(UI_Event* event) override;

    // The camera into cam_mode, cam_x/y/z, cam_rx/ry/rz, cam_fov and cam_zoom,
    // through the content's setters so that bound views follow.
    static void WriteReadout(QD_Env& env, const R_OrbitCamera& camera);
};
