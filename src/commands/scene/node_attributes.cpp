/*
 * These commands write straight into node fields: name, hidden flag and outline folding. Each
 * Execute finds its nodes from the document's selection, path or open model, changes them and
 * notifies the document. The name command also records its targets and their old names, which its
 * undo and redo then use, so Execute has to come first. The other two keep no record of what they
 * changed; the hide command therefore marks the document modified itself.
 */
#include "commands/scene/node_attributes.h"

#include "base/text.h"
#include "commands/scene/scene_targets.h"
#include "editor/command_args.h"
#include "editor/editor_globals.h"
#include "editor/env.h"
#include "scene/node.h"
#include "scene/scene.h"


const LRV_ClassInfo QD_CMD_NameNode::classInfo{"QD_CMD_NameNode", &QD_CMD::classInfo};
const LRV_ClassInfo QD_CMD_HideNode::classInfo{"QD_CMD_HideNode", &QD_CMD::classInfo};
const LRV_ClassInfo QD_CMD_ExpandNode::classInfo{"QD_CMD_ExpandNode", &QD_CMD::classInfo};

namespace {

using NodeList = QD_SceneDocument::NodeList;

// Every node of each listed node's subtree.
template <typename Visit>
void ForEachInSubtrees(const NodeList& nodes, Visit visit)
{
    // Null entries are passed over, so a list straight from the document can be handed in.
    for (const auto& n : nodes) {
        if (!n)
            continue;
        ForEachDistinctNode(n, [&visit](const std::shared_ptr<QD_XformNode>& x) {
            visit(*x);
            return true;
        });
    }
}

// Compares byte sizes before and after cutting a copy, so the limit counts UTF-8 characters, not
// bytes.
bool IsLongerThanName(const std::string& s)
{
    std::string cut = s;
    CutToUtf8Characters(&cut, kMaxNameCharacters);
    return cut.size() != s.size();
}

} // namespace

// ---------------------------------------------------------------- oname

bool QD_CMD_NameNode::ParseArgs(const char* args)
{
    // No argument clears the names.
    m_name.clear();
    QD_ArgReader in(*this, args, LRV_LEX_LONG_BLOCKS);
    return (in.AtEnd() || in.Quoted("name", &m_name)) && in.End();
}

// An empty name or a single target gets no number. Otherwise the index counts from 0: "box" with
// prefix "_" and an empty suffix gives "box_0", "box_1". The length test is made per target: with
// a 62-character name, "_9" still fits in 64 characters, while "_10" would make 65, so that target
// gets the plain name.
std::string QD_CMD_NameNode::NewName(size_t i) const
{
    if (m_name.empty() || m_targets.size() < 2)
        return m_name;
    const std::string numbered =
        m_name + g_editorGlobals.m_renamePrefix + std::to_string(i) + g_editorGlobals.m_renameSuffix;
    return IsLongerThanName(numbered) ? m_name : numbered;
}

bool QD_CMD_NameNode::Execute()
{
    QD_SceneDocument& doc = m_env->m_document;
    m_targets = TargetsOf(doc);
    if (m_targets.empty()) {
        doc.NotifyChanged(QD_DocChange::Attribute);
        return Refuse(WhyNoSelection(doc));
    }
    // Done here and not in ParseArgs because a command built by MakeNameNodeCommand has no
    // argument text. It must precede NewName, which expects a trimmed and cut name.
    TrimString(&m_name);
    CutToUtf8Characters(&m_name, kMaxNameCharacters);
    m_oldNames.assign(m_targets.size(), std::string());
    bool changes = false;
    // The old names are all stored before RedoImpl overwrites them; one differing name is enough
    // to go on.
    for (size_t i = 0; i < m_targets.size(); ++i) {
        m_oldNames[i] = m_targets[i]->name;
        changes = changes || NewName(i) != m_oldNames[i];
    }
    if (!changes)
        return Refuse(m_targets.size() == 1 ? "the name stays as it is" : "the names stay as they are");
    RedoImpl();
    return true;
}

void QD_CMD_NameNode::UndoImpl()
{
    for (size_t i = 0; i < m_targets.size() && i < m_oldNames.size(); ++i)
        m_targets[i]->name = m_oldNames[i];
    m_env->m_document.NotifyChanged(QD_DocChange::Attribute);
}

// Also does the first renaming for Execute. The names are worked out again from m_name and the
// target's position, so the order of m_targets must not change.
void QD_CMD_NameNode::RedoImpl()
{
    for (size_t i = 0; i < m_targets.size(); ++i)
        m_targets[i]->name = NewName(i);
    m_env->m_document.NotifyChanged(QD_DocChange::Attribute);
}

// The name is stored raw; Execute trims and cuts it.
std::shared_ptr<LRV_Command> MakeNameNodeCommand(const std::string& name)
{
    auto cmd = std::make_shared<QD_CMD_NameNode>();
    cmd->m_name = name;
    return cmd;
}

// ---------------------------------------------------------------- ohide

bool QD_CMD_HideNode::ParseArgs(const char* args)
{
    QD_ArgReader in(*this, args);
    return in.Int("mode", &m_mode) && in.End();
}

