// The scene volume's refresh after edits: what it builds equals a whole build
// of the edited scene (sparse pool slots compared by content, since a refresh
// may hand them out in another order), it rebuilds only the bricks an edit
// touched, and through GL the pictures of both are the same.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>

#include "render/pt_scene.h"
#include "scene/model.h"
#include "scene/transform.h"
#include "scene/volume.h"
#include "tracer_fixture.h"

namespace {

// 150 x 24 x 40: two blocks of the dense brick pyramid along x. Noise in
// three colours up to x 50, a solid bar of colour 7 up to x 100 (closed
// bricks that merge), then empty space with a thin wall at the far end.
QD_Volume BaseVolume()
{
    QD_Volume v(LRV_Vec3i(150, 24, 40));
    std::mt19937 random(7);
    for (int z = 0; z < v.size[2]; ++z)
        for (int y = 0; y < v.size[1]; ++y)
            for (int x = 0; x < v.size[0]; ++x) {
                uint8_t c = 0;
                if (x < 50)
                    c = random() % 2 ? uint8_t(1 + random() % 3) : 0;
                else if (x < 100)
                    c = 7;
                else if (x >= 146)
                    c = 11;
                v.cells[size_t(v.Index(x, y, z))] = c;
            }
    return v;
}

void Box(QD_Volume& v, LRV_Vec3i lo, LRV_Vec3i hi, uint8_t c)
{
    for (int z = lo[2]; z < hi[2]; ++z)
        for (int y = lo[1]; y < hi[1]; ++y)
            for (int x = lo[0]; x < hi[0]; ++x)
                v.Set(LRV_Vec3i(x, y, z), c);
}

void Stamp(QD_Volume& v, LRV_Vec3i centre, uint8_t c)
{
    Box(v, centre - LRV_Vec3i(4, 4, 4), centre + LRV_Vec3i(5, 5, 5), c);
}

struct EditCase {
    const char* name;
    std::function<void(QD_Volume&)> edit;
};

const EditCase kEdits[] = {
    {"stamps",
     [](QD_Volume& v) {
         Stamp(v, LRV_Vec3i(20, 12, 20), 5);
         Stamp(v, LRV_Vec3i(75, 4, 33), 6);
         Stamp(v, LRV_Vec3i(120, 12, 8), 5);
     }},
    {"cleared region", [](QD_Volume& v) { Box(v, LRV_Vec3i(40, 0, 10), LRV_Vec3i(70, 24, 30), 0); }},
    {"filled region", [](QD_Volume& v) { Box(v, LRV_Vec3i(101, 3, 2), LRV_Vec3i(118, 12, 27), 3); }},
    {"edges of the volume",
     [](QD_Volume& v) {
         for (const LRV_Vec3i& p : {LRV_Vec3i(0, 0, 0), LRV_Vec3i(149, 23, 39), LRV_Vec3i(0, 23, 39),
                                    LRV_Vec3i(149, 0, 0)})
             Stamp(v, p, 9);
         Box(v, LRV_Vec3i(60, 23, 0), LRV_Vec3i(90, 24, 40), 0);
     }},
    // The middle of the solid bar: closed bricks and merged blocks are
    // emptied whole.
    {"a whole brick and a block emptied", [](QD_Volume& v) { Box(v, LRV_Vec3i(55, 0, 0), LRV_Vec3i(95, 24, 40), 0); }},
    {"single voxels and a recolour",
     [](QD_Volume& v) {
         std::mt19937 random(11);
         for (int i = 0; i < 40; ++i)
             v.Set(LRV_Vec3i(int(random() % 150), int(random() % 24), int(random() % 40)), uint8_t(random() % 4));
         Box(v, LRV_Vec3i(64, 8, 8), LRV_Vec3i(72, 16, 16), 8);
     }},
};

struct Layout {
    const char* name;
    bool sparse;
    int kind;
};

const Layout kLayouts[] = {
    {"dense cubes", false, kPrimCube}, {"dense spheres", false, kPrimSphere}, {"sparse", true, kPrimCube}};

const QD_IntBox kWorld(LRV_Vec3i(0, 0, 0), LRV_Vec3i(150, 24, 40));
constexpr int64_t kPool = int64_t(64) << 20;

// The edited model, and a small solid that overlaps it and writes first.
struct Scene {
    QD_Model model{LRV_Vec3i(150, 24, 40)};
    QD_Model first{LRV_Vec3i(6, 6, 6)};

