/*
 * Keeps both halves of each dependency in step, pushes dirtiness down and pulls updates up.
 * MarkDirty follows the outputs flagged for pushing; Update refreshes flagged inputs before
 * calling onUpdate, so the callback works from current sources. The dirty flag cuts both walks
 * short.
 */
#include "base/dg_node.h"

#include "base/log.h"

#include <algorithm>

namespace {

// Removes the first link to node; false when there is none.
bool RemoveFirstLinkTo(std::vector<LRV_DGLink>& links, const LRV_DGNode* node)
{
    auto it = std::find_if(links.begin(), links.end(), [node](const LRV_DGLink& l) { return l.node == node; });
    if (it == links.end())
        return false;
    links.erase(it);
    return true;
}

} // namespace

LRV_DGNode::~LRV_DGNode()
{
    for (const LRV_DGLink& l : outputs)
        RemoveFirstLinkTo(l.node->inputs, this);
    for (const LRV_DGLink& l : inputs)
        RemoveFirstLinkTo(l.node->outputs, this);
    outputs.clear();
    inputs.clear();
}

void LRV_DGNode::Link(LRV_DGNode* dependent, bool push)
{
    if (!dependent)
        return;
    for (const LRV_DGLink& l : outputs) {
        if (l.node == dependent) {
            LogWarning("%s", "dg link already exists");
            return;
        }
    }
    outputs.push_back({dependent, push});
    dependent->inputs.push_back({this, true});
    // The dependent's last update did not take this source into account, so it is out of date now.
    dependent->MarkDirty();
}

void LRV_DGNode::AddLink(LRV_DGNode* dependent)
{
    Link(dependent, true);
}

void LRV_DGNode::AddPullLink(LRV_DGNode* dependent)
{
    Link(dependent, false);
}

void LRV_DGNode::RemoveLink(LRV_DGNode* dependent)
{
    auto it = std::find_if(outputs.begin(), outputs.end(),
                           [dependent](const LRV_DGLink& l) { return l.node == dependent; });
    if (it == outputs.end())
        return;
    // Link stores no null, so a null dependent has already returned above, before this
    // dereference.
    RemoveFirstLinkTo(dependent->inputs, this);
    outputs.erase(it);
}

// The loops below walk the link lists by index: callbacks may add or remove
// links while a walk is under way.
void LRV_DGNode::UpdateInputs()
{
    for (size_t i = 0; i < inputs.size(); ++i)
        if (inputs[i].flag)
            inputs[i].node->Update();
}

void LRV_DGNode::MarkDirty()
{
    // A new node starts dirty, so marking it before its first Update pushes nothing to its
    // dependents.
    if (dirty)
        return;
    dirty = true;
    if (updateAtOnce) {
        dirty = false;
        UpdateInputs();
        if (onUpdate)
            onUpdate();
    }
    for (size_t i = 0; i < outputs.size(); ++i)
        if (outputs[i].flag)
            outputs[i].node->MarkDirty();
}

void LRV_DGNode::Update()
{
    if (!dirty)
        return;
    // Cleared before the inputs are updated, so a cycle of links returns at the check above
    // instead of recursing forever.
    dirty = false;
    UpdateInputs();
    if (onUpdate)
        onUpdate();
}
