#include "brushes/register_brushes.h"

#include "brushes/auto_bound_brush.h"
#include "brushes/box_brush.h"
#include "brushes/click_brushes.h"
#include "brushes/color_brush.h"
#include "brushes/loop_brush.h"
#include "brushes/object_brush.h"
#include "brushes/object_wrap_brush.h"
#include "brushes/region_brush.h"
#include "brushes/rotate_brush.h"
#include "brushes/voxel_brush.h"
#include "editor/brush.h"

namespace {

template <typename T, typename... Args>
std::function<std::shared_ptr<QD_IBrush>()> Make(Args... args)
{
    return [=] { return std::shared_ptr<QD_IBrush>(std::make_shared<T>(args...)); };
}

} // namespace

const std::vector<QD_BrushEntry>& BrushTable()
{
    // Sculpt modes: 1 attach, 2 erase, 3 paint, 4 select.
    static const std::vector<QD_BrushEntry> table = {
        {"attach", "vox", Make<QD_VoxelBrush>(1)},
        {"erase", "vox", Make<QD_VoxelBrush>(2)},
        {"paint", "vox", Make<QD_VoxelBrush>(3)},
        {"msel", "vox", Make<QD_VoxelBrush>(4)},
        {"attach", "box", Make<QD_BoxBrush>(1, false)},
        {"erase", "box", Make<QD_BoxBrush>(2, false)},
        {"paint", "box", Make<QD_BoxBrush>(3, false)},
        {"msel", "box", Make<QD_BoxBrush>(4, false)},
        {"remove", "", Make<QD_RegionBrush>(2)},
        {"replace", "", Make<QD_RegionBrush>(3)},
        {"asel", "", Make<QD_RegionBrush>(4)},
        {"msel_box", "", Make<QD_BoxBrush>(4, true)},
        {"pick", "", Make<QD_ColorBrush>()},
        {"move", "", Make<QD_LoopBrush>()},
        {"wrap", "", Make<QD_WrapBrush>()},
        {"scale", "", Make<QD_ScaleBrush>()},
        {"rotate", "", Make<QD_RotateBrush>()},
        {"focus", "", Make<QD_FocusBrush>()},
        {"obj", "msel", Make<QD_ObjectSelectBrush>()},
        {"obj", "move", Make<QD_ObjectMoveBrush>()},
        {"obj", "wrap", Make<QD_ObjectWrapBrush>()},
        {"resize", "", Make<QD_ResizeBrush>()},
        {"pt", "", Make<QD_PtBrush>()},
        {"switch", "", Make<QD_SwitchObjectBrush>()},
    };
    return table;
}

void RegisterBrushes(std::vector<std::shared_ptr<QD_IBrush>>& brushes)
{
    for (const QD_BrushEntry& entry : BrushTable()) {
        std::shared_ptr<QD_IBrush> brush = entry.make();
        if (!brush)
            continue;
        if (auto* keyed = dynamic_cast<QD_Brush*>(brush.get())) {
            keyed->m_operation = entry.operation;
            keyed->m_shape = entry.shape;
        }
        brushes.push_back(std::move(brush));
    }
}
