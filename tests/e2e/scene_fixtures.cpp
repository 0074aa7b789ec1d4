#include "scene_fixtures.h"

#include "scene/keyframe.h"
#include "scene/layer.h"
#include "scene/model.h"
#include "scene/node.h"
#include "scene/palette.h"
#include "scene/scene.h"
#include "scene/vox_file.h"

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace {

using NodeList = std::vector<std::shared_ptr<QD_XformNode>>;

// A model of the size whose cells inside [from, to) have the colour.
std::shared_ptr<QD_ShapeModel> Block(LRV_Vec3i size, int colour, LRV_Vec3i from, LRV_Vec3i to)
{
    auto m = std::make_shared<QD_ShapeModel>(size);
    m->voxels.Reserve(std::max(0, (to[0] - from[0]) * (to[1] - from[1]) * (to[2] - from[2])));
    for (int z = from[2]; z < to[2]; ++z)
        for (int y = from[1]; y < to[1]; ++y)
            for (int x = from[0]; x < to[0]; ++x)
                m->voxels.Push(PackVoxel(x, y, z, colour));
    return m;
}

// Every cell of an s-cube (colour 0: none).
std::shared_ptr<QD_ShapeModel> Cube(int s, int colour)
{
    return Block(LRV_Vec3i(s, s, s), colour, LRV_Vec3i(0, 0, 0), colour ? LRV_Vec3i(s, s, s) : LRV_Vec3i(0, 0, 0));
}

// A full 10-cube: colour 1 where x < 5, colour 2 elsewhere.
std::shared_ptr<QD_ShapeModel> TwoColours()
{
    auto m = Block(LRV_Vec3i(10, 10, 10), 1, LRV_Vec3i(0, 0, 0), LRV_Vec3i(5, 10, 10));
    auto right = Block(LRV_Vec3i(10, 10, 10), 2, LRV_Vec3i(5, 0, 0), LRV_Vec3i(10, 10, 10));
    for (uint32_t v : right->voxels)
        m->voxels.Push(v);
    return m;
}

QD_Transform At(int x, int y, int z, bool quarterTurnZ = false)
{
    QD_Transform t;
    if (quarterTurnZ) {
        const int r[9] = {0, -1, 0, 1, 0, 0, 0, 0, 1}; // x -> y, y -> -x
        std::copy(r, r + 9, t.r);
    }
    t.t[0] = x;
    t.t[1] = y;
    t.t[2] = z;
    return t;
}

// A rotation given by its stored code (as the scene file's "_r" holds it)
// and a translation.
QD_Transform Coded(int rotation, int x, int y, int z)
{
    QD_PackedTransform p;
    p.rotation = uint32_t(rotation);
    p.t[0] = x;
    p.t[1] = y;
    p.t[2] = z;
    return QD_PackedTransform::ToTransform(p);
}

// About half the cells of a box in one colour, in a pattern that no turn
// or mirror maps onto itself.
std::shared_ptr<QD_ShapeModel> Uneven(LRV_Vec3i size, int colour)
{
    auto m = std::make_shared<QD_ShapeModel>(size);
    for (int z = 0; z < size[2]; ++z)
        for (int y = 0; y < size[1]; ++y)
            for (int x = 0; x < size[0]; ++x)
                if ((x * 7 + y * 3 + z * 5) % 3 != 1 || (x == 0 && y == 0))
                    m->voxels.Push(PackVoxel(x, y, z, colour));
    return m;
}

QD_ShapeModel& ShapeModelOf(const QD_XformNode& x)
{
    return *static_cast<QD_ShapeNode&>(*x.child).model;
}

QD_XformKey Key(int frame, const QD_Transform& t)
{
    return QD_XformKey{frame, QD_PackedTransform::FromTransform(t)};
}

class Builder {
public:
    Builder() : m_scene(std::make_shared<QD_Scene>())
    {
        m_scene->palette = std::make_shared<QD_Palette>();
        m_scene->palette->LoadDefault();
    }

    std::shared_ptr<QD_XformNode> Node(const std::shared_ptr<QD_ContentNode>& content, const QD_Transform& t,
                                       const std::string& name = "")
    {
        auto x = std::make_shared<QD_XformNode>(t, content, m_scene->layers[0]);
        x->name = name;
        return x;
    }
    std::shared_ptr<QD_XformNode> Shape(const std::shared_ptr<QD_ShapeModel>& model, const QD_Transform& t,
                                        const std::string& name = "")
    {
        return Node(std::make_shared<QD_ShapeNode>(model), t, name);
    }
    std::shared_ptr<QD_XformNode> Group(NodeList children, const QD_Transform& t, const std::string& name = "")
    {
        auto g = NewGroupNode();
        g->SetChildren(std::move(children));
        return Node(g, t, name);
    }

    // Position p of the palette shows colour 256 - p (1..255).
    void ReverseDisplayOrder()
    {
        for (int i = 1; i < 256; ++i)
            m_scene->palette->indexMap[size_t(i)] = uint8_t(256 - i);
        m_scene->palette->ValidateMap();
    }

    // An index beyond 15 gives the scene 32 layers: ask for such a layer
    // before making nodes (the list is made anew).
    QD_Layer& Layer(int i) { return *LayerAt(i); }
    void PutOnLayer(QD_XformNode& x, int i) { x.layer = LayerAt(i); }

    const std::shared_ptr<QD_Layer>& LayerAt(int i)
    {
        if (i >= int(m_scene->layers.size()))
            m_scene->ResetLayers(QD_Scene::kMaxLayers);
        return m_scene->layers[size_t(i)];
    }

    bool Write(NodeList top, const std::string& path)
    {
        m_scene->root = MakeXformNode(QD_Transform(), NewGroupNode());
        static_cast<QD_GroupNode&>(*m_scene->root->child).SetChildren(std::move(top));
        QD_VoxEditorState state;
        return WriteVoxFile(path, *m_scene, state, kVoxScene | kVoxPalette);
    }

private:
    std::shared_ptr<QD_Scene> m_scene;
};

// Nodes named A, B, ... over one-voxel 1-cubes, ten cells apart along x.
NodeList Lettered(Builder& b, int n)
{
    NodeList nodes;
    for (int i = 0; i < n; ++i)
        nodes.push_back(b.Shape(Cube(1, 7), At(10 * i, 0, 0), std::string(1, char('A' + i))));
    return nodes;
}

using Fixture = std::function<bool(Builder&, const std::string&)>;

const std::map<std::string, Fixture>& Fixtures()
{
    static const std::map<std::string, Fixture> table = {
        // a: 10-cube of colour 1 at (0, 0, 17) (its bottom at z = 12);
        // b: 10-cube of colour 2 at (30, 0, 5).
        {"pair",
         [](Builder& b, const std::string& path) {
             return b.Write({b.Shape(Cube(10, 1), At(0, 0, 17), "a"), b.Shape(Cube(10, 2), At(30, 0, 5), "b")}, path);
         }},
        // As "pair", a turned a quarter about z.
        {"turned_pair",
         [](Builder& b, const std::string& path) {
             return b.Write({b.Shape(Cube(10, 1), At(0, 0, 17, true), "a"), b.Shape(Cube(10, 2), At(30, 0, 5), "b")},
                            path);
         }},
        // g: a group node at (100, 0, 0) holding g0 (10-cube, colour 1, at
        // (-10, 0, 0)) and g1 (10-cube, colour 2, keys 0 at (10, 0, 0) and 10
        // at (10, 5, 0)).
        {"nested",
         [](Builder& b, const std::string& path) {
             auto g1 = b.Shape(Cube(10, 2), At(10, 0, 0), "g1");
             g1->frames = {Key(0, At(10, 0, 0)), Key(10, At(10, 5, 0))};
             return b.Write({b.Group({b.Shape(Cube(10, 1), At(-10, 0, 0), "g0"), g1}, At(100, 0, 0), "g")}, path);
         }},
        // src: 4-cube of colour 3 at (7, 8, 9); t: a group node turned a
        // quarter about z at (0, 50, 0) holding d (a group node at (5, 0, 0)
        // holding a 4-cube of colour 4).
        {"paste",
         [](Builder& b, const std::string& path) {
             auto d = b.Group({b.Shape(Cube(4, 4), At(0, 0, 0), "d0")}, At(5, 0, 0), "d");
             return b.Write({b.Shape(Cube(4, 3), At(7, 8, 9), "src"), b.Group({d}, At(0, 50, 0, true), "t")}, path);
         }},
        // anim: keys 0 at (3, 0, 0) and 10 at (20, 0, 0), over a shape with
        // keys 0 (4-cube of colour 5) and 10 (2-cube of colour 6).
        {"animated",
         [](Builder& b, const std::string& path) {
             auto m0 = Cube(4, 5), m1 = Cube(2, 6);
             auto shape = std::make_shared<QD_ShapeNode>(m0);
             shape->frames = {QD_ShapeKey{0, m0}, QD_ShapeKey{10, m1}};
             auto anim = b.Node(shape, At(3, 0, 0), "anim");
             anim->frames = {Key(0, At(3, 0, 0)), Key(10, At(20, 0, 0))};
             return b.Write({anim}, path);
         }},
        // a, b: 10-cubes of colours 1, 2 at (0, 0, 0) and (10, 0, 0).
        {"group2",
         [](Builder& b, const std::string& path) {
             return b.Write({b.Shape(Cube(10, 1), At(0, 0, 0), "a"), b.Shape(Cube(10, 2), At(10, 0, 0), "b")}, path);
         }},
        // a, b: empty 10-cube models at (0, 0, 0) and (10, 0, 0).
        {"empties",
         [](Builder& b, const std::string& path) {
             return b.Write({b.Shape(Cube(10, 0), At(0, 0, 0), "a"), b.Shape(Cube(10, 0), At(10, 0, 0), "b")}, path);
         }},
        // g: a group node turned a quarter about z at (100, 0, 0), keys 0 and
        // 10 at that place, holding c (4-cube of colour 1 at (10, 0, 0)).
        {"turned_group",
         [](Builder& b, const std::string& path) {
             auto g = b.Group({b.Shape(Cube(4, 1), At(10, 0, 0), "c")}, At(100, 0, 0, true), "g");
             g->frames = {Key(0, At(100, 0, 0, true)), Key(10, At(100, 0, 0, true))};
             return b.Write({g}, path);
         }},
        // a, b, c: 4-cubes of colours 1, 2, 3 at (0, 0, 0), (10, 0, 0), (20, 0, 0).
        {"three",
         [](Builder& b, const std::string& path) {
             return b.Write({b.Shape(Cube(4, 1), At(0, 0, 0), "a"), b.Shape(Cube(4, 2), At(10, 0, 0), "b"),
                             b.Shape(Cube(4, 3), At(20, 0, 0), "c")},
                            path);
         }},
        // 400 one-voxel models (colours 1..255 repeating) at (0, 0, 0).
        {"many",
         [](Builder& b, const std::string& path) {
             NodeList nodes;
             for (int i = 0; i < 400; ++i)
                 nodes.push_back(b.Shape(Cube(1, i % 255 + 1), At(0, 0, 0)));
             return b.Write(std::move(nodes), path);
         }},
        // p: shape keys 0, 5, 10 (4-cubes of colours 1, 2, 3), transform keys
        // 0 at (0, 0, 0) and 10 at (30, 0, 0).
        {"packed",
         [](Builder& b, const std::string& path) {
             auto shape = std::make_shared<QD_ShapeNode>(Cube(4, 1));
             shape->frames = {QD_ShapeKey{0, shape->model}, QD_ShapeKey{5, Cube(4, 2)}, QD_ShapeKey{10, Cube(4, 3)}};
             auto p = b.Node(shape, At(0, 0, 0), "p");
             p->frames = {Key(0, At(0, 0, 0)), Key(10, At(30, 0, 0))};
             return b.Write({p}, path);
         }},
        // a: 4-cube of colour 1 at (0, 0, 0); b: 4-cube of colour 2 at (2, 0, 0).
        {"overlap",
         [](Builder& b, const std::string& path) {
             return b.Write({b.Shape(Cube(4, 1), At(0, 0, 0), "a"), b.Shape(Cube(4, 2), At(2, 0, 0), "b")}, path);
         }},
        // As "overlap", both of colour 1.
        {"overlap_same",
         [](Builder& b, const std::string& path) {
             return b.Write({b.Shape(Cube(4, 1), At(0, 0, 0), "a"), b.Shape(Cube(4, 1), At(2, 0, 0), "b")}, path);
         }},
        // a: 4-cube of colour 1 at (0, 0, 0); b: 4-cube of colour 2 at (2, 2, 2).
        {"corner",
         [](Builder& b, const std::string& path) {
             return b.Write({b.Shape(Cube(4, 1), At(0, 0, 0), "a"), b.Shape(Cube(4, 2), At(2, 2, 2), "b")}, path);
         }},
        // a: 150 x 1 x 1 of colour 1 at (-75, 0, 0); b: the same of colour 2
        // at (75, 0, 0): 300 cells along x.
        {"wide",
         [](Builder& b, const std::string& path) {
             const LRV_Vec3i size(150, 1, 1), from(0, 0, 0);
             return b.Write({b.Shape(Block(size, 1, from, size), At(-75, 0, 0), "a"),
                             b.Shape(Block(size, 2, from, size), At(75, 0, 0), "b")},
                            path);
         }},
        // a, b, c: 200 x 1 x 1 of colours 1, 2, 3 at (-200, 0, 0), (0, 0, 0)
        // and (200, 0, 0): a row of 600 cells along x.
        {"row600",
         [](Builder& b, const std::string& path) {
             const LRV_Vec3i size(200, 1, 1), from(0, 0, 0);
             return b.Write({b.Shape(Block(size, 1, from, size), At(-200, 0, 0), "a"),
                             b.Shape(Block(size, 2, from, size), At(0, 0, 0), "b"),
                             b.Shape(Block(size, 3, from, size), At(200, 0, 0), "c")},
                            path);
         }},
        // t: a group node turned a quarter about z holding k (4-cube of
        // colour 1, keys 0 at (0, 0, 0) and 10 at (0, 20, 0)) and o (4-cube
        // of colour 2 at (2, 0, 0)).
        {"keyed_turned",
         [](Builder& b, const std::string& path) {
             auto k = b.Shape(Cube(4, 1), At(0, 0, 0), "k");
             k->frames = {Key(0, At(0, 0, 0)), Key(10, At(0, 20, 0))};
             return b.Write({b.Group({k, b.Shape(Cube(4, 2), At(2, 0, 0), "o")}, At(0, 0, 0, true), "t")}, path);
         }},
        // s: a group node over the group G, which holds m (4-cube of colour
        // 1); c1: a chain of group nodes c1 .. c13, each holding the next,
        // c13 holding d, a second group node over G, so that G's children
        // stand 16 levels deep through d but only 3 through s; p: a group
        // node holding q (2-cube of colour 2).
        {"shared_deep",
         [](Builder& b, const std::string& path) {
             auto g = NewGroupNode();
             g->SetChildren({b.Shape(Cube(4, 1), At(0, 0, 0), "m")});
             std::shared_ptr<QD_XformNode> chain = b.Node(g, At(0, 0, 0), "d");
             for (int i = 13; i >= 1; --i)
                 chain = b.Group({chain}, At(0, 0, 0), std::string("c").append(std::to_string(i)));
             return b.Write({b.Node(g, At(0, 0, 0), "s"), chain,
                             b.Group({b.Shape(Cube(2, 2), At(0, 0, 0), "q")}, At(20, 0, 0), "p")},
                            path);
         }},
        // m: a full 200-cube of colour 1 at (0, 0, 100): a file of 32 MB,
        // long enough in the writing to be cut short.
        {"model200",
         [](Builder& b, const std::string& path) { return b.Write({b.Shape(Cube(200, 1), At(0, 0, 100), "m")}, path); }},
        // v: a 2-cube of colour 20 at (1, 1, 1) only, at (0, 0, 1).
        {"voxel",
         [](Builder& b, const std::string& path) {
             return b.Write({b.Shape(Block(LRV_Vec3i(2, 2, 2), 20, LRV_Vec3i(1, 1, 1), LRV_Vec3i(2, 2, 2)),
                                     At(0, 0, 1), "v")},
                            path);
         }},
        // Eight full 40-cubes (colours 1 to 8) standing apart in a 2 x 2 x 2
        // grid, 60 cells from centre to centre: a scene of many models, each
        // large enough for its passes to run on all threads.
        {"grid8",
         [](Builder& b, const std::string& path) {
             NodeList nodes;
             for (int i = 0; i < 8; ++i)
                 nodes.push_back(b.Shape(Cube(40, i + 1), At(i % 2 * 60, i / 2 % 2 * 60, 20 + i / 4 * 60)));
             return b.Write(std::move(nodes), path);
         }},
        // m: a full 40-cube of colour 1 at (0, 0, 20).
        {"model40",
         [](Builder& b, const std::string& path) { return b.Write({b.Shape(Cube(40, 1), At(0, 0, 20), "m")}, path); }},
        // n0, n1, n2 over one shape (a 10-cube model whose voxels fill its
        // corner [0, 4)^3 with colour 1) at (0, 0, 0), (20, 0, 0) and
        // (40, 0, 0); n2 has keys 0 at (40, 0, 0) and 10 at (40, 10, 0).
        {"shared",
         [](Builder& b, const std::string& path) {
             auto shape = std::make_shared<QD_ShapeNode>(
                 Block(LRV_Vec3i(10, 10, 10), 1, LRV_Vec3i(0, 0, 0), LRV_Vec3i(4, 4, 4)));
             auto n2 = b.Node(shape, At(40, 0, 0), "n2");
             n2->frames = {Key(0, At(40, 0, 0)), Key(10, At(40, 10, 0))};
             return b.Write({b.Node(shape, At(0, 0, 0), "n0"), b.Node(shape, At(20, 0, 0), "n1"), n2}, path);
         }},
        // A scene of 32 layers: x (4 x 3 x 2, colour 10 at (0, 0, 0), (1, 1, 0)
        // and (3, 2, 1)) at (10, 0, 1) on layer 20; an unnamed 2-cube (colour
        // 20 at (1, 1, 1)) at (-4, 0, 1) on layer 0; an unnamed 3-cube (colour
        // 30 at (0, 0, 0) and (2, 2, 2)) at (0, 6, 1) on layer 1.
        {"layered_three",
         [](Builder& b, const std::string& path) {
             b.Layer(20); // 32 layers, before any node
             auto x = b.Shape(Block(LRV_Vec3i(4, 3, 2), 10, LRV_Vec3i(0, 0, 0), LRV_Vec3i(1, 1, 1)), At(10, 0, 1), "x");
             b.PutOnLayer(*x, 20);
             ShapeModelOf(*x).voxels.Push(PackVoxel(1, 1, 0, 10));
             ShapeModelOf(*x).voxels.Push(PackVoxel(3, 2, 1, 10));
             auto second = b.Shape(Block(LRV_Vec3i(2, 2, 2), 20, LRV_Vec3i(1, 1, 1), LRV_Vec3i(2, 2, 2)), At(-4, 0, 1));
             auto third = b.Shape(Block(LRV_Vec3i(3, 3, 3), 30, LRV_Vec3i(0, 0, 0), LRV_Vec3i(1, 1, 1)), At(0, 6, 1));
             ShapeModelOf(*third).voxels.Push(PackVoxel(2, 2, 2, 30));
             b.PutOnLayer(*third, 1);
             return b.Write({x, second, third}, path);
         }},
        // The outliner's rows: a, g (a group node holding g0 and g1), b, c,
        // d; every shape a 4-cube of colour 1 at (10 i, 0, 0) in child order.
        {"outline",
         [](Builder& b, const std::string& path) {
             auto g = b.Group({b.Shape(Cube(4, 1), At(0, 0, 0), "g0"), b.Shape(Cube(4, 1), At(10, 0, 0), "g1")},
                              At(10, 0, 0), "g");
             return b.Write({b.Shape(Cube(4, 1), At(0, 0, 0), "a"), g, b.Shape(Cube(4, 1), At(20, 0, 0), "b"),
                             b.Shape(Cube(4, 1), At(30, 0, 0), "c"), b.Shape(Cube(4, 1), At(40, 0, 0), "d")},
                            path);
         }},
        // k: 4-cube of colour 1 with keys 10, 20, 30, 40 at (frame, 0, 0);
        // o: 4-cube of colour 2 at (0, 20, 0).
        {"keys4",
         [](Builder& b, const std::string& path) {
             auto k = b.Shape(Cube(4, 1), At(10, 0, 0), "k");
             k->frames = {Key(10, At(10, 0, 0)), Key(20, At(20, 0, 0)), Key(30, At(30, 0, 0)), Key(40, At(40, 0, 0))};
             return b.Write({k, b.Shape(Cube(4, 2), At(0, 20, 0), "o")}, path);
         }},
        // m: a 10-cube at (0, 0, 0), full, colour 1 where x < 5 and colour 2
        // elsewhere (opened for editing at start-up).
        {"two_colours",
         [](Builder& b, const std::string& path) { return b.Write({b.Shape(TwoColours(), At(0, 0, 0), "m")}, path); }},
        // As "two_colours", the palette's display order reversed.
        {"two_colours_imap",
         [](Builder& b, const std::string& path) {
             b.ReverseDisplayOrder();
             return b.Write({b.Shape(TwoColours(), At(0, 0, 0), "m")}, path);
         }},
        // The fixtures below hold one-voxel 1-cubes (colour 7) unless said.
        // A, B, C at x 0, 10, 20.
        {"abc", [](Builder& b, const std::string& path) { return b.Write(Lettered(b, 3), path); }},
        // A .. E at x 0 .. 40.
        {"abcde", [](Builder& b, const std::string& path) { return b.Write(Lettered(b, 5), path); }},
        // b, a, C at the origin: neither byte order nor its reverse.
        {"unsorted",
         [](Builder& b, const std::string& path) {
             return b.Write({b.Shape(Cube(1, 7), At(0, 0, 0), "b"), b.Shape(Cube(1, 7), At(0, 0, 0), "a"),
                             b.Shape(Cube(1, 7), At(0, 0, 0), "C")},
                            path);
         }},
        // A and B (x 0 and 10) over one shape node; C at x 20.
        {"shared_shape",
         [](Builder& b, const std::string& path) {
             auto shape = std::make_shared<QD_ShapeNode>(Cube(1, 7));
             return b.Write({b.Node(shape, At(0, 0, 0), "A"), b.Node(shape, At(10, 0, 0), "B"),
                             b.Shape(Cube(1, 7), At(20, 0, 0), "C")},
                            path);
         }},
        // A (x 0) over a shape that X, inside the group G (x 10), shows too.
        {"shared_into_a_group",
         [](Builder& b, const std::string& path) {
             auto shape = std::make_shared<QD_ShapeNode>(Cube(1, 7));
             auto group = NewGroupNode();
             group->SetChildren({b.Node(shape, At(0, 0, 0), "X")});
             return b.Write({b.Node(shape, At(0, 0, 0), "A"), b.Node(group, At(10, 0, 0), "G")}, path);
         }},
        // A (a 10-cube of colour 1 with a corner cut away) and B (a 10-cube
        // of colour 2 without its upper half), both at the origin; G at
        // (40, 0, 0): a group of X (over A's shape node) and Y (a 10-cube of
        // colour 3 without its lower half), both at its origin.
        {"shared_across_the_open_group",
         [](Builder& b, const std::string& path) {
             auto shared = Cube(10, 1);
             LRV_Array<uint32_t> cut;
             for (uint32_t v : shared->voxels)
                 if (VoxelX(v) < 5 || VoxelY(v) < 5 || VoxelZ(v) < 5)
                     cut.Push(v);
             shared->voxels.Assign(cut);
             auto lower = Block(LRV_Vec3i(10, 10, 10), 2, LRV_Vec3i(0, 0, 0), LRV_Vec3i(10, 10, 5));
             auto upper = Block(LRV_Vec3i(10, 10, 10), 3, LRV_Vec3i(0, 0, 5), LRV_Vec3i(10, 10, 10));
             auto shape = std::make_shared<QD_ShapeNode>(shared);
             auto group = b.Group({b.Node(shape, At(0, 0, 0), "X"), b.Shape(upper, At(0, 0, 0), "Y")},
                                  At(40, 0, 0), "G");
             return b.Write({b.Node(shape, At(0, 0, 0), "A"), b.Shape(lower, At(0, 0, 0), "B"), group}, path);
         }},
        // A and B (x 0 and 30) over one group of X (x 0) and Y (x 10).
        {"shared_group",
         [](Builder& b, const std::string& path) {
             auto group = NewGroupNode();
             group->SetChildren({b.Shape(Cube(1, 7), At(0, 0, 0), "X"), b.Shape(Cube(1, 7), At(10, 0, 0), "Y")});
             return b.Write({b.Node(group, At(0, 0, 0), "A"), b.Node(group, At(30, 0, 0), "B")}, path);
         }},
        // A, B (hidden), C (on layer 1, which is hidden), D, all at the origin.
        {"hidden",
         [](Builder& b, const std::string& path) {
             NodeList nodes;
             for (const char* name : {"A", "B", "C", "D"})
                 nodes.push_back(b.Shape(Cube(1, 7), At(0, 0, 0), name));
             nodes[1]->hidden = true;
             b.PutOnLayer(*nodes[2], 1);
             b.Layer(1).hidden = 1;
             return b.Write(nodes, path);
         }},
        // A, B, C at the origin; layers 0 and 1 named "b" and "a".
        {"named_layers",
         [](Builder& b, const std::string& path) {
             b.Layer(0).name = std::string("b");
             b.Layer(1).name = std::string("a");
             NodeList nodes;
             for (const char* name : {"A", "B", "C"})
                 nodes.push_back(b.Shape(Cube(1, 7), At(0, 0, 0), name));
             return b.Write(nodes, path);
         }},
        // A (x 0), G (a group node at x 20 holding X at x 0 and Y at x 10),
        // B (x 40).
        {"group_between",
         [](Builder& b, const std::string& path) {
             auto g = b.Group({b.Shape(Cube(1, 7), At(0, 0, 0), "X"), b.Shape(Cube(1, 7), At(10, 0, 0), "Y")},
                              At(20, 0, 0), "G");
             return b.Write({b.Shape(Cube(1, 7), At(0, 0, 0), "A"), g, b.Shape(Cube(1, 7), At(40, 0, 0), "B")},
                            path);
         }},
        // All at the origin, showing frame 0. A: keys 0, 10, 20 at x 0, 10,
        // 20. B: no keys. S: model keys 0, 10, 20 holding cubes of 1, 2 and
        // 3 (one voxel each). K: keys 0, 10 and 400 (beyond the timeline) at
        // x 0, 10, 40.
        {"keys",
         [](Builder& b, const std::string& path) {
             auto a = b.Shape(Cube(1, 7), At(0, 0, 0), "A");
             a->frames = {Key(0, At(0, 0, 0)), Key(10, At(10, 0, 0)), Key(20, At(20, 0, 0))};
             auto shape = std::make_shared<QD_ShapeNode>(Cube(1, 7));
             const LRV_Vec3i corner(0, 0, 0), one(1, 1, 1);
             shape->frames = {QD_ShapeKey{0, shape->model},
                              QD_ShapeKey{10, Block(LRV_Vec3i(2, 2, 2), 7, corner, one)},
                              QD_ShapeKey{20, Block(LRV_Vec3i(3, 3, 3), 7, corner, one)}};
             auto k = b.Shape(Cube(1, 7), At(0, 0, 0), "K");
             k->frames = {Key(0, At(0, 0, 0)), Key(10, At(10, 0, 0)), Key(400, At(40, 0, 0))};
             return b.Write({a, b.Shape(Cube(1, 7), At(0, 0, 0), "B"), b.Node(shape, At(0, 0, 0), "S"), k}, path);
         }},
        // Turned models in turned and moved groups, each of its own colour,
        // their sizes odd and even: g (a group turned a quarter about x at
        // (4, -3, 6)) holds a (3x4x2, colour 1, a quarter about z at
        // (8, -2, 5)), b (4x3x5, colour 2, half a turn about y at (-8, 1, 0))
        // and h (a group turned a third about the diagonal at (1, 9, 3)
        // holding c: 5x2x3, colour 3, a quarter about x the other way at
        // (0, 0, -4)); d (2x5x4, colour 4, mirrored: x and y exchanged and
        // negated, at (-10, 4, 2)) stands beside g. No two share a cell.
        {"turned_models",
         [](Builder& b, const std::string& path) {
             auto h = b.Group({b.Shape(Uneven(LRV_Vec3i(5, 2, 3), 3), Coded(0x48, 0, 0, -4), "c")},
                              Coded(0x09, 1, 9, 3), "h");
             auto g = b.Group({b.Shape(Uneven(LRV_Vec3i(3, 4, 2), 1), Coded(0x11, 8, -2, 5), "a"),
                               b.Shape(Uneven(LRV_Vec3i(4, 3, 5), 2), Coded(0x54, -8, 1, 0), "b"), h},
                              Coded(0x28, 4, -3, 6), "g");
             return b.Write({g, b.Shape(Uneven(LRV_Vec3i(2, 5, 4), 4), Coded(0x31, -10, 4, 2), "d")}, path);
         }},
        // A: keys 0 and 10 at x 0 and 10 but shown at x 5 on frame 0 (an
        // unrecorded frame edit); B at the origin.
        {"unrecorded",
         [](Builder& b, const std::string& path) {
             auto a = b.Shape(Cube(1, 7), At(5, 0, 0), "A");
             a->frames = {Key(0, At(0, 0, 0)), Key(10, At(10, 0, 0))};
             return b.Write({a, b.Shape(Cube(1, 7), At(0, 0, 0), "B")}, path);
         }},
    };
    return table;
}

} // namespace

bool WriteSceneFixture(const std::string& name, const std::string& path)
{
    const auto& table = Fixtures();
    const auto it = table.find(name);
    if (it == table.end())
        return false;
    Builder builder;
    return it->second(builder, path);
}
