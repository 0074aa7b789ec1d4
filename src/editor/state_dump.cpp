/*
 * Renders the editor's state as plain text, one "name: value" line per fact, without changing it.
 * DumpState gathers the path and the selection through NodeLabel and the voxel totals through
 * VoxelCount, then adds the frame, the history sizes and the modified flag.
 */
#include "editor/env.h"

#include "base/text.h"
#include "scene/node.h"
#include "scene/volume.h"

#include <algorithm>

namespace {

// "<index>:<name>", the index being the node's place in its group; an empty
// name shows what the node holds.
std::string NodeLabel(const QD_XformNode& x)
{
    std::string name = x.name;
    if (name.empty())
        name = !x.parent ? "<root>" : IsShapeNode(x.child.get()) ? "<vox>" : "<group>";
    // Only a group has a child list to index, and the cast below relies on this check; other nodes
    // show their name alone.
    if (!x.parent || !IsGroupNode(x.parent))
        return name;
    const auto& children = static_cast<const QD_GroupNode*>(x.parent)->children;
    // Matched by address, not by name, so siblings with equal names stay distinct: an unnamed
    // shape in third place gives "2:<vox>".
    for (size_t i = 0; i < children.size(); ++i)
        if (children[i].get() == &x)
            return FormatString("%d:%s", int(i), name.c_str());
    return name;
}

// The voxels of a layer of the model editor.
int VoxelCount(const QD_Volume& layer)
{
    // A cell of 0 is empty; each other value counts as one voxel.
    return int(layer.cells.size() - size_t(std::count(layer.cells.begin(), layer.cells.end(), uint8_t(0))));
}

} // namespace

std::string QD_Env::DumpState() const
{
    std::string path;
    for (size_t i = 0; i < m_document.m_path.size(); ++i) {
        if (i)
            path += " / ";
        path += m_document.m_path[i] ? NodeLabel(*m_document.m_path[i]) : "<null>";
    }
    std::string selected;
    for (const auto& x : m_document.m_selection.selection) {
        if (!selected.empty())
            selected += ' ';
        // A null entry is still printed, so the labels agree with the count given before them.
        selected += x ? NodeLabel(*x) : "<null>";
    }
    std::string out;
    out += "path: " + path + "\n";
    out += std::string("editing: ") + (m_document.IsShapeOpen() ? "model" : "world") + "\n";
    out += FormatString("selected: %d", int(m_document.m_selection.selection.size()));
    out += selected.empty() ? "\n" : " " + selected + "\n";
    if (m_document.IsShapeOpen()) {
        // Selected voxels sit in a volume of their own, so the total adds both: 10 in the base and
        // 2 selected print "voxels: 12 selected: 2".
        const int inSelection = VoxelCount(m_modelEditor.m_selection);
        out += FormatString("voxels: %d selected: %d\n", VoxelCount(m_modelEditor.m_base) + inSelection,
                            inSelection);
    }
    out += FormatString("frame: %d\n", int(m_document.m_frame));
    out += FormatString("undo: %d\n", int(m_history.undo.size()));
    out += FormatString("redo: %d\n", int(m_history.redo.size()));
    out += FormatString("modified: %d\n", m_history.IsModified() ? 1 : 0);
    return out;
}
