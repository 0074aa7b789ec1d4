#pragma once

// The console vocabulary: every keyword with its category, the command map it
// goes into and the class that runs it, in registration order. Keywords are
// case-insensitive. Category 1 keywords (project files, imports and exports,
// denoising, render tasks, notes, console and history control) cannot be run
// from a line given with the views' "/" prefix; category 2 keywords run from
// anywhere. "shrink", "aadd", "adel" and "arev" are held twice: the model map
// acts on the open model, the world map on the selected nodes.
//
// The command classes live with their families (shell, palette, voxel edits,
// scene graph, project files ...). Each family keeps one table of
// QD_CommandFactory rows, one row per keyword it implements;
// RegisterConsoleCommands takes the families' tables and registers every
// vocabulary keyword that one of them implements. A keyword whose family has
// not supplied its row yet is simply not registered.

#include "base/command_registry.h"

#include <initializer_list>
#include <span>

class QD_Env;

enum QD_CommandMap : int { kGeneralCommands = 0, kModelCommands = 1, kWorldCommands = 2 };

struct QD_ConsoleKeyword {
    const char* keyword;
    int category; // 1 or 2
    QD_CommandMap map;
    const char* className;
};

// The 124 keywords, in registration order.
extern const std::span<const QD_ConsoleKeyword> kConsoleKeywords;

// One row of a family's table.
struct QD_CommandFactory {
    const char* keyword;
    QD_CommandMap map;
    LRV_CommandRegistry::Factory factory;
};

using QD_CommandFamily = std::span<const QD_CommandFactory>;

template <typename Command>
LRV_Command* NewCommand()
{
    return new Command();
}

// The vocabulary row of a keyword in a map; null when there is none.
const QD_ConsoleKeyword* FindConsoleKeyword(const char* keyword, QD_CommandMap map);

// Registers, in vocabulary order, every keyword that one of the families
// implements, with the vocabulary's category, into its map. A family row that
// names no vocabulary keyword is reported with a warning and skipped.
void RegisterConsoleCommands(QD_Env& env, std::initializer_list<QD_CommandFamily> families);
