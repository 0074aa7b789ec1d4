// The stroke's GPU blend against the per-cell rule, and the select strokes'
// commit, under a real GL context (Xvfb in CI).

#include "brushes/sculpt_brush.h"
#include "render/model_gl_fixture.h"

#include <gtest/gtest.h>

namespace {

// Shares one brush across the blend and select tests. The brush holds a raw pointer to the
// environment that the base fixture sets up, so it is created after the base SetUp and destroyed
// before the base TearDown.
class SculptBlendGL : public ModelRendererGL {
protected:
    void SetUp() override
    {
        ModelRendererGL::SetUp();
        brush = std::make_unique<QD_SculptBrush>(4);
        brush->m_env = env.get();
    }
    void TearDown() override
    {
        brush.reset();
        ModelRendererGL::TearDown();
    }

    // Puts the editor in the state of a live stamp without going through a stroke. The tests write
    // the stamp's cells directly, so call this after filling them and before BlendOnGpu or
    // CommitEdit; `projected` selects the plane masks over the stamp volume.
    void ArmStamp(bool projected)
    {
        QD_ModelEditor& e = Editor();
        e.m_previewActive = true;
        e.m_previewStale = false;
        e.m_previewFromPlane = projected;
        e.m_previewChanged.MarkDirty();
    }

