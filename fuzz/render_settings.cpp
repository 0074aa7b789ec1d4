// Render-settings dictionaries come from scene files and settings files:
// whatever they hold, every setting read stays inside its range, the light
// keeps a file name only, and what the tracer then writes reads back to the
// same dictionaries.

#include <cmath>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "render/path_tracer.h"

namespace {

// Blocks of "key=value" lines, separated by empty lines.
std::vector<LRV_Dict> Blocks(const std::string& text)
{
    // Starting with one block keeps back() valid when the first line already holds a pair.
    std::vector<LRV_Dict> blocks(1);
    size_t pos = 0;
    // The <= also handles the position just after a final newline: "a=1\n" has size 4, so pos 4
    // yields an empty line and a second, empty block.
    while (pos <= text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(pos, end - pos);
        const size_t eq = line.find('=');
        if (line.empty())
            blocks.emplace_back();
        else if (eq != std::string::npos)
            blocks.back()[line.substr(0, eq)] = line.substr(eq + 1);
        pos = end + 1;
    }
    return blocks;
}

// Both bounds are inclusive. A NaN fails both comparisons, so it is reported as out of range.
bool In(float v, float lo, float hi)
{
    return v >= lo && v <= hi;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // One tracer reads all the blocks in turn, so a later block meets the settings that earlier
    // ones left.
    QD_PathTracer t;
    for (const LRV_Dict& d : Blocks(std::string(reinterpret_cast<const char*>(data), size)))
        t.ReadSettings(d);

    Check(t.pt_bounce_d >= 0 && t.pt_bounce_d <= 15 && t.pt_bounce_sp >= 5 && t.pt_bounce_sp <= 15);
    Check(t.pt_bounce_sc >= 5 && t.pt_bounce_sc <= 15 && In(t.pt_clamp, 0, 9999));
    Check(t.pt_env >= 0 && t.pt_env <= 2 && t.pt_proj >= 0 && t.pt_proj <= 3);
    Check(t.pt_grid_spa >= 1 && t.pt_grid_spa <= 1024);
    Check(In(t.pt_isun, 0, 5) && In(t.pt_isky, 0, 5) && In(t.pt_ibl_i, 0, 5) && In(t.pt_ibl_rot, 0, 360));
    Check(In(t.pt_sun_p, -90, 90) && In(t.pt_sun_y, 0, 360) && In(t.pt_sun_area, 0, 1));
    Check(In(t.pt_ray_d, 0, 1) && In(t.pt_mie_d, 0, 1) && In(t.pt_o3_d, 0, 1) && In(t.pt_mie_g, -0.99f, 0.99f));
    Check(In(t.pt_fog_et, 0, 9999) && In(t.pt_fog_eg, -0.9f, 0.9f));
    Check(In(t.pt_fov, 1, 360) && In(t.pt_dof, 0, 1) && In(t.pt_blade_num, 0, 8) && In(t.pt_blade_rot, -180, 180));
    Check(In(t.pt_expo, 0.1f, 30) && In(t.pt_vig, 0, 2) && In(t.pt_gamma, 1, 5));
    Check(In(t.pt_bloom_mix, 0, 1) && In(t.pt_bloom_sca, 0, 1) && In(t.pt_bloom_asp, 0, 1) &&
          In(t.pt_bloom_thr, 0, 100));
    Check(In(t.pt_hor_et, 0, 1) && In(t.pt_edge_w, 0.01f, 10) && In(t.pt_grid_w, 0.01f, 10));
    Check(In(t.pt_ws_x, 0.1f, 10) && In(t.pt_ws_y, 0.1f, 10) && In(t.pt_ws_z, 0.1f, 10) && In(t.pt_cell, 0, 1));
    // Neither kind of slash may remain, so the stored name cannot lead into another folder.
    Check(t.m_iblPath.find_first_of("/\\") == std::string::npos);

    std::vector<QD_VoxPairs> first;
    t.WriteSettings(first);
    Check(first.size() == 15);
    // A fresh tracer knows only what the written blocks tell it, so a changed setting that was not
    // written or not read back shows up as a difference.
    QD_PathTracer again;
    for (const QD_VoxPairs& block : first)
        again.ReadSettings(LRV_Dict(block.begin(), block.end()));
    std::vector<QD_VoxPairs> second;
    again.WriteSettings(second);
    // Compares the written text, including the order of blocks and pairs, rather than the numbers:
    // a value may lose digits on the first write, but writing it again must give the same
    // characters.
    Check(first == second);
    return 0;
}
