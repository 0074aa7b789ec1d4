#pragma once

// "denoise": the traced picture through a denoiser library of the plug-in
// folder, shown beside the unfiltered picture.
//   exec <name>  loads "<plug-in folder><name>.so" for this one call, stops
//                the running render action, runs "denoise" over the
//                tracer's picture into the tracer's filter target and shows
//                both in "img_filter" (layer "v_filter" shown, "v_main"
//                hidden). The name is a bare file name (no separator, no
//                ".."). Refused, before the library is loaded, when the path
//                tracer cannot run on this driver. Any failure leaves the
//                filter view as it was and the action running as before.
//   save         the filter picture into a file chosen as "snap" chooses it;
//                false (asking nothing) while there is none.
//   close        the action runs again, the filter picture is dropped and
//                the main view is back.
//   bind <i> <v> sets (v nonzero) or clears bit i (0 or 1) of the tracer's
//                denoiser flag word; other bits are left alone.
// Not undoable.

#include "editor/command_bases.h"

#include <string>

class QD_CMD_Denoiser : public QD_CMD {
public:
    static const LRV_ClassInfo classInfo; // parent: QD_CMD
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }

    // The word and what it takes (the name: a word or quoted text); a
    // missing or unknown word, a missing value or text left over refuses
    // the line.
    bool ParseArgs(const char* text) override;
    bool Execute() override;

    bool Exec(const std::string& name);
    bool Save();
    void Close();

    std::string m_word; // exec, save, close or bind
    std::string m_name; // exec
    int m_bit = 0;      // bind
    int m_value = 0;    // bind
};
