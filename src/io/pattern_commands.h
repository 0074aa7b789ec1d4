#pragma once

// The commands that fill the pattern list; neither is undoable and each
// replaces the whole list.
//   "i_patt"  every model of a ".vox" file (a quoted path, else the open
//             dialog), recoloured into the open scene's palette; a failure
//             leaves the list as it was.
//   "s_patt"  with a model open, its selected voxels (else all of them) in a
//             box of the edit size; otherwise the shapes below the selected
//             nodes: option 0 one pattern per distinct model, any other
//             option the scene's own distinct shape nodes. A failure leaves
//             the list empty.

#include "editor/command_bases.h"

#include <string>

class QD_CMD_ImportPattern : public QD_CMD {
public:
    static const LRV_ClassInfo classInfo; // parent: QD_CMD
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }

    // One quoted path; anything else leaves it empty (the dialog asks).
    bool ParseArgs(const char* text) override;
    bool Execute() override;

    std::string m_path;
};

class QD_CMD_CreatePatternFromSelection : public QD_CMD {
public:
    static const LRV_ClassInfo classInfo; // parent: QD_CMD
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }

    // An integer becomes the option; anything else keeps it.
    bool ParseArgs(const char* text) override;
    bool Execute() override;

    int m_option = 0;
};
