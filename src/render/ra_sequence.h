#pragma once

// What the turntable and the animation share: a sequence of frames at the
// tracer's output size, each rendered into the tracer's own accumulation and
// bloom targets tile by tile (all trace tiles, then all bloom tiles while
// bloom is on), tone-mapped into its display target, denoised when
// "filter_auto" is on and the denoiser works (else read back), and written as
// a numbered file "<output> (<frame>).<extension>". The denoiser library is
// held from Enter to Leave; the task bar's label shows the progress.

#include "render/ra_tiled.h"
#include "render/render_target.h"

class QD_RA_Sequence : public QD_RA_Tiled {
public:
    ~QD_RA_Sequence() override;

    void Draw(const LRV_Rect& view) override;
    // Empties the frame picture, unloads the denoiser, clears the label.
    void Leave() override;

    // One batch of trace samples into the target's tile t; a tile with all
    // its samples moves t on (and restarts the target for the next tile).
    void TraceTile(GLuint program, QD_RenderTarget& target, int& t);
    // The same with bloom samples drawn from the accumulation.
    void BloomTile(GLuint program, QD_RenderTarget& target, int& t);

    // The tile loop both share: the target bound (cleared at the start of
    // a frame), begin, a batch of samples in the tile's viewport, end; a tile
    // with all its samples moves t on.
    // The sample gets the picture's size and the tile's origin and size.
    using TileSample = std::function<void(const LRV_Vec2i&, const LRV_Vec2i&, const LRV_Vec2i&)>;
    void RunTile(QD_RenderTarget& target, int& t, const std::function<void()>& begin, const TileSample& sample,
                 const std::function<void()>& end);

    // Tile grid, counters, targets and picture for a new sequence; loads the
    // denoiser. False when the frame picture does not fit in memory.
    bool StartSequence();
    // The tile counters, the batch and both targets back to the start of a
    // frame.
    void RestartFrame();
    // True at the start of a frame: no tile and no sample drawn yet.
    bool AtFrameStart() const;
    // One step of the frame's tiles; once all are in, the frame picture
    // (denoised or read back) is left top row first in m_frameImage and the
    // result is true.
    bool RenderTiles();
    // m_frameImage written as the file of the frame.
    void WriteFrameFile(int frame);
    // The frames the sequence writes, first to last.
    virtual void FrameRange(int& first, int& last) const = 0;
    // The numbered file of every frame (FrameFileName).
    std::vector<std::string> OutputFiles(const std::string& chosen, const std::string& extension) const override;
    bool WritesFrames() const override { return true; }

    int m_traceTile = 0;
    int m_bloomTile = 0;
    int m_frame = 0;
    QD_RenderTarget m_lastTarget; // never created: the display pass's empty previous picture
    LRV_Image m_frameImage;       // 8-bit RGBA
};
