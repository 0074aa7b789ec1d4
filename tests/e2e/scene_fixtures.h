#pragma once

// Named scenes that end-to-end cases start from ("setup fixture <name>
// <path>"), built in code and written with the program's own scene writer.
// Each fixture's comment in scene_fixtures.cpp lists its nodes in child
// order; nodes stand on layer 0 unless it says otherwise. (The program
// opens the model of a scene whose root holds a single shape node: "path"
// goes back to the root.)

#include <string>

// False for an unknown name or a failed write.
bool WriteSceneFixture(const std::string& name, const std::string& path);
