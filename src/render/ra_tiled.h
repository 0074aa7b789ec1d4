#pragma once

// What the file-writing render actions share beyond the output file: the
// picture is rendered in tiles of 256 x 256 pixels (row by row from the
// bottom-left tile, in texture order), and each step draws a self-timed batch
// of samples: the first batch after a restart measures how long a sample
// takes and sizes the following batches to about 16 ms of GPU time (1 to 64
// samples); after 64 samples it measures again.

#include <functional>

#include "render/ra_hud.h"

struct QD_RenderTarget;

// Samples per batch for a measured time per sample (seconds): 0.016 / s,
// truncated, held to 1..64; a time that is not above 0 gives 64.
int BatchSizeForSampleTime(double seconds);

class QD_RA_Tiled : public QD_RA_HUD {
public:
    // The tile grid of a picture: ceil(w / tile width) x ceil(h / tile height).
    void SetTileGrid(int w, int h);
    // Origin and size of tile i of a w x h picture; the last column and row
    // keep what is left of the picture.
    void TileRect(int i, int w, int h, LRV_Vec2i& origin, LRV_Vec2i& size) const;
    // A new tile or frame measures its batch again.
    void RestartBatch();
    // One step's batch of samples into the target, up to its limit.
    void RunBatch(const QD_RenderTarget& target, const std::function<void()>& sample);

    LRV_Vec2i m_tileSize{256, 256};
    int m_tilesAcross = 0;
    int m_tilesDown = 0;
    int m_tileTotal = 0;
    int m_batchCount = 0; // samples drawn since the batch size was measured
    int m_batchSize = 1;  // samples per step
};
