// The brush table: keys in registration order, and what the scene view's
// lookup finds with them.

#include "brushes/box_brush.h"
#include "brushes/center_brush.h"
#include "brushes/color_brush.h"
#include "brushes/line_brush.h"
#include "brushes/loop_brush.h"
#include "brushes/pattern_brush.h"
#include "brushes/rect_select_brush.h"
#include "brushes/region_brush.h"
#include "brushes/register_brushes.h"
#include "brushes/voxel_brush.h"
#include "brushes/xs_brush.h"
#include "render/scene_view.h"
#include "render/setting_keys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <typeinfo>

namespace {

struct Lookup {
    const char* operation;
    const char* shape;
    const std::type_info& type;
    int mode; // sculpt base mode, -1 for brushes without one
};

TEST(BrushTable, KeysAreUniqueAndSetOnEveryBrush)
{
    std::vector<std::shared_ptr<QD_IBrush>> brushes;
    RegisterBrushes(brushes);
    ASSERT_EQ(brushes.size(), BrushTable().size());
    std::set<std::pair<std::string, std::string>> keys;
    for (size_t i = 0; i < brushes.size(); ++i) {
        const auto* b = dynamic_cast<const QD_Brush*>(brushes[i].get());
        ASSERT_NE(b, nullptr) << i;
        EXPECT_EQ(b->m_operation, BrushTable()[i].operation);
        EXPECT_EQ(b->m_shape, BrushTable()[i].shape);
        EXPECT_TRUE(keys.insert({b->m_operation, b->m_shape}).second) << b->m_operation << " " << b->m_shape;
    }
}

TEST(BrushTable, LookupFindsTheBrushOfEachKey)
{
    std::vector<std::shared_ptr<QD_IBrush>> brushes;
    RegisterBrushes(brushes);
    const Lookup rows[] = {
        {"attach", "vox", typeid(QD_VoxelBrush), 1},
        {"erase", "vox", typeid(QD_VoxelBrush), 2},
        {"paint", "vox", typeid(QD_VoxelBrush), 3},
        {"msel", "vox", typeid(QD_VoxelBrush), 4},
        {"attach", "box", typeid(QD_BoxBrush), 1},
        {"erase", "box", typeid(QD_BoxBrush), 2},
        {"msel", "box", typeid(QD_BoxBrush), 4},
        {"msel_box", "vox", typeid(QD_BoxBrush), 4},
        // An empty wanted shape takes the operation's first brush.
        {"msel", "", typeid(QD_VoxelBrush), 4},
        {"attach", "line", typeid(QD_LineBrush), 1},
        {"msel", "line", typeid(QD_LineBrush), 4},
        {"erase", "circle", typeid(QD_CenterBrush), 2},
        {"paint", "square", typeid(QD_CenterBrush), 3},
        {"attach", "code", typeid(QD_XSBrush), 1},
        {"msel", "code", typeid(QD_XSBrush), 4},
        {"attach", "pattern", typeid(QD_PatternBrush), 1},
        {"paint", "pattern", typeid(QD_PatternBrush), 3},
        // Shapeless brushes answer any shape.
        {"msel_rect", "circle", typeid(QD_RectSelectBrush), 4},
        {"remove", "box", typeid(QD_RegionBrush), 2},
        {"replace", "", typeid(QD_RegionBrush), 3},
        {"asel", "vox", typeid(QD_RegionBrush), 4},
        {"pick", "", typeid(QD_ColorBrush), -1},
        {"move", "box", typeid(QD_LoopBrush), -1},
    };
    for (const Lookup& row : rows) {
        SCOPED_TRACE(std::string(row.operation) + "/" + row.shape);
        const std::shared_ptr<QD_IBrush> found = UI_SceneView::FindBrush(brushes, row.operation, row.shape);
        ASSERT_NE(found, nullptr);
        const QD_IBrush& brush = *found;
        EXPECT_EQ(typeid(brush), row.type);
        if (row.mode >= 0) {
            const auto* sculpt = dynamic_cast<const QD_SculptBrush*>(found.get());
            ASSERT_NE(sculpt, nullptr);
            EXPECT_EQ(sculpt->m_baseMode, row.mode);
        }
    }
    EXPECT_EQ(UI_SceneView::FindBrush(brushes, "xform", ""), nullptr);
    // Only the box of "msel_box" is kept without the gizmo setting.
    const auto box = std::dynamic_pointer_cast<QD_BoxBrush>(UI_SceneView::FindBrush(brushes, "paint", "box"));
    const auto mselBox = std::dynamic_pointer_cast<QD_BoxBrush>(UI_SceneView::FindBrush(brushes, "msel_box", ""));
    ASSERT_TRUE(box && mselBox);
    EXPECT_FALSE(box->m_keepBox);
    EXPECT_TRUE(mselBox->m_keepBox);
    const auto code = std::dynamic_pointer_cast<QD_XSBrush>(UI_SceneView::FindBrush(brushes, "erase", "code"));
    ASSERT_TRUE(code);
    EXPECT_TRUE(code->m_keepBox);
    EXPECT_EQ(code->m_baseMode, 2);
}

// The words the brush keys take ("set" refuses others) are those with which
// the scene view finds a brush: every choice, combined as the view combines
// them, finds one, and every brush of the table is reached by some choice.
TEST(BrushTable, TheBrushKeysTakeExactlyTheWordsThatFindABrush)
{
    std::vector<std::shared_ptr<QD_IBrush>> brushes;
    RegisterBrushes(brushes);
    std::map<std::string, std::vector<std::string>> words;
    for (const QD_SettingChoices& c : QD_BrushSettingChoices())
        words[c.key] = c.words;
    const auto takes = [&](const char* key, const std::string& word) {
        const std::vector<std::string>& w = words[key];
        return std::find(w.begin(), w.end(), word) != w.end();
    };
    // As the view turns the keys into an operation and a shape.
    std::vector<std::string> operations, shapes;
    for (const std::string& type : words["b_type"]) {
        if (type == "msel" || type == "xform")
            for (const std::string& o : words[type == "msel" ? "b_msel" : "b_xform"])
                operations.push_back(o);
        else if (!type.empty()) // empty: the remembered type
            operations.push_back(type);
    }
    for (const std::string& mode : words["b_mode"])
        if (mode == "geo")
            shapes.insert(shapes.end(), words["b_geo"].begin(), words["b_geo"].end());
        else
            shapes.push_back(mode);
    for (const std::string& o : operations)
        for (const std::string& s : shapes)
            EXPECT_NE(UI_SceneView::FindBrush(brushes, o, s), nullptr) << o << " " << s;
    for (const std::string& s : words["b_obj"])
        EXPECT_NE(UI_SceneView::FindBrush(brushes, "obj", s), nullptr) << s;

    for (const QD_BrushEntry& e : BrushTable()) {
        const std::string operation = e.operation, shape = e.shape;
        if (operation == "pt" || operation == "switch")
            continue; // render mode's brush and the double click's: no key chooses them
        if (operation == "obj") {
            EXPECT_TRUE(takes("b_obj", shape)) << shape;
            continue;
        }
        EXPECT_NE(std::find(operations.begin(), operations.end(), operation), operations.end()) << operation;
        if (!shape.empty())
            EXPECT_NE(std::find(shapes.begin(), shapes.end(), shape), shapes.end()) << operation << " " << shape;
    }
}

} // namespace
