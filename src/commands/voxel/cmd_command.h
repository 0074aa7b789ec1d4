#pragma once

// "cmd <word>": history and console control. The words are compared exactly
// (case matters); any other word does nothing and succeeds.
//
//   undo, redo            one step of the history
//   undo_brush, redo_brush
//                         one step of the active brush's own undo
//   flush                 empties the history; a document with unsaved
//                         changes stays marked unsaved
//   console               gives the command bar (the text field "cmd") the
//                         key focus with the caret after its text, or gives
//                         the focus back to the window's default view
//   gl                    switches voxel edits between the GPU map programs
//                         and the CPU routines; prints "enable cmd : <0|1>"

#include "editor/command_bases.h"

#include <string>

class QD_CMD_Cmd : public QD_CMD {
public:
    static const LRV_ClassInfo classInfo;
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }

    // The first token must be a name.
    bool ParseArgs(const char* args) override;
    bool Execute() override;

    std::string m_word;
};

// Moves the key focus to the command bar, or from it back to the window's
// default focus view; nothing without a main window or a text field "cmd".
void ToggleCommandBarFocus(QD_Env& env);
