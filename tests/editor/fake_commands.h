#pragma once

// Application commands for the tests, each counting its executions.

#include "base/text.h"
#include "editor/command_bases.h"
#include "editor/env.h"
#include "scene/node.h"

#include <sstream>

struct FakeCounts {
    static inline int runs = 0;
    static inline int lastTag = 0;
};

// "tmove dx": moves the first child of the open group along x.
class FakeMoveFirstChild : public QD_CMD_NodeEdit {
public:
    static inline const LRV_ClassInfo classInfo{"FakeMoveFirstChild", &QD_CMD_NodeEdit::classInfo};
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }

    bool ParseArgs(const char* args) override { return ParseInt(args, &dx); }
    bool Execute() override
    {
        ++FakeCounts::runs;
        QD_GroupNode* g = m_env->m_document.m_selection.GetOpenGroup();
        if (!g || g->children.empty())
            return false;
        g->children[0]->transform.t[0] += dx;
        g->children[0]->MarkParentDirty();
        m_env->m_document.NotifyChanged(QD_DocChange::Transform);
        return true;
    }
    int dx = 0;
};

// "tpaint x y z colour": one base-layer cell of the open model.
class FakePaint : public QD_CMD_ModelEdit {
public:
    static inline const LRV_ClassInfo classInfo{"FakePaint", &QD_CMD_ModelEdit::classInfo};
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }

    bool ParseArgs(const char* args) override
    {
        std::istringstream in(args);
        return bool(in >> cell[0] >> cell[1] >> cell[2] >> colour);
    }
    bool Execute() override
    {
        ++FakeCounts::runs;
        QD_ModelEditor& e = m_env->m_modelEditor;
        e.ResetLayerModel(QD_ModelEditor::kBaseLayer);
        e.m_base.Set(cell, uint8_t(colour));
        e.RefreshBaseLayer();
        return true;
    }
    LRV_Vec3i cell;
    int colour = 0;
};

// "tfill colour": every cell of the edited layer.
class FakeFill : public QD_CMD_BufferEdit {
public:
    bool ParseArgs(const char* args) override
    {
        return ParseColorIndex(args, &colour);
    }
    bool Apply(const QD_Volume& source, QD_Volume& destination) override
    {
        ++FakeCounts::runs;
        destination.Resize(source.size);
        std::fill(destination.cells.begin(), destination.cells.end(), uint8_t(colour));
        return destination.cells != source.cells;
    }
    int colour = 0;
};

// "tgrow x y z": a layer of the new size with cell (0, 0, 0) set.
class FakeGrow : public QD_CMD_BufferEdit {
public:
    bool ParseArgs(const char* args) override
    {
        std::istringstream in(args);
        return bool(in >> size[0] >> size[1] >> size[2]);
    }
    bool Apply(const QD_Volume&, QD_Volume& destination) override
    {
        ++FakeCounts::runs;
        destination.Resize(size);
        destination.Clear();
        if (!destination.cells.empty())
            destination.cells[0] = 1;
        return true;
    }
    LRV_Vec3i size;
};

// A plain application command that only counts.
template <int Tag>
class FakePlain : public QD_CMD {
public:
    static inline const LRV_ClassInfo classInfo{"FakePlain", &QD_CMD::classInfo};
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }
    // Any text: the tests mark their lines with it ("tmark 5").
    bool ParseArgs(const char*) override { return true; }
    bool Execute() override
    {
        ++FakeCounts::runs;
        FakeCounts::lastTag = Tag;
        return true;
    }
};

// Not an application command: the hook must refuse it.
class FakeRaw : public LRV_Command {
public:
    bool Execute() override
    {
        ++FakeCounts::runs;
        return true;
    }
};
