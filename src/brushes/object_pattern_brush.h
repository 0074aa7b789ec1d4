#pragma once

// QD_ObjectPatternBrush ("obj", "patt"; also the temporary brush of CTRL+ALT
// presses in the world editor): a press off the manipulators drops the
// current pattern of the environment's pattern list as a new node onto the
// surface under the cursor and keeps dragging it across the surfaces while
// the button is held; the release leaves one undoable step holding the new
// node at its final place. While the drop is held, keys turn the new node by
// quarter turns (0: about y, 9: about x, MINUS / PLUS: about z) and HOME
// undoes its world rotation. The last orientation is reused for the next
// drop until another pattern becomes current.

#include "base/dg_node.h"
#include "brushes/object_brush.h"
#include "scene/transform.h"

struct QD_VoxelHit;

class QD_ObjectPatternBrush : public QD_ObjectBrush {
public:
    QD_ObjectPatternBrush();
    ~QD_ObjectPatternBrush() override;

    bool OnLeftDown(const OS_MouseState& mouse) override;
    bool OnKeyDown(const OS_KeyEvent& key) override;
    void Activate(QD_Env* env) override;
    void Deactivate() override;

    // Adds the current pattern as one new selected node, turned by
    // m_orientation and placed on the hit surface, and starts its drag;
    // false (nothing added) when the add command is refused or fails.
    bool Drop(const QD_VoxelHit& hit);

    QD_Transform m_orientation; // world orientation of the last dropped pattern
    LRV_DGNode m_patternNode;   // its update resets m_orientation
};
