#pragma once

// The elements of a tree-document entry: the value itself for a value, the
// elements of a key chain in order; a list entry is its own single element;
// nothing for the nil entry.

#include <vector>

#include "base/tree_document.h"

inline std::vector<LRV_TreeNode> UI_Elements(const LRV_TreeNode& entry)
{
    std::vector<LRV_TreeNode> out;
    if (entry.IsList()) {
        out.push_back(entry);
        return out;
    }
    for (LRV_TreeNode e : entry)
        out.push_back(e);
    return out;
}
