/*
 * Splits a picture into a grid of tiles and draws samples in batches, with the batch counters
 * shared between calls. SetTileGrid must come before TileRect, which takes the number of columns
 * from it.
 */
#include "render/ra_tiled.h"

#include <algorithm>
#include <cmath>

#include "platform/gl_entry.h"
#include "platform/os_window.h"
#include "render/render_target.h"

namespace {

constexpr int kBatchMax = 64;
constexpr double kBatchSeconds = 0.016;

// The sum is made in 64 bits so that it cannot overflow. A side of 1920 with tiles of 256 gives
// 2175 / 256 = 8.
int CeilDiv(int a, int b)
{
    return b > 0 && a > 0 ? int((int64_t(a) + b - 1) / b) : 0;
}

} // namespace

int BatchSizeForSampleTime(double seconds)
{
    // Written as a negated test so that a NaN time also ends here.
    if (!(seconds > 0))
        return kBatchMax;
    const double n = std::trunc(kBatchSeconds / seconds);
    if (!(n >= 1))
        return 1;
    // The comparison precedes the cast, as a tiny time can give a quotient too large for int.
    // 0.005 s gives 3.2, so 3.
    return n > kBatchMax ? kBatchMax : int(n);
}

void QD_RA_Tiled::SetTileGrid(int w, int h)
{
    m_tilesAcross = CeilDiv(w, m_tileSize[0]);
    m_tilesDown = CeilDiv(h, m_tileSize[1]);
    m_tileTotal = m_tilesAcross * m_tilesDown;
}

// For 1920 x 1080 in an 8 x 5 grid, tile 39 starts at (1792, 1024) and keeps 128 x 56 pixels.
void QD_RA_Tiled::TileRect(int i, int w, int h, LRV_Vec2i& origin, LRV_Vec2i& size) const
{
    const int across = std::max(m_tilesAcross, 1);
    const int tw = m_tileSize[0], th = m_tileSize[1];
    origin = LRV_Vec2i((i % across) * tw, (i / across) * th);
    size = LRV_Vec2i(tw - std::max(0, origin[0] + tw - w), th - std::max(0, origin[1] + th - h));
}

void QD_RA_Tiled::RestartBatch()
{
    m_batchCount = 0;
    m_batchSize = 1;
}

void QD_RA_Tiled::RunBatch(const QD_RenderTarget& target, const std::function<void()>& sample)
{
    if (m_batchCount == 0) {
        // GL commands run asynchronously, so the queue is emptied before each clock reading.
        glFinish();
        const double t0 = OS_GetTime();
        while (target.samples < target.limit && m_batchCount < kBatchMax) {
            sample();
            ++m_batchCount;
        }
        glFinish();
        const double t1 = OS_GetTime();
        if (m_batchCount > 0)
            m_batchSize = BatchSizeForSampleTime((t1 - t0) / m_batchCount);
        return;
    }
    for (int i = 0; i < m_batchSize && target.samples < target.limit && m_batchCount < kBatchMax; ++i) {
        sample();
        ++m_batchCount;
    }
    if (m_batchCount >= kBatchMax)
        RestartBatch();
}
