/*
 * Holds the open scene, the path of open nodes and the current frame, and passes their changes on
 * to the model editor and the observers. Path, frame and scene changes end in NotifyChanged, which
 * widens the change flags, refreshes whatever depends on them and then broadcasts. Before such a
 * change the editor's pending edit is committed, because it belongs to the state being left.
 * SaveState and RestoreState move the same state into and out of a snapshot.
 */
#include "editor/scene_document.h"

#include "editor/app_event.h"
#include "editor/editor_globals.h"
#include "editor/keyframe_eval.h"
#include "editor/model_editor.h"
#include "scene/layer.h"
#include "scene/model.h"
#include "scene/node.h"
#include "scene/distinct_walk.h"
#include "scene/palette.h"
#include "scene/scene.h"

#include <algorithm>

namespace {

bool SamePath(const QD_SceneDocument::NodeList& a, const QD_SceneDocument::NodeList& b)
{
    return &a == &b || a == b;
}

} // namespace

// Tests run from the widest flag down, so one pass is enough: a flag added by one step is seen by
// the next. NewScene brings Structure, which brings Visibility, Path and Transform, and then
// Attribute. Visibility alone gains just Transform and Attribute. Zero stays zero.
int QD_DocChange::Widen(int flags)
{
    int e = flags;
    if (e & NewScene)
        e |= Frame | Keys | Structure;
    if (e & Structure)
        e |= Visibility | Path | Transform;
    if (e & Visibility)
        e |= Transform;
    if (e)
        e |= Attribute;
    return e;
}

QD_SceneDocument::QD_SceneDocument()
{
    m_sceneChanged.name = "document scene";
    m_selectionChanged.name = "document selection";
    m_selection.mode = 2;
    auto scene = std::make_shared<QD_Scene>();
    scene->NewRoot();
    // Going through SetScene gives a new document the same palette, path and layer set-up as a
    // loaded one.
    SetScene(scene);
}

QD_SceneDocument::~QD_SceneDocument() = default;

bool QD_SceneDocument::IsShapeOpen() const
{
    return !m_path.empty() && m_path.back() && IsShapeNode(m_path.back()->child.get());
}

void QD_SceneDocument::CommitEditor()
{
    // Without a pending edit nothing happens and nobody is notified, so callers need not check
    // first.
    if (m_editor && m_editor->IsPending()) {
        m_editor->Commit();
        NotifyChanged(QD_DocChange::Transform);
    }
}

// Cuts the path at the first node that no longer hangs below the one before it. With the path
// {root, a, b}, if a's parent is no longer root's child, the path becomes {root}. The path must
// not be empty on entry when the scene has a root, since slot 0 is written directly; NotifyChanged
// checks this.
void QD_SceneDocument::RepairPath()
{
    if (!m_scene || !m_scene->root) {
        m_path.clear();
        return;
    }
    m_path[0] = m_scene->root;
    for (size_t i = 1; i < m_path.size(); ++i) {
        const QD_XformNode* up = m_path[i - 1].get();
        if (!m_path[i] || !up || m_path[i]->parent != up->child.get()) {
            m_path.resize(i);
            break;
        }
    }
}

void QD_SceneDocument::NotifyChanged(int flags)
{
    m_onChanged();
    const int e = QD_DocChange::Widen(flags);
    // The path is repaired before the steps below, which read it for the bounds, the selection and
    // the editor.
    if ((e & QD_DocChange::Structure) && !m_path.empty())
        RepairPath();
    if (e & QD_DocChange::NewScene) {
        UpdateBounds(true);
        QD_BroadcastEvent(QD_EventKind::Model, QD_ModelChange::FileName | QD_ModelChange::FileLists);
        QD_BroadcastEvent(QD_EventKind::Palette, QD_PaletteChange::All);
        QD_BroadcastEvent(QD_EventKind::Palette, QD_PaletteChange::Notes);
        QD_BroadcastEvent(QD_EventKind::PathTrace, 1);
    }
    if (e & QD_DocChange::Path) {
        m_selectionChanged.MarkDirty();
        m_selection.SetFromOpenGroup(m_path, 2);
        if (m_editor)
            m_editor->OpenPath(m_path);
    }
    if (e & QD_DocChange::Transform) {
        UpdateBounds(false);
        // A closed editor has no orientation to follow.
        if (m_editor && m_editor->IsOpen()) {
            QD_NodePath p;
            p.path = m_path;
            m_editor->SetOrientation(p.GetWorldTransform());
        }
    }
    if (e & (QD_DocChange::Structure | QD_DocChange::Transform | QD_DocChange::Path | QD_DocChange::Visibility))
        m_sceneChanged.MarkDirty();
    // Sent last and with the widened flags, so observers of Node events find the path, selection,
    // bounds and editor already updated. The Model, Palette and PathTrace events of a new scene go
    // out earlier, before the selection and the editor follow.
    QD_BroadcastEvent(QD_EventKind::Node, e);
}

