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
#include "base/file_safety/file_identity.h"
#include "editor/document_state.h"
#include "scene/node_path.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QD_Scene;
class QD_Node;
class QD_XformNode;
class QD_ContentNode;
class QD_GroupNode;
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

// A content node with an offset: the shift that keeps a resized content's
// voxels in place, or a group's centre for re-centring.
struct QD_ContentOffset {
    std::shared_ptr<QD_ContentNode> node;
    int32_t offset[3] = {0, 0, 0};
};

// Limits of the graph that adding nodes keeps: the children of one group, and
// the levels of a path together with the subtree put under it.
constexpr int kMaxPathDepth = 16;

class QD_SceneDocument {
public:
    using NodeList = std::vector<std::shared_ptr<QD_XformNode>>;

    // Starts with a new scene: an identity root over an empty group.
    QD_SceneDocument();
    ~QD_SceneDocument();
    QD_SceneDocument(const QD_SceneDocument&) = delete;
    QD_SceneDocument& operator=(const QD_SceneDocument&) = delete;

    // Also the one place a change of the document is told: m_onChanged runs
    // first, whatever the flags.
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
    // Commits a pending edit of the model editor into the open node and
    // announces it (Transform); nothing when no edit is pending.
    void CommitEditor();

    // ---- Edits of the scene graph (scene_edit.cpp) ----
    // Each is one small step with an exact undo partner (noted). The node
    // operations act on the group at the end of `path` (the open path when
    // the command first ran) and do nothing at all, no notice either, when
    // the path is empty or does not end in a group. Node lists outside the
    // graph are in world space: inserting converts them into the group's
    // space (the inverse of the path's world transform), removing back.

    // Drops what may not go into the group: empty entries, entries without
    // content, subtrees deeper than the group leaves room for (DepthRoom),
    // entries holding the group (a cycle), and whatever exceeds the group's
    // room for children. Empties the list when there is no group.
    static void FilterNewNodes(const NodeList& path, NodeList& nodes);
    // The levels a subtree put into the path's open group may have so that
    // no path of the whole graph grows deeper than kMaxPathDepth: the group
    // counts at its deepest reference from the root (path.front()), not only
    // where this path reaches it. 0 or less: nothing fits; also without a
    // group.
    static int DepthRoom(const NodeList& path);
    // In front of the existing children, in list order.  Undo: RemoveFirstNodes.
    void InsertNodes(const NodeList& path, const NodeList& nodes);
    // The first count children.  Undo: InsertNodes.
    void RemoveFirstNodes(const NodeList& path, int count);
    // The list becomes its members that are children of the group, in child
    // order, indices their positions; they are removed.  Undo: RestoreNodesAt.
    void RemoveNodes(const NodeList& path, NodeList& nodes, std::vector<int>& indices);
    // Undo: RestoreNodesAt.
    void RemoveNodesAt(const NodeList& path, const std::vector<int>& indices);
    // nodes[k] lands at indices[k] (ascending).  Undo: RemoveNodesAt.
    void RestoreNodesAt(const NodeList& path, const NodeList& nodes, const std::vector<int>& indices);
    // Moves children without converting them.  Undo: the index lists exchanged.
    void OrderNodes(const NodeList& path, const NodeList& nodes, const std::vector<int>& removeIndices,
                    const std::vector<int>& insertIndices);
    // The children become exactly the list.  Undo: the old order.
    void SortNodes(const NodeList& path, const NodeList& nodes);
    // Sets the selected flags; the list keeps the nodes whose flag changed.
    // Undo: DeselectNodes with that list (and the mirror for DeselectNodes).
    void SelectNodes(NodeList& nodes);
    void DeselectNodes(NodeList& nodes);
    // Moves the selected nodes by a world-space delta; with allFrames their
    // keyframes too. Undo: the snapshot.
    void TransformNodes(const QD_NodePath& selection, const QD_Transform& delta, bool allFrames);
    // Every transform node over a resized content is shifted by its offset
    // (in the content's space), so its voxels stay where they were; its
    // keyframes too, unless the content is a shape with keys of its own
    // (whose other frames show other, unresized models).
    void ResizeNodes(const std::vector<QD_ContentOffset>& offsets);
    // The groups below the root whose size box is not centred on their
    // origin, each once, with its centre. The root's own group is left out:
    // the root transform stays the identity.
    void CollectOffCentreGroups(std::vector<QD_ContentOffset>& out);
    // Centres each group on its origin without moving anything in the world.
    // Undo: the offsets negated.
    void RecentreGroups(const std::vector<QD_ContentOffset>& offsets);

    std::shared_ptr<QD_Scene> m_scene;
    // The scene's file (its name) as this work last saw it: when it was read
    // or saved, or, for work given back from a backup, as the backup
    // recorded it; unset when unknown (a new scene gets none). It tells the
    // file's identity (device and inode), not whether it changed: its
    // digest does.
    std::optional<LRV_FileIdentity> m_fileStamp;
    // The digest of the bytes of the scene's file at that moment, for files
    // of every writer (empty when unknown): a save over that file asks first
    // unless its bytes give this digest still, and the work knows its file
    // by it under any name, after a rename or a move (editor/file_safety/file_safety.h).
    // A new scene gets none.
    std::string m_fileDigest;
    // Work without a file whose file is gone (given back after a crash): the
    // file it was of, which its first save proposes. A new scene gets none.
    std::string m_formerFile;
    // The scene was read from its file with faults: it shows what could be
    // read, not all the file holds, so a save over that file asks first.
    bool m_readWithFaults = false;
    // The scene shows the models alone that "recover" read of its file
    // (without its nodes, layers and settings); m_readWithFaults is set too.
    bool m_recovered = false;
    // The format the scene's file was read in when it is not the scene
    // format (its name, such as "Slab6"); empty for a scene file. A save over
    // that file asks first: the program that wrote it may not read a scene.
    std::string m_fileFormat;
    NodeList m_path;
    QD_NodePath m_selection; // mode 2
    std::shared_ptr<QD_Layer> m_layer;
    int32_t m_frame = 0;
    LRV_DGNode m_sceneChanged;
    LRV_DGNode m_selectionChanged;
    QD_ModelEditor* m_editor = nullptr; // not owned; set by the environment
    // Every NotifyChanged; the environment counts it (UI_Content::Changes).
    std::function<void()> m_onChanged = [] {};

private:
    void RepairPath();
    // The root when global animation is on, else the open node.
    std::shared_ptr<QD_XformNode> AnimationRoot() const;
};
