#pragma once

// The camera controller of the 3D views and of every stored camera: a view
// rebuilt from Euler angles, a focus point, an orbit radius, a base rotation,
// a projection mode and a field of view.

#include <string>
#include <utility>
#include <vector>

#include "base/dict.h"
#include "platform/view.h"

struct R_OrbitCamera : R_View {
    enum Mode { kPerspective = 0, kFree = 1, kOrthographic = 2, kIsometric = 3 };

    LRV_Vec3f angles;  // pitch, yaw, roll in degrees
    LRV_Vec3f focus;   // the point orbited around
    LRV_Vec3f eye;     // always equal to position after any operation
    float radius = 0.0f;
    LRV_Mat3 baseRotation;  // applied before the angles
    int mode = kPerspective;
    float fov = 45.0f;  // vertical, degrees

    // Perspective, near 1 and far 1000, fov 45, everything else zero.
    R_OrbitCamera();

    // Modes 0 pers (perspective orbit), 1 free (the eye stays, the focus
    // follows), 2 orth, 3 iso (orthographic, pitch snapped to the isometric
    // angle). Crossing between perspective and orthographic keeps the
    // apparent size of the picture at the focus distance.
    void SetMode(int m);
    // Pitch into [-90, 90]; yaw and roll wrapped into [0, 360].
    void ClampAngles();
    // Rebuilds the basis and the eye from the angles.
    void SetAngles(const LRV_Vec3f& a);
    // Fits the depth range to the world box {min x, y, z, max x, y, z}; the
    // orthographic modes first back the eye away so the whole box is in front.
    void FitDepthToBox(const float box[6]);

    // Appends "_mode", "_focus", "_angle", "_radius", "_frustum", "_fov".
    void Save(std::vector<std::pair<std::string, std::string>>& out) const;
    // Applies the keys present; a value that does not parse leaves its field
    // alone. Non-finite numbers, a "_frustum" that is not positive and a "_fov"
    // outside (0, 180) count as values that do not parse. notTaken, when
    // given, receives each key whose value is not taken as written: one that
    // does not parse, an unknown mode, a number followed by more text (its
    // number is taken).
    void Load(const LRV_Dict& dict, std::vector<std::string>* notTaken = nullptr);

    // "pers", "free", "orth", "iso", or "none" for any other value.
    static const char* ModeName(int m);

private:
    void PlaceEyeAtFocus();
};