void QD_SceneDocument::UpdateBounds(bool markAll)
{
    if (m_path.empty() || !m_path[0])
        return;
    const std::shared_ptr<QD_XformNode>& root = m_path[0];
    // NotifyChanged asks for the full marking when the scene is new. Other changes rely on the
    // marks set where they happened, such as MarkParentDirty after a transform is written.
    if (markAll) {
        ForEachDistinctNode(root, [](const std::shared_ptr<QD_XformNode>& x) {
            if (x->child)
                x->child->MarkBoundsDirty();
            return true;
        });
    }
    if (root->child)
        root->child->UpdateBounds(false);
}

void QD_SceneDocument::FlushEditorLinks()
{
    if (!m_editor)
        return;
    m_editor->m_brushNode.Update();
    m_editor->m_baseChanged.Update();
    m_editor->m_selectionChanged.Update();
}

void QD_SceneDocument::SaveState(QD_DocumentState& out)
{
    // Runs before the editor's fields are copied, so that the snapshot includes what these updates
    // bring.
    FlushEditorLinks();
    out.m_frame = -1;
    out.m_path.clear();
    out.m_xforms.clear();
    out.m_models.clear();
    out.m_editor.Reset();

    out.m_frame = m_frame;
    out.m_path = m_path;
    // Without a root the snapshot holds just the frame and the path; its lists stay empty and its
    // editor state reset.
    if (m_path.empty() || !m_path[0])
        return;

    if (m_editor) {
        QD_ModelEditorState& s = out.m_editor;
        s.transform = m_editor->m_transform;
        s.node = m_editor->m_node;
        s.model = m_editor->m_model;
        if (s.node) {
            // Packing may put a layer's model in a new object: the snapshot
            // takes the packed ones.
            m_editor->PackLayerModel(QD_ModelEditor::kBaseLayer);
            m_editor->PackLayerModel(QD_ModelEditor::kSelectionLayer);
            s.baseModel = m_editor->m_baseModel;
            s.selectionModel = m_editor->m_selectionModel;
            s.pending = m_editor->IsPending();
            s.layersModel = m_editor->m_layersModel;
            s.layersChangedBox = m_editor->m_layersChanges.Owed();
        }
    }

    const std::shared_ptr<QD_XformNode>& root = m_path[0];
    // The ids serve as visited marks and as indices into the snapshot's lists, so ids left by an
    // earlier save must be cleared in a walk of their own. If root holds a and b, which share one
    // shape, the second walk stores three transforms but one model: the shape gets id 0 at a and
    // is passed over at b.
    ForEachDistinctNode(root, [](const std::shared_ptr<QD_XformNode>& x) {
        x->id = -1;
        if (x->child)
            x->child->id = -1;
        return true;
    });
    ForEachDistinctNode(root, [&out](const std::shared_ptr<QD_XformNode>& x) {
        if (x->id >= 0)
            return true;
        x->id = int32_t(out.m_xforms.size());
        out.m_xforms.push_back(QD_XformSnapshot{uint8_t(x->selected ? 1 : 0), x->transform, x});
        std::shared_ptr<QD_ShapeNode> shape = AsShapeNode(x->child);
        if (shape && shape->id < 0) {
            shape->id = int32_t(out.m_models.size());
            out.m_models.push_back(QD_ShapeSnapshot{shape, shape->model});
        }
        return true;
    });
}