    explicit Scene(const QD_Volume& v)
    {
        v.ToVoxelList(model.voxels);
        first.Fill(13);
    }
    void AddTo(QD_PT_Scene& s) const
    {
        QD_Transform t;
        t.t[0] = 47, t.t[1] = 3, t.t[2] = 30;
        s.AddModel(first, t);
        s.AddModel(model, QD_Transform());
    }
};

void WholeBuild(QD_PT_Scene& s, const Layout& layout, const Scene& scene)
{
    s.kind = layout.kind;
    s.SetSparse(layout.sparse);
    ASSERT_TRUE(s.Resize(kWorld, kPool, 1024));
    scene.AddTo(s);
    s.Build();
}

// The first index where two cell lists differ, or -1.
template <typename T>
long FirstDifference(const std::vector<T>& a, const std::vector<T>& b)
{
    if (a.size() != b.size())
        return long(std::min(a.size(), b.size()));
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i])
            return long(i);
    return -1;
}

void ExpectSameVolume(const QD_PT_Scene& r, const QD_PT_Scene& w, const std::string& what)
{
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(r.histogram[i], w.histogram[i]) << what << " colour " << i;
    for (int i = 0; i < QD_FaceBuckets; ++i)
        ASSERT_EQ(r.faceCounts[i], w.faceCounts[i]) << what << " bucket " << i;
    EXPECT_EQ(FirstDifference(r.faces, w.faces), -1) << what;
    if (!r.sparse) {
        EXPECT_EQ(FirstDifference(r.dense.bricks.cells, w.dense.bricks.cells), -1) << what;
        EXPECT_EQ(FirstDifference(r.dense.voxels.cells, w.dense.voxels.cells), -1) << what;
        return;
    }
    const QD_SparseBrickGrid& a = r.sparseGrid;
    const QD_SparseBrickGrid& b = w.sparseGrid;
    ASSERT_EQ(FirstDifference(a.coarse.cells, b.coarse.cells), -1) << what;
    EXPECT_EQ(a.overflow, 0);
    for (int z = 0; z < a.coarse.size[2]; ++z)
        for (int y = 0; y < a.coarse.size[1]; ++y)
            for (int x = 0; x < a.coarse.size[0]; ++x) {
                if (CellSize(a.coarse.At(x, y, z)) != 0) {
                    ASSERT_EQ(a.slots.At(x, y, z), b.slots.At(x, y, z)) << what;
                    continue;
                }
                const LRV_Vec3i pa = a.AtlasOrigin(LRV_Vec3i(x, y, z)), pb = b.AtlasOrigin(LRV_Vec3i(x, y, z));
                ASSERT_LT(a.SlotNumber(pa / 8), a.count) << what;
                for (int k = 0; k < 512; ++k) {
                    const LRV_Vec3i d(k & 7, k >> 3 & 7, k >> 6);
                    ASSERT_EQ(a.pool.At(pa[0] + d[0], pa[1] + d[1], pa[2] + d[2]),
                              b.pool.At(pb[0] + d[0], pb[1] + d[1], pb[2] + d[2]))
                        << what << " brick " << x << " " << y << " " << z;
                }
            }
}

TEST(SceneRefresh, EqualsAWholeBuildAfterEachOfASeriesOfEdits)
{
    for (const Layout& layout : kLayouts) {
        QD_PT_Scene s;
        QD_Volume v = BaseVolume();
        WholeBuild(s, layout, Scene(v));
        for (const EditCase& e : kEdits) {
            const std::string what = std::string(layout.name) + ", " + e.name;
            e.edit(v);
            const Scene edited(v);
            ASSERT_TRUE(s.BeginRefresh(kWorld, kPool, 1024)) << what;
            edited.AddTo(s);
            ASSERT_TRUE(s.FinishRefresh()) << what;
            EXPECT_FALSE(s.RefreshedBricks().empty()) << what;
            QD_PT_Scene whole;
            WholeBuild(whole, layout, edited);
            ExpectSameVolume(s, whole, what);
            if (HasFatalFailure())
                return;
        }
    }
}