    std::unique_ptr<QD_SculptBrush> brush;
};

// Plane mask byte k of the entry that covers cell c in the plane seen along axis k.
int PlaneEntry(int axis, int x, int y, int z)
{
    // The first coordinate goes in the high byte and the second in the low one, so both must stay
    // below 256. Cell (2, 3, 1) gives 1 << 8 | 3 = 259 on axis 0, 513 on axis 1 and 770 on axis 2.
    // Callers multiply by 4 and add the axis to reach the byte.
    return axis == 0 ? (z << 8 | y) : axis == 1 ? (x << 8 | z) : (y << 8 | x);
}

TEST_F(SculptBlendGL, BlendMatchesThePerCellRule)
{
    const LRV_Vec3i size(7, 5, 3); // odd on every axis
    // Base and selection overlap in places: cell (0, 0, 1) holds 6 in one and 40 in the other, so
    // reading the wrong layer shows up as a wrong value.
    SetLayers(size, [](int x, int y, int z) { return (x + 2 * y + z) % 3 ? 1 + (x * 7 + y * 3 + z * 5) % 200 : 0; },
              [](int x, int y, int z) { return (x * y + z) % 2 ? 40 + x : 0; });
    QD_ModelEditor& e = Editor();
    // The volume stamp.
    e.m_previewVolume.Resize(size);
    // With the base pattern this yields every pairing of empty and filled: (0, 0, 0) has neither,
    // (1, 1, 0) only the stamp, (4, 0, 0) only the base, and (1, 0, 0) both.
    for (int z = 0; z < size[2]; ++z)
        for (int y = 0; y < size[1]; ++y)
            for (int x = 0; x < size[0]; ++x)
                e.m_previewVolume.cells[size_t(e.m_previewVolume.Index(x, y, z))] =
                    uint8_t((x + y * 2 + z * 3) % 4 ? 100 + x + 10 * y : 0);
    // The plane stamp: the three masks cover different rectangles.
    e.m_previewPlane.assign(QD_ModelEditor::kPlaneTexels, 0);
    // Taken after assign, which may reallocate the storage.
    auto* bytes = reinterpret_cast<uint8_t*>(e.m_previewPlane.data());
    for (int z = 0; z < size[2]; ++z)
        for (int y = 0; y < size[1]; ++y)
            for (int x = 0; x < size[0]; ++x) {
                // A mask ignores the coordinate along its own axis, so the loop writes the same
                // byte repeatedly. The three overlap where x <= 4, y >= 1 and z <= 1, which is 40
                // of the 105 cells.
                if (y >= 1)
                    bytes[PlaneEntry(0, x, y, z) * 4 + 0] = 77;
                if (x <= 4)
                    bytes[PlaneEntry(1, x, y, z) * 4 + 1] = 77;
                if (z <= 1)
                    bytes[PlaneEntry(2, x, y, z) * 4 + 2] = 77;
            }
    const auto stampAt = [&](bool projected, int x, int y, int z) {
        if (!projected)
            return int(e.m_previewVolume.At(x, y, z));
        // The minimum acts as an intersection: one zero mask empties the cell, otherwise it is 77.
        return std::min({int(bytes[PlaneEntry(0, x, y, z) * 4]), int(bytes[PlaneEntry(1, x, y, z) * 4 + 1]),
                         int(bytes[PlaneEntry(2, x, y, z) * 4 + 2])});
    };
    for (bool projected : {false, true})
        for (int mode = 1; mode <= 6; ++mode) {
            SCOPED_TRACE(testing::Message() << (projected ? "plane" : "volume") << " stamp, mode " << mode);
            brush->m_mode = mode;
            ArmStamp(projected);
            // Mode 6 deselects, so its source is the selection; the other modes blend against the
            // base.
            const QD_Volume& source = mode == 6 ? e.m_selection : e.m_base;
            QD_Volume dest;
            ASSERT_TRUE(brush->BlendOnGpu(source, dest));
            ASSERT_EQ(dest.size, size);
            int mismatches = 0, set = 0;
            for (int z = 0; z < size[2]; ++z)
                for (int y = 0; y < size[1]; ++y)
                    for (int x = 0; x < size[0]; ++x) {
                        const int want = BlendCell(BlendRuleOfMode(mode), source.At(x, y, z), stampAt(projected, x, y, z));
                        const int got = dest.At(x, y, z);
                        set += got != 0;
                        // Every mismatch is counted, but only the first four are printed.
                        if (got != want && ++mismatches < 5)
                            ADD_FAILURE() << "cell " << x << " " << y << " " << z << ": " << got << " want " << want;
                    }
            EXPECT_EQ(mismatches, 0);
            // Rules out a pass in which expected and actual results are both empty.
            EXPECT_GT(set, 0);
        }
}

// A SHIFT select stroke adds only the stamped voxels; an ALT+SHIFT stroke
// deselects only the stamped selected voxels.
TEST_F(SculptBlendGL, SelectStrokesTakeOnlyTheStamp)
{
    const LRV_Vec3i size(6, 4, 3);
    // The grid has 72 cells, 3 of them selected and 69 in the base. Mode 5 moves two cells into
    // the selection, giving 5 and 67; mode 6 moves one back, giving 2 and 70.
    struct Row {
        int mode;
        int selectedAfter;
        int baseAfter;
    } rows[] = {{5, 3 + 2, 6 * 4 * 3 - 3 - 2}, {6, 3 - 1, 6 * 4 * 3 - 3 + 1}};
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "mode " << row.mode);
        // Base everywhere but the column x 5, y 3, which is selected.
        SetLayers(size, [](int x, int y, int) { return (x == 5 && y == 3) ? 0 : 9; },
                  [](int x, int y, int) { return (x == 5 && y == 3) ? 4 : 0; });
        QD_ModelEditor& e = Editor();
        e.m_previewVolume.Resize(size);
        // Keeps the first row's stamp from carrying over into the second.
        e.m_previewVolume.Clear();
        if (row.mode == 5) {
            e.m_previewVolume.Set(LRV_Vec3i(0, 0, 0), 255);
            e.m_previewVolume.Set(LRV_Vec3i(1, 0, 0), 255);
        } else {
            // Stamps one of the column's three cells, so the other two must stay selected.
            e.m_previewVolume.Set(LRV_Vec3i(5, 3, 0), 255);
        }
        brush->m_mode = row.mode;
        ArmStamp(false);
        brush->CommitEdit();
        int selected = 0, base = 0;
        for (uint8_t c : e.m_selection.cells)
            selected += c != 0;
        for (uint8_t c : e.m_base.cells)
            base += c != 0;
        EXPECT_EQ(selected, row.selectedAfter);
        EXPECT_EQ(base, row.baseAfter);
        if (row.mode == 5) {
            // A moved voxel keeps its own value, 9 here and 4 below, and does not take the stamp's
            // 255.
            EXPECT_EQ(e.m_selection.At(0, 0, 0), 9);
            EXPECT_EQ(e.m_selection.At(1, 0, 0), 9);
        } else {
            EXPECT_EQ(e.m_base.At(5, 3, 0), 4);
        }
    }
}

// The layer texture as the GPU holds it.
std::vector<uint8_t> TextureCells(const R_Texture& t)
{
    std::vector<uint8_t> out(size_t(t.size[0]) * size_t(t.size[1]) * size_t(t.size[2]));
    GLEntryTable::glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_3D, t.id);
    // The default alignment of 4 would pad each 37-byte row to 40 and write past the end of the
    // tightly sized buffer.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_3D, 0, GL_RED, GL_UNSIGNED_BYTE, out.data());
    glBindTexture(GL_TEXTURE_3D, 0);
    return out;
}

