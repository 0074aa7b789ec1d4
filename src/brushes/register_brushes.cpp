/*
 * Builds the program's brushes from one static table. Each row pairs a key with a factory, not
 * with a brush, so reading BrushTable creates no brush; RegisterBrushes runs the factories in row
 * order, writes the keys into the new brushes and hands ownership to the caller's list.
 */
#include "brushes/register_brushes.h"

#include "brushes/auto_bound_brush.h"
#include "brushes/box_brush.h"
#include "brushes/center_brush.h"
#include "brushes/click_brushes.h"
#include "brushes/color_brush.h"
#include "brushes/face_brush.h"
#include "brushes/line_brush.h"
#include "brushes/loop_brush.h"
#include "brushes/object_brush.h"
#include "brushes/object_pattern_brush.h"
#include "brushes/object_wrap_brush.h"
#include "brushes/pattern_brush.h"
#include "brushes/rect_select_brush.h"
#include "brushes/region_brush.h"
#include "brushes/rotate_brush.h"
#include "brushes/voxel_brush.h"
#include "brushes/xs_brush.h"
#include "editor/brush.h"

namespace {

// Returns a factory that makes a new T on each call. The constructor arguments are captured by
// value because the factory sits in the static table and runs long after Make has returned.
template <typename T, typename... Args>
std::function<std::shared_ptr<QD_IBrush>()> Make(Args... args)
{
    return [=] { return std::shared_ptr<QD_IBrush>(std::make_shared<T>(args...)); };
}

} // namespace

// The table is built on the first call and the same one is returned from then on. Row order
// matters to the key lookup: an operation of "attach" with an empty shape finds the voxel brush,
// because its row comes before the other attach rows. Rows of one class with different modes give
// separate brushes that share no members.
const std::vector<QD_BrushEntry>& BrushTable()
{
    // Sculpt modes: 1 attach, 2 erase, 3 paint, 4 select.
    static const std::vector<QD_BrushEntry> table = {
        {"attach", "vox", Make<QD_VoxelBrush>(1)},
        {"erase", "vox", Make<QD_VoxelBrush>(2)},
        {"paint", "vox", Make<QD_VoxelBrush>(3)},
        {"msel", "vox", Make<QD_VoxelBrush>(4)},
        {"attach", "face", Make<QD_FaceBrush>(1)},
        {"erase", "face", Make<QD_FaceBrush>(2)},
        {"paint", "face", Make<QD_FaceBrush>(3)},
        {"msel", "face", Make<QD_FaceBrush>(4)},
        {"attach", "box", Make<QD_BoxBrush>(1, false)},
        {"erase", "box", Make<QD_BoxBrush>(2, false)},
        {"paint", "box", Make<QD_BoxBrush>(3, false)},
        {"msel", "box", Make<QD_BoxBrush>(4, false)},
        {"attach", "line", Make<QD_LineBrush>(1)},
        {"erase", "line", Make<QD_LineBrush>(2)},
        {"paint", "line", Make<QD_LineBrush>(3)},
        {"msel", "line", Make<QD_LineBrush>(4)},
        {"attach", "circle", Make<QD_CenterBrush>(1, true)},
        {"erase", "circle", Make<QD_CenterBrush>(2, true)},
        {"paint", "circle", Make<QD_CenterBrush>(3, true)},
        {"msel", "circle", Make<QD_CenterBrush>(4, true)},
        {"attach", "square", Make<QD_CenterBrush>(1, false)},
        {"erase", "square", Make<QD_CenterBrush>(2, false)},
        {"paint", "square", Make<QD_CenterBrush>(3, false)},
        {"msel", "square", Make<QD_CenterBrush>(4, false)},
        {"attach", "code", Make<QD_XSBrush>(1)},
        {"erase", "code", Make<QD_XSBrush>(2)},
        {"paint", "code", Make<QD_XSBrush>(3)},
        {"msel", "code", Make<QD_XSBrush>(4)},
        {"attach", "pattern", Make<QD_PatternBrush>(1)},
        {"erase", "pattern", Make<QD_PatternBrush>(2)},
        {"paint", "pattern", Make<QD_PatternBrush>(3)},
        {"msel", "pattern", Make<QD_PatternBrush>(4)},
        {"remove", "", Make<QD_RegionBrush>(2)},
        {"replace", "", Make<QD_RegionBrush>(3)},
        {"asel", "", Make<QD_RegionBrush>(4)},
        {"msel_rect", "", Make<QD_RectSelectBrush>()},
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
        {"obj", "patt", Make<QD_ObjectPatternBrush>()},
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
        // The key fields belong to QD_Brush while the factories return the wider QD_IBrush, hence
        // the cast. A brush that is not a QD_Brush is still appended, only without a key.
        if (auto* keyed = dynamic_cast<QD_Brush*>(brush.get())) {
            keyed->m_operation = entry.operation;
            keyed->m_shape = entry.shape;
        }
        // Brushes are added behind whatever the list already holds, so a second call with the same
        // list would file a second full set.
        brushes.push_back(std::move(brush));
    }
}
