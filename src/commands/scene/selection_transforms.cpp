/*
 * Moves, turns and mirrors the selected nodes as one body in world space. Each ParseArgs here
 * measures the selection's world box and leaves a single world transform in m_transform; the base
 * class's Execute then limits its translation to the world box, converts it into the group's space
 * and gives every selected node the same delta. The box is measured again in Execute, but the
 * transform is not rebuilt, so the selection should not change between the two calls. TryMerge
 * folds a later command of the same class and targets into an earlier one.
 */
#include "commands/scene/selection_transforms.h"

#include "base/text.h"
#include "commands/scene/node_space.h"
#include "editor/command_args.h"
#include "editor/env.h"
#include "scene/node.h"

#include <algorithm>
#include <string>

const LRV_ClassInfo QD_CMD_GlobalTransformSelection::classInfo{"QD_CMD_GlobalTransformSelection",
                                                               &QD_CMD_TransformNodes::classInfo};
const LRV_ClassInfo QD_CMD_MoveObjects::classInfo{"QD_CMD_MoveObjects", &QD_CMD_GlobalTransformSelection::classInfo};
const LRV_ClassInfo QD_CMD_PosObjects::classInfo{"QD_CMD_PosObjects", &QD_CMD_GlobalTransformSelection::classInfo};
const LRV_ClassInfo QD_CMD_RotObjects::classInfo{"QD_CMD_RotObjects", &QD_CMD_GlobalTransformSelection::classInfo};
const LRV_ClassInfo QD_CMD_FlipObjects::classInfo{"QD_CMD_FlipObjects", &QD_CMD_GlobalTransformSelection::classInfo};

namespace {

constexpr const char* kRefuseNoVoxels = "the selected nodes hold no voxels";
constexpr int kMaxMoveOffset = 4000;
constexpr int kMaxPosition = 2048;

} // namespace

bool QD_CMD_GlobalTransformSelection::SelectionBox(QD_IntBox& box)
{
    if (!m_env)
        return false;
    const QD_NodePath& selection = m_env->m_document.m_selection;
    if (selection.selection.empty())
        return Refuse(kRefuseNothingSelected);
    // Empty models (a new one, a group of them): no box to move or turn.
    box = selection.GetWorldSelectionBounds();
    return box.IsValid() || Refuse(kRefuseNoVoxels);
}

// Judged on the transform before Execute limits it: a move by 0, 0, 0 has no effect, while a
// mirror counts even when its translation is zero.
bool QD_CMD_GlobalTransformSelection::HasEffect() const
{
    return !IsIdentityTransform(m_transform);
}

bool QD_CMD_GlobalTransformSelection::Execute()
{
    const QD_SceneDocument& doc = m_env->m_document;
    // The command keeps its own copy of the path and selection, which TryMerge later compares with
    // those of the newer command.
    m_nodePath.Set(QD_SceneDocument::NodeList(doc.m_selection.path), doc.m_selection.selection, 2);
    const QD_IntBox box = m_nodePath.GetWorldSelectionBounds();
    if (m_nodePath.selection.empty())
        return Refuse(kRefuseNothingSelected);
    if (box.IsEmpty())
        return Refuse(kRefuseNoVoxels);
    // Where T puts the box; T's translation then keeps it in the world box
    // (a box wider than the world ends with its minimum side at the limit).
    const QD_IntBox moved = QD_IntBox::Transformed(m_transform, box);
    for (int a = 0; a < 3; ++a) {
        // If the world ended at 1000 and the moved box spanned 990 to 1010, m would be 990 - 10 =
        // 980 and the translation would shrink by 10. The sums are done in 64 bits so that extreme
        // corners cannot overflow.
        int64_t m = int64_t(moved.min[a]) - std::max<int64_t>(0, int64_t(moved.max[a]) - QD_WorldBox.max[a]);
        m = std::max<int64_t>(m, QD_WorldBox.min[a]);
        m_transform.t[a] = SaturateToInt32(int64_t(m_transform.t[a]) + m - moved.min[a]);
    }
    const QD_Transform world = m_nodePath.GetWorldTransform();
    const QD_PackedTransform delta = GroupDelta(m_transform, world);
    // Tested after the limiting above, since a box already at the edge and pushed outwards ends
    // with no move at all.
    if (IsIdentity(delta))
        return Refuse(kRefuseNoChange);
    std::vector<QD_NodeDelta> deltas;
    for (const auto& node : m_nodePath.selection)
        if (node)
            deltas.push_back({node.get(), delta});
    return ApplyTransforms(deltas);
}

