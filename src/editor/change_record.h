#pragma once

// A change record: the cells (edit cells, max exclusive) that changed since
// its consumer last caught up with them. It starts as every cell (nothing is
// known to be caught up); each change widens it, and the consumer takes it
// when it catches up, which leaves it empty.

#include <climits>
#include <utility>

#include "scene/int_box.h"

class QD_ChangeRecord {
public:
    // Every cell: a box far beyond any volume, which clipping to a volume
    // turns into the whole of it.
    static QD_IntBox Everywhere()
    {
        return QD_IntBox(LRV_Vec3i(INT_MIN / 2, INT_MIN / 2, INT_MIN / 2),
                         LRV_Vec3i(INT_MAX / 2, INT_MAX / 2, INT_MAX / 2));
    }

    QD_ChangeRecord() = default;
    explicit QD_ChangeRecord(const QD_IntBox& owed) : m_owed(owed) {}

    // The cells of a change are owed too.
    void Widen(const QD_IntBox& cells) { ExtendBox(m_owed, cells); }
    // The cells owed; none are afterwards.
    QD_IntBox Take() { return std::exchange(m_owed, QD_IntBox()); }
    const QD_IntBox& Owed() const { return m_owed; }

private:
    QD_IntBox m_owed = Everywhere();
};
