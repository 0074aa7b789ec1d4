#pragma once

// A saved scene's tree as one line of text, for comparing a whole saved
// graph with what a case expects ("expect tree <path> <text>").
//
// The root group's children in child order, separated by blanks. A node is
// its name ("-" when it has none), then its attributes, each only when it is
// not the default:
//   ^h         hidden
//   ^L<i>      on the layer of index i (^L- without a layer; layer 0 is not written)
//   ^loop      transform keys loop
//   ^t<x,y,z>  translation      ^r<code>  rotation other than the identity
//   ^k<keys>   transform keys as frame=x translation ("0=0,5-9=10": a run of
//              frames holding one value)
//   *<n>       the content is shared: the n-th shared content of the file
// then its content: a shape model "=<x,y,z>/<voxels>" unless it is 1,1,1/1,
// with "^s<keys>" (frame=model x size) and "^sloop" for model keys; a group
// "(<children>)". Layers whose name, hidden flag or colour differ from a new
// layer's follow after " | ": "L<index>:<name>^h#rrggbb".

#include <string>

class QD_Scene;

std::string TreeText(const QD_Scene& scene);
// "<unreadable>" when the file cannot be read.
std::string SavedTreeText(const std::string& path);
