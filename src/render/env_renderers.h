#pragma once

// The environment's renderers: creation, their dirty links to the document
// and the model editor, and the renderer set through which the environment
// starts their GL state and releases their caches.

class QD_Env;

// Creates the scene renderer and the path tracer on the environment (any
// earlier ones are replaced), links the document's scene and selection nodes
// to the scene renderer, the document's scene node and the model editor's
// output to the tracer's scene node, and installs the renderer set. No GL
// work.
void QD_CreateRenderers(QD_Env& env);

// The renderers' GL start-up (the renderer set's InitGL); false without
// renderers.
bool QD_InitRendererGraphics(QD_Env& env);