bool QD_CMD_HideNode::Execute()
{
    QD_SceneDocument& doc = m_env->m_document;
    const std::shared_ptr<QD_XformNode> open = OpenModelNodeOf(doc);
    const NodeList targets = TargetsOf(doc);
    const NodeList& selection = doc.m_selection.selection;
    bool changed = false;
    // Writes only where the flag differs, so "changed" stays false when the nodes already are as
    // asked, and the command can then refuse instead of marking the document modified.
    auto set = [&changed](QD_XformNode& x, bool hidden) {
        if (x.hidden == hidden)
            return;
        x.hidden = hidden;
        x.MarkParentDirty();
        changed = true;
    };

    switch (m_mode) {
    case 0:
    case 1:
        for (const auto& x : targets)
            set(*x, m_mode == 1);
        break;
    // An open model stands alone for its node; without one, the whole subtrees of the selection
    // are set.
    case -2:
    case -4:
        if (open)
            set(*open, m_mode == -4);
        else
            ForEachInSubtrees(selection, [&](QD_XformNode& x) { set(x, m_mode == -4); });
        break;
    case -1:
        ForEachSceneNode(doc, [&](const std::shared_ptr<QD_XformNode>& x) { set(*x, false); });
        break;
    case -3: {
        if (selection.empty())
            return Refuse(WhyNoSelection(doc));
        // The path and the selection end visible, every other child of the
        // groups along the path hidden.
        NodeList kept = doc.m_path;
        kept.insert(kept.end(), selection.begin(), selection.end());
        bool wasHidden = false;
        // The kept nodes are hidden first so that the pass over the groups' children finds nothing
        // to flip on them. Whether one of them was hidden before is remembered, as this loop
        // destroys that state.
        for (const auto& x : kept) {
            wasHidden = wasHidden || x->hidden;
            set(*x, true);
        }
        // Forgets the temporary hiding above; from here on a flip counts only for nodes outside
        // the kept list. With A, B and C visible and A selected, B and C flip. On a second run
        // nothing flips and the command refuses.
        changed = false;
        for (const auto& p : doc.m_path)
            if (const std::shared_ptr<QD_GroupNode> g = AsGroupNode(p->child))
                for (const auto& c : g->children)
                    if (c)
                        set(*c, true);
        // Writes the flag directly, not through set, since undoing the temporary hiding is no
        // change in itself.
        for (const auto& x : kept)
            if (x->hidden) {
                x->hidden = false;
                x->MarkParentDirty();
            }
        changed = changed || wasHidden;
        break;
    }
    default:
        if (open) {
            set(*open, !open->hidden);
        } else if (!selection.empty()) {
            // The first selected node decides, and only nodes in its state flip, so all end alike:
            // hidden, visible, hidden becomes all visible.
            const bool from = selection.front()->hidden;
            for (const auto& x : selection)
                if (x->hidden == from)
                    set(*x, !from);
        }
        break;
    }
    if (!changed) {
        // Every mode but "show all" works on the open model or the selection.
        if (m_mode != -1 && !open && selection.empty())
            return Refuse(WhyNoSelection(doc));
        return Refuse(m_mode == 1 || m_mode == -4 ? "already hidden" : m_mode == 0 || m_mode < 0 ? "already shown"
                                                                                                    : kRefuseNoChange);
    }
    doc.NotifyChanged(QD_DocChange::Visibility | QD_DocChange::Attribute);
    // Files keep the flag, and nothing in the history can give it back.
    m_env->m_history.MarkModified();
    return true;
}

// ---------------------------------------------------------------- oexpand

bool QD_CMD_ExpandNode::ParseArgs(const char* args)
{
    QD_ArgReader in(*this, args);
    if (!in.Int("mode", &m_mode) || !in.End())
        return false;
    // Checked before Execute, whose switch would otherwise pass an unknown mode over in silence
    // and still report success.
    if (m_mode < -2 || m_mode > 3)
        return Refuse(FormatString("mode must be 0, 1, 2, 3, -1 or -2, not %d", m_mode));
    return true;
}

bool QD_CMD_ExpandNode::Execute()
{
    QD_SceneDocument& doc = m_env->m_document;
    const NodeList& selection = doc.m_selection.selection;
    // The last node of the path holds the selected nodes, so it is unfolded along with them; a
    // folded parent would keep them out of view.
    auto unfoldOpenNode = [&doc] {
        if (!doc.m_path.empty() && doc.m_path.back())
            doc.m_path.back()->expanded = true;
    };
    auto everyNode = [&doc](bool expanded) {
        if (doc.m_scene && doc.m_scene->root)
            ForEachInSubtrees({doc.m_scene->root}, [expanded](QD_XformNode& x) { x.expanded = expanded; });
    };
    switch (m_mode) {
    case 0:
        for (const auto& x : selection)
            x->expanded = false;
        break;
    case 1:
        for (const auto& x : selection)
            x->expanded = true;
        unfoldOpenNode();
        break;
    case 2:
        ForEachInSubtrees(selection, [](QD_XformNode& x) { x.expanded = true; });
        unfoldOpenNode();
        break;
    case 3:
        everyNode(true);
        break;
    case -1:
        ForEachInSubtrees(selection, [](QD_XformNode& x) { x.expanded = false; });
        break;
    case -2:
        // Folding comes first, as it also reaches the nodes on the path, which are then unfolded
        // again.
        everyNode(false);
        for (const auto& x : doc.m_path)
            if (x)
                x->expanded = true;
        break;
    default:
        break;
    }
    doc.NotifyChanged(QD_DocChange::Attribute);
    return true;
}
