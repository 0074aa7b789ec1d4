#pragma once

// Three one-click brushes with no state of their own; each press is a whole
// stroke, ended at the release.
//
//   QD_FocusBrush ("focus"; the temporary brush while the camera's focus key
//       is held): the camera glides to look at the clicked point (an open
//       model's voxel, a scene surface in front of it, or the ground),
//       keeping its direction and distance.
//   QD_PtBrush ("pt"; render mode): a click sets pt_focus to the depth of the
//       surface under the cursor in the path-traced image; ALT picks that
//       surface's material for editing (and, for a palette entry, makes it
//       the current colour); with the focus key held the camera focuses on
//       the surface. A right click clears pt_focus unless pt_fix_focus is set.
//   QD_SwitchObjectBrush ("switch"; the temporary brush of a double click):
//       opens the model or group under the cursor, or leaves the open one
//       when the click hits nothing; a right click leaves the open one.

#include "editor/brush.h"

class QD_FocusBrush : public QD_Brush {
public:
    bool OnLeftDown(const OS_MouseState& mouse) override;
    // Shared by the three: ends the stroke (a temporary brush hands back).
    bool OnLeftUp(const OS_MouseState& mouse) override;

protected:
    // Starts a press; false while a stroke runs already.
    bool BeginPress();
    // The camera glides to look at target at its present distance.
    void FocusCamera(const LRV_Vec3f& target) const;
};

class QD_PtBrush : public QD_FocusBrush {
public:
    bool OnLeftDown(const OS_MouseState& mouse) override;
    bool OnRightDown(const OS_MouseState& mouse) override;
};

class QD_SwitchObjectBrush : public QD_FocusBrush {
public:
    bool OnLeftDown(const OS_MouseState& mouse) override;
    bool OnRightDown(const OS_MouseState& mouse) override;
    bool OnRightUp(const OS_MouseState& mouse) override;

private:
    // Leaves the open group or model when something below the root is open.
    void LeaveOpenNode() const;
};
