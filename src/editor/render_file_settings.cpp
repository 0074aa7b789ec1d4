/*
 * Keeps render settings as they were read so that a save can write them back. ReadSettings turns a
 * block into a list of pairs stored by its type, and WriteSettings appends the stored lists to
 * whatever the caller's vector already holds.
 */
#include "editor/render_file_settings.h"

#include "scene/material.h"

#include <algorithm>

QD_KeptRenderSettings::QD_KeptRenderSettings() : m_materials(std::make_shared<QD_Material>()) {}

void QD_KeptRenderSettings::SetMaterials(std::shared_ptr<QD_Material> table)
{
    if (table)
        m_materials = std::move(table);
}

void QD_KeptRenderSettings::WriteSettings(std::vector<QD_VoxPairs>& out) const
{
    out.insert(out.end(), m_blocks.begin(), m_blocks.end());
}

void QD_KeptRenderSettings::ReadSettings(const LRV_Dict& block, std::vector<std::string>* notTaken)
{
    std::string type;
    if (!TryGetDictValue(block, "_type", &type) || type.empty()) {
        if (notTaken)
            notTaken->emplace_back("_type");
        return;
    }
    QD_VoxPairs pairs{{"_type", type}};
    for (const auto& [key, value] : block)
        if (key != "_type")
            pairs.emplace_back(key, value);
    // Sorting starts at the second pair because the search below reads a block's type from
    // front().
    std::sort(pairs.begin() + 1, pairs.end());
    if (type == "_ibl")
        TryGetDictValue(block, "_path", &m_lightName);
    for (QD_VoxPairs& kept : m_blocks) {
        if (kept.front().second == type) {
            kept = std::move(pairs);
            return;
        }
    }
    m_blocks.push_back(std::move(pairs));
}