bool QD_CMD_GlobalTransformSelection::TryMerge(const std::shared_ptr<LRV_Command>& newer)
{
    // The class check comes first because the cast below relies on it.
    if (!newer || newer->GetClassInfo() != GetClassInfo())
        return false;
    auto& other = static_cast<QD_CMD_GlobalTransformSelection&>(*newer);
    if (&other != this &&
        (!m_before.SameTarget(other.m_before) || m_nodePath.path != other.m_nodePath.path ||
         m_nodePath.selection != other.m_nodePath.selection || m_nodePath.mode != other.m_nodePath.mode))
        return false;
    // The newer transform goes on the left because it acts second. A quarter turn taking (1, 0) to
    // (0, 1) followed by a move of 5 on x gives (5, 1); the other order would give (0, 6).
    m_transform = QD_Transform::Multiply(other.m_transform, m_transform);
    // The re-centring of both steps is taken back and made once for the
    // combined one, so that undo finds one list that covers the keyframes.
    other.TakeBackRecentring();
    TakeBackRecentring();
    Recentre();
    // Taken last, so that the state after the command includes both steps and the single
    // re-centring; m_before stays that of the older step.
    m_env->m_document.SaveState(m_after);
    return true;
}

bool QD_CMD_MoveObjects::ParseArgs(const char* args)
{
    QD_ArgReader in(*this, args);
    const bool ground = EqualsNoCaseASCII(args ? args : "", "g");
    int offset[3] = {0, 0, 0};
    if (!ground && in.AtEnd())
        return Refuse(kRefuseAxisMissing);
    if (!ground && (!in.AxisInts(offset) || !in.End()))
        return false;
    QD_IntBox box;
    if (!SelectionBox(box))
        return false;
    if (ground) {
        // A box from 12 to 20 on z moves by -12, which puts its bottom at 0.
        m_transform = MakeTranslation(0, 0, -int64_t(box.min[2]));
        return true;
    }
    static const char* const kNames[] = {"x", "y", "z"};
    for (int i = 0; i < 3; ++i)
        offset[i] = in.Clamp(kNames[i], offset[i], -kMaxMoveOffset, kMaxMoveOffset);
    m_transform = MakeTranslation(offset[0], offset[1], offset[2]);
    return true;
}

bool QD_CMD_PosObjects::ParseArgs(const char* args)
{
    QD_ArgReader in(*this, args);
    int axis = 0;
    int value = 0;
    static const char* const kNames[] = {"x", "y", "z"};
    if (!in.Axis("axis", &axis) || !in.Int(kNames[axis], &value) || !in.End())
        return false;
    QD_IntBox box;
    if (!SelectionBox(box))
        return false;
    value = in.Clamp(kNames[axis], value, -kMaxPosition, kMaxPosition);
    int64_t t[3] = {0, 0, 0};
    // The value is where the box's centre should go: with a centre at 15 and a value of 40 the
    // move is 25. The other two axes stay at 0.
    t[axis] = int64_t(value) - box.GetCenter()[axis];
    m_transform = MakeTranslation(t[0], t[1], t[2]);
    return true;
}

bool QD_CMD_RotObjects::ParseArgs(const char* args)
{
    int turn[3] = {0, 0, 0};
    QD_ArgReader in(*this, args);
    if (in.AtEnd())
        return Refuse(kRefuseAxisMissing);
    if (!in.AxisInts(turn) || !in.End())
        return false;
    // Only the first non-zero axis is used, and only its sign: 0, -3, 1 becomes one negative
    // quarter turn about y.
    const int* first = std::find_if(turn, turn + 3, [](int v) { return v != 0; });
    if (first == turn + 3)
        return Refuse("no axis with a turn (1 or -1)");
    QD_IntBox box;
    if (!SelectionBox(box))
        return false;
    m_transform = QD_Transform::QuarterTurnAboutBox(int(first - turn), *first < 0 ? -1 : 1, box);
    return true;
}

bool QD_CMD_FlipObjects::ParseArgs(const char* args)
{
    int mirrored[3] = {0, 0, 0};
    QD_ArgReader in(*this, args);
    if (!in.AxisNames(mirrored))
        return false;
    if (std::none_of(mirrored, mirrored + 3, [](int m) { return m != 0; }))
        return Refuse(kRefuseAxisMissing);
    QD_IntBox box;
    if (!SelectionBox(box))
        return false;
    QD_Transform mirror;
    for (int a = 0; a < 3; ++a)
        mirror.r[4 * a] = mirrored[a] ? -1 : 1;
    // The bare mirror works about the origin and would send a box at 10 to 20 on x to -20 to -10,
    // hence the box is passed in as well.
    m_transform = QD_Transform::RecenterOnBox(mirror, box);
    return true;
}
