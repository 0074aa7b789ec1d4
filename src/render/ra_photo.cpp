/*
 * Builds a still picture in host memory from tiles drawn one after another on the GPU. Enter sizes
 * the buffers and targets; each Step then either adds a batch of samples to the current tile or,
 * once the tile has its full count, tone-maps it, reads it back and copies it into m_image. The
 * sample count of m_tileTarget steers this: 0 starts a tile, the limit finishes it. The Step that
 * finishes the last tile also flips the picture and writes it.
 */
#include "render/ra_photo.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "base/log.h"
#include "base/text.h"
#include "editor/editor_globals.h"
#include "platform/read_back.h"
#include "render/path_tracer.h"
#include "ui/view_3d.h"

namespace {

// Enter copies this fixed seed into m_random, so every photo starts from the same sequence; the
// tiles draw from it in turn without a reset between them.
const LRV_Random kTileSeed(192758, 293749, 7922517, 8610329);

void DeleteTarget(QD_RenderTarget& t)
{
    t.Destroy();
    // Zeroing the fields afterwards lets the destructor run on targets that Leave has already
    // released.
    if (t.fbo != 0)
        GLEntryTable::glDeleteFramebuffers(1, &t.fbo);
    t.fbo = 0;
    t.samples = 0;
    t.width = t.height = 0;
}

} // namespace

QD_RA_Photo::QD_RA_Photo() = default;

QD_RA_Photo::~QD_RA_Photo()
{
    m_randomTexture.Release();
    m_tileDisplay.Destroy();
    m_tileTarget.Destroy();
}

