/*
 * Reads the sprite options from a configuration section and uses them to render a model's front
 * view into a picture file.
 */
#include "io/sprite_2d_plugin.h"

#include "base/image.h"
#include "base/tree_document.h"
#include "editor/config_value.h"
#include "io/export_file.h"
#include "scene/model_convert.h"
#include "scene/palette_model.h"

#include <algorithm>

void QD_Sprite2DOptions::ReadOptions(const LRV_TreeNode& section)
{
    if (GetConfigInt(section.FindChild("size"), &m_size))
        m_size = std::clamp(m_size, 1, 32);
    GetConfigInt(section.FindChild("shadow"), &m_shadow);
    GetConfigInt(section.FindChild("outline"), &m_outline);
}

bool QD_Plugin_2D::ExportModel(const char* path, const char*, const QD_PaletteModel* m, const QD_Transform*)
{
    if (!path || !m)
        return false;
    LRV_Image picture;
    // Rendering comes before any writing, so when it fails a file already at that path is left as
    // it was.
    if (!RenderModelFront(*m, picture, m_size, m_shadow != 0, m_outline != 0))
        return false;
    return WriteBottomUpPicture(path, picture);
}
