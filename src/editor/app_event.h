#pragma once

// Application events: editing code announces what changed with a QD_Event
// {kind, argument} handed to every object of the process-wide observer list,
// in list order, whatever its unhandled flag says; the observers refresh the
// widgets they know by name.
//
// Kinds and arguments:
//   0 History    command history changed; 0
//   1 Node       scene graph or document changed; the widened QD_DocChange flags
//   2 Model      edited model changed; bits 0x1 file name, 0x2 edit size,
//                0x4 voxels, 0x40 file lists
//   3 Palette    -1 all entries, -2 selection or current colour, -3 notes
//   4 PathTrace  1 every setting, 0 the material of the current colour
//   5 Camera     0
//   6 Pattern    0

#include "ui/event.h"

#include <vector>

class UI_Control;

struct QD_EventKind {
    enum : int { History = 0, Node = 1, Model = 2, Palette = 3, PathTrace = 4, Camera = 5, Pattern = 6 };
};

// Bits of a Model event's argument.
struct QD_ModelChange {
    enum : int { FileName = 0x1, Size = 0x2, Voxels = 0x4, FileLists = 0x40 };
};

// Arguments of a Palette event.
struct QD_PaletteChange {
    enum : int { All = -1, Selection = -2, Notes = -3 };
};

// A toolkit event of toolkit kind 0, told apart by its class record. Its own
// `kind` is the application kind above (the toolkit's kind stays readable
// through a UI_Event pointer).
class QD_Event : public UI_Event {
public:
    static const LRV_ClassInfo classInfo; // parent: UI_Event
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }

    QD_Event(int kind_, int arg_) : UI_Event(UI_EventKind::None), kind(kind_), arg(arg_) {}

    int kind;
    int arg;
};

// The order in which observers are called. The environment fills it and
// empties it before it is destroyed.
extern std::vector<UI_Control*> g_observers;

// Hands QD_Event{kind, arg} to every observer. A broadcast made by an
// observer runs to its end before the outer one goes on.
void QD_BroadcastEvent(int kind, int arg);
// Hands any event to every observer.
void QD_BroadcastEvent(UI_Event* event);
