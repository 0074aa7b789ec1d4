#pragma once

// "snap": the pixels the editor shows into a PNG or JPEG file chosen with
// the save dialog in the snapshot folder (proposed "snap<date>-<time>.png"):
// the whole window without an argument; with a view name, that view's
// rectangle, or in render mode the traced picture at its own size whatever
// the name (refused, before the dialog, when the path tracer cannot run on
// this driver). JPEG files get three channels, every other format four. Not
// undoable.
//
// The snapshot helpers serve "denoise save" too.

#include "editor/command_bases.h"

#include <memory>
#include <string>

class LRV_Image;
class QD_Env;
class QD_Plugin;

class QD_CMD_Snap : public QD_CMD {
public:
    static const LRV_ClassInfo classInfo; // parent: QD_CMD
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }

    // The whole argument text is the view name.
    bool ParseArgs(const char* text) override;
    // False without a window, when the dialog is cancelled, without a plug-in
    // for the extension, for a view that is not found ("[Error] snap : view
    // is not found : <name>"), an empty picture or a failed write.
    bool Execute() override;

    std::string m_viewName;
};

// Asks for the file of a snapshot (save dialog in the snapshot folder, filter
// "PNG (*.png)", the time-stamped name proposed) and finds the plug-in of its
// extension. False, the command refusing with the reason, without a main
// window, on cancel or without a plug-in.
bool ChooseSnapshotFile(QD_ICMD& command, std::string& path, std::shared_ptr<QD_Plugin>& plugin);

// A picture read back from GL (bottom row first) written upright through the
// plug-in; false for an empty picture or a failed write.
bool WriteSnapshot(QD_Plugin& plugin, const std::string& path, LRV_Image& image);