TEST(SceneRefresh, RebuildsOnlyTheBricksAStampTouches)
{
    for (const Layout& layout : kLayouts) {
        QD_PT_Scene s;
        QD_Volume v = BaseVolume();
        WholeBuild(s, layout, Scene(v));
        // Unchanged: nothing is rebuilt.
        ASSERT_TRUE(s.BeginRefresh(kWorld, kPool, 1024));
        Scene(v).AddTo(s);
        ASSERT_TRUE(s.FinishRefresh());
        EXPECT_TRUE(s.RefreshedBricks().empty()) << layout.name;
        // A 9-cubed stamp reaches at most 2 x 2 x 2 bricks when it starts on
        // a brick's edge; this one is placed so.
        const int m = s.margin;
        Stamp(v, LRV_Vec3i(24 - m + 4, 8 - m + 4, 16 - m + 4), 5);
        ASSERT_TRUE(s.BeginRefresh(kWorld, kPool, 1024));
        Scene(v).AddTo(s);
        ASSERT_TRUE(s.FinishRefresh());
        std::vector<LRV_Vec3i> bricks;
        for (uint32_t n : s.RefreshedBricks()) {
            const LRV_Vec3i& c = s.values.brickCount;
            bricks.push_back(LRV_Vec3i(int(n % c[0]), int(n / c[0] % c[1]), int(n / (c[0] * c[1]))));
        }
        std::vector<LRV_Vec3i> expected;
        for (int z = 2; z <= 3; ++z)
            for (int y = 1; y <= 2; ++y)
                for (int x = 3; x <= 4; ++x)
                    expected.push_back(LRV_Vec3i(x, y, z));
        // Noise bricks a stamp of one colour leaves as they were (none here).
        EXPECT_EQ(bricks, expected) << layout.name;
    }
}

TEST(SceneRefresh, IsRefusedWhenTheBuildCannotBeBroughtUpToDate)
{
    const Scene scene(BaseVolume());
    QD_PT_Scene s;
    WholeBuild(s, kLayouts[0], scene);
    // Another world box, another pool or texture limit.
    EXPECT_FALSE(s.BeginRefresh(QD_IntBox(LRV_Vec3i(0, 0, 0), LRV_Vec3i(150, 24, 41)), kPool, 1024));
    EXPECT_FALSE(s.BeginRefresh(kWorld, kPool / 2, 1024));
    EXPECT_FALSE(s.BeginRefresh(kWorld, kPool, 512));
    // Another primitive kind, or one whose cells are not the values alone.
    for (int kind : {kPrimSphere, kPrimBrick, kPrimClay}) {
        s.kind = kind;
        EXPECT_FALSE(s.BeginRefresh(kWorld, kPool, 1024)) << kind;
    }
    s.kind = kPrimCube;
    // A change of most bricks: the whole build is left to do it, and the
    // structures are untouched.
    ASSERT_TRUE(s.BeginRefresh(kWorld, kPool, 1024));
    QD_Volume full(LRV_Vec3i(150, 24, 40));
    Box(full, LRV_Vec3i(0, 0, 0), full.size, 4);
    Scene(full).AddTo(s);
    EXPECT_FALSE(s.FinishRefresh());
    QD_PT_Scene whole;
    WholeBuild(whole, kLayouts[0], scene);
    ExpectSameVolume(s, whole, "after a refused refresh");
    // Released host grids.
    s.ReleaseHostCaches();
    EXPECT_FALSE(s.BeginRefresh(kWorld, kPool, 1024));
}

TEST(SceneRefresh, AnEditThatWouldOverflowThePoolIsLeftToTheWholeBuild)
{
    // A wall (24 bricks) and single voxels in 30 more bricks, in a pool of
    // 64; the edit puts voxels into 20 bricks more.
    QD_Volume v(LRV_Vec3i(150, 24, 40));
    Box(v, LRV_Vec3i(146, 0, 0), v.size, 11);
    auto dot = [&v](int n) { v.Set(LRV_Vec3i(8 * (n % 18), 8 * (n / 18 % 3), 8 * (n / 54)), 2); };
    for (int n = 0; n < 30; ++n)
        dot(n);
    QD_PT_Scene s;
    s.SetSparse(true);
    const int64_t budget = 64 * 1024;
    ASSERT_TRUE(s.Resize(kWorld, budget, 32));
    ASSERT_EQ(s.sparseGrid.capacity, 64);
    Scene(v).AddTo(s);
    s.Build();
    ASSERT_EQ(s.sparseGrid.overflow, 0);
    for (int n = 30; n < 50; ++n)
        dot(n);
    ASSERT_TRUE(s.BeginRefresh(kWorld, budget, 32));
    Scene(v).AddTo(s);
    EXPECT_FALSE(s.FinishRefresh());
}

