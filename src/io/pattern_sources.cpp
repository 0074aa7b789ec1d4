/*
 * Builds pattern entries from a file's models recoloured through one 256-entry table, from the
 * open editor's voxels, or from a walk of the scene graph. The walk keeps its own stack of
 * transform nodes instead of recursing. Two sets stop it from entering a content twice or listing
 * an item twice.
 */
#include "io/pattern_sources.h"

#include "base/path.h"
#include "editor/model_editor.h"
#include "io/import_commands.h"
#include "io/pattern_file.h"
#include "scene/model.h"
#include "scene/node.h"
#include "scene/palette.h"

#include <unordered_set>

bool LoadPatternModels(const std::string& utf8Path, const QD_Palette& scene, bool match,
                       std::vector<std::shared_ptr<QD_ShapeModel>>& models)
{
    std::string path = utf8Path;
    if (!HasFileExtension(path, "vox"))
        path += ".vox";
    // Loaded into a local list because ReadPatternFile clears its output before it knows whether
    // the file holds a model.
    std::vector<std::shared_ptr<QD_ShapeModel>> read;
    QD_Palette palette;
    if (!ReadPatternFile(path, read, palette))
        return false;
    uint8_t table[256];
    BuildColorRemap(palette, scene, match, table);
    for (const std::shared_ptr<QD_ShapeModel>& m : read)
        ApplyColorRemap(table, m->voxels);
    models = std::move(read);
    return true;
}

QD_PaletteModel MakeSelectionPattern(const QD_ModelEditor& editor)
{
    QD_PaletteModel out;
    out.model.Reset(editor.m_size); // clamped to 1..256
    const QD_Volume& layer = editor.m_selection.isEmpty ? editor.m_base : editor.m_selection;
    if (!layer.isEmpty)
        layer.ToVoxelList(out.model.voxels);
    return out;
}

std::vector<std::shared_ptr<QD_ShapeNode>> CollectPatternNodes(
    const std::vector<std::shared_ptr<QD_XformNode>>& selected, bool sceneShapeNodes)
{
    std::vector<std::shared_ptr<QD_ShapeNode>> out;
    // Holds shape node addresses when sceneShapeNodes is on and model addresses otherwise; one
    // call never mixes the two.
    std::unordered_set<const void*> seenItems;
    // A content shared by several transform nodes adds nothing new after its
    // first walk: its models and shape nodes were met there first.
    std::unordered_set<const QD_ContentNode*> walked;
    std::vector<const QD_XformNode*> stack;
    // Pushed in reverse because the stack pops from its back: a selection A, B is stacked as B, A,
    // so A and its whole subtree come before B. The children below follow the same rule.
    for (auto it = selected.rbegin(); it != selected.rend(); ++it)
        if (*it)
            stack.push_back(it->get());
    while (!stack.empty()) {
        const QD_XformNode* x = stack.back();
        stack.pop_back();
        const std::shared_ptr<QD_ContentNode>& c = x->child;
        if (!c || !walked.insert(c.get()).second)
            continue;
        if (c->IsKindOf<QD_ShapeNode>()) {
            auto shape = std::static_pointer_cast<QD_ShapeNode>(c);
            if (sceneShapeNodes) {
                if (seenItems.insert(shape.get()).second)
                    out.push_back(shape);
            } else if (shape->model && seenItems.insert(shape->model.get()).second) {
                // Two scene nodes showing one model give a single entry here, a fresh node instead
                // of either of them.
                auto node = std::make_shared<QD_ShapeNode>();
                node->SetModel(shape->model);
                node->UpdateBounds(false);
                out.push_back(std::move(node));
            }
        } else if (c->IsKindOf<QD_GroupNode>()) {
            const auto& children = static_cast<const QD_GroupNode&>(*c).children;
            for (auto ch = children.rbegin(); ch != children.rend(); ++ch)
                if (*ch)
                    stack.push_back(ch->get());
        }
    }
    return out;
}
