#pragma once

// The open scene and the user's place in it: the open path from the root to
// the open node (a group: world editing; a shape: model editing), the selected
// children of the open group, the current layer and the animation frame. Every
// change of the scene ends in NotifyChanged, which widens the change flags,
// repairs the open path, reopens or turns the model editor, marks the dirty
// links the renderers follow and broadcasts a Node event. The document also
// takes and restores the undo snapshots and evaluates keyframes when the
// frame changes.

#include "base/dg_node.h"
#include "editor/document_state.h"
#include "scene/node_path.h"

#include <memory>
#include <string>
#include <vector>

class QD_Scene;
class QD_Node;
class QD_XformNode;
struct QD_Layer;
class QD_ModelEditor;

// Change flags of NotifyChanged.
struct QD_DocChange {
    enum : int {
        Structure = 0x001, // nodes added, removed, reordered
        Transform = 0x004, // transforms or content bounds; a model-editor commit
        Path = 0x008,      // open path or selection
        Attribute = 0x010, // names, layers, expand state
        Visibility = 0x020,
        Keys = 0x040,
        Frame = 0x080, // current frame or animation range
        NewScene = 0x100,
    };
    // NewScene adds Frame, Keys and Structure; Structure adds Visibility, Path
    // and Transform; Visibility adds Transform; anything adds Attribute.
    static int Widen(int flags);
};

class QD_SceneDocument {
public:
    using NodeList = std::vector<std::shared_ptr<QD_XformNode>>;

    // Starts with a new scene: an identity root over an empty group.
    QD_SceneDocument();
    ~QD_SceneDocument();
    QD_SceneDocument(const QD_SceneDocument&) = delete;
    QD_SceneDocument& operator=(const QD_SceneDocument&) = delete;

    void NotifyChanged(int flags);

    void SaveState(QD_DocumentState& out);
    // Restores the whole snapshot; true when the document already stood at
    // the snapshot's frame and path.
    bool RestoreState(const QD_DocumentState& state);
    // Applies a brush's own pending edit and brings both layer nodes up to date.
    void FlushEditorLinks();

    // The node whose keyframes the timeline works on: the open shape node,
    // else the first selected transform node, else empty.
    std::shared_ptr<QD_Node> GetShapeNode() const;

    void SetPath(const NodeList& path);
    void GoUp();
    // Opens node (a child of the open group), or the first selected child,
    // or the first child.
    void GoDown(const std::shared_ptr<QD_XformNode>& node);

    bool HasUnrecordedFrames() const;
    void SetFrame(int frame, bool force);
    void UpdateBounds(bool markAll);
    void SetScene(std::shared_ptr<QD_Scene> scene);
    void SetFileName(const std::string& name);

    // The open node's content is a shape node.
    bool IsShapeOpen() const;

    std::shared_ptr<QD_Scene> m_scene;
    NodeList m_path;
    QD_NodePath m_selection; // mode 2
    std::shared_ptr<QD_Layer> m_layer;
    int32_t m_frame = 0;
    LRV_DGNode m_sceneChanged;
    LRV_DGNode m_selectionChanged;
    QD_ModelEditor* m_editor = nullptr; // not owned; set by the environment

private:
    void CommitEditor();
    void RepairPath();
    // The root when global animation is on, else the open node.
    std::shared_ptr<QD_XformNode> AnimationRoot() const;
};
