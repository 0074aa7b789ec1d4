#pragma once

// "ibl": the environment light of the path tracer from an image file. The
// argument is one quoted path or long block; anything else (no argument, a
// bare word) asks for a Radiance HDR file with the open dialog, and an empty
// block does nothing. A relative path that does not exist as given is looked
// for beside the open scene file, then in the light folder. Any image
// plug-in serves (HDR gives float RGB; other pictures light nothing). On
// success the tracer holds the image and the resolved path, the running
// render action restarts, "pt_ibl_name" shows the file's title and the
// "ibl_image" button shows the light. Failures change none of these.
//
// Start-up, "open" and the settings-file import hand a path they took from a
// file straight to the command object (MakeImportIBLCommand): it is never
// spliced into console text.

#include "editor/command_bases.h"

#include <memory>
#include <string>

class QD_CMD_ImportIBL : public QD_CMD {
public:
    static const LRV_ClassInfo classInfo; // parent: QD_CMD
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }

    bool ParseArgs(const char* text) override;
    bool Execute() override;

    std::string m_path;
    // No path was given (ParseArgs without a quoted argument): the dialog
    // chooses one. A path set as data never asks, whatever its text.
    bool m_askForFile = false;
};

// The command with its path set (no argument parsing).
std::shared_ptr<QD_CMD_ImportIBL> MakeImportIBLCommand(const std::string& path);
// Runs that command through the environment's command hook and history.
bool RunImportIBL(QD_Env& env, const std::string& path);
