#pragma once

// Where the pattern list's models come from: every model of a pattern file,
// its colours moved into the open scene's palette; the open model's selected
// voxels (else all of them) in a box of the edit size; the shapes below the
// selected nodes, one entry per distinct model or per distinct shape node.

#include "scene/palette_model.h"

#include <memory>
#include <string>
#include <vector>

class QD_ModelEditor;
class QD_Palette;
class QD_ShapeModel;
class QD_ShapeNode;
class QD_XformNode;

// ".vox" is appended unless the path's extension is "vox" (any case). The
// models are recoloured by BuildColorRemap(file palette, scene, match). False
// when the file cannot be read or holds no model (models are then untouched).
bool LoadPatternModels(const std::string& utf8Path, const QD_Palette& scene, bool match,
                       std::vector<std::shared_ptr<QD_ShapeModel>>& models);

// A model of the editor's edit size (each axis 1..256) holding the selection
// layer's voxels when it has any, else the base layer's; the default palette.
QD_PaletteModel MakeSelectionPattern(const QD_ModelEditor& editor);

// Walks the subtrees of the selected nodes depth-first in selection order.
// sceneShapeNodes off: one new shape node per distinct model, in order of
// first meeting, sharing the model (bounds brought up to date); on: the
// scene's own distinct shape nodes in that order. Node and model ids are left
// untouched.
std::vector<std::shared_ptr<QD_ShapeNode>> CollectPatternNodes(
    const std::vector<std::shared_ptr<QD_XformNode>>& selected, bool sceneShapeNodes);
