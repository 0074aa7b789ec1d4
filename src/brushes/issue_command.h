#pragma once

// Issuing a command from a brush: handed to the environment's command hook
// and, when the hook accepts it, run through the history.

#include <memory>

class LRV_Command;
class QD_Env;

// True when the hook accepted the command and it ran.
bool IssueCommand(QD_Env* env, const std::shared_ptr<LRV_Command>& cmd);
// Makes colour index (not palette position) index the current colour through
// a colour-index command; false when it was refused (0, or beyond the palette).
bool IssueColorIndex(QD_Env* env, int index);
