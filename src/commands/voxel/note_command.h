#pragma once

// "note <word>": the 32 palette notes (saved with the scene).
//
//   note input   the notes become the texts of the text fields among the
//                children of the view "note" (the j-th child gives note j)
//   note clear   empties every note and tells the note fields
//
// Any other word does nothing; every word succeeds.

#include "editor/command_bases.h"

#include <string>

class QD_CMD_Note : public QD_CMD {
public:
    static const LRV_ClassInfo classInfo;
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }

    // The first token must be a name.
    bool ParseArgs(const char* args) override;
    bool Execute() override;

    std::string m_word;
};