bool QD_RA_Photo::Enter()
{
    if (!EnterTask())
        return false;
    const QD_EditorGlobals& g = g_editorGlobals;
    m_imageSize = LRV_Vec2i(g.m_photoSize[0], g.m_photoSize[1]);
    // The grid comes first, as the tile image, random values and targets below are sized from
    // m_tileSize.
    SetTileGrid(m_imageSize[0], m_imageSize[1]);
    RestartBatch();
    m_tileIndex = 0;

    m_tileTarget.samples = 0;
    m_tileTarget.limit = std::max(m_tracer->pt_spp, 1);
    m_tileTarget.random.Reset();
    m_random = kTileSeed;

    m_image.Reset(m_imageSize[0], m_imageSize[1], LRV_IMAGE_RGBA8);
    m_tileImage.Reset(m_tileSize[0], m_tileSize[1], LRV_IMAGE_RGBA8);
    if (!m_image.pixels || !m_tileImage.pixels) {
        LogError("not enough memory for a picture of %d x %d", m_imageSize[0], m_imageSize[1]);
        return false;
    }
    m_randomValues.resize(size_t(m_tileSize[0]) * size_t(m_tileSize[1]));

    m_tileTarget.Create(m_tileSize, GL_RGBA32F);
    m_tileDisplay.Create(m_tileSize, GL_RGBA32F);
    const int size[3] = {m_tileSize[0], m_tileSize[1], 1};
    // Only storage is made here, hence the null data; StartTile fills it for each tile.
    m_randomTexture.SetImage(GL_TEXTURE_2D, GL_R32F, size, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    SetTextureParams(m_randomTexture, GL_REPEAT, GL_REPEAT, GL_REPEAT, GL_NEAREST);

    UploadSceneIfDirty();
    RebuildShader();
    ShowTileProgress();
    ExpectFiles(1);
    return true;
}

void QD_RA_Photo::ShowTileProgress()
{
    // After the last tile m_tileIndex equals the total, so the number is held: with 12 tiles,
    // min(13, 12) still shows 12.
    const int tile = std::min(m_tileIndex + 1, std::max(m_tileTotal, 1));
    SetProgressText(FormatString("Photo: tile %d of %d, %d of %d samples", tile, std::max(m_tileTotal, 1),
                                 m_tileTarget.samples, m_tileTarget.limit));
}

void QD_RA_Photo::ReleaseTargets()
{
    DeleteTarget(m_tileTarget);
    DeleteTarget(m_tileDisplay);
    m_randomTexture.Release();
}

void QD_RA_Photo::Leave()
{
    ReleaseTargets();
    m_image.Clear();
    m_tileImage.Clear();
    // Swapping with an empty vector gives the memory back, where clear() would keep the capacity.
    std::vector<float>().swap(m_randomValues);
    LeaveTask();
}

void QD_RA_Photo::StartTile()
{
    BindTarget(&m_tileTarget);
    ClearBoundTarget();
    BindTarget(nullptr);
    for (float& v : m_randomValues)
        v = m_random.NextFloat();
    const int offset[3] = {0, 0, 0};
    const int size[3] = {m_tileSize[0], m_tileSize[1], 1};
    m_randomTexture.SetSubImage(offset, size, GL_RED, GL_FLOAT, m_randomValues.data());
}

void QD_RA_Photo::FinishTile(const LRV_Vec2i& origin, const LRV_Vec2i& size)
{
    BindTarget(&m_tileDisplay);
    glViewport(0, 0, size[0], size[1]);
    m_tracer->ToneMapTile(m_tileTarget, m_imageSize, origin);
    BindTarget(nullptr);
    const bool transparent = (m_settings->pt_flags & kPtBgAlpha) != 0;
    ReadTextureToImage(m_tileSize, m_tileDisplay.texture, m_tileImage, GL_RGBA, transparent);
    if (m_tileImage.pixels) {
        // Copied row by row, since a picture row is longer than a tile row, and only over size,
        // the part of the tile target this tile uses.
        for (int j = 0; j < size[1]; ++j)
            std::memcpy(m_image.Row(origin[1] + j) + int64_t(origin[0]) * 4, m_tileImage.Row(j), size_t(size[0]) * 4);
    }
    ++m_tileIndex;
    RestartBatch();
    // A count of 0 makes the next Step call StartTile for the new index.
    m_tileTarget.samples = 0;
    m_tileTarget.random.Reset();
}

void QD_RA_Photo::Step()
{
    const int W = m_imageSize[0], H = m_imageSize[1];
    UI_3DView* view = SceneView();
    if (W <= 0 || H <= 0 || m_tileIndex >= m_tileTotal || !m_tracer || !view)
        return;
    StoreCamera(*m_tracer, HandOverCamera(view->camera, W, H));
    LRV_Vec2i origin, size;
    TileRect(m_tileIndex, W, H, origin, size);
    if (m_tileTarget.samples == 0)
        StartTile();
    if (m_tileTarget.samples < m_tileTarget.limit) {
        QD_PathTracer& t = *m_tracer;
        BindTarget(&m_tileTarget);
        t.BeginTracePass(t.m_traceProgram, m_randomTexture, false);
        glViewport(0, 0, size[0], size[1]);
        RunBatch(m_tileTarget, [&] { t.DrawSamplePass(t.m_traceProgram, m_tileTarget, m_imageSize, origin, size); });
        t.EndTracePass(m_randomTexture);
        BindTarget(nullptr);
    } else {
        FinishTile(origin, size);
    }
    // Reached once per photo: later Steps return early on the index, so the picture is not flipped
    // back or written twice.
    if (m_tileIndex >= m_tileTotal) {
        m_image.FlipVertical();
        WriteImage(m_outputPath, m_image);
    }
    ShowTileProgress();
    m_node.MarkDirty();
}

void QD_RA_Photo::Draw(const LRV_Rect& view)
{
    if (!m_tracer)
        return;
    m_tracer->DrawImage(view, m_tracer->m_display.texture);
    // The current tile counts by its share of samples: with 4 tiles, index 1 and 32 of 64 samples,
    // the bar shows (1 + 0.5) / 4 = 0.375.
    const float tile = std::min(1.0f, float(m_tileTarget.samples) / float(std::max(m_tileTarget.limit, 1)));
    m_tracer->DrawProgressBars(view, (float(m_tileIndex) + tile) / float(std::max(m_tileTotal, 1)), 0);
}
