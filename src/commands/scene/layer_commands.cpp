/*
 * Moves nodes between layers and shows, hides, renames, sorts and recolours the layers themselves.
 * ParseArgs turns a layer index into a pointer through ReadLayer; where -1 is allowed the pointer
 * stays empty, and Execute then falls back on the document's current layer. Edits that can be
 * reversed keep what they need in the command: a list of former layers, both colours, or a value
 * that is swapped with the document's. Showing and hiding keeps no former state and marks the
 * document modified instead.
 */
#include "commands/scene/layer_commands.h"

#include "base/text.h"
#include "commands/scene/scene_targets.h"
#include "editor/command_args.h"
#include "editor/env.h"
#include "scene/layer.h"
#include "scene/node.h"
#include "scene/scene.h"

#include <algorithm>

const LRV_ClassInfo QD_CMD_SetLayer::classInfo{"QD_CMD_SetLayer", &QD_CMD::classInfo};
const LRV_ClassInfo QD_CMD_ToggleLayer::classInfo{"QD_CMD_ToggleLayer", &QD_CMD::classInfo};
const LRV_ClassInfo QD_CMD_LayerName::classInfo{"QD_CMD_LayerName", &QD_CMD::classInfo};
const LRV_ClassInfo QD_CMD_SortLayersByName::classInfo{"QD_CMD_SortLayersByName", &QD_CMD::classInfo};
const LRV_ClassInfo QD_CMD_LayerColor::classInfo{"QD_CMD_LayerColor", &QD_CMD::classInfo};

namespace {

using LayerList = std::vector<std::shared_ptr<QD_Layer>>;

// Null without an environment or a scene, which the callers treat like a missing list.
const LayerList* LayersOf(const QD_Env* env)
{
    return env && env->m_document.m_scene ? &env->m_document.m_scene->layers : nullptr;
}

// The layer at a position of the list; empty outside it.
std::shared_ptr<QD_Layer> LayerAt(const QD_Env* env, int index)
{
    const LayerList* layers = LayersOf(env);
    if (!layers || index < 0 || size_t(index) >= layers->size())
        return nullptr;
    return (*layers)[size_t(index)];
}

// The command's layer, else the current one.
std::shared_ptr<QD_Layer> LayerOrCurrent(const std::shared_ptr<QD_Layer>& layer, const QD_Env& env)
{
    return layer ? layer : env.m_document.m_layer;
}

// A layer index: a position of the list, or, with current, -1 for the
// current layer (out empty). Any other index refuses the line.
bool ReadLayer(QD_ArgReader& in, QD_ICMD& command, bool current, std::shared_ptr<QD_Layer>& out)
{
    int index = 0;
    if (!in.Int("layer", &index))
        return false;
    // An empty slot in the list counts as no layer, just like an index outside it.
    out = LayerAt(command.m_env, index);
    if (out || (current && index == -1))
        return true;
    const LayerList* layers = LayersOf(command.m_env);
    const int count = layers ? int(layers->size()) : 0;
    if (count == 0)
        return command.Refuse("the scene has no layers");
    // With three layers, index 5 reads "no layer 5 (0 to 2, or -1 for the current one)"; the last
    // part is left out where -1 is not accepted.
    return command.Refuse(FormatString("no layer %d (0 to %d%s)", index, count - 1,
                                       current ? ", or -1 for the current one" : ""));
}

} // namespace

// ---------------------------------------------------------------- lay_sel

bool QD_CMD_SetLayer::ParseArgs(const char* args)
{
    QD_ArgReader in(*this, args);
    return ReadLayer(in, *this, false, m_layer) && in.End();
}

bool QD_CMD_SetLayer::Execute()
{
    QD_SceneDocument& doc = m_env->m_document;
    if (!m_layer)
        return Refuse("no such layer");
    if (doc.m_selection.selection.empty())
        return Refuse(WhyNoSelection(doc));
    m_changes.clear();
    for (const auto& x : doc.m_selection.selection) {
        // Nodes already on the layer are not recorded, so undo touches only those that really
        // moved.
        if (!x || x->layer == m_layer)
            continue;
        // The former layer has to be noted before the next line overwrites it.
        m_changes.push_back({x, x->layer});
        x->layer = m_layer;
        x->MarkParentDirty();
    }
    if (m_changes.empty())
        return Refuse("the selected nodes lie on that layer already");
    doc.NotifyChanged(QD_DocChange::Visibility | QD_DocChange::Attribute);
    return true;
}

