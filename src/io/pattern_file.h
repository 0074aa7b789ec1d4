#pragma once

// The pattern import's reading of a ".vox" file: every model of the file
// (one per SIZE and XYZI pair, in file order) and the file's palette, built
// from its first RGBA chunk (colours 1..255, made opaque) or, without one,
// the built-in colours, and its first IMAP chunk (the display positions of
// colours 1..255). Each chunk is read only inside its own content; an RGBA
// or IMAP chunk too short to hold its 255 entries counts as absent.

#include <memory>
#include <string>
#include <vector>

class QD_Palette;
class QD_ShapeModel;

// False when the file cannot be opened, is not a ".vox" file or holds no
// model.
bool ReadPatternFile(const std::string& utf8Path, std::vector<std::shared_ptr<QD_ShapeModel>>& models,
                     QD_Palette& palette);
