#pragma once

// The render actions of the environment, in list order: "photo", "spin",
// "anim", "preview", "play"; the default action (the one the environment
// returns to) is "preview".

class QD_Env;

// Appends the five actions to the environment's list, each named, and makes
// the first one named "preview" the default.
void RegisterRenderAutomata(QD_Env& env);