bool QD_SceneDocument::RestoreState(const QD_DocumentState& state)
{
    // Taken before anything changes. It tells whether the frame and path already matched the
    // snapshot, not whether the restore succeeded.
    const bool result = m_frame == state.m_frame && SamePath(m_path, state.m_path);
    // A pending edit of a node the snapshot holds is dropped rather than
    // written into the node: the node gets the snapshot's model back and the
    // editor the snapshot's state, so a commit here would be lost work.
    if (m_editor && m_editor->IsPending() && m_editor->m_node &&
        std::any_of(state.m_models.begin(), state.m_models.end(),
                    [this](const QD_ShapeSnapshot& m) { return m.node == m_editor->m_node; }))
        m_editor->ClearPending();
    m_path = state.m_path;
    // The path is set first because AnimationRoot depends on it. Evaluating the keys before the
    // loops below lets the snapshot's values overwrite them, so a pose that was never recorded in
    // a key is restored too. The call is forced since the frame number may be unchanged.
    SetFrame(state.m_frame, true);
    for (const QD_XformSnapshot& x : state.m_xforms) {
        if (!x.node)
            continue;
        // Equal transforms are left alone, so that their parents are not marked dirty for nothing.
        if (!(x.node->transform == x.transform)) {
            x.node->transform = x.transform;
            x.node->MarkParentDirty();
        }
        x.node->selected = x.selected != 0;
    }
    for (const QD_ShapeSnapshot& m : state.m_models)
        if (m.node)
            m.node->SetModel(m.model);
    // The editor is restored after the nodes have their models back, and before NotifyChanged,
    // whose Path step calls OpenPath on it.
    if (m_editor)
        m_editor->Restore(state.m_editor);
    NotifyChanged(QD_DocChange::Structure | QD_DocChange::Frame);
    return result;
}

// Gives the shape itself while one is open, otherwise the first selected transform node, and null
// when nothing is selected. Callers must therefore not assume that the result is a shape.
std::shared_ptr<QD_Node> QD_SceneDocument::GetShapeNode() const
{
    if (IsShapeOpen())
        return m_path.back()->child;
    if (!m_selection.selection.empty())
        return m_selection.selection.front();
    return nullptr;
}

void QD_SceneDocument::SetPath(const NodeList& path)
{
    if (SamePath(m_path, path))
        return;
    NodeList copy = path; // path may belong to a caller that the steps below change
    CommitEditor();
    // Asked while the old path still stands, because AnimationRoot depends on it.
    const bool unrecorded = HasUnrecordedFrames();
    m_path = std::move(copy);
    // The open node may be the animation root, so a new path can bring other keys into play.
    // Evaluation is skipped when the scene shows values that differ from its keys, as it would
    // overwrite them.
    if (!unrecorded)
        SetFrame(m_frame, true);
    NotifyChanged(QD_DocChange::Path);
}

void QD_SceneDocument::GoUp()
{
    // The root cannot be left: a path of one node stays as it is.
    if (m_path.size() >= 2)
        SetPath(NodeList(m_path.begin(), m_path.end() - 1));
}

void QD_SceneDocument::GoDown(const std::shared_ptr<QD_XformNode>& node)
{
    if (m_path.empty() || !m_path.back())
        return;
    const QD_GroupNode* group = IsGroupNode(m_path.back()->child.get())
                                    ? static_cast<const QD_GroupNode*>(m_path.back()->child.get())
                                    : nullptr;
    if (!group || group->children.empty())
        return;
    std::shared_ptr<QD_XformNode> target = node;
    // A null node means the first selected one, or the group's first child when nothing is
    // selected. A node that is given is expected to be a child of the open group.
    if (!target)
        target = m_selection.selection.empty() ? group->children.front() : m_selection.selection.front();
    NodeList path = m_path;
    path.push_back(target);
    SetPath(path);
}

std::shared_ptr<QD_XformNode> QD_SceneDocument::AnimationRoot() const
{
    if (m_path.empty())
        return nullptr;
    return g_editorGlobals.m_globalAnimation ? m_path.front() : m_path.back();
}

// Compares what the scene shows with what its keys give at the current frame. The walk and the
// exemption of the start node's own transform match SetFrame, so true means that evaluating this
// frame again would change something or that an edit is pending.
bool QD_SceneDocument::HasUnrecordedFrames() const
{
    const std::shared_ptr<QD_XformNode> start = AnimationRoot();
    if (!start)
        return false;
    const bool editorPending = m_editor && m_editor->IsPending();
    bool result = false;
    ForEachDistinctNode(start, [&](const std::shared_ptr<QD_XformNode>& x) {
        QD_PackedTransform v;
        if (x != start && EvaluateXformKeys(*x, m_frame, &v) && !(v == x->transform))
            result = true;
        if (const QD_ShapeNode* s = IsShapeNode(x->child.get()) ? static_cast<const QD_ShapeNode*>(x->child.get())
                                                                : nullptr;
            s && !s->frames.empty()) {
            std::shared_ptr<QD_ShapeModel> m = EvaluateShapeKeys(*s, m_frame);
            // A pending edit counts as soon as the walk meets a shape with frames, whichever node
            // is being edited.
            if ((m && m != s->model) || editorPending) {
                result = true;
                return false;
            }
        }
        return true;
    });
    return result;
}

