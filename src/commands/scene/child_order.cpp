/*
 * Changes the order of nodes within one group, either by moving the chosen nodes as a block or by
 * sorting them by name. Both commands resolve the group and the nodes in Execute and store the
 * path with the old and new order. Undo and redo only replay that stored order through the
 * document and do not look at the selection again.
 */
#include "commands/scene/child_order.h"

#include "base/text.h"
#include "commands/scene/scene_targets.h"
#include "editor/command_args.h"
#include "editor/env.h"
#include "scene/node.h"

#include <algorithm>

const LRV_ClassInfo QD_CMD_Order::classInfo{"QD_CMD_Order", &QD_CMD::classInfo};
const LRV_ClassInfo QD_CMD_Sort::classInfo{"QD_CMD_Sort", &QD_CMD::classInfo};

bool QD_CMD_Order::ParseArgs(const char* args)
{
    QD_ArgReader in(*this, args);
    if (!in.Int("step", &m_step) || !in.End())
        return false;
    if (m_step != 2 && m_step != 1 && m_step != -1 && m_step != -2)
        return Refuse(FormatString("step must be 2, 1, -1 or -2, not %d", m_step));
    return true;
}

bool QD_CMD_Order::Execute()
{
    QD_SceneDocument& doc = m_env->m_document;
    m_path = doc.m_path;
    const std::shared_ptr<QD_XformNode> open = OpenModelNodeOf(doc);
    if (open) {
        // With a model open, the model itself is what moves, so the last path step is dropped to
        // reach the group that holds it.
        m_nodes = {open};
        m_path.pop_back();
    } else {
        m_nodes = doc.m_selection.selection;
    }
    QD_GroupNode* group = m_path.empty() || !m_path.back() ? nullptr : AsGroupNode(m_path.back()->child).get();
    if (!group)
        return Refuse(kRefuseNoGroupOpen);
    if (m_nodes.empty())
        return Refuse(kRefuseNothingSelected);
    // Puts m_nodes into child order and fills the matching indices. The list is counted and tested
    // for emptiness again afterwards, since it may come back shorter.
    const int count = group->SortByChildOrder(m_nodes, m_oldIndices);
    const int n = int(m_nodes.size());
    if (n == 0)
        return Refuse(kRefuseNothingSelected);
    if (n >= count)
        return Refuse(open ? "the open model is alone in its group"
                           : "every node of the group is selected: there is nothing to move past");
    const int first = m_oldIndices.front(), last = m_oldIndices.back();
    // s is the index where the block starts; nodes that were apart close up. With 8 children and
    // nodes at 2 and 4, step 1 gives 1 and 2, step -1 gives 4 and 5, step 2 gives 0 and 1, and
    // step -2 gives 6 and 7.
    int s = 0;
    switch (m_step) {
    case 2:
        s = 0;
        break;
    case 1:
        s = std::max(first - 1, 0);
        break;
    case -1:
        s = std::min(count, last + 2) - n;
        break;
    case -2:
        s = count - n;
        break;
    default:
        return Refuse(FormatString("step must be 2, 1, -1 or -2, not %d", m_step));
    }
    m_newIndices.resize(size_t(n));
    for (int i = 0; i < n; ++i)
        m_newIndices[size_t(i)] = s + i;
    // Nodes at 0 and 2 still move to 0 and 1; only a block already in its place is refused.
    if (m_newIndices == m_oldIndices)
        return Refuse(m_step > 0 ? "already at the front" : "already at the back");
    doc.OrderNodes(m_path, m_nodes, m_oldIndices, m_newIndices);
    return true;
}

void QD_CMD_Order::UndoImpl()
{
    m_env->m_document.OrderNodes(m_path, m_nodes, m_newIndices, m_oldIndices);
}

void QD_CMD_Order::RedoImpl()
{
    m_env->m_document.OrderNodes(m_path, m_nodes, m_oldIndices, m_newIndices);
}

bool QD_CMD_Order::TryMerge(const std::shared_ptr<LRV_Command>& newer)
{
    if (!newer || newer.get() == this || newer->GetClassInfo() != &classInfo)
        return false;
    const auto& o = static_cast<const QD_CMD_Order&>(*newer);
    if (o.m_path != m_path || o.m_nodes != m_nodes)
        return false;
    // The old indices stay those of the first move, so one undo takes back the whole run of moves.
    // This holds only for the same nodes in the same group, as checked above.
    m_newIndices = o.m_newIndices;
    return true;
}

bool QD_CMD_Sort::Execute()
{
    QD_SceneDocument& doc = m_env->m_document;
    m_path = doc.m_path;
    QD_GroupNode* group = OpenGroupOf(doc);
    if (!group)
        return Refuse(kRefuseNoGroupOpen);
    QD_SceneDocument::NodeList list = doc.m_selection.selection;
    // A selection of one node or none means the whole group is sorted.
    if (list.size() < 2)
        list = group->children;
    std::vector<int> slots;
    group->SortByChildOrder(list, slots);
    if (list.size() < 2)
        return Refuse("fewer than two nodes to sort");
    // Equal names keep their order, so the outcome does not depend on the
    // sort's internals.
    std::stable_sort(list.begin(), list.end(),
                     [](const std::shared_ptr<QD_XformNode>& a, const std::shared_ptr<QD_XformNode>& b) {
                         return a->name < b->name;
                     });
    m_oldChildren = group->children;
    m_newChildren = m_oldChildren;
    // Sorted nodes go back into the slots the chosen nodes held, and the others stay put. Children
    // C, X, A, B with C, A and B selected become A, X, B, C.
    for (size_t i = 0; i < list.size(); ++i)
        m_newChildren[size_t(slots[i])] = list[i];
    // If the nodes were already in order they are reversed, so repeating the command switches
    // between ascending and descending.
    if (m_newChildren == m_oldChildren)
        for (size_t i = 0; i < list.size(); ++i)
            m_newChildren[size_t(slots[i])] = list[list.size() - 1 - i];
    doc.SortNodes(m_path, m_newChildren);
    return true;
}

void QD_CMD_Sort::UndoImpl()
{
    m_env->m_document.SortNodes(m_path, m_oldChildren);
}

void QD_CMD_Sort::RedoImpl()
{
    m_env->m_document.SortNodes(m_path, m_newChildren);
}
