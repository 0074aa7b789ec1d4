/*
 * Renders one frame of a numbered sequence in small steps. StartSequence sizes the tile grid and
 * the frame picture; each RenderTiles call then works on the current trace tile or, once those are
 * done, the current bloom tile, and the call after the last tile tone-maps and fetches the
 * picture. Progress lives in the two tile counters and the sample counts of the tracer's own
 * targets. RestartFrame must reset them before the next frame, or RenderTiles would only repeat
 * its final pass.
 */
#include "render/ra_sequence.h"

#include <algorithm>

#include "base/dict.h"
#include "base/log.h"
#include "editor/editor_globals.h"
#include "editor/plugin.h"
#include "platform/read_back.h"
#include "render/path_tracer.h"
#include "ui/label.h"
#include "ui/window.h"

namespace {

// Only the counter and the random sequence go back; the pixels stay, so the tiles already drawn
// survive when the target is restarted for the next one.
void RestartTarget(QD_RenderTarget& t)
{
    t.samples = 0;
    t.random.Reset();
}

// The current tile counts as a fraction: 3 of 12 tiles and 50 of 100 samples give 3.5 / 12, about
// 0.29. After the last tile the samples stay at the limit, so 13 / 12 is held to 1.
float Progress(int tilesDone, const QD_RenderTarget& t, int total)
{
    const float tile = std::min(1.0f, float(t.samples) / float(std::max(t.limit, 1)));
    return std::min(1.0f, (float(tilesDone) + tile) / float(std::max(total, 1)));
}

} // namespace

QD_RA_Sequence::~QD_RA_Sequence()
{
    m_lastTarget.Destroy();
}

bool QD_RA_Sequence::StartSequence()
{
    QD_PathTracer& t = *m_tracer;
    const int W = t.pt_image[0], H = t.pt_image[1];
    SetTileGrid(W, H);
    m_traceTile = m_bloomTile = 0;
    RestartBatch();
    for (QD_RenderTarget* target : {&t.m_accum, &t.m_bloom}) {
        // At least one sample, because RunTile takes a tile as done when its count reaches the
        // limit.
        target->limit = std::max(t.pt_spp, 1);
        RestartTarget(*target);
    }
    m_frameImage.Reset(W, H, LRV_IMAGE_RGBA8);
    // A picture of no size has no pixels anyway, so only a positive size without pixels is a
    // failed allocation.
    if (W > 0 && H > 0 && !m_frameImage.pixels) {
        LogError("not enough memory for a picture of %d x %d", W, H);
        return false;
    }
    LoadDenoiser("intel_oidn");
    return true;
}

void QD_RA_Sequence::RestartFrame()
{
    m_traceTile = m_bloomTile = 0;
    RestartBatch();
    RestartTarget(m_tracer->m_accum);
    RestartTarget(m_tracer->m_bloom);
}

// The sample counts alone would not do: moving on to the next tile sets them to 0 in the middle of
// a frame.
bool QD_RA_Sequence::AtFrameStart() const
{
    return m_traceTile == 0 && m_bloomTile == 0 && m_tracer->m_accum.samples == 0 && m_tracer->m_bloom.samples == 0;
}

void QD_RA_Sequence::Leave()
{
    m_frameImage.Clear();
    UnloadDenoiser();
    LeaveTask();
}

void QD_RA_Sequence::RunTile(QD_RenderTarget& target, int& t, const std::function<void()>& begin,
                             const TileSample& sample, const std::function<void()>& end)
{
    const LRV_Vec2i image = m_tracer->pt_image;
    LRV_Vec2i origin, size;
    TileRect(t, image[0], image[1], origin, size);
    BindTarget(&target);
    // The clear is not confined to the tile, so it comes only before the first sample of tile 0;
    // later it would wipe finished tiles.
    if (t == 0 && target.samples == 0)
        ClearBoundTarget();
    begin();
    glViewport(origin[0], origin[1], size[0], size[1]);
    RunBatch(target, [&] { sample(image, origin, size); });
    end();
    BindTarget(nullptr);
    // After the last tile t equals m_tileTotal, which sends RenderTiles on to the next stage, and
    // the target keeps its full sample count.
    if (target.samples >= target.limit && ++t < m_tileTotal) {
        RestartTarget(target);
        RestartBatch();
    }
}

void QD_RA_Sequence::TraceTile(GLuint program, QD_RenderTarget& target, int& t)
{
    QD_PathTracer& tracer = *m_tracer;
    RunTile(
        target, t, [&] { tracer.BeginTracePass(program, tracer.m_texRand, false); },
        [&](const LRV_Vec2i& image, const LRV_Vec2i& origin, const LRV_Vec2i& size) {
            tracer.DrawSamplePass(program, target, image, origin, size);
        },
        [&] { tracer.EndTracePass(tracer.m_texRand); });
}

void QD_RA_Sequence::BloomTile(GLuint program, QD_RenderTarget& target, int& t)
{
    QD_PathTracer& tracer = *m_tracer;
    // The bloom pass is not handed the tile's rectangle; it relies on the viewport RunTile has
    // set.
    RunTile(
        target, t, [&] { tracer.BeginBloomPass(program, tracer.m_accum, tracer.m_texRand); },
        [&](const LRV_Vec2i&, const LRV_Vec2i&, const LRV_Vec2i&) { tracer.BloomSamplePass(target); },
        [&] { tracer.EndBloomPass(tracer.m_accum, tracer.m_texRand); });
}

bool QD_RA_Sequence::RenderTiles()
{
    QD_PathTracer& t = *m_tracer;
    const QD_EditorGlobals& g = g_editorGlobals;
    if (m_traceTile < m_tileTotal) {
        TraceTile(t.m_traceProgram, t.m_accum, m_traceTile);
        return false;
    }
    if (g.m_ptBloom != 0 && t.pt_bloom_mix > 0 && m_bloomTile < m_tileTotal) {
        BloomTile(t.m_bloomProgram, t.m_bloom, m_bloomTile);
        return false;
    }
    BindTarget(&t.m_display);
    glViewport(0, 0, t.pt_image[0], t.pt_image[1]);
    t.DisplayPass(false, m_lastTarget, t.m_accum, t.m_bloom, LRV_Vec2i(0, 0));
    BindTarget(nullptr);
    // A failed denoise falls back to the plain read-back. Both ways must leave the bottom row
    // first, since the flip below follows either.
    if (g.m_filterAuto == 0 || !DenoiseFrame(m_frameImage))
        ReadTextureToImage(t.pt_image, t.m_display.texture, m_frameImage, GL_RGBA, (t.pt_flags & kPtBgAlpha) != 0);
    m_frameImage.FlipVertical();
    return true;
}

void QD_RA_Sequence::WriteFrameFile(int frame)
{
    WriteImage(FrameFileName(m_outputPath, frame, m_plugin ? m_plugin->extension : std::string()), m_frameImage);
}

std::vector<std::string> QD_RA_Sequence::OutputFiles(const std::string& chosen, const std::string& extension) const
{
    int first = 0, last = -1;
    FrameRange(first, last);
    std::vector<std::string> files;
    for (int frame = first; frame <= last; ++frame)
        files.push_back(FrameFileName(chosen, frame, extension));
    return files;
}

void QD_RA_Sequence::Draw(const LRV_Rect& view)
{
    if (!m_tracer)
        return;
    const QD_PathTracer& t = *m_tracer;
    m_tracer->DrawImage(view, t.m_display.texture);
    m_tracer->DrawProgressBars(view, Progress(m_traceTile, t.m_accum, m_tileTotal),
                               Progress(m_bloomTile, t.m_bloom, m_tileTotal));
}
