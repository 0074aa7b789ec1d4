/*
 * Paste and align each compute one world-space change per selected node, have GroupDelta turn it
 * into a delta for the node's own transform, and pass the list to ApplyTransforms, which writes
 * the transforms. Do wraps that work with the snapshots and the re-centring, whose list of centres
 * undo and redo use again. Copy changes no node: it puts a placement in the clipboard for a later
 * paste. All three measure by world boxes, so paste and align pass over a node whose box is empty,
 * and copy refuses it.
 */
#include "commands/scene/transform_nodes.h"

#include "base/text.h"
#include "commands/scene/node_space.h"
#include "editor/command_args.h"
#include "editor/env.h"
#include "scene/node.h"

#include <algorithm>
#include <string>

const LRV_ClassInfo QD_CMD_TransformNodes::classInfo{"QD_CMD_TransformNodes", &QD_CMD::classInfo};
const LRV_ClassInfo QD_CMD_CopyTransform::classInfo{"QD_CMD_CopyTransform", &QD_CMD::classInfo};
const LRV_ClassInfo QD_CMD_PasteTransform::classInfo{"QD_CMD_PasteTransform", &QD_CMD_TransformNodes::classInfo};
const LRV_ClassInfo QD_CMD_AlignObjects::classInfo{"QD_CMD_AlignObjects", &QD_CMD_TransformNodes::classInfo};

namespace {

// R · Sᵀ for rotation matrices (the translation is left zero).
QD_Transform TurnFrom(const int32_t r[9], const int32_t s[9])
{
    QD_Transform a, b;
    std::copy(r, r + 9, a.r);
    // A rotation's transpose is its inverse, so the product takes s back and then applies r. On a
    // node standing at s it leaves r, because R · Sᵀ · S = R.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            b.r[3 * i + j] = s[3 * j + i];
    return QD_Transform::Multiply(a, b);
}

} // namespace

bool QD_CMD_TransformNodes::Do()
{
    if (!m_env || !SnapshotAndExecute())
        return false;
    // Must come before SaveState, so that m_after holds the re-centred transforms. When the step
    // above fails, neither is done.
    Recentre();
    m_env->m_document.SaveState(m_after);
    return true;
}

void QD_CMD_TransformNodes::Recentre()
{
    QD_SceneDocument& doc = m_env->m_document;
    doc.CollectOffCentreGroups(m_groupCentres);
    doc.RecentreGroups(m_groupCentres);
}

void QD_CMD_TransformNodes::TakeBackRecentring()
{
    // The signs change in place, so the list is ready for the next step: a group moved by 5 gets
    // -5 on undo and 5 again on redo. Negating in 64 bits matters for the lowest int32 value,
    // whose opposite does not fit in 32 bits.
    for (QD_ContentOffset& c : m_groupCentres)
        for (int32_t& v : c.offset)
            v = SaturateToInt32(-int64_t(v));
    m_env->m_document.RecentreGroups(m_groupCentres);
}

bool QD_CMD_TransformNodes::ApplyTransforms(std::vector<QD_NodeDelta>& deltas)
{
    // Records without a node are dropped as well, so the loop below can use d.node unchecked. The
    // caller's list itself is shortened.
    std::erase_if(deltas, [](const QD_NodeDelta& d) { return !d.node || IsIdentity(d.delta); });
    if (deltas.empty())
        return RefuseUnlessSaid(kRefuseNoChange);
    for (const QD_NodeDelta& d : deltas) {
        // The delta stands on the left, so it acts after the node's own rotation and translation,
        // in the space of the group that holds the node.
        d.node->transform = QD_PackedTransform::Multiply(d.delta, d.node->transform);
        d.node->MarkParentDirty();
    }
    m_env->m_document.NotifyChanged(QD_DocChange::Transform);
    return true;
}

bool QD_CMD_CopyTransform::Execute()
{
    if (!m_env)
        return false;
    const QD_NodePath& selection = m_env->m_document.m_selection;
    if (selection.selection.empty() || !selection.selection.front())
        return Refuse(kRefuseNothingSelected);
    const QD_XformNode& node = *selection.selection.front();
    const QD_Transform world = selection.GetWorldTransform();
    const QD_IntBox box = NodeWorldBox(node, world);
    if (box.IsEmpty())
        return Refuse("the selected node holds no voxels");
    // Only the rotation of this product is kept. The translation is replaced by the box centre, so
    // that paste can bring centre onto centre wherever the nodes have their origins.
    QD_Transform placement = QD_Transform::Multiply(world, LocalTransform(node));
    const LRV_Vec3i centre = box.GetCenter();
    for (int i = 0; i < 3; ++i)
        placement.t[i] = centre[i];
    m_env->m_clipboard.Put(placement);
    return true;
}

bool QD_CMD_PasteTransform::ParseArgs(const char* args)
{
    QD_ArgReader in(*this, args);
    std::string word;
    if (!in.AtEnd() && !in.Word("part", &word))
        return false;
    // No word means the whole placement; a word other than r, t or i is refused.
    if (word.empty())
        m_mode = kWhole;
    else if (EqualsNoCaseASCII(word, "r"))
        m_mode = kRotation;
    else if (EqualsNoCaseASCII(word, "t"))
        m_mode = kTranslation;
    else if (EqualsNoCaseASCII(word, "i"))
        m_mode = kIdentity;
    else
        return Refuse("part must be r, t or i (or nothing), not " + word);
    return in.End();
}

