#pragma once

// A node of the dirty-link graph. A node stands for one piece of state; links
// point from a node to the nodes that depend on it. Marking a node dirty marks
// everything downstream dirty; Update() first brings the node's inputs up to
// date and then runs its own update callback.
//
// Every dependency is stored twice: as an output link in the source and as an
// input link in the dependant. An output link's flag says whether dirtiness is
// pushed to the dependant; an input link's flag says whether updating the
// dependant first updates the source. Nodes are owned by the objects they are
// embedded in and unlink themselves when destroyed.

#include <functional>
#include <vector>

class LRV_DGNode;

struct LRV_DGLink {
    LRV_DGNode* node;
    bool flag;
};

class LRV_DGNode {
public:
    const char* name = "";
    bool updateAtOnce = false; // update inside MarkDirty instead of waiting for Update
    bool dirty = true;         // a new node starts out of date
    std::function<void()> onUpdate;
    std::vector<LRV_DGLink> inputs;  // nodes this node depends on
    std::vector<LRV_DGLink> outputs; // nodes that depend on this node

    LRV_DGNode() = default;
    ~LRV_DGNode();
    LRV_DGNode(const LRV_DGNode&) = delete;
    LRV_DGNode& operator=(const LRV_DGNode&) = delete;

    // dependent depends on this node; dirtiness is pushed to it.
    void AddLink(LRV_DGNode* dependent);
    // dependent depends on this node, but dirtiness is not pushed to it; its
    // Update still updates this node first.
    void AddPullLink(LRV_DGNode* dependent);
    // Removes both halves of the dependency; marks nothing.
    void RemoveLink(LRV_DGNode* dependent);

    void MarkDirty();
    void Update();

private:
    void Link(LRV_DGNode* dependent, bool push);
    void UpdateInputs();
};
