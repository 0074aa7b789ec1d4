#pragma once

// The renderer's share of a scene file: the material table (records 1..256 are
// stored, one MATL chunk each), the render settings as blocks of key/value
// pairs (one rOBJ chunk each, every block naming its settings group in
// "_type") and the file name of the environment light that the "_ibl" block
// names. The path tracer owns all three; the scene file reaches them through
// this interface, which the environment holds in m_renderFile.
//
// QD_KeptRenderSettings stands in while no path tracer is connected: it keeps
// what the files held (the last block read of each group, the last material
// table) and writes it back unchanged, so that re-saving a file loses nothing.

#include "base/dict.h"
#include "scene/vox_file.h"

#include <memory>
#include <string>
#include <vector>


class QD_IRenderFileSettings {
public:
    virtual ~QD_IRenderFileSettings() = default;

    // The table whose records 1..256 a save stores (never empty).
    virtual std::shared_ptr<QD_Material> GetMaterials() const = 0;
    // A load hands over a new table that replaces the current one.
    virtual void SetMaterials(std::shared_ptr<QD_Material> table) = 0;
    // Appends the render settings, one block per settings group.
    virtual void WriteSettings(std::vector<QD_VoxPairs>& out) const = 0;
    // Applies one block; a block whose "_type" names no group changes nothing.
    // notTaken, when given, receives the keys whose values are not taken as
    // written ("_type" for a block of no group).
    virtual void ReadSettings(const LRV_Dict& block, std::vector<std::string>* notTaken = nullptr) = 0;
    // The environment light's file name (as the "_ibl" block's "_path" holds it).
    virtual std::string GetLightName() const = 0;
    virtual void SetLightName(const std::string& name) = 0;
};

class QD_KeptRenderSettings : public QD_IRenderFileSettings {
public:
    // A table of default records, no blocks, no light.
    QD_KeptRenderSettings();

    std::shared_ptr<QD_Material> GetMaterials() const override { return m_materials; }
    // An empty table is ignored.
    void SetMaterials(std::shared_ptr<QD_Material> table) override;
    // The kept blocks in the order their groups were first read.
    void WriteSettings(std::vector<QD_VoxPairs>& out) const override;
    // A block with a non-empty "_type" replaces the kept block of that group
    // (or joins the end); its pairs are kept "_type" first, the rest sorted by
    // key. An "_ibl" block's "_path" becomes the light name. A block without
    // a "_type" is not kept ("_type" is not taken).
    void ReadSettings(const LRV_Dict& block, std::vector<std::string>* notTaken = nullptr) override;
    std::string GetLightName() const override { return m_lightName; }
    // Changes the name only; the kept "_ibl" block stays as the file had it.
    void SetLightName(const std::string& name) override { m_lightName = name; }

private:
    std::shared_ptr<QD_Material> m_materials;
    std::vector<QD_VoxPairs> m_blocks;
    std::string m_lightName;
};