// Strokes of every mode, one after another, with the stamp's box tracked:
// the layers end as the whole-volume blend leaves them, and the renderer's
// layer textures and coarse grid (updated only under each stroke) as a
// whole upload and a whole GPU grid pass give them.
TEST_F(SculptBlendGL, BoxedStrokesGiveTheWholeVolumeResult)
{
    const LRV_Vec3i size(37, 29, 23);
    const auto base = [](int x, int y, int z) { return (x * 3 + y * 5 + z * 7) % 11 < 4 ? 1 + (x + y + z) % 200 : 0; };
    const auto selection = [](int x, int y, int z) { return x > 30 && y < 6 && (z % 3) == 0 ? 40 : 0; };
    struct Stroke {
        int mode;
        LRV_Vec3i lo, hi; // inclusive stamp box
    };
    // Strokes build on each other's result, so their order matters. The fourth and the last reach
    // outside the volume, and the sixth overlaps cells selected from the start.
    const Stroke strokes[] = {
        {1, {2, 3, 4}, {8, 9, 10}},      {2, {10, 10, 10}, {16, 16, 16}}, {3, {30, 20, 15}, {36, 28, 22}},
        {1, {-3, -3, -3}, {3, 3, 3}},    {5, {20, 0, 0}, {36, 8, 8}},    {6, {31, 0, 0}, {36, 3, 6}},
        {2, {0, 0, 18}, {36, 28, 22}},   {4, {5, 5, 5}, {15, 15, 15}},   {1, {28, 20, 0}, {40, 35, 5}},
    };
    std::vector<uint8_t> wantBase, wantSelection;
    // The whole-volume pass must come first: it records the layers that the partial pass is
    // compared with.
    for (bool whole : {true, false}) {
        SCOPED_TRACE(whole ? "whole-volume paths" : "partial paths");
        SetLayers(size, base, selection);
        QD_ModelEditor& e = Editor();
        e.m_wholeVolumeEdits = whole;
        // Brings textures and grid up to date with the fresh layers, so that later updates start
        // from a complete state.
        renderer->m_baseNode.Update();
        renderer->m_selectionNode.Update();
        renderer->m_distanceNode.Update();
        for (const Stroke& st : strokes) {
            SCOPED_TRACE(testing::Message() << "mode " << st.mode);
            QD_SculptBrush stroke(st.mode <= 3 ? 1 : 4);
            stroke.m_env = env.get();
            stroke.m_mode = st.mode;
            e.ClearPreviewVolume();
            QD_IntBox box(st.lo, st.hi);
            // `hi` is inclusive, hence the added one: the first stroke's x range 2 to 8 is marked
            // as 2 up to but excluding 9.
            e.MarkPreviewCells(QD_IntBox(st.lo, st.hi + LRV_Vec3i(1, 1, 1)));
            ASSERT_GT(e.m_previewVolume.FillSphereMirrored(box, LRV_Vec3i(0, 0, 0), LRV_Vec3i(0, 0, 0),
                                                           st.mode <= 3 ? 60 + st.mode : 255),
                      0);
            stroke.ArmPreview(false);
            e.m_previewChanged.MarkDirty();
            // Updates the grid while the stamp is still a preview, then again after the commit, so
            // both transitions are exercised.
            renderer->m_distanceNode.Update();
            stroke.CommitEdit();
            renderer->m_distanceNode.Update();
        }
        if (whole) {
            wantBase = e.m_base.cells;
            wantSelection = e.m_selection.cells;
            continue;
        }
        EXPECT_TRUE(e.m_base.cells == wantBase);
        EXPECT_TRUE(e.m_selection.cells == wantSelection);
        ASSERT_FALSE(e.m_base.isEmpty);
        ASSERT_FALSE(e.m_selection.isEmpty);
        EXPECT_TRUE(TextureCells(renderer->m_texA) == e.m_base.cells);
        EXPECT_TRUE(TextureCells(renderer->m_texS) == e.m_selection.cells);
        // Copies, because the full passes below write into these same members.
        const std::vector<uint8_t> grid = renderer->m_coarseCells.cells;
        const std::vector<uint8_t> pyramid = renderer->m_distanceGrid.cells;
        ASSERT_TRUE(renderer->CoarseCellsOnGpu());
        EXPECT_TRUE(renderer->m_coarseCells.cells == grid);
        // Dropping the caches and marking the node dirty makes the next update rebuild the
        // distance grid instead of keeping the incremental one.
        renderer->ReleaseCaches();
        renderer->m_distanceNode.MarkDirty();
        renderer->m_distanceNode.Update();
        EXPECT_TRUE(renderer->m_distanceGrid.cells == pyramid);
    }
}

} // namespace