void QD_CMD_SetLayer::UndoImpl()
{
    // The nodes may have come from different layers, so each gets back its own.
    for (const Change& c : m_changes) {
        c.node->layer = c.previous;
        c.node->MarkParentDirty();
    }
    m_env->m_document.NotifyChanged(QD_DocChange::Visibility | QD_DocChange::Attribute);
}

void QD_CMD_SetLayer::RedoImpl()
{
    for (const Change& c : m_changes) {
        c.node->layer = m_layer;
        c.node->MarkParentDirty();
    }
    m_env->m_document.NotifyChanged(QD_DocChange::Visibility | QD_DocChange::Attribute);
}

// ---------------------------------------------------------------- lay_vis

bool QD_CMD_ToggleLayer::ParseArgs(const char* args)
{
    QD_ArgReader in(*this, args);
    if (!ReadLayer(in, *this, true, m_layer) || !in.Int("mode", &m_mode) || !in.End())
        return false;
    if (m_mode < -2 || m_mode > 2)
        return Refuse(FormatString("mode must be 0, 1, 2, -1 or -2, not %d", m_mode));
    return true;
}

bool QD_CMD_ToggleLayer::Execute()
{
    QD_SceneDocument& doc = m_env->m_document;
    const std::shared_ptr<QD_Layer> layer = LayerOrCurrent(m_layer, *m_env);
    bool changed = false;
    // The flag is stored as hidden, so shown means zero. A layer already in the wanted state does
    // not count as changed, which is what lets the command refuse further down.
    auto show = [&changed](QD_Layer& l, bool shown) {
        if ((l.hidden == 0) == shown)
            return;
        l.hidden = shown ? 0 : 1;
        changed = true;
    };
    switch (m_mode) {
    case 0:
    case 1:
        if (layer)
            show(*layer, m_mode == 1);
        break;
    case 2:
        // Asks for the opposite of the present state: a hidden layer is shown and a shown one
        // hidden.
        if (layer)
            show(*layer, layer->hidden != 0);
        break;
    case -1: {
        // Only the current layer shown, whichever layer the command names.
        const std::shared_ptr<QD_Layer>& current = doc.m_layer;
        if (const LayerList* layers = LayersOf(m_env))
            for (const auto& l : *layers)
                if (l && l != current)
                    show(*l, false);
        if (current)
            show(*current, true);
        break;
    }
    case -2:
        if (const LayerList* layers = LayersOf(m_env))
            for (const auto& l : *layers)
                if (l)
                    show(*l, true);
        break;
    default:
        break;
    }
    // Modes 0, 1 and 2 need a layer, so for them a missing one is the reason to name; -1 and -2 go
    // through the whole list and get the general text.
    if (!changed) {
        if (!layer && m_mode >= 0)
            return Refuse("no layer is current");
        return Refuse(m_mode == 0 ? "the layer is hidden already"
                      : m_mode == 1 ? "the layer is shown already"
                                    : "every layer is as asked already");
    }
    // Nodes of a changed layer can sit anywhere in the tree, so the content of every scene node is
    // marked, except where the mark is already set.
    ForEachSceneNode(doc, [](const std::shared_ptr<QD_XformNode>& x) {
        if (x->child && !x->child->boundsDirty)
            x->child->MarkBoundsDirty();
    });
    doc.NotifyChanged(QD_DocChange::Visibility | QD_DocChange::Attribute);
    // Files keep the flag, and nothing in the history can give it back.
    m_env->m_history.MarkModified();
    return true;
}

// ---------------------------------------------------------------- lay_name

bool QD_CMD_LayerName::ParseArgs(const char* args)
{
    // The name is optional: "lay_name 2" alone leaves m_name empty and so clears that layer's
    // name.
    m_name.clear();
    QD_ArgReader in(*this, args, LRV_LEX_LONG_BLOCKS);
    return ReadLayer(in, *this, true, m_layer) && (in.AtEnd() || in.Quoted("name", &m_name)) && in.End();
}

