/*
 * Turns a scene into one line of text that a test can compare with an expected tree. SavedTreeText
 * loads a file and passes the scene to TreeText, which walks down from the root's group and then
 * appends the layers that differ from their defaults. Node and Children call each other on one
 * TreeWriter, whose map of shared contents must last the whole walk for equal numbers to mean the
 * same object.
 */
#include "scene_tree_text.h"

#include "base/text.h"
#include "scene/layer.h"
#include "scene/model.h"
#include "scene/node.h"
#include "scene/scene.h"
#include "scene/vox_file.h"

#include <map>
#include <vector>

namespace {

// "0=0,5-9=10": consecutive frames with one value as a run.
template <typename Key, typename Value>
std::string KeysText(const QD_KeyList<Key>& keys, Value value)
{
    std::string out;
    for (size_t i = 0; i < keys.size();) {
        // Both tests are needed: a gap in frames ends a run even if the value stays. Frames 0, 10,
        // 11, 12 with values 0, 5, 5, 5 give "0=0,10-12=5".
        size_t j = i;
        while (j + 1 < keys.size() && keys[j + 1].frame == keys[j].frame + 1 && value(keys[j + 1]) == value(keys[i]))
            ++j;
        if (!out.empty())
            out += ',';
        out += std::to_string(keys[i].frame);
        if (j > i)
            out.append("-").append(std::to_string(keys[j].frame));
        out.append("=").append(std::to_string(value(keys[i])));
        i = j + 1;
    }
    return out;
}

class TreeWriter {
public:
    std::string Node(const QD_XformNode& x)
    {
        std::string s = x.name.empty() ? "-" : x.name.Text();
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
        // A key shows only its x translation, so keys differing just in y, z or rotation read
        // alike.
        if (!x.frames.empty())
            s.append("^k").append(KeysText(x.frames, [](const QD_XformKey& k) { return k.transform.t[0]; }));
        if (!x.child)
            return s;
        if (x.child->GetReferencingNodes().size() > 1) {
            // emplace keeps an existing number, so later holders repeat the first one's; new
            // contents count up from 0 in visiting order.
            auto [at, added] = m_shared.emplace(x.child.get(), int(m_shared.size()));
            s.append("*").append(std::to_string(at->second));
        }
        if (const auto* shape = dynamic_cast<const QD_ShapeNode*>(x.child.get())) {
            const QD_ShapeModel* m = shape->model.get();
            // A single voxel in a 1,1,1 model prints nothing; one voxel in 2,2,2 gives "=2,2,2/1".
            if (m && (m->size != LRV_Vec3i(1, 1, 1) || m->voxels.count != 1))
                s += FormatString("=%d,%d,%d/%d", m->size[0], m->size[1], m->size[2], m->voxels.count);
            // The model's x size stands for the model, 0 for a key without one.
            if (!shape->frames.empty())
                s.append("^s").append(KeysText(shape->frames, [](const QD_ShapeKey& k) { return k.model ? k.model->size[0] : 0; }));
            if (shape->loop)
                s += "^sloop";
        } else if (const auto* group = dynamic_cast<const QD_GroupNode*>(x.child.get())) {
            s.append("(").append(Children(*group)).append(")");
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

std::string TreeText(const QD_Scene& scene)
{
    // The cast also yields null for a missing child.
    const QD_GroupNode* root = scene.root ? dynamic_cast<const QD_GroupNode*>(scene.root->child.get()) : nullptr;
    if (!root)
        return "<no root group>";
    TreeWriter w;
    std::string s = w.Children(*root);
    std::string layers;
    for (const auto& l : scene.layers) {
        if (!l || (l->name.empty() && !l->hidden && l->colour == DefaultLayerColour(l->index)))
            continue;
        // Each entry brings its leading space, so a recoloured layer 2 ends up as " | L2:#0000ff".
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