// Through GL: the picture after a refresh is the picture of a whole upload.
TEST_F(TracerGL, RefreshedSceneDrawsTheWholeUploadsPicture)
{
    for (bool sparse : {false, true}) {
        tracer->SetSparse(sparse);
        QD_Volume v = BaseVolume();
        auto model = std::make_shared<QD_ShapeModel>(v.size);
        v.ToVoxelList(model->voxels);
        SceneBuilder b;
        tracer->m_wholeSceneUploads = false;
        const std::shared_ptr<QD_XformNode> node = b.Add(model, Translation(0, 0, 20));
        tracer->UploadScene(b.Get(), kBudget);
        kEdits[0].edit(v);
        kEdits[1].edit(v);
        auto edited = std::make_shared<QD_ShapeModel>(v.size);
        v.ToVoxelList(edited->voxels);
        AsShapeNode(node->child)->SetModel(edited);

        std::vector<float> pictures[2];
        for (int whole = 0; whole < 2; ++whole) {
            tracer->m_wholeSceneUploads = whole != 0;
            Prepare(b.Get(), 48, 24);
            if (!whole) {
                EXPECT_FALSE(tracer->scene->RefreshedBricks().empty()) << sparse;
            }
            tracer->SetView(LookAt(LRV_Vec3f(60, -120, 90), LRV_Vec3f(0, 0, 20)));
            tracer->m_accum.samples = 0;
            tracer->m_accum.random = LRV_Random();
            Trace(tracer->m_accum, 4);
            pictures[whole] = Read(tracer->m_accum);
        }
        double sum = 0;
        for (float x : pictures[1])
            sum += x;
        EXPECT_GT(sum, 48 * 24 * 0.05) << sparse;
        EXPECT_EQ(pictures[0], pictures[1]) << sparse;
    }
}

// A model of the volume's cells, listed z outermost, and the list range of
// its planes [z0, z1), as an editor commit reports them.
struct ListedModel {
    std::shared_ptr<QD_ShapeModel> model;
    int32_t first = 0, last = 0;

    ListedModel(const QD_Volume& v, int z0, int z1) : model(std::make_shared<QD_ShapeModel>(v.size))
    {
        v.ToVoxelList(model->voxels);
        first = last = 0;
        for (const uint32_t voxel : model->voxels) {
            first += VoxelZ(voxel) < z0;
            last += VoxelZ(voxel) < z1;
        }
    }
};

QD_IntBox Cells(LRV_Vec3i lo, LRV_Vec3i hi) { return QD_IntBox(lo, hi); }

// The scene's models: a small solid that writes first and overlaps the
// edited model, which is turned a quarter about z.
struct RecordedScene {
    SceneBuilder b;
    std::shared_ptr<QD_ShapeNode> shape;

    explicit RecordedScene(const std::shared_ptr<QD_ShapeModel>& model)
    {
        b.Add(SolidModel(6, 6, 6, 13), Translation(-10, 60, 22));
        QD_Transform turn = Translation(0, 0, 20);
        const int32_t r[9] = {0, -1, 0, 1, 0, 0, 0, 0, 1};
        std::copy(r, r + 9, turn.r);
        shape = AsShapeNode(b.Add(model, turn)->child);
    }
};

// A brush stamp about centre, recorded on the scene's node with its box (the
// stamp's cells within the volume) and the planes it reached.
ListedModel RecordStamp(RecordedScene& scene, QD_Volume& v, LRV_Vec3i centre, uint8_t colour)
{
    Stamp(v, centre, colour);
    LRV_Vec3i lo, hi;
    for (int a = 0; a < 3; ++a) {
        lo[a] = std::max(centre[a] - 4, 0);
        hi[a] = std::min(centre[a] + 5, v.size[a]);
    }
    ListedModel m(v, lo[2], hi[2]);
    scene.shape->SetModel(m.model, Cells(lo, hi), m.first, m.last);
    return m;
}

// Uploads the scene and compares the tracer's volume with a whole upload of it.
void ExpectRefreshEqualsWhole(QD_PathTracer& tracer, bool sparse, RecordedScene& scene, bool region,
                              const std::string& what)
{
    tracer.UploadScene(scene.b.Get(), QD_VolumeBudget{16, 16});
    EXPECT_EQ(tracer.scene->RegionRefreshed(), region) << what;
    EXPECT_FALSE(tracer.scene->RefreshedBricks().empty()) << what;
    QD_PathTracer whole;
    whole.SetSparse(sparse);
    whole.m_wholeSceneUploads = true;
    whole.UploadScene(scene.b.Get(), QD_VolumeBudget{16, 16});
    ExpectSameVolume(*tracer.scene, *whole.scene, what);
}

