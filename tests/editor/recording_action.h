#pragma once

// A running render action that writes down every Invalidate it is told.

#include "editor/render_automata.h"

#include <vector>

class RecordingAction : public QD_IRenderAutomata {
public:
    bool Enter() override { return true; }
    void Leave() override {}
    void Step() override {}
    void Draw(const LRV_Rect&) override {}
    bool IsFinished() override { return false; }
    void Invalidate(int flags) override { flags_.push_back(flags); }
    bool IsRunning() override { return true; }

    std::vector<int> flags_;
};
