#include "editor/model_editor.h"

#include "editor_fixture.h"
#include "fake_commands.h"

#include "base/scratch_dir.h"
#include "editor/command_bases.h"
#include "editor/document_state.h"
#include "editor/scene_file.h"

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

// Opening an upright node copies nothing of its model: the base layer is
// read from the node's own model. The first snapshot packs the layer into a
// model of its own and leaves the node's voxel list as it was; a turned node
// gets a turned copy.
TEST_F(ModelEditorTest, AnUprightNodeOpensWithoutACopyOfItsModel)
{
    auto model = MakeModel(LRV_Vec3i(4, 2, 3), {LRV_Vec3i(3, 1, 2), LRV_Vec3i(0, 0, 0)});
    const std::vector<uint32_t> voxels(model->voxels.begin(), model->voxels.end());
    OpenShape(model);
    ASSERT_TRUE(Editor().IsOpen());
    EXPECT_EQ(Editor().m_baseModel, model);
    EXPECT_EQ(Editor().m_base.Get(LRV_Vec3i(3, 1, 2)), 7);

    QD_DocumentState state;
    Doc().SaveState(state);
    EXPECT_NE(state.m_editor.baseModel, model);
    EXPECT_NE(Editor().m_baseModel, model);
    EXPECT_EQ(state.m_editor.baseModel, Editor().m_baseModel);
    EXPECT_EQ(std::vector<uint32_t>(model->voxels.begin(), model->voxels.end()), voxels);
    EXPECT_TRUE(model->Slabs().empty());
    QD_Volume cells;
    Editor().m_baseModel->UnpackTo(cells);
    EXPECT_EQ(cells.cells, Editor().m_base.cells);

    // Exchanged into the selection layer, the node's model is not packed in
    // place either.
    Doc().GoUp();
    OpenShape(model);
    Editor().ExchangeLayers();
    Doc().SaveState(state);
    EXPECT_EQ(std::vector<uint32_t>(model->voxels.begin(), model->voxels.end()), voxels);
    EXPECT_TRUE(model->Slabs().empty());

    auto turned = MakeModel(LRV_Vec3i(4, 2, 3), {LRV_Vec3i(3, 1, 2)});
    OpenShape(turned, QuarterTurnZ());
    EXPECT_NE(Editor().m_baseModel, turned);
    EXPECT_EQ(Editor().m_baseModel->size, LRV_Vec3i(2, 4, 3));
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

TEST(ChangeRecord, OwesEverythingUntilTakenThenWhatWasWidened)
{
    QD_ChangeRecord r;
    EXPECT_EQ(r.Owed(), QD_ChangeRecord::Everywhere());
    EXPECT_EQ(r.Take(), QD_ChangeRecord::Everywhere());
    EXPECT_TRUE(r.Owed().IsEmpty());
    r.Widen(QD_IntBox()); // a change of no cells owes nothing
    EXPECT_TRUE(r.Owed().IsEmpty());
    r.Widen(QD_IntBox(LRV_Vec3i(1, 2, 3), LRV_Vec3i(2, 3, 4)));
    r.Widen(QD_IntBox(LRV_Vec3i(5, 0, 3), LRV_Vec3i(6, 1, 9)));
    EXPECT_EQ(r.Take(), QD_IntBox(LRV_Vec3i(1, 0, 3), LRV_Vec3i(6, 3, 9)));
    EXPECT_TRUE(r.Take().IsEmpty());
}

// A change of a layer is owed to every consumer of the layers (its texture,
// its next snapshot, the next commit and the node told of it); each takes
// only its own. The records that go with a layer's cells move with them
// when the layers are exchanged.
TEST_F(ModelEditorTest, ALayerChangeIsOwedToEveryConsumerUntilEachTakesIt)
{
    auto node = OpenShape(MakeModel(LRV_Vec3i(8, 8, 8), {LRV_Vec3i(1, 1, 1)}));
    QD_ModelEditor& e = Editor();
    QD_ChangeRecord* records[] = {&e.m_baseRecords.upload, &e.m_baseRecords.pack, &e.m_commitChanges,
                                  &e.m_layersChanges};
    for (QD_ChangeRecord* r : records)
        r->Take();
    e.m_selectionRecords.upload.Take();
    e.m_selectionRecords.pack.Take();

    const QD_IntBox cells(LRV_Vec3i(2, 3, 4), LRV_Vec3i(4, 4, 6));
    e.m_base.Set(LRV_Vec3i(2, 3, 4), 5);
    e.m_base.Set(LRV_Vec3i(3, 3, 5), 5);
    e.RefreshBaseLayer(cells);
    for (QD_ChangeRecord* r : records)
        EXPECT_EQ(r->Owed(), cells);
    EXPECT_TRUE(e.m_selectionRecords.upload.Owed().IsEmpty());
    EXPECT_TRUE(e.m_selectionRecords.pack.Owed().IsEmpty());

    // The commit takes what it rebuilt and what it told the node.
    ASSERT_TRUE(e.IsPending());
    e.Commit();
    EXPECT_NE(ShapeOf(node).model, nullptr);
    EXPECT_TRUE(e.m_commitChanges.Owed().IsEmpty());
    EXPECT_TRUE(e.m_layersChanges.Owed().IsEmpty());
    EXPECT_EQ(e.m_baseRecords.upload.Owed(), cells);
    EXPECT_EQ(e.m_baseRecords.pack.Owed(), cells);

    // A snapshot packs the layer: the pack record is taken, the texture's is not.
    QD_DocumentState state;
    Doc().SaveState(state);
    EXPECT_TRUE(e.m_baseRecords.pack.Owed().IsEmpty());
    EXPECT_EQ(e.m_baseRecords.upload.Owed(), cells);
    const std::shared_ptr<const QD_Model> basePacked = e.m_baseRecords.packed;
    ASSERT_NE(basePacked, nullptr);

    // Exchanged, the base layer's packed model and what it lacks go with its
    // cells into the selection; both textures owe everything.
    e.m_base.Set(LRV_Vec3i(0, 0, 7), 5);
    e.RefreshBaseLayer(QD_IntBox(LRV_Vec3i(0, 0, 7), LRV_Vec3i(1, 1, 8)));
    e.ExchangeLayers();
    EXPECT_EQ(e.m_selectionRecords.packed, basePacked);
    EXPECT_EQ(e.m_selectionRecords.pack.Owed(), QD_IntBox(LRV_Vec3i(0, 0, 7), LRV_Vec3i(1, 1, 8)));
    EXPECT_EQ(e.m_baseRecords.upload.Owed(), QD_ChangeRecord::Everywhere());
    EXPECT_EQ(e.m_selectionRecords.upload.Owed(), QD_ChangeRecord::Everywhere());
    EXPECT_EQ(e.m_commitChanges.Owed(), QD_ChangeRecord::Everywhere());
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

namespace {

// A table of edits, undos and redos run twice, once with every change taken
// as one of the whole volume and once on the changed cells: after each
// checked step the node's model (voxels in list order, size, bounds) and the
// saved file are the same both times, and on the changed cells the node's
// record of its model changes tells where the model changed since the check
// before. Commits happen where the program makes
// them: on undo and redo of a pending edit, and when saving.
class PartialCommitTest : public ModelEditorTest, public ::testing::WithParamInterface<bool> {
protected:
    // Wide enough for a plane per slab in the layers' snapshots.
    static inline const LRV_Vec3i kSize{240, 200, 14};

    struct Step {
        enum Kind { Stamp, Undo, Redo, FillAll } kind;
        QD_IntBox box; // edit cells, max exclusive (stamps)
        int colour = 0;
        bool check = true; // save and compare after it
    };
    struct Outcome {
        LRV_Vec3i size;
        std::vector<uint32_t> voxels;
        std::string saved;
    };

    // The edit a brush makes: the snapshot, the cells of the box, the refresh
    // of that box, the command handed to the history.
    void StampBase(const QD_IntBox& box, int colour)
    {
        auto stroke = std::make_shared<QD_CMD_ModelEdit>();
        Doc().SaveState(stroke->m_before);
        QD_ModelEditor& e = Editor();
        e.ResetLayerModel(QD_ModelEditor::kBaseLayer);
        for (int z = box.min[2]; z < box.max[2]; ++z)
            for (int y = box.min[1]; y < box.max[1]; ++y)
                for (int x = box.min[0]; x < box.max[0]; ++x)
                    e.m_base.Set(LRV_Vec3i(x, y, z), uint8_t(colour));
        e.RefreshBaseLayer(box);
        ASSERT_TRUE(env->ExecuteCommand(stroke, ""));
    }

    // Opens a model holding one block of mixed colours at 5..9 of the edit
    // volume (the quarter turn takes model y to edit -x).
    std::shared_ptr<QD_XformNode> OpenBlock()
    {
        const bool turned = GetParam();
        auto model = MakeModel(kSize, {});
        for (int z = 5; z < 10; ++z)
            for (int y = 5; y < 10; ++y)
                for (int x = 5; x < 10; ++x)
                    if ((x + 2 * y + 3 * z) % 5 != 0)
                        model->voxels.Push(PackVoxel(x, turned ? kSize[1] - 1 - y : y, z, 1 + (x * y + z) % 6));
        return OpenShape(model, turned ? QuarterTurnZ() : QD_Transform());
    }

    std::vector<Outcome> Run(const std::vector<Step>& steps, bool whole)
    {
        seen.reset();
        auto node = OpenBlock();
        Editor().m_wholeVolumeEdits = whole;
        std::vector<Outcome> out;
        for (size_t i = 0; i < steps.size(); ++i) {
            SCOPED_TRACE(testing::Message() << (whole ? "whole" : "partial") << " step " << i);
            const Step& s = steps[i];
            switch (s.kind) {
            case Step::Stamp:
                StampBase(s.box, s.colour);
                break;
            case Step::Undo:
                EXPECT_TRUE(env->m_history.Undo());
                break;
            case Step::Redo:
                EXPECT_TRUE(env->m_history.Redo());
                break;
            case Step::FillAll:
                EXPECT_TRUE(env->ExecuteCommand(std::make_shared<FakeFill>(), std::to_string(s.colour)));
                break;
            }
            if (!s.check)
                continue;
            const std::string path = dir.File("step.vox");
            EXPECT_TRUE(SaveVoxScene(*env, path, -1));
            const QD_ShapeModel& m = *ShapeOf(node).model;
            if (!m.boundsDirty) {
                EXPECT_EQ(m.bounds, m.GetBounds());
            }
            out.push_back({m.size, std::vector<uint32_t>(m.voxels.begin(), m.voxels.end()), ReadFileBytes(path)});
            if (!whole)
                ExpectTheRecordHolds(ShapeOf(node), seen);
            seen = ShapeOf(node).model;
        }
        return out;
    }

    // The node's record reaches back to the model of the check before, and
    // says the truth: the model differs from that one only inside the
    // boxes, and its voxels there lie in the list range given.
    static void ExpectTheRecordHolds(const QD_ShapeNode& shape, const std::shared_ptr<QD_ShapeModel>& seen)
    {
        if (!seen)
            return;
        std::vector<QD_IntBox> boxes;
        int32_t first = 0, last = -1;
        ASSERT_TRUE(shape.ChangedSince(seen, boxes, first, last));
        const QD_Model& now = *shape.model;
        ASSERT_EQ(now.size, seen->size);
        auto inside = [&boxes](int x, int y, int z) {
            for (const QD_IntBox& b : boxes)
                if (x >= b.min[0] && x < b.max[0] && y >= b.min[1] && y < b.max[1] && z >= b.min[2] && z < b.max[2])
                    return true;
            return false;
        };
        QD_Volume a, b;
        ScatterVoxels(now.size, seen->voxels, a);
        ScatterVoxels(now.size, now.voxels, b);
        int differ = 0;
        for (int z = 0; z < now.size[2]; ++z)
            for (int y = 0; y < now.size[1]; ++y)
                for (int x = 0; x < now.size[0]; ++x)
                    differ += !inside(x, y, z) && a.Get(LRV_Vec3i(x, y, z)) != b.Get(LRV_Vec3i(x, y, z));
        EXPECT_EQ(differ, 0);
        if (last < 0)
            return;
        int outOfRange = 0;
        for (int i = 0; i < now.voxels.count; ++i) {
            const uint32_t v = now.voxels.data[i];
            outOfRange += (i < first || i >= last) && inside(VoxelX(v), VoxelY(v), VoxelZ(v));
        }
        EXPECT_EQ(outOfRange, 0);
    }

    std::shared_ptr<QD_ShapeModel> seen;

    ScratchDir dir;
};

TEST_P(PartialCommitTest, EditsUndoAndRedoGiveTheWholeVolumePathsModelAndFile)
{
    using S = Step;
    const LRV_Vec3i m = kSize;
    const bool turned = GetParam();
    const LRV_Vec3i e = turned ? LRV_Vec3i(m[1], m[0], m[2]) : m; // edit volume
    auto box = [](int x0, int y0, int z0, int x1, int y1, int z1) {
        return QD_IntBox(LRV_Vec3i(x0, y0, z0), LRV_Vec3i(x1, y1, z1));
    };
    const std::vector<Step> steps = {
        {S::Stamp, box(6, 6, 6, 8, 8, 8), 3},                           // a stamp inside
        {S::Stamp, box(6, 6, 9, 9, 9, 10), 0, false},                   // erase, committed by the undo
        {S::Undo, {}, 0},
        {S::Redo, {}, 0},
        {S::Stamp, box(4, 4, 4, 11, 11, 11), 0},                        // empties the model
        {S::Undo, {}, 0},
        {S::Redo, {}, 0, false},
        {S::Stamp, box(e[0] - 2, e[1] - 3, e[2] - 1, e[0], e[1], e[2]), 5}, // at the far edge, from empty
        {S::Stamp, box(0, 0, 0, 2, 1, 3), 2},                           // at the near edge: grows the bounds
        {S::Stamp, box(0, 7, 6, e[0], 8, 7), 4, false},                 // a row across the volume
        {S::Undo, {}, 0, false},
        {S::Undo, {}, 0},
        {S::Undo, {}, 0},
        {S::Undo, {}, 0, false},
        {S::Redo, {}, 0, false},
        {S::Redo, {}, 0},
        {S::Redo, {}, 0, false},
        {S::Redo, {}, 0},
        {S::FillAll, {}, 6},                                            // a whole-model command
        {S::Stamp, box(3, 3, 0, 5, 4, 2), 0, false},
        {S::Undo, {}, 0},
        {S::Undo, {}, 0},                                               // undoes the whole-model command
        {S::Stamp, box(1, 1, e[2] - 2, 3, 2, e[2]), 1},
        {S::Undo, {}, 0, false},
        {S::Redo, {}, 0},
    };
    const std::vector<Outcome> whole = Run(steps, true);
    const std::vector<Outcome> partial = Run(steps, false);
    ASSERT_EQ(whole.size(), partial.size());
    for (size_t i = 0; i < whole.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "check " << i);
        EXPECT_EQ(partial[i].size, whole[i].size);
        EXPECT_EQ(partial[i].voxels, whole[i].voxels);
        EXPECT_FALSE(whole[i].saved.empty());
        EXPECT_TRUE(partial[i].saved == whole[i].saved);
    }
    // The steps change the model: the checks do not all see one file.
    EXPECT_NE(whole.front().voxels, whole[3].voxels); // emptied
    EXPECT_TRUE(whole[3].voxels.empty());
}

// Undo and redo of an edit still pending put the snapshots back without
// building the model of the edit first: the restore would replace it.
TEST_P(PartialCommitTest, UndoAndRedoOfAPendingEditBuildNoModel)
{
    auto node = OpenBlock();
    const auto before = ShapeOf(node).model;
    const LRV_Vec3i cell(6, 6, 6);
    const int was = Editor().m_base.Get(cell);
    ASSERT_NE(was, 3);
    StampBase(QD_IntBox(cell, LRV_Vec3i(8, 8, 8)), 3);
    ASSERT_TRUE(Editor().IsPending());
    ASSERT_FALSE(Editor().m_committed);
    ASSERT_TRUE(env->m_history.Undo());
    EXPECT_FALSE(Editor().m_committed);
    EXPECT_FALSE(Editor().IsPending());
    EXPECT_EQ(ShapeOf(node).model, before);
    EXPECT_EQ(Editor().m_base.Get(cell), was);
    ASSERT_TRUE(env->m_history.Redo());
    EXPECT_FALSE(Editor().m_committed);
    EXPECT_TRUE(Editor().IsPending());
    EXPECT_EQ(Editor().m_base.Get(cell), 3);
    // The edit reaches the node when something needs it there.
    Doc().CommitEditor();
    EXPECT_NE(ShapeOf(node).model, before);
    EXPECT_EQ(Editor().m_committed, ShapeOf(node).model);
}

INSTANTIATE_TEST_SUITE_P(Orientations, PartialCommitTest, ::testing::Values(false, true),
                         [](const auto& info) { return std::string(info.param ? "turned" : "upright"); });

} // namespace