// Brush commits, undo, redo and a command, each recorded on the node, drive
// the refresh: it writes only the recorded cells and still equals a whole
// upload.
TEST_F(TracerGL, RecordedChangesDriveTheRefreshAndEqualAWholeUpload)
{
    for (bool sparse : {false, true}) {
        tracer->SetSparse(sparse);
        tracer->m_wholeSceneUploads = false;
        QD_Volume v = BaseVolume();
        const ListedModel base(v, 0, 0);
        RecordedScene scene(base.model);
        tracer->UploadScene(scene.b.Get(), kBudget);
        const std::string name = sparse ? "sparse, " : "dense, ";

        // A brush stamp: its box and the planes it reached.
        const ListedModel one = RecordStamp(scene, v, LRV_Vec3i(20, 12, 20), 5);
        ExpectRefreshEqualsWhole(*tracer, sparse, scene, true, name + "stamp");

        // A stamp where the solid written first overlaps the model.
        const ListedModel two = RecordStamp(scene, v, LRV_Vec3i(135, 20, 22), 6);
        ExpectRefreshEqualsWhole(*tracer, sparse, scene, true, name + "stamp under the solid");

        // Undo and redo bring back models of the record.
        scene.shape->SetModel(one.model);
        ExpectRefreshEqualsWhole(*tracer, sparse, scene, true, name + "undo");
        scene.shape->SetModel(two.model);
        ExpectRefreshEqualsWhole(*tracer, sparse, scene, true, name + "redo");

        // Two changes before the next upload: a command that names a box of
        // the whole model, then an undo of it and a stamp.
        QD_Volume cleared = v;
        Box(cleared, LRV_Vec3i(40, 0, 10), LRV_Vec3i(70, 24, 30), 0);
        const ListedModel three(cleared, 0, 0);
        scene.shape->SetModel(three.model, Cells(LRV_Vec3i(0, 0, 0), v.size), 0, -1);
        scene.shape->SetModel(two.model);
        RecordStamp(scene, v, LRV_Vec3i(120, 12, 30), 2);
        ExpectRefreshEqualsWhole(*tracer, sparse, scene, true, name + "command, undo and stamp");

        // Two stamps before the next upload: their boxes together, read
        // from the whole list.
        RecordStamp(scene, v, LRV_Vec3i(8, 4, 4), 3);
        RecordStamp(scene, v, LRV_Vec3i(140, 20, 36), 4);
        ExpectRefreshEqualsWhole(*tracer, sparse, scene, true, name + "two stamps");
        if (HasFailure())
            return;
    }
}

// What the records do not cover is read from every model: a model replaced
// by another object, a record that does not reach back to the model the
// volume holds, a node moved.
TEST_F(TracerGL, ChangesTheRecordsDoNotCoverReadEveryModel)
{
    for (bool sparse : {false, true}) {
        tracer->SetSparse(sparse);
        tracer->m_wholeSceneUploads = false;
        QD_Volume v = BaseVolume();
        RecordedScene scene(ListedModel(v, 0, 0).model);
        tracer->UploadScene(scene.b.Get(), kBudget);
        const std::string name = sparse ? "sparse, " : "dense, ";

        // Another object in the node: the record ends.
        Stamp(v, LRV_Vec3i(20, 12, 20), 5);
        scene.shape->SetModel(ListedModel(v, 0, 0).model);
        ExpectRefreshEqualsWhole(*tracer, sparse, scene, false, name + "replaced");

        // A record whose oldest step comes after the model the volume holds.
        for (size_t i = 0; i <= QD_ShapeNode::kModelSteps; ++i) {
            Stamp(v, LRV_Vec3i(30 + int(i % 8), 12, 20), uint8_t(1 + i % 5));
            const ListedModel next(v, 16, 25);
            scene.shape->SetModel(next.model, Cells(LRV_Vec3i(26, 8, 16), LRV_Vec3i(42, 17, 25)), next.first,
                                  next.last);
        }
        ExpectRefreshEqualsWhole(*tracer, sparse, scene, false, name + "record too short");

        // A recorded stamp while another model moved (inside the world box).
        RecordStamp(scene, v, LRV_Vec3i(75, 4, 33), 6);
        AsGroupNode(scene.b.scene->root->child)->children.front()->transform.t[1] += 1;
        ExpectRefreshEqualsWhole(*tracer, sparse, scene, false, name + "moved");
        if (HasFailure())
            return;
    }
}

} // namespace