bool QD_CMD_LayerName::Execute()
{
    QD_SceneDocument& doc = m_env->m_document;
    if (!doc.m_scene)
        return Refuse("no scene is open");
    // Stored in the command, so that undo reaches the same layer even when another one has become
    // current since.
    m_layer = LayerOrCurrent(m_layer, *m_env);
    if (!m_layer) {
        doc.NotifyChanged(QD_DocChange::Attribute);
        return Refuse("no layer is current");
    }
    // Trimmed before cutting, so surrounding blanks do not use up the character limit, and
    // compared only afterwards, so the test sees the name that would really be stored.
    TrimString(&m_name);
    CutToUtf8Characters(&m_name, kMaxNameCharacters);
    if (m_name == m_layer->name)
        return Refuse("the layer has that name already");
    Exchange();
    return true;
}

// After the swap m_name holds the name the layer had before, so a second call restores it.
void QD_CMD_LayerName::Exchange()
{
    std::swap(m_name, m_layer->name);
    m_env->m_document.NotifyChanged(QD_DocChange::Attribute);
}

// ---------------------------------------------------------------- lay_sort

bool QD_CMD_SortLayersByName::Execute()
{
    const std::shared_ptr<QD_Scene>& scene = m_env->m_document.m_scene;
    if (!scene)
        return Refuse("no scene is open");
    // Sorting works on a copy; the scene's list stays untouched until it is known that the order
    // differs.
    m_layers = scene->layers;
    // A stable sort keeps layers of the same name in their present order, so sorting twice changes
    // nothing. Names compare byte by byte, which puts "Zoo" before "apple".
    std::stable_sort(m_layers.begin(), m_layers.end(),
                     [](const std::shared_ptr<QD_Layer>& a, const std::shared_ptr<QD_Layer>& b) {
                         return a && b && a->name < b->name;
                     });
    if (m_layers == scene->layers)
        return Refuse("the layers are in the order of their names already");
    Exchange();
    return true;
}

// Exchanges the whole list, leaving the other order in m_layers for the next call.
void QD_CMD_SortLayersByName::Exchange()
{
    std::swap(m_layers, m_env->m_document.m_scene->layers);
    m_env->m_document.NotifyChanged(QD_DocChange::Attribute);
}

// ---------------------------------------------------------------- lay_col

bool QD_CMD_LayerColor::ParseArgs(const char* args)
{
    QD_ArgReader in(*this, args);
    return ReadLayer(in, *this, true, m_layer) && in.Colour("colour", &m_newColour) && in.End();
}

bool QD_CMD_LayerColor::Execute()
{
    m_layer = LayerOrCurrent(m_layer, *m_env);
    if (!m_layer)
        return Refuse("no layer is current");
    // Alpha is fixed before the comparison, so a request that differs from an opaque layer colour
    // only in alpha is refused as no change.
    m_newColour.a = 255;
    m_oldColour = m_layer->colour;
    if (m_oldColour == m_newColour)
        return Refuse("the layer has that colour already");
    RedoImpl();
    return true;
}

void QD_CMD_LayerColor::UndoImpl()
{
    m_layer->colour = m_oldColour;
    m_env->m_document.NotifyChanged(QD_DocChange::Attribute);
}

void QD_CMD_LayerColor::RedoImpl()
{
    m_layer->colour = m_newColour;
    m_env->m_document.NotifyChanged(QD_DocChange::Attribute);
}

// Folds a run of colour changes into one step: m_oldColour stays that of the first, only the new
// colour is taken over. Red to green followed by green to blue becomes red to blue. The layers can
// be compared directly because Execute has replaced an empty m_layer by the actual layer.
bool QD_CMD_LayerColor::TryMerge(const std::shared_ptr<LRV_Command>& newer)
{
    // An exact match of the class record makes the cast below valid.
    if (!newer || newer->GetClassInfo() != &classInfo)
        return false;
    const auto& o = static_cast<const QD_CMD_LayerColor&>(*newer);
    if (o.m_layer != m_layer)
        return false;
    m_newColour = o.m_newColour;
    return true;
}

// The layer is left empty, so the command renames whichever layer is current when it executes.
std::shared_ptr<LRV_Command> MakeLayerNameCommand(const std::string& name)
{
    auto cmd = std::make_shared<QD_CMD_LayerName>();
    cmd->m_name = name;
    return cmd;
}

// Here too the layer is chosen at execution, and Execute overrides the alpha passed in.
std::shared_ptr<LRV_Command> MakeLayerColorCommand(const LRV_RGBA8& colour)
{
    auto cmd = std::make_shared<QD_CMD_LayerColor>();
    cmd->m_newColour = colour;
    return cmd;
}
