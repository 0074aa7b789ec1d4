#pragma once

// The small undo and redo history a brush keeps of its own pending state (a
// box or a rotation) until that state is committed as one document step.
// Each entry holds the state before and after one change; at most kMaxSteps
// undo entries are kept, the oldest dropped first.

#include <deque>
#include <utility>

template <class T>
class QD_BrushHistory {
public:
    static constexpr int kMaxSteps = 128;

    struct Entry {
        T before;
        T after;
    };

    int UndoCount() const { return int(m_undo.size()); }
    int RedoCount() const { return int(m_redo.size()); }

    // Records a change; equal states record nothing. A new change clears the
    // redo side. Returns whether an entry was added.
    template <class Equal>
    bool Push(const T& before, const T& after, Equal equal)
    {
        if (equal(before, after))
            return false;
        m_redo.clear();
        if (int(m_undo.size()) >= kMaxSteps)
            m_undo.pop_front();
        m_undo.push_back(Entry{before, after});
        return true;
    }
    bool Push(const T& before, const T& after)
    {
        return Push(before, after, [](const T& a, const T& b) { return a == b; });
    }

    // Moves the newest undo entry to the redo side and writes the state to
    // go back to; false when there is nothing to undo.
    bool Undo(T& state)
    {
        if (m_undo.empty())
            return false;
        m_redo.push_back(m_undo.back());
        m_undo.pop_back();
        state = m_redo.back().before;
        return true;
    }
    // The reverse of Undo.
    bool Redo(T& state)
    {
        if (m_redo.empty())
            return false;
        m_undo.push_back(m_redo.back());
        m_redo.pop_back();
        state = m_undo.back().after;
        return true;
    }
    // Drops both sides and their storage.
    void Clear()
    {
        std::deque<Entry>().swap(m_undo);
        std::deque<Entry>().swap(m_redo);
    }

private:
    std::deque<Entry> m_undo;
    std::deque<Entry> m_redo;
};