bool QD_CMD_PasteTransform::Execute()
{
    const QD_NodePath& selection = m_env->m_document.m_selection;
    if (selection.selection.empty())
        return Refuse(kRefuseNothingSelected);
    // With kIdentity this stays as constructed, and that case below does not read it.
    QD_Transform copied;
    if (m_mode != kIdentity && !m_env->m_clipboard.Get(&copied))
        return Refuse("no placement was copied (m_copy)");
    const QD_Transform world = selection.GetWorldTransform();
    std::vector<QD_NodeDelta> deltas;
    for (const auto& node : selection.selection) {
        if (!node)
            continue;
        const QD_Transform placed = QD_Transform::Multiply(world, LocalTransform(*node));
        const QD_IntBox box = NodeWorldBox(*node, world);
        if (box.IsEmpty())
            continue;
        QD_Transform change;
        switch (m_mode) {
        case kWhole: {
            change = TurnFrom(copied.r, placed.r);
            // The turn is about the world origin and carries the box along, so the shift is
            // measured from the turned box. If its centre lands at x = 3 and the copied centre is
            // at x = 10, the shift on x is 7.
            const LRV_Vec3i c = QD_IntBox::Rotated(change.r, box).GetCenter();
            for (int i = 0; i < 3; ++i)
                change.t[i] = SaturateToInt32(int64_t(copied.t[i]) - c[i]);
            break;
        }
        case kRotation:
            // TurnFrom alone would swing the node about the world origin; RecenterOnBox adds the
            // translation that turns it about its own box.
            change = QD_Transform::RecenterOnBox(TurnFrom(copied.r, placed.r), box);
            break;
        case kIdentity:
            // The goal is the open group's world rotation, not the world axes: a node whose own
            // rotation is the identity stands at world.r.
            change = QD_Transform::RecenterOnBox(TurnFrom(world.r, placed.r), box);
            break;
        default: {
            const LRV_Vec3i c = box.GetCenter();
            change = MakeTranslation(int64_t(copied.t[0]) - c[0], int64_t(copied.t[1]) - c[1],
                                     int64_t(copied.t[2]) - c[2]);
            break;
        }
        }
        // A node already in place adds no record. Pasting onto just the copied node, unmoved
        // since, leaves the list empty, and ApplyTransforms refuses.
        if (!IsIdentityTransform(change))
            deltas.push_back({node.get(), GroupDelta(change, world)});
    }
    return ApplyTransforms(deltas);
}

bool QD_CMD_AlignObjects::ParseArgs(const char* args)
{
    // -2 marks an axis the text does not name. Filling it in first keeps values of an earlier
    // parse from staying behind.
    std::fill(m_align, m_align + 3, -2);
    QD_ArgReader in(*this, args);
    if (in.AtEnd())
        return Refuse(kRefuseAxisMissing);
    if (!in.AxisInts(m_align) || !in.End())
        return false;
    for (int v : m_align)
        if (v != -2 && (v < -1 || v > 1))
            return Refuse(FormatString("an axis takes -1 (minimum), 0 (centre) or 1 (maximum), not %d", v));
    return true;
}

bool QD_CMD_AlignObjects::Execute()
{
    const QD_NodePath& selection = m_env->m_document.m_selection;
    const QD_IntBox all = selection.GetWorldSelectionBounds();
    if (selection.selection.empty())
        return Refuse(kRefuseNothingSelected);
    if (all.IsEmpty())
        return Refuse("the selected nodes hold no voxels");
    const LRV_Vec3i c = all.GetCenter();
    const QD_Transform world = selection.GetWorldTransform();
    std::vector<QD_NodeDelta> deltas;
    for (const auto& node : selection.selection) {
        if (!node)
            continue;
        const QD_IntBox b = NodeWorldBox(*node, world);
        if (b.IsEmpty())
            continue;
        int64_t t[3] = {0, 0, 0};
        for (int a = 0; a < 3; ++a) {
            // Half the node's size is added to its minimum to get its centre. A box from 2 to 7
            // has half size 2 and centre 4, so with c at 10 the shift is 10 - 2 - 2 = 6. The
            // 64-bit terms keep the differences from overflowing.
            if (m_align[a] == 0)
                t[a] = int64_t(c[a]) - b.min[a] - (int64_t(b.max[a]) - b.min[a]) / 2;
            else if (m_align[a] == -1)
                t[a] = int64_t(all.min[a]) - b.min[a];
            else if (m_align[a] == 1)
                t[a] = int64_t(all.max[a]) - b.max[a];
        }
        if (t[0] != 0 || t[1] != 0 || t[2] != 0)
            deltas.push_back({node.get(), GroupDelta(MakeTranslation(t[0], t[1], t[2]), world)});
    }
    return ApplyTransforms(deltas);
}
