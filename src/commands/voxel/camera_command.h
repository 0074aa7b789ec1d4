#pragma once

// "cam <word> [number]": moves, turns, zooms, stores and recalls the camera of
// the main window's 3D view "scene". It edits a copy of the view's orbit
// camera and hands it back, so the view's own camera handling (transitions,
// readout, redraw) applies. Words are compared exactly; an unknown word, a
// missing number and anything after the word or its number refuse the line.
//
//   zoom z        orbit radius (perspective), forward move (free camera),
//                 view height z / 2 (orthographic, isometric)
//   fov a         field of view, 30..90 degrees; also the render setting
//                 "pt_fov"
//   x v, y v, z v the focus point's coordinate (the eye's for a free camera)
//   tx v, ty v    a pan in the view plane, scaled by "cam_dx" / "cam_dy"
//   tz d          orbit radius, forward move or view height by d
//   rx a, ry a, rz a
//                 pitch a, yaw -a, roll -a
//   save, load    the camera into / back from slot "cam_slot" (load runs a
//                 smooth transition)
//   reset         frames the scene's root group
//   focus         frames the selection (or the open node), animated
//   face          turns to the nearest face-aligned view, animated
//
// Reading the arguments tells the camera observers (event 5), whatever the
// text holds.

#include "editor/command_bases.h"

#include <string>

class QD_CMD_Camera : public QD_CMD {
public:
    static const LRV_ClassInfo classInfo;
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }

    bool ParseArgs(const char* args) override;
    // False without the view "scene", and for zoom / tz in a camera mode
    // outside 0..3.
    bool Execute() override;

    std::string m_word;
    float m_number = 0; // of the words that take one
};
