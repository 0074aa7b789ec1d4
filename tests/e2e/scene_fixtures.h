#pragma once

// Scenes for the end-to-end cases of the scene-graph commands: built in code
// and written by the editor's own save, so a run that ends where it began
// saves the same bytes again. And the saved tree as one line of text, for
// comparing a saved file with what a case expects.
//
// Tree text: the root group's children in child order, separated by blanks.
// A node is its name ("-" when it has none), then its attributes, each only
// when it is not the default:
//   ^h         hidden
//   ^L<i>      on the layer of index i (^L- without a layer; layer 0 is not written)
//   ^loop      transform keys loop
//   ^t<x,y,z>  translation
//   ^k<keys>   transform keys as frame=x translation ("0=0,5-9=10" for runs
//              of frames holding one value)
//   *<n>       the content is shared: the n-th shared content of the file
// then its content: a shape model "=<x,y,z>/<voxels>" unless it is 1,1,1/1,
// with "^s<keys>" (frame=model x size) and "^sloop" for model keys; a group
// "(<children>)". Layers whose name, hidden flag or colour differ from a new
// layer's follow after " | ": "L<index>:<name>^h#rrggbb".

#include <memory>
#include <string>

class QD_Scene;

// The fixture of that name written to path; false for an unknown name or a
// failed save.
bool WriteSceneFixture(const std::string& name, const std::string& path);

// The tree text of a saved scene; "<unreadable>" when it cannot be read.
std::string SavedTreeText(const std::string& path);
std::string TreeText(const QD_Scene& scene);
