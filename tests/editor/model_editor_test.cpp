#include "editor/model_editor.h"

#include "editor_fixture.h"

#include <gtest/gtest.h>

namespace {

class ModelEditorTest : public EditorTest {
protected:
    // Opens a scene of one node turned by t over a model; the document opens
    // the model at once.
    std::shared_ptr<QD_XformNode> OpenShape(const std::shared_ptr<QD_ShapeModel>& model, QD_Transform t = {})
    {
        auto node = MakeShape(model, t);
        Open(MakeScene({node}));
        return node;
    }

    static LRV_Ray Ray(LRV_Vec3f origin, LRV_Vec3f dir)
    {
        LRV_Ray r;
        r.origin = origin;
        r.dir = dir;
        for (int i = 0; i < 3; ++i)
            r.invDir[i] = 1.0f / dir[i];
        return r;
    }
};

TEST_F(ModelEditorTest, QuarterTurnedNodeOpensTurnedAndCommitsBackUnchanged)
{
    auto model = MakeModel(LRV_Vec3i(4, 2, 3), {LRV_Vec3i(3, 1, 2), LRV_Vec3i(0, 0, 0)});
    auto node = OpenShape(model, QuarterTurnZ());
    ASSERT_TRUE(Editor().IsOpen());
    EXPECT_EQ(Editor().m_size, LRV_Vec3i(2, 4, 3));
    EXPECT_FALSE(Editor().IsPending());

    // A pending edit that changes nothing still builds a model of the node's
    // own size and orientation with the same voxels.
    Editor().m_pending.MarkDirty();
    Editor().Commit();
    auto committed = ShapeOf(node).model;
    ASSERT_NE(committed, model);
    EXPECT_EQ(committed->size, model->size);
    QD_Volume a, b;
    ScatterVoxels(model->size, model->voxels, a);
    ScatterVoxels(committed->size, committed->voxels, b);
    EXPECT_EQ(a.cells, b.cells);
    EXPECT_FALSE(Editor().IsPending());
}

TEST_F(ModelEditorTest, TurningTheOpenNodeKeepsThePendingState)
{
    auto node = OpenShape(MakeModel(LRV_Vec3i(4, 2, 1), {LRV_Vec3i(0, 0, 0)}));
    Editor().SetOrientation(QuarterTurnZ());
    EXPECT_FALSE(Editor().IsPending());
    EXPECT_EQ(Editor().m_size, LRV_Vec3i(2, 4, 1));

    Editor().m_base.cells[0] = 3;
    Editor().ResetLayerModel(1);
    Editor().RefreshBaseLayer();
    ASSERT_TRUE(Editor().IsPending());
    Editor().SetOrientation(QD_Transform());
    EXPECT_TRUE(Editor().IsPending());
    EXPECT_EQ(Editor().m_size, LRV_Vec3i(4, 2, 1));
}

TEST_F(ModelEditorTest, CommitSkipsANodeThatShowsAnotherModel)
{
    auto node = OpenShape(MakeModel(LRV_Vec3i(2, 2, 2), {LRV_Vec3i(1, 1, 1)}));
    auto other = MakeModel(LRV_Vec3i(2, 2, 2), {});
    Editor().m_pending.MarkDirty();
    ShapeOf(node).SetModel(other);
    Editor().Commit();
    EXPECT_EQ(ShapeOf(node).model, other);
    EXPECT_FALSE(Editor().IsPending());
}

TEST_F(ModelEditorTest, ResizeClampsAndWritesTheBoxBack)
{
    QD_IntBox box(LRV_Vec3i(0, 0, 0), LRV_Vec3i(300, 10, 1));
    Editor().Resize(box);
    EXPECT_EQ(Editor().m_size, LRV_Vec3i(256, 10, 1));
    EXPECT_EQ(box.max[0], 256);
    EXPECT_EQ(Editor().m_base.size, LRV_Vec3i(256, 10, 1));
    EXPECT_EQ(Editor().m_selection.size, LRV_Vec3i(256, 10, 1));

    QD_IntBox invalid(LRV_Vec3i(5, 0, 0), LRV_Vec3i(5, 4, 4));
    Editor().Resize(invalid);
    EXPECT_EQ(Editor().m_size, LRV_Vec3i(256, 10, 1));
}

TEST_F(ModelEditorTest, ResizeKeepsCellsAtTheirNewPlace)
{
    OpenShape(MakeModel(LRV_Vec3i(4, 4, 4), {LRV_Vec3i(2, 2, 2), LRV_Vec3i(0, 0, 0)}));
    QD_IntBox box(LRV_Vec3i(1, 1, 1), LRV_Vec3i(5, 5, 5));
    Editor().Resize(box);
    EXPECT_EQ(Editor().m_base.Get(LRV_Vec3i(1, 1, 1)), 7);
    EXPECT_EQ(Editor().m_base.Get(LRV_Vec3i(0, 0, 0)), 0);
    EXPECT_FALSE(Editor().m_base.isEmpty);
}

TEST_F(ModelEditorTest, SelectAndDeselectAll)
{
    OpenShape(MakeModel(LRV_Vec3i(3, 1, 1), {LRV_Vec3i(0, 0, 0), LRV_Vec3i(1, 0, 0)}, 5));
    QD_ModelEditor& e = Editor();
    auto baseModel = e.m_baseModel;
    // An empty selection: the layers change places.
    e.SelectAll();
    EXPECT_TRUE(e.m_base.isEmpty);
    EXPECT_EQ(e.m_selection.At(0, 0, 0), 5);
    EXPECT_EQ(e.m_selectionModel, baseModel);

    // Both layers hold voxels: a selected voxel keeps its colour.
    e.m_base.cells[0] = 9;
    e.m_base.cells[2] = 9;
    e.RefreshBaseLayer();
    e.SelectAll();
    EXPECT_EQ(e.m_selection.At(0, 0, 0), 5);
    EXPECT_EQ(e.m_selection.At(2, 0, 0), 9);
    EXPECT_TRUE(e.m_base.isEmpty);

    // Deselecting lets selected voxels overwrite base voxels.
    e.m_selection.cells[2] = 0;
    e.m_base.cells[0] = 9;
    e.m_base.cells[2] = 9;
    e.RefreshLayers();
    e.DeselectAll();
    EXPECT_EQ(e.m_base.At(0, 0, 0), 5);
    EXPECT_EQ(e.m_base.At(2, 0, 0), 9);
    EXPECT_TRUE(e.m_selection.isEmpty);
}

TEST_F(ModelEditorTest, SelectVoxelsMovesTheMaskedVoxels)
{
    OpenShape(MakeModel(LRV_Vec3i(3, 1, 1), {LRV_Vec3i(0, 0, 0), LRV_Vec3i(1, 0, 0)}, 5));
    QD_Volume mask(Editor().m_size);
    mask.cells = {1, 0, 1};
    Editor().SelectVoxels(mask);
    EXPECT_EQ(Editor().m_selection.cells, (std::vector<uint8_t>{5, 0, 0}));
    EXPECT_EQ(Editor().m_base.cells, (std::vector<uint8_t>{0, 5, 0}));
    EXPECT_EQ(mask.cells, (std::vector<uint8_t>{5, 0, 0}));

    // Deselected voxels overwrite the base.
    Editor().m_base.cells[0] = 2;
    Editor().RefreshBaseLayer();
    QD_Volume back(Editor().m_size);
    back.cells = {1, 1, 0};
    Editor().DeselectVoxels(back);
    EXPECT_EQ(Editor().m_base.cells, (std::vector<uint8_t>{5, 5, 0}));
    EXPECT_TRUE(Editor().m_selection.isEmpty);
    EXPECT_EQ(back.cells, (std::vector<uint8_t>{5, 0, 0}));

    QD_Volume wrongSize(LRV_Vec3i(2, 1, 1));
    wrongSize.cells = {1, 1};
    Editor().SelectVoxels(wrongSize);
    EXPECT_EQ(Editor().m_base.cells, (std::vector<uint8_t>{5, 5, 0}));
}

TEST_F(ModelEditorTest, PickVoxel)
{
    QD_ModelEditor& e = Editor();
    QD_VoxelHit hit;
    // Empty edit volume: the cell just behind the far wall.
    ASSERT_TRUE(e.PickVoxel(Ray(LRV_Vec3f(-5.0f, 10.5f, 10.5f), LRV_Vec3f(1.0f, 0.001f, 0.001f)), hit));
    EXPECT_EQ(hit.layer, QD_VoxelHit::kEditBox);
    EXPECT_EQ(hit.cell[0], 40);
    EXPECT_EQ(hit.cell[1], 10);
    EXPECT_EQ(hit.face, 0);
    EXPECT_EQ(hit.node, -1);

    // A ray passing beside the box.
    EXPECT_FALSE(e.PickVoxel(Ray(LRV_Vec3f(-5.0f, 50.5f, 10.5f), LRV_Vec3f(1.0f, 0.001f, 0.001f)), hit));
    EXPECT_EQ(hit.layer, QD_VoxelHit::kNothing);

    // A base voxel in front of a selected one: the nearer wins.
    e.m_base.Set(LRV_Vec3i(5, 10, 10), 3);
    e.m_selection.Set(LRV_Vec3i(20, 10, 10), 4);
    e.RefreshLayers();
    ASSERT_TRUE(e.PickVoxel(Ray(LRV_Vec3f(-5.0f, 10.5f, 10.5f), LRV_Vec3f(1.0f, 0.0001f, 0.0001f)), hit));
    EXPECT_EQ(hit.layer, QD_VoxelHit::kBase);
    EXPECT_EQ(hit.cell[0], 5);
    EXPECT_EQ(hit.colour, 3);
    EXPECT_EQ(hit.face, 0);
    ASSERT_TRUE(e.PickVoxel(Ray(LRV_Vec3f(45.0f, 10.5f, 10.5f), LRV_Vec3f(-1.0f, 0.0001f, 0.0001f)), hit));
    EXPECT_EQ(hit.layer, QD_VoxelHit::kSelection);
    EXPECT_EQ(hit.cell[0], 20);
    EXPECT_EQ(hit.face, 1);
}

TEST_F(ModelEditorTest, GetTransformCentresTheEditVolume)
{
    OpenShape(MakeModel(LRV_Vec3i(4, 2, 3), {LRV_Vec3i(0, 0, 0)}), QuarterTurnZ());
    const QD_Transform t = Editor().GetTransform();
    // Edit cells (2, 4, 3) turned back by the transpose land centred on 0.
    const int expectedR[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
    EXPECT_TRUE(std::equal(t.r, t.r + 9, expectedR));
    EXPECT_EQ(t.t[0], -2);
    EXPECT_EQ(t.t[1], 1);
    EXPECT_EQ(t.t[2], -1);
}

TEST_F(ModelEditorTest, ClosingKeepsTheLayersButDropsTheModel)
{
    auto node = OpenShape(MakeModel(LRV_Vec3i(2, 2, 2), {LRV_Vec3i(1, 1, 1)}));
    Doc().GoUp();
    EXPECT_FALSE(Editor().IsOpen());
    EXPECT_EQ(Editor().m_model, nullptr);
    EXPECT_FALSE(Editor().m_base.isEmpty);
    EXPECT_EQ(ShapeOf(node).model->voxels.Count(), 1);
}

TEST_F(ModelEditorTest, ANewSceneReleasesTheScratchVolumes)
{
    Editor().m_mergeVolume.Resize(LRV_Vec3i(64, 64, 64));
    Editor().m_previewVolume.Resize(LRV_Vec3i(8, 8, 8));
    env->CreateObservers();
    Open(MakeScene({}));
    EXPECT_TRUE(Editor().m_mergeVolume.cells.empty());
    EXPECT_EQ(Editor().m_mergeVolume.size, LRV_Vec3i(0, 0, 0));
    EXPECT_TRUE(Editor().m_previewVolume.cells.empty());
}

} // namespace

namespace {

// Commits after stamps of a few cells build a model that takes the faces of
// the model committed before and merges again only the slices the stamps
// reach; the faces are those of the same voxels built whole, for an upright
// node and a turned one, with stamps on the model's borders.
class CommitFacesTest : public ModelEditorTest, public ::testing::WithParamInterface<bool> {};

TEST_P(CommitFacesTest, CommittedFacesMatchAWholeBuild)
{
    const bool turned = GetParam();
    const LRV_Vec3i size(12, 9, 7);
    auto model = MakeModel(size, {});
    for (int z = 0; z < size[2]; ++z)
        for (int y = 0; y < size[1]; ++y)
            for (int x = 0; x < size[0]; ++x)
                if ((x * 7 + y * 3 + z * 5) % 4 != 0)
                    model->voxels.Push(PackVoxel(x, y, z, (x + y) % 5 < 3 ? 7 : 9));
    auto node = OpenShape(model, turned ? QuarterTurnZ() : QD_Transform());
    QD_ModelEditor& e = Editor();
    QD_MeshScratch ctx;

    struct Stamp {
        QD_IntBox box; // edit cells, max exclusive
        uint8_t colour;
    };
    const LRV_Vec3i m = e.m_size;
    const std::vector<Stamp> stamps = {
        {QD_IntBox(LRV_Vec3i(3, 3, 3), LRV_Vec3i(4, 4, 4)), 0},   // the first commit builds whole
        {QD_IntBox(LRV_Vec3i(4, 2, 3), LRV_Vec3i(5, 3, 4)), 0},
        {QD_IntBox(LRV_Vec3i(0, 0, 0), LRV_Vec3i(2, 1, 1)), 9},
        {QD_IntBox(LRV_Vec3i(m[0] - 1, 1, m[2] - 2), LRV_Vec3i(m[0], m[1], m[2])), 7},
        {QD_IntBox(LRV_Vec3i(1, m[1] - 3, 2), LRV_Vec3i(4, m[1], 5)), 0},
        {QD_IntBox(LRV_Vec3i(2, 2, 0), LRV_Vec3i(3, 3, m[2])), 9},
    };
    for (size_t i = 0; i < stamps.size(); ++i) {
        SCOPED_TRACE(i);
        const Stamp& s = stamps[i];
        for (int z = s.box.min[2]; z < s.box.max[2]; ++z)
            for (int y = s.box.min[1]; y < s.box.max[1]; ++y)
                for (int x = s.box.min[0]; x < s.box.max[0]; ++x)
                    e.m_base.Set(LRV_Vec3i(x, y, z), s.colour);
        e.ResetLayerModel(1);
        e.RefreshBaseLayer(s.box);
        ASSERT_TRUE(e.IsPending());
        e.Commit();
        auto committed = ShapeOf(node).model;
        // After the first commit the faces come from the model before.
        EXPECT_EQ(committed->HasAdoptedFaces(), i != 0);
        committed->UpdateRenderCache(ctx, false);

        QD_ShapeModel whole(committed->size);
        whole.voxels.Assign(committed->voxels);
        whole.UpdateRenderCache(ctx, false);
        ASSERT_GT(whole.faceOffsets[6], 0);
        ASSERT_EQ(std::vector<int32_t>(committed->faceOffsets, committed->faceOffsets + 7),
                  std::vector<int32_t>(whole.faceOffsets, whole.faceOffsets + 7));
        ASSERT_EQ(std::vector<uint64_t>(committed->faceVertices.begin(), committed->faceVertices.end()),
                  std::vector<uint64_t>(whole.faceVertices.begin(), whole.faceVertices.end()));
    }
}

INSTANTIATE_TEST_SUITE_P(Orientations, CommitFacesTest, ::testing::Values(false, true),
                         [](const auto& info) { return std::string(info.param ? "turned" : "upright"); });

} // namespace
