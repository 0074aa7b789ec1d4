#pragma once

// A scene file as lines of text, for end-to-end expectations: one line per
// node chunk and per model, in file order.
//
//   nTRN <id> [<key>=<value>]... child <id> layer <id> frames [<pairs>]...
//   nGRP <id> children <id>...
//   nSHP <id> [<key>=<value>]... models <id> [<pairs>]...
//   model <index> size <x> <y> <z> voxels <count> box <x0 y0 z0 x1 y1 z1>
//         colours <colour>:<count>...
//
// Dictionaries keep the file's pair order; "[_t=5 0 0]" is one frame
// dictionary, "[]" an empty one. A model's box is the bounds of its voxels
// (maximum exclusive, "none" without voxels), its colours are counted in
// ascending colour order. An unreadable file gives one line "unreadable".

#include <string>
#include <vector>

std::vector<std::string> ListVoxFile(const std::string& path);
