#include "commands/scene/node_size.h"

#include "commands/scene/scene_targets.h"
#include "editor/command_args.h"
#include "editor/app_event.h"
#include "editor/env.h"
#include "scene/model.h"
#include "scene/node.h"
#include "scene/node_iterator.h"

#include <algorithm>
#include <unordered_map>

const LRV_ClassInfo QD_CMD_Resize::classInfo{"QD_CMD_Resize", &QD_CMD_NodeEdit::classInfo};
const LRV_ClassInfo QD_CMD_FitShapeSize::classInfo{"QD_CMD_FitShapeSize", &QD_CMD_Resize::classInfo};
const LRV_ClassInfo QD_CMD_FitNodesSize::classInfo{"QD_CMD_FitNodesSize", &QD_CMD_NodeEdit::classInfo};

namespace {

constexpr int kMaxModelSize = 256;

// The turn from edit-volume cells to the open model's own cells: the
// transpose of the editor's orientation.
QD_Transform EditToModelTurn(const QD_ModelEditor& editor)
{
    QD_Transform x;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            x.r[3 * i + j] = editor.m_transform.r[3 * j + i];
    return x;
}

QD_IntBox EditBox(const QD_ModelEditor& editor)
{
    return QD_IntBox(LRV_Vec3i(0, 0, 0), editor.m_size);
}

// The model's voxel bounds when they leave some of its cells empty; the
// empty box when it has no voxel or nothing to crop.
QD_IntBox CropBox(const QD_Model& model)
{
    const QD_IntBox b = model.GetBounds();
    if (b.IsEmpty() || b.MaxCorner() - b.MinCorner() == model.size)
        return QD_IntBox();
    return b;
}

// Render-cache vertices moved by -d on x, y and z (the fourth word is kept).
void MoveCacheVertices(LRV_NoInitVector<uint64_t>& vertices, const int32_t d[3])
{
    for (uint64_t& v : vertices) {
        const int x = int(uint16_t(v)), y = int(uint16_t(v >> 16)), z = int(uint16_t(v >> 32));
        v = PackCacheVertex(x - d[0], y - d[1], z - d[2], int(uint16_t(v >> 48)));
    }
}

// A copy of the model cropped to b, its caches and bounds carried along.
std::shared_ptr<QD_ShapeModel> CroppedCopy(const QD_ShapeModel& model, const QD_IntBox& b)
{
    auto copy = std::make_shared<QD_ShapeModel>(model);
    copy->CropToBox(b);
    if (!copy->facesDirty)
        MoveCacheVertices(copy->faceVertices, b.min);
    if (!copy->edgesDirty && !copy->EdgeVertices().empty())
        MoveCacheVertices(copy->Parts().edgeVertices, b.min);
    copy->bounds = QD_IntBox(LRV_Vec3i(0, 0, 0), b.MaxCorner() - b.MinCorner());
    copy->boundsDirty = 0;
    return copy;
}

// The model laid into a box of its own cells whose centre (min + extent / 2,
// the placement rule of a model under its node) lies shift further on: under
// the node moved by shift its voxels stay where they were. The box holds all
// of them unless that needs more than 256 cells on an axis.
std::shared_ptr<QD_ShapeModel> KeptInPlace(const QD_ShapeModel& model, const int32_t shift[3])
{
    const QD_IntBox b = model.GetBounds();
    QD_IntBox box;
    for (int i = 0; i < 3; ++i) {
        const int64_t centre = int64_t(model.size[i] / 2) + shift[i];
        int64_t extent = model.size[i];
        if (!b.IsEmpty()) {
            const int64_t below = centre - b.min[i], above = b.max[i] - centre;
            extent = above > below ? 2 * above - 1 : 2 * below;
        }
        extent = std::clamp<int64_t>(extent, 1, kMaxModelSize);
        box.min[i] = SaturateToInt32(centre - extent / 2);
        box.max[i] = SaturateToInt32(int64_t(box.min[i]) + extent);
    }
    auto copy = std::make_shared<QD_ShapeModel>(model);
    copy->CropToBox(box);
    copy->FreeRenderCache();
    return copy;
}

// The shape's keys after its node moves by shift and its model `was` became
// `now`: keys of `was` take `now`, every other model is kept in place (each
// model once). Nothing for a shape without keys.
void AddKeysKeptInPlace(std::vector<QD_ShapeKeysSwap>& swaps, const std::shared_ptr<QD_ShapeNode>& shape,
                        const std::shared_ptr<QD_ShapeModel>& was, const std::shared_ptr<QD_ShapeModel>& now,
                        const int32_t shift[3])
{
    if (shape->frames.empty())
        return;
    const bool moved = shift[0] != 0 || shift[1] != 0 || shift[2] != 0;
    std::vector<QD_ShapeKey> keys = shape->frames;
    std::unordered_map<const QD_ShapeModel*, std::shared_ptr<QD_ShapeModel>> placed;
    for (QD_ShapeKey& k : keys) {
        if (k.model && k.model == was) {
            k.model = now;
        } else if (k.model && moved) {
            auto [at, added] = placed.try_emplace(k.model.get());
            if (added)
                at->second = KeptInPlace(*k.model, shift);
            k.model = at->second;
        }
    }
    swaps.push_back({shape, std::move(keys)});
}

// Exchanges each shape's keys with the list kept for it.
void SwapKeys(QD_SceneDocument& doc, std::vector<QD_ShapeKeysSwap>& swaps)
{
    if (swaps.empty())
        return;
    for (QD_ShapeKeysSwap& s : swaps) {
        std::vector<QD_ShapeKey> current = s.shape->frames;
        SetShapeFrames(s.shape->frames, s.frames);
        s.frames = std::move(current);
    }
    doc.NotifyChanged(QD_DocChange::Keys);
}

} // namespace

