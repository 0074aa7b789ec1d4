#include "scene_fixtures.h"

#include "base/text.h"
#include "editor/editor_globals.h"
#include "editor/env.h"
#include "editor/scene_file.h"
#include "scene/layer.h"
#include "scene/model.h"
#include "scene/node.h"
#include "scene/scene.h"
#include "scene/vox_file.h"

#include <functional>
#include <map>
#include <vector>

namespace {

using XPtr = std::shared_ptr<QD_XformNode>;

// An n-cube model with one voxel in its corner.
std::shared_ptr<QD_ShapeModel> Cube(int n)
{
    auto m = std::make_shared<QD_ShapeModel>(LRV_Vec3i(n, n, n));
    m->voxels.Push(PackVoxel(0, 0, 0, 7));
    return m;
}

QD_Transform At(int x, int y = 0, int z = 0)
{
    QD_Transform t;
    t.t[0] = x;
    t.t[1] = y;
    t.t[2] = z;
    return t;
}

QD_XformKey XKey(int frame, int x)
{
    QD_XformKey k;
    k.frame = frame;
    k.transform = QD_PackedTransform::FromTransform(At(x));
    return k;
}

class Builder {
public:
    Builder() : scene(std::make_shared<QD_Scene>()) { scene->NewRoot(); }

    XPtr Node(const char* name, const std::shared_ptr<QD_ContentNode>& content, int x = 0, int layer = 0)
    {
        auto node = std::make_shared<QD_XformNode>(At(x), content, scene->layers[size_t(layer)]);
        node->name = name;
        return node;
    }
    XPtr Shape(const char* name, int x = 0, int layer = 0)
    {
        return Node(name, std::make_shared<QD_ShapeNode>(Cube(1)), x, layer);
    }
    std::shared_ptr<QD_GroupNode> Group(std::vector<XPtr> children)
    {
        auto g = NewGroupNode();
        g->SetChildren(std::move(children));
        return g;
    }
    std::shared_ptr<QD_Scene> Root(std::vector<XPtr> children)
    {
        static_cast<QD_GroupNode&>(*scene->root->child).SetChildren(std::move(children));
        return scene;
    }

