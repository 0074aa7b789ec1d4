#pragma once

// Commands that change which group or model is open; neither is undoable.
//   QD_CMD_ChangePath   (built in code: the scene outline, the switch-object
//                       brush) opens the given path from the root; afterwards
//                       only the nodes of that path are flagged selected in
//                       the whole scene, so leaving the group later shows its
//                       node selected one level up
//   "olevel" QD_CMD_LevelMove  -1 leaves the open group or model, 1 enters
//                       the first selected child (or the first child), -2
//                       does whichever fits (leaves a model, enters from a
//                       group); any other level changes nothing

#include "editor/command_bases.h"
#include "editor/scene_document.h"

class QD_CMD_ChangePath : public QD_CMD {
public:
    static const LRV_ClassInfo classInfo; // parent: QD_CMD
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }
    // Fails for the path already open. The path is taken as the builder made
    // it: a chain from the root, each node a child of the one before.
    bool Execute() override;

    QD_SceneDocument::NodeList m_path;
};

class QD_CMD_LevelMove : public QD_CMD {
public:
    static const LRV_ClassInfo classInfo; // parent: QD_CMD
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }
    // An integer is required.
    bool ParseArgs(const char* args) override;
    bool Execute() override;

    int m_level = 0;
};