bool QD_CMD_Resize::ParseArgs(const char* args)
{
    QD_BroadcastEvent(QD_EventKind::Model, QD_ModelChange::Size);
    QD_ArgReader in(*this, args);
    static const char* const kNames[] = {"x", "y", "z"};
    int v[3] = {0, 0, 0};
    int count = 0;
    for (; count < 3 && (count == 0 || !in.AtEnd()); ++count)
        if (!in.Int(count == 0 ? "size" : kNames[count], &v[count], 0, INT_MAX))
            return false;
    if (!in.End())
        return false;
    // Each value given is clamped once (and said once); a value standing for
    // the axes after it is copied to them.
    LRV_Vec3i size;
    for (int i = 0; i < 3; ++i)
        size[i] = i < count ? in.Clamp(count == 1 ? "size" : kNames[i], v[i], 1, kMaxModelSize) : size[count - 1];
    // The current size is no change: Execute finds the box equal to the
    // edit box and records nothing.
    const LRV_Vec3i old = m_env->m_modelEditor.m_size;
    for (int i = 0; i < 2; ++i) {
        m_box.min[i] = old[i] / 2 - size[i] / 2;
        m_box.max[i] = m_box.min[i] + size[i];
    }
    m_box.min[2] = 0;
    m_box.max[2] = size[2];
    return true;
}

bool QD_CMD_Resize::Execute()
{
    QD_SceneDocument& doc = m_env->m_document;
    if (!doc.IsShapeOpen())
        return Refuse(WhyNoModelOpen(*m_env));
    m_shape = std::static_pointer_cast<QD_ShapeNode>(doc.m_path.back()->child);
    QD_ModelEditor& editor = m_env->m_modelEditor;
    for (int i = 0; i < 3; ++i) {
        const int64_t extent = std::clamp<int64_t>(int64_t(m_box.max[i]) - m_box.min[i], 1, kMaxModelSize);
        m_box.max[i] = SaturateToInt32(int64_t(m_box.min[i]) + extent);
    }
    const QD_IntBox old = EditBox(editor);
    if (m_box.IsEmpty() || m_box == old)
        return RefuseUnlessSaid("the model has that size already");
    const QD_Transform toModel = EditToModelTurn(editor);
    const std::shared_ptr<QD_ShapeModel> was = m_shape->model;
    editor.Resize(m_box);
    CommitPendingModelEdit();
    // The displacement of the model's centre in the shape's own space.
    const LRV_Vec3i now = QD_IntBox::Rotated(toModel.r, m_box).GetCenter();
    const LRV_Vec3i before = QD_IntBox::Rotated(toModel.r, old).GetCenter();
    for (int i = 0; i < 3; ++i)
        m_shift[i] = SaturateToInt32(int64_t(now[i]) - before[i]);
    m_keySwaps.clear();
    AddKeysKeptInPlace(m_keySwaps, m_shape, was, m_shape->model, m_shift);
    m_shape->MarkBoundsDirty();
    RedoImpl();
    return true;
}

void QD_CMD_Resize::UndoImpl()
{
    QD_ContentOffset back{m_shape, {}};
    for (int i = 0; i < 3; ++i)
        back.offset[i] = SaturateToInt32(-int64_t(m_shift[i]));
    m_env->m_document.ResizeNodes({back});
    SwapKeys(m_env->m_document, m_keySwaps);
}