void QD_SceneDocument::SetFrame(int frame, bool force)
{
    // Out-of-range requests are clamped, not refused: -5 becomes 0, and anything above kLastFrame
    // becomes kLastFrame.
    frame = std::clamp(frame, 0, kLastFrame);
    if (frame == m_frame && !force)
        return;
    // The edit must be committed before the walk, which may replace the model of the node being
    // edited.
    CommitEditor();
    m_frame = frame;
    bool changed = false;
    if (const std::shared_ptr<QD_XformNode> start = AnimationRoot()) {
        ForEachDistinctNode(start, [&](const std::shared_ptr<QD_XformNode>& x) {
            QD_PackedTransform v;
            // Keys on the start node itself are not applied, so without global animation the open
            // node keeps its place while its contents move.
            if (x != start && EvaluateXformKeys(*x, m_frame, &v) && !(v == x->transform)) {
                x->transform = v;
                x->MarkParentDirty();
                changed = true;
            }
            std::shared_ptr<QD_ShapeNode> s = AsShapeNode(x->child);
            if (s && !s->frames.empty()) {
                std::shared_ptr<QD_ShapeModel> m = EvaluateShapeKeys(*s, m_frame);
                if (m && m != s->model) {
                    s->SetModel(m);
                    changed = true;
                }
            }
            return true;
        });
    }
    // Structure is added only when a transform or model really changed; otherwise the path,
    // selection and bounds steps are spared.
    NotifyChanged(QD_DocChange::Frame | (changed ? QD_DocChange::Structure : 0));
}

void QD_SceneDocument::SetScene(std::shared_ptr<QD_Scene> scene)
{
    // Done while the old scene is still in place, and even when the new scene turns out to be
    // null.
    CommitEditor();
    if (!scene)
        return;
    m_sceneChanged.MarkDirty();
    m_scene = std::move(scene);
    // These fields describe the file of the former scene, so none may carry over to the new one.
    m_fileStamp.reset();
    m_fileDigest.clear();
    m_formerFile.clear();
    m_readWithFaults = false;
    m_recovered = false;
    m_fileFormat.clear();
    if (!m_scene->palette) {
        m_scene->palette = std::make_shared<QD_Palette>();
        m_scene->palette->LoadDefault();
    }
    // A scene without a root gets an empty one rather than leaving the
    // document without an open node.
    if (!m_scene->root)
        m_scene->NewRoot();
    // The root is kept without a layer and with an identity transform, whatever the scene brought
    // along.
    const std::shared_ptr<QD_XformNode>& root = m_scene->root;
    if (root->layer) {
        root->layer.reset();
        root->MarkParentDirty();
    }
    if (!IsIdentity(root->transform)) {
        root->transform = QD_PackedTransform();
        root->MarkParentDirty();
    }
    m_path = {root};
    // Applies only to a root group whose sole child carries a shape. A scene with two children, or
    // with a nested group as its one child, stays open at the root.
    if (const QD_GroupNode* g =
            IsGroupNode(root->child.get()) ? static_cast<const QD_GroupNode*>(root->child.get()) : nullptr;
        g && g->children.size() == 1 && g->children[0] && IsShapeNode(g->children[0]->child.get())) {
        const std::shared_ptr<QD_XformNode> only = g->children[0];
        if (!only->selected) {
            only->selected = true;
            NotifyChanged(QD_DocChange::Path);
        }
        GoDown(nullptr);
    }
    m_frame = 0;
    m_layer = m_scene->layers.empty() ? nullptr : m_scene->layers.front();
    // NewScene widens to Path and Transform as well, so this one call also refreshes the
    // selection, the editor and all bounds.
    NotifyChanged(QD_DocChange::NewScene);
}

void QD_SceneDocument::SetFileName(const std::string& name)
{
    if (m_scene)
        m_scene->name = name;
    // Sent directly rather than through NotifyChanged, so a new name does not call m_onChanged or
    // touch the path and bounds. It goes out even when there is no scene to name.
    QD_BroadcastEvent(QD_EventKind::Model, QD_ModelChange::FileName | QD_ModelChange::FileLists);
}
