#pragma once

// The previews that replace the whole edited layer (the selection layer when
// it holds voxels, else the base layer): a map program computes the layer's
// new content into the model editor's preview volume, and the commit swaps
// it in.

#include <functional>

#include "platform/gl_entry.h"
#include "scene/int_box.h"

class QD_Env;
class QD_SculptBrush;
class QD_ModelEditor;
struct QD_Volume;

const QD_Volume& EditedLayer(const QD_ModelEditor& editor);
// Compiles the snippet once into *program, runs it from the edited layer
// (sampling srcBound) into the preview volume (writing dstBound, edit-volume
// cells, exclusive max) with the uniforms set by setUniforms, and arms the
// preview to replace that layer. False, with nothing armed, without a model
// renderer, when the program does not compile or dstBound is empty.
bool RunLayerPreview(QD_Env& env, GLuint* program, const char* snippet, const QD_IntBox& srcBound,
                     const QD_IntBox& dstBound, const std::function<void(GLuint)>& setUniforms);

// The brush's pending change (changed) against its preview: a change asks
// for a new preview, no change clears it. Nothing without an environment.
void FollowLayerChange(QD_SculptBrush& brush, bool changed);
// A change becomes one model edit (the preview, holding the finished layer,
// is swapped in); no change only clears the preview.
void CommitLayerChange(QD_SculptBrush& brush, bool changed);
// The preview record zeroed and marked cleared: nothing to show.
void DropPreview(QD_SculptBrush& brush);