void QD_CMD_Resize::RedoImpl()
{
    QD_ContentOffset shift{m_shape, {}};
    std::copy(m_shift, m_shift + 3, shift.offset);
    m_env->m_document.ResizeNodes({shift});
    SwapKeys(m_env->m_document, m_keySwaps);
}

bool QD_CMD_FitShapeSize::Execute()
{
    QD_SceneDocument& doc = m_env->m_document;
    if (!doc.IsShapeOpen())
        return Refuse(WhyNoModelOpen(*m_env));
    CommitPendingModelEdit();
    const auto& shape = static_cast<const QD_ShapeNode&>(*doc.m_path.back()->child);
    const QD_IntBox bounds = shape.model ? CropBox(*shape.model) : QD_IntBox();
    if (bounds.IsEmpty())
        return Refuse("the model holds no voxels");
    // Edit-volume cells onto model cells, and the bounds back through it.
    const QD_ModelEditor& editor = m_env->m_modelEditor;
    QD_Transform toModel = EditToModelTurn(editor);
    const QD_IntBox turned = QD_IntBox::Rotated(toModel.r, EditBox(editor));
    for (int i = 0; i < 3; ++i)
        toModel.t[i] = SaturateToInt32(-int64_t(turned.min[i]));
    m_box = QD_IntBox::Transformed(QD_Transform::Inverse(toModel), bounds);
    if (m_box == EditBox(editor))
        return Refuse("the model fits its voxels already");
    return QD_CMD_Resize::Execute();
}

bool QD_CMD_FitNodesSize::Execute()
{
    QD_SceneDocument& doc = m_env->m_document;
    if (doc.m_selection.selection.empty())
        return Refuse(WhyNoSelection(doc));
    CommitPendingModelEdit();

    // Each shape and each model once, in the order of the walks.
    struct ModelRecord {
        std::shared_ptr<QD_ShapeModel> cropped;
        int32_t shift[3];
    };
    std::vector<ModelRecord> models;
    std::unordered_map<const QD_ShapeModel*, size_t> modelIndex;
    std::vector<std::pair<std::shared_ptr<QD_ContentNode>, size_t>> shapes;
    std::unordered_map<const QD_ContentNode*, size_t> shapeIndex;
    for (const auto& selected : doc.m_selection.selection) {
        for (QD_NodeIterator it(selected); !it.Done(); it.Next()) {
            const std::shared_ptr<QD_ContentNode>& c = it.Current()->child;
            if (!IsShapeNode(c.get()) || shapeIndex.count(c.get()))
                continue;
            const std::shared_ptr<QD_ShapeModel>& model = static_cast<const QD_ShapeNode&>(*c).model;
            const QD_IntBox b = model ? CropBox(*model) : QD_IntBox();
            if (b.IsEmpty())
                continue;
            auto [at, added] = modelIndex.try_emplace(model.get(), models.size());
            if (added) {
                ModelRecord r{CroppedCopy(*model, b), {}};
                for (int i = 0; i < 3; ++i)
                    r.shift[i] = b.min[i] + (b.max[i] - b.min[i]) / 2 - model->size[i] / 2;
                models.push_back(std::move(r));
            }
            shapeIndex.emplace(c.get(), shapes.size());
            shapes.emplace_back(c, at->second);
        }
    }
    if (shapes.empty())
        return Refuse("the selected nodes hold no voxels");

    m_shifts.clear();
    m_keySwaps.clear();
    for (const auto& [content, index] : shapes) {
        auto& shape = static_cast<QD_ShapeNode&>(*content);
        AddKeysKeptInPlace(m_keySwaps, std::static_pointer_cast<QD_ShapeNode>(content), shape.model,
                           models[index].cropped, models[index].shift);
        shape.SetModel(models[index].cropped);
        QD_ContentOffset shift{content, {}};
        std::copy(models[index].shift, models[index].shift + 3, shift.offset);
        if (shift.offset[0] != 0 || shift.offset[1] != 0 || shift.offset[2] != 0)
            m_shifts.push_back(std::move(shift));
    }
    doc.NotifyChanged(QD_DocChange::Structure);
    doc.ResizeNodes(m_shifts);
    SwapKeys(doc, m_keySwaps);
    return true;
}

void QD_CMD_FitNodesSize::ShiftBack()
{
    for (QD_ContentOffset& s : m_shifts)
        for (int32_t& v : s.offset)
            v = SaturateToInt32(-int64_t(v));
    m_env->m_document.ResizeNodes(m_shifts);
    SwapKeys(m_env->m_document, m_keySwaps);
}
