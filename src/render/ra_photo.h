#pragma once

// The still picture ("photo"): pt_photo_w x pt_photo_h pixels (up to 20000 on
// a side) rendered tile by tile into the action's own tile-sized targets, each
// tile with pt_spp samples and a random texture of its own, tone-mapped, read
// back and copied into the 8-bit picture in host memory; written as one file
// once the last tile is in. The scene view shows the last preview picture with
// the progress over the tiles, the task bar the tile and its samples.

#include <vector>

#include "base/random.h"
#include "render/ra_tiled.h"
#include "render/render_target.h"

class QD_RA_Photo : public QD_RA_Tiled {
public:
    QD_RA_Photo();
    ~QD_RA_Photo() override;

    // False (nothing rendered) when the output file is not chosen or the
    // picture does not fit in memory ("[Error]" line).
    bool Enter() override;
    void Leave() override;
    void Step() override;
    void Draw(const LRV_Rect& view) override;
    bool IsFinished() override { return m_tileIndex >= m_tileTotal; }
    const char* Title() const override { return "Photo"; }

    LRV_Vec2i m_imageSize{1024, 1024};
    int m_tileIndex = 0;
    LRV_Image m_image;     // the picture, 8-bit RGBA
    LRV_Image m_tileImage; // one tile read back, 8-bit RGBA
    LRV_Random m_random;   // the tiles' random numbers
    std::vector<float> m_randomValues;
    QD_RenderTarget m_tileTarget;  // GL_RGBA32F: the tile's samples
    QD_RenderTarget m_tileDisplay; // GL_RGBA32F: the tile tone-mapped
    R_Texture m_randomTexture;     // GL_R32F, tile-sized

private:
    void ReleaseTargets();
    // "Photo: tile <i> of <n>, <s> of <spp> samples" on the task bar.
    void ShowTileProgress();
    // A new tile's cleared target and random texture.
    void StartTile();
    // The finished tile tone-mapped, read back and copied into the picture.
    void FinishTile(const LRV_Vec2i& origin, const LRV_Vec2i& size);
};
