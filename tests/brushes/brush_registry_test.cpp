// The registry's 50 keys in their order, and the brushes that the scene
// view's keys find in it.

#include <algorithm>
#include <set>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "brushes/register_brushes.h"
#include "editor/brush.h"
#include "render/scene_view.h"

namespace {

using Key = std::pair<std::string, std::string>;

// Positions matter as much as keys. The tests name a row by its 1-based number, and a lookup with
// an empty shape takes the first row of its operation, so msel/vox (4) has to precede the other
// msel rows and obj/msel (44) the other obj rows.
const Key kRegistry[50] = {
    {"attach", "vox"},     {"erase", "vox"},       {"paint", "vox"},     {"msel", "vox"},
    {"attach", "face"},    {"erase", "face"},      {"paint", "face"},    {"msel", "face"},
    {"attach", "box"},     {"erase", "box"},       {"paint", "box"},     {"msel", "box"},
    {"attach", "line"},    {"erase", "line"},      {"paint", "line"},    {"msel", "line"},
    {"attach", "circle"},  {"erase", "circle"},    {"paint", "circle"},  {"msel", "circle"},
    {"attach", "square"},  {"erase", "square"},    {"paint", "square"},  {"msel", "square"},
    {"attach", "code"},    {"erase", "code"},      {"paint", "code"},    {"msel", "code"},
    {"attach", "pattern"}, {"erase", "pattern"},   {"paint", "pattern"}, {"msel", "pattern"},
    {"remove", ""},        {"replace", ""},        {"asel", ""},         {"msel_rect", ""},
    {"msel_box", ""},      {"pick", ""},           {"move", ""},         {"wrap", ""},
    {"scale", ""},         {"rotate", ""},         {"focus", ""},        {"obj", "msel"},
    {"obj", "move"},       {"obj", "wrap"},        {"obj", "patt"},      {"resize", ""},
    {"pt", ""},            {"switch", ""},
};

// Rows whose brushes are not in this tree yet. Whoever adds one takes it out
// of this list; the order check below then covers it.
const std::set<Key> kAwaited = {};

// GoogleTest builds a new fixture object for each test, so every test registers into an empty
// list.
class BrushRegistry : public ::testing::Test {
protected:
    void SetUp() override { RegisterBrushes(m_brushes); }
    // The registered brush of entry n (1-based) of the full list; null while
    // that row is awaited.
    std::shared_ptr<QD_IBrush> Entry(int n) const
    {
        // Searches by key instead of indexing m_brushes with n - 1, because an awaited row would
        // shift every brush behind it. Entry 10 is compared with kRegistry[9], erase/box; n must
        // lie in 1..50.
        for (const auto& brush : m_brushes) {
            const auto* b = dynamic_cast<const QD_Brush*>(brush.get());
            if (b && Key(b->m_operation, b->m_shape) == kRegistry[n - 1])
                return brush;
        }
        return {};
    }

    std::vector<std::shared_ptr<QD_IBrush>> m_brushes;
};

TEST_F(BrushRegistry, RowsFollowTheRegistryOrder)
{
    // Whole lists are compared, so a missing, extra, repeated or swapped brush fails the test.
    std::vector<Key> expected;
    for (const Key& key : kRegistry)
        if (!kAwaited.count(key))
            expected.push_back(key);
    std::vector<Key> registered;
    for (const auto& brush : m_brushes) {
        const auto* b = dynamic_cast<const QD_Brush*>(brush.get());
        ASSERT_NE(b, nullptr);
        registered.emplace_back(b->m_operation, b->m_shape);
    }
    EXPECT_EQ(registered, expected);
    // Also catches an awaited key that matches no registry row: it removes nothing from the
    // expected list but still adds one here, giving 51.
    EXPECT_EQ(registered.size() + kAwaited.size(), 50u);
}

TEST_F(BrushRegistry, KeysOfTheSceneViewFindTheirEntry)
{
    const struct {
        const char* what;
        const char* operation;
        const char* shape;
        int entry;
    } rows[] = {
        {"start-up settings: erase, box", "erase", "box", 10},
        {"world mode default", "obj", "msel", 44},
        {"world mode, empty shape", "obj", "", 44},
        {"render mode", "pt", "", 49},
        {"select with an empty shape takes the voxel brush", "msel", "", 4},
        {"shapeless loop brush answers a box shape", "move", "box", 39},
        {"geo line", "attach", "line", 13},
        {"geo circle", "attach", "circle", 17},
        {"geo square", "attach", "square", 21},
        {"temporary object move", "obj", "move", 45},
        {"temporary switch", "switch", "", 50},
        {"temporary focus", "focus", "", 43},
    };
    for (const auto& row : rows) {
        const std::shared_ptr<QD_IBrush> entry = Entry(row.entry);
        if (!entry && kAwaited.count(kRegistry[row.entry - 1]))
            continue;
        // Must come before the lookup check: if both the entry and the lookup result were null,
        // that comparison would pass.
        ASSERT_NE(entry, nullptr) << row.what;
        // Compares pointers, so the lookup has to return the registered object itself.
        EXPECT_EQ(UI_SceneView::FindBrush(m_brushes, row.operation, row.shape), entry) << row.what;
    }
    EXPECT_EQ(UI_SceneView::FindBrush(m_brushes, "sculpt", ""), nullptr);
    // A known operation is not enough when its rows all name a shape. The move row above answers
    // "box" only because its own shape is empty.
    EXPECT_EQ(UI_SceneView::FindBrush(m_brushes, "obj", "spin"), nullptr);
}

} // namespace
