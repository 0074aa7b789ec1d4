#pragma once

// Every renderer on the environment, in the order the environment starts them
// and releases their caches: model renderer, scene renderer, path tracer.
// Each is created once, linked to the document and the model editor, and
// given its QD_RendererHooks. No GL work. What the scene renderer cannot
// draw on the driver it finds is told to the user (QD_Env::TellUser).

class QD_Env;

void InstallRenderers(QD_Env& env);
