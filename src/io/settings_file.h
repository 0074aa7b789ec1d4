#pragma once

// Settings files: one kind of editor state carried from one scene to another
// as text in the tree-document format. A file is a list of blocks
//
//   <kind> : {
//       key = 'value'
//       'value of an entry without key'
//   }
//
// of the kinds "render" (the path tracer's settings, one block per group),
// "camera" (ten blocks, the camera slots, each starting with "_id" = the
// slot), "mtl" (one block per palette entry 1..255 with "_id" = the colour
// shown at that palette position, then "_id" = 256), "note" (one block of the
// 32 palette notes) and "arg" (one block of the values of the voxel-shader
// arguments in use, "%f", up to the first one not in use). Keys that are not
// plain names and every value are written as quoted literals with escapes, so
// any text reads back unchanged.

#include <string>

class QD_Env;

// The file text for a kind, compared exactly; empty for any other name.
std::string WriteSettingsText(const QD_Env& env, const std::string& kind);

// Applies the blocks of a kind (block names compared without regard to ASCII
// case; the kind itself is expected in lower case) from a file's text. A
// text that does not parse, or holds no block of the kind, changes nothing.
// Materials and render settings mark the document modified, restart the
// running render action and tell the observers; the render settings then load
// the light they name (through the "ibl" command object, never console text).
// Notes and shader arguments come from the first block of their kind.
void ReadSettingsText(QD_Env& env, const std::string& kind, const char* text);