    std::shared_ptr<QD_Scene> scene;
};

// Three or five nodes A, B, ... ten cells apart.
std::shared_ptr<QD_Scene> Row(int n)
{
    Builder b;
    std::vector<XPtr> nodes;
    const char* names[] = {"A", "B", "C", "D", "E"};
    for (int i = 0; i < n; ++i)
        nodes.push_back(b.Shape(names[i], 10 * i));
    return b.Root(nodes);
}

const std::map<std::string, std::function<std::shared_ptr<QD_Scene>()>> kFixtures = {
    {"three", [] { return Row(3); }},
    {"five", [] { return Row(5); }},
    // Names in neither byte order nor its reverse.
    {"unsorted",
     [] {
         Builder b;
         return b.Root({b.Shape("b"), b.Shape("a"), b.Shape("C")});
     }},
    // A and B over one shape node; C on its own.
    {"shared",
     [] {
         Builder b;
         auto shape = std::make_shared<QD_ShapeNode>(Cube(1));
         return b.Root({b.Node("A", shape), b.Node("B", shape, 10), b.Shape("C", 20)});
     }},
    // A and B over one group of X and Y.
    {"shared_group",
     [] {
         Builder b;
         auto group = b.Group({b.Shape("X"), b.Shape("Y", 10)});
         return b.Root({b.Node("A", group), b.Node("B", group, 30)});
     }},
    // B hidden, C on layer 1, which is hidden.
    {"hidden",
     [] {
         Builder b;
         auto nodes = std::vector<XPtr>{b.Shape("A"), b.Shape("B"), b.Shape("C", 0, 1), b.Shape("D")};
         nodes[1]->hidden = true;
         b.scene->layers[1]->hidden = 1;
         return b.Root(nodes);
     }},
    // Layers 0 and 1 named "b" and "a".
    {"layers",
     [] {
         Builder b;
         b.scene->layers[0]->name = "b";
         b.scene->layers[1]->name = "a";
         return b.Root({b.Shape("A"), b.Shape("B"), b.Shape("C")});
     }},
    // A, G (a group of X and Y) and B.
    {"nested",
     [] {
         Builder b;
         auto g = b.Node("G", b.Group({b.Shape("X"), b.Shape("Y", 10)}), 20);
         return b.Root({b.Shape("A"), g, b.Shape("B", 40)});
     }},
    // A: transform keys 0, 10, 20 at x 0, 10, 20. S: model keys 0, 10, 20
    // holding cubes of 1, 2 and 3. K: transform keys 0, 10 and 400 (beyond
    // the timeline). Every node shows frame 0.
    {"keys",
     [] {
         Builder b;
         auto a = b.Shape("A");
         a->frames = {XKey(0, 0), XKey(10, 10), XKey(20, 20)};
         auto shape = std::make_shared<QD_ShapeNode>(Cube(1));
         for (int i = 0; i < 3; ++i) {
             QD_ShapeKey k;
             k.frame = 10 * i;
             k.model = i == 0 ? shape->model : Cube(i + 1);
             shape->frames.push_back(k);
         }
         auto k = b.Shape("K");
         k->frames = {XKey(0, 0), XKey(10, 10), XKey(400, 40)};
         return b.Root({a, b.Shape("B"), b.Node("S", shape), k});
     }},
    // A: keys at 0 and 10 (x 0 and 10) but shown at x 5 on frame 0: an
    // unrecorded frame edit.
    {"unrecorded",
     [] {
         Builder b;
         auto a = b.Shape("A", 5);
         a->frames = {XKey(0, 0), XKey(10, 10)};
         return b.Root({a, b.Shape("B")});
     }},
};

// "0=0,5-9=10": consecutive frames with one value as a run.
template <typename Key, typename Value>
std::string KeysText(const std::vector<Key>& keys, Value value)
{
    std::string out;
    for (size_t i = 0; i < keys.size();) {
        size_t j = i;
        while (j + 1 < keys.size() && keys[j + 1].frame == keys[j].frame + 1 && value(keys[j + 1]) == value(keys[i]))
            ++j;
        if (!out.empty())
            out += ',';
        out += std::to_string(keys[i].frame);
        if (j > i)
            out += "-" + std::to_string(keys[j].frame);
        out += "=" + std::to_string(value(keys[i]));
        i = j + 1;
    }
    return out;
}

class TreeWriter {
public:
    std::string Node(const QD_XformNode& x)
    {
        std::string s = x.name.empty() ? "-" : x.name;
        if (x.hidden)
            s += "^h";
        if (!x.layer)
            s += "^L-";
        else if (x.layer->index != 0)
            s += "^L" + std::to_string(x.layer->index);
        if (x.loop)
            s += "^loop";
        const QD_PackedTransform& p = x.transform;
        if (p.t[0] || p.t[1] || p.t[2])
            s += FormatString("^t%d,%d,%d", p.t[0], p.t[1], p.t[2]);
        if (p.rotation != QD_PackedTransform::kIdentityRotation)
            s += FormatString("^r%u", p.rotation);
        if (!x.frames.empty())
            s += "^k" + KeysText(x.frames, [](const QD_XformKey& k) { return k.transform.t[0]; });
        if (!x.child)
            return s;
        if (x.child->GetReferencingNodes().size() > 1) {
            auto [at, added] = m_shared.emplace(x.child.get(), int(m_shared.size()));
            s += "*" + std::to_string(at->second);
        }
        if (const auto* shape = dynamic_cast<const QD_ShapeNode*>(x.child.get())) {
            const QD_ShapeModel* m = shape->model.get();
            if (m && (m->size != LRV_Vec3i(1, 1, 1) || m->voxels.count != 1))
                s += FormatString("=%d,%d,%d/%d", m->size[0], m->size[1], m->size[2], m->voxels.count);
            if (!shape->frames.empty())
                s += "^s" + KeysText(shape->frames, [](const QD_ShapeKey& k) { return k.model ? k.model->size[0] : 0; });
            if (shape->loop)
                s += "^sloop";
        } else if (const auto* group = dynamic_cast<const QD_GroupNode*>(x.child.get())) {
            s += "(" + Children(*group) + ")";
        }
        return s;
    }

    std::string Children(const QD_GroupNode& g)
    {
        std::string s;
        for (const auto& c : g.children) {
            if (!s.empty())
                s += ' ';
            s += c ? Node(*c) : "<null>";
        }
        return s;
    }

private:
    std::map<const QD_ContentNode*, int> m_shared;
};

} // namespace

bool WriteSceneFixture(const std::string& name, const std::string& path)
{
    auto it = kFixtures.find(name);
    if (it == kFixtures.end())
        return false;
    g_editorGlobals = QD_EditorGlobals();
    QD_Env env;
    env.m_document.SetScene(it->second());
    return SaveVoxScene(env, path, g_editorGlobals.m_saveFlags);
}

std::string TreeText(const QD_Scene& scene)
{
    const QD_GroupNode* root = scene.root ? dynamic_cast<const QD_GroupNode*>(scene.root->child.get()) : nullptr;
    if (!root)
        return "<no root group>";
    TreeWriter w;
    std::string s = w.Children(*root);
    std::string layers;
    for (const auto& l : scene.layers) {
        if (!l || (l->name.empty() && !l->hidden && l->colour == DefaultLayerColour(l->index)))
            continue;
        layers += FormatString(" L%d:%s", l->index, l->name.c_str());
        if (l->hidden)
            layers += "^h";
        if (!(l->colour == DefaultLayerColour(l->index)))
            layers += FormatString("#%02x%02x%02x", l->colour.r, l->colour.g, l->colour.b);
    }
    if (!layers.empty())
        s += " |" + layers;
    return s;
}

std::string SavedTreeText(const std::string& path)
{
    QD_VoxEditorState state;
    std::shared_ptr<QD_Scene> scene = ReadVoxFile(path, kVoxScene, state);
    return scene ? TreeText(*scene) : "<unreadable>";
}
