#pragma once

// "o_comp" and "i_comp": one kind of editor state ("render", "camera", "mtl",
// "note", "arg") into a settings file chosen with the save dialog, and back
// from a file chosen with the open dialog (both start in the export folder,
// filter "Setting (*.txt)"). The writer takes its kind exactly as typed
// ("Render" writes an empty file); the reader lower-cases it. The file format
// is io/settings_file.h's. Neither command is undoable.

#include "editor/command_bases.h"

#include <string>

class QD_CMD_ExportComponent : public QD_CMD {
public:
    static const LRV_ClassInfo classInfo; // parent: QD_CMD
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }

    // The whole argument text.
    bool ParseArgs(const char* text) override;
    // Proposes "<scene title or untitled>-<kind>.txt". The file is replaced
    // through a synced temporary file; a failed write says so and fails,
    // leaving any old file whole.
    bool Execute() override;

    std::string m_component;
};

class QD_CMD_ImportComponent : public QD_CMD {
public:
    static const LRV_ClassInfo classInfo; // parent: QD_CMD
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }

    // One name, lower-cased; false otherwise.
    bool ParseArgs(const char* text) override;
    // False without a window, when the dialog is cancelled or the file cannot
    // be read; true otherwise, also when the file holds no block of the kind.
    bool Execute() override;

    std::string m_component;
};
