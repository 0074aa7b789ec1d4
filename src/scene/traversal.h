#pragma once

// Queries, numbering and collection passes over the subtree of a transform
// node. Every pass is iterative and visits a content node referenced several
// times only once where the result allows it, so a graph with many shared
// instances is walked in time linear in its number of nodes.

#include "scene/int_box.h"

#include <memory>
#include <unordered_map>
#include <vector>

class QD_Node;
class QD_ContentNode;
class QD_XformNode;
class QD_ShapeModel;

// 1 when the node's child is not a group; otherwise 1 + the largest depth among
// the group's children (1 for an empty group).
int GetSubtreeDepth(const QD_XformNode& node);
// For each content reachable from top (top included), how many references
// from the groups reachable from top point at it: the in-degrees a walk in
// topological order counts down.
std::unordered_map<const QD_ContentNode*, int> CountReferences(const QD_ContentNode* top);
// The most transform-node levels on any path from root (level 1) down to a
// transform node whose content is target; 0 when target is not reached. A
// content shared by a shallow and a deep reference counts at the deep one.
int GetDeepestLevel(const QD_XformNode& root, const QD_ContentNode* target);
// True when c is t, or t occurs as content anywhere below c.
bool ContainsNode(const QD_ContentNode* c, const QD_ContentNode* t);
// Removes (keeping the order of the others) every entry that is null, has no
// child, is deeper than maxDepth or whose child contains target; returns the
// new end.
std::vector<std::shared_ptr<QD_XformNode>>::iterator FilterInsertableNodes(
    std::vector<std::shared_ptr<QD_XformNode>>::iterator first,
    std::vector<std::shared_ptr<QD_XformNode>>::iterator last, int maxDepth,
    const std::shared_ptr<QD_ContentNode>& target);

// True when a shape at or below c shows a model holding at least one voxel;
// hidden nodes and layers count.
bool HoldsVoxels(const QD_ContentNode* c);
// The box a content takes in selection bounds and node boolean operations:
// its size box when it holds a voxel, the empty box otherwise (also for a
// null content), so that nodes over empty models have no extent there.
QD_IntBox GetContentBox(const QD_ContentNode* c);

// Numbers every transform node, content node and shown model below root in
// pre-order (each transform node directly followed by its content; a content
// referenced again keeps its first id) and fills every content node's
// leafCount and xformCount (saturated at INT_MAX).
void CountNodes(const std::shared_ptr<QD_XformNode>& root, int& nodeCount, int& modelCount, int& leafTotal);
// The numbering of the scene file: as CountNodes, and the models held by
// shape keys are numbered after their node's shown model. Returns modelCount.
int NumberNodesAndModels(const std::shared_ptr<QD_XformNode>& root, int& nodeCount, int& modelCount);
// table[id] = every transform and content node (each shared content once).
// Entries whose id falls outside the table are skipped.
void CollectNodesById(const std::shared_ptr<QD_XformNode>& root, std::vector<std::shared_ptr<QD_Node>>& table);
// table[model id] = every model shown by a shape node or held by a shape key.
void CollectModelsById(const std::shared_ptr<QD_XformNode>& root,
                       std::vector<std::shared_ptr<QD_ShapeModel>>& table);
// The same for the models shown by shape nodes only.
void CollectShapeModels(const std::shared_ptr<QD_XformNode>& root,
                        std::vector<std::shared_ptr<QD_ShapeModel>>& table);
// The path from root to the n-th shape occurrence (leaf counts must be current);
// empty when n is out of range.
void FindLeafPath(const std::shared_ptr<QD_XformNode>& root, int n, std::vector<std::shared_ptr<QD_XformNode>>& out);
