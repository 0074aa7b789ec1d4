// The path tracer's render settings as text dictionaries, one per group, as
// scene files ("rOBJ" chunks) and settings files carry them. Every value read
// is held to the range of its setting, so a file cannot bring in a value the
// editor would refuse.

#include <algorithm>
#include <cmath>

#include "base/path.h"
#include "base/text.h"
#include "render/path_tracer.h"

namespace {

float Clampf(float v, float lo, float hi)
{
    return std::min(std::max(v, lo), hi);
}

int Clampi(int v, int lo, int hi)
{
    return std::min(std::max(v, lo), hi);
}

// Builds one dictionary: "_type" first, then the pairs in the order added.
class DictWriter {
public:
    explicit DictWriter(const char* type) { m_pairs.emplace_back("_type", type); }

    DictWriter& Int(const char* key, int v) { return Add(key, std::to_string(v)); }
    DictWriter& Float(const char* key, float v) { return Add(key, FormatString("%g", double(v))); }
    DictWriter& Colour(const char* key, const LRV_RGBA8& c) { return Add(key, FormatString("%d %d %d", c.r, c.g, c.b)); }
    DictWriter& Pair(const char* key, float a, float b)
    {
        return Add(key, FormatString("%g %g", double(a), double(b)));
    }
    DictWriter& Triple(const char* key, float a, float b, float c)
    {
        return Add(key, FormatString("%g %g %g", double(a), double(b), double(c)));
    }
    DictWriter& Switch(const char* key, int flags, int bit) { return Int(key, (flags & bit) != 0 ? 1 : 0); }
    DictWriter& Add(const char* key, std::string value)
    {
        m_pairs.emplace_back(key, std::move(value));
        return *this;
    }
    QD_VoxPairs Done() { return std::move(m_pairs); }

private:
    QD_VoxPairs m_pairs;
};

// Reads the keys of one dictionary into fields; an absent key or a value that
// does not parse leaves its field as it was. A number is then held to its
// setting's range, read or not. Each value present that is not taken as
// written (not read, or only a part of it) goes into the caller's list.
class DictReader {
public:
    DictReader(const LRV_Dict& d, std::vector<std::string>* notTaken) : m_dict(d), m_notTaken(notTaken) {}

    bool Has(const char* key) const { return m_dict.find(key) != m_dict.end(); }
    const std::string& Text(const char* key) const { return m_dict.find(key)->second; }

    void Int(const char* key, int& field, int lo, int hi) const
    {
        Int(key, field);
        field = Clampi(field, lo, hi);
    }
    void Int(const char* key, int& field) const
    {
        if (Has(key))
            Said(key, ParseInt(Text(key), &field), 1, true);
    }
    void Float(const char* key, float& field, float lo, float hi) const
    {
        Float(key, field);
        field = Clampf(field, lo, hi);
    }
    // The key's number, unclamped: false (field unchanged) when none is read.
    bool Float(const char* key, float& field) const
    {
        return Has(key) && Said(key, ParseFloat(Text(key), &field), 1, false);
    }
    // Any text gives a colour: the components that cannot be read are 0.
    bool Colour(const char* key, LRV_RGBA8* out) const
    {
        return Has(key) && Said(key, ParseColor(Text(key), out), 0, true);
    }
    void Colour(const char* key, LRV_RGBA8& field) const { Colour(key, &field); }
    void Switch(const char* key, int& flags, int bit) const
    {
        int v;
        if (Has(key) && Said(key, ParseInt(Text(key), &v), 1, true))
            flags = v != 0 ? flags | bit : flags & ~bit;
    }
    // "a b": one number fills both.
    bool Pair(const char* key, float out[2]) const { return Has(key) && Said(key, ParseVec2(Text(key), out), 2, false); }
    bool Triple(const char* key, LRV_Vec3f* out) const
    {
        return Has(key) && Said(key, ParseVec3(Text(key), out), 3, false);
    }
    // A value present whose block or meaning is unknown.
    void NotTaken(const char* key) const
    {
        if (m_notTaken && std::find(m_notTaken->begin(), m_notTaken->end(), key) == m_notTaken->end())
            m_notTaken->emplace_back(key);
    }

private:
    // read: whether the reader took a value, which must have been n numbers
    // (or one) read whole; n = 0: a colour read whole.
    bool Said(const char* key, bool read, int n, bool integers) const
    {
        const std::string& text = Text(key);
        if (!read || !(n > 0 ? NumbersReadWhole(text, n, integers) : ColourReadWhole(text)))
            NotTaken(key);
        return read;
    }

    const LRV_Dict& m_dict;
    std::vector<std::string>* m_notTaken;
};

} // namespace

std::string QD_PathTracer::GetLightName() const
{
    std::string name = m_iblPath;
    ToFileName(name);
    return name;
}

void QD_PathTracer::SetMaterials(std::shared_ptr<QD_Material> table)
{
    if (table && table->records.size() == size_t(QD_Material::kCount))
        m_materials = std::move(table);
}

void QD_PathTracer::WriteSettings(std::vector<QD_VoxPairs>& out) const
{
    const std::string lightFile = GetLightName();
    const int f = pt_flags;

    out.push_back(DictWriter("_bounce")
                      .Int("_diffuse", pt_bounce_d)
                      .Int("_specular", pt_bounce_sp)
                      .Int("_scatter", pt_bounce_sc)
                      .Float("_energy", pt_clamp)
                      .Done());
    out.push_back(DictWriter("_env").Int("_mode", pt_env).Done());
    out.push_back(DictWriter("_inf")
                      .Float("_i", pt_isun)
                      .Colour("_k", pt_sun_col)
                      .Pair("_angle", pt_sun_p, pt_sun_y)
                      .Float("_area", pt_sun_area)
                      .Int("_disk", pt_sun_disk)
                      .Done());
    out.push_back(DictWriter("_uni").Float("_i", pt_isky).Colour("_k", pt_sky_col).Done());
    out.push_back(DictWriter("_ibl")
                      .Add("_path", lightFile)
                      .Float("_i", pt_ibl_i)
                      .Pair("_angle", 0, pt_ibl_rot)
                      .Done());
    out.push_back(DictWriter("_atm")
                      .Float("_ray_d", pt_ray_d)
                      .Colour("_ray_k", pt_ray_col)
                      .Float("_mie_d", pt_mie_d)
                      .Colour("_mie_k", pt_mie_col)
                      .Float("_mie_g", pt_mie_g)
                      .Float("_o3_d", pt_o3_d)
                      .Colour("_o3_k", pt_o3_col)
                      .Done());
    out.push_back(
        DictWriter("_fog_uni").Float("_d", pt_fog_et).Colour("_k", pt_fog_col).Float("_g", pt_fog_eg).Done());
    out.push_back(DictWriter("_lens")
                      .Int("_proj", pt_proj)
                      .Float("_fov", pt_fov)
                      .Float("_aperture", pt_dof)
                      .Int("_blade_n", int(std::lround(Clampf(pt_blade_num, 0, 8))))
                      .Float("_blade_r", pt_blade_rot)
                      .Done());
    out.push_back(DictWriter("_film")
                      .Float("_expo", pt_expo)
                      .Float("_vig", pt_vig)
                      .Int("_aces", pt_aces)
                      .Float("_gam", pt_gamma)
                      .Done());
    out.push_back(DictWriter("_bloom")
                      .Float("_mix", pt_bloom_mix)
                      .Float("_scale", pt_bloom_sca)
                      .Float("_aspect", pt_bloom_asp)
                      .Float("_threshold", pt_bloom_thr)
                      .Done());
    out.push_back(DictWriter("_ground").Colour("_color", pt_gd_col).Float("_hor", pt_hor_et).Done());
    out.push_back(DictWriter("_bg").Colour("_color", pt_bg_col).Done());
    out.push_back(DictWriter("_edge").Colour("_color", pt_edge_col).Float("_width", pt_edge_w).Done());
    out.push_back(DictWriter("_grid")
                      .Colour("_color", pt_grid_col)
                      .Int("_spacing", pt_grid_spa)
                      .Float("_width", pt_grid_w)
                      .Switch("_display", f, kPtGroundGrid)
                      .Done());
    // "_sw" and "_aa" are written too, so that a save keeps the shadow and
    // anti-aliasing switches that the reader takes.
    out.push_back(DictWriter("_setting")
                      .Switch("_ground", f, kPtGround)
                      .Switch("_grid", f, kPtGrid)
                      .Switch("_edge", f, kPtEdge)
                      .Switch("_bg_c", f, kPtBgColour)
                      .Switch("_bg_a", f, kPtBgAlpha)
                      .Switch("_sw", f, kPtShadow)
                      .Switch("_aa", f, kPtAntiAlias)
                      .Triple("_scale", pt_ws_x, pt_ws_y, pt_ws_z)
                      .Float("_cell", pt_cell)
                      .Done());
}

void QD_PathTracer::ReadSettings(const LRV_Dict& dict, std::vector<std::string>* notTaken)
{
    const DictReader d(dict, notTaken);
    const auto typeIt = dict.find("_type");
    if (typeIt == dict.end()) {
        d.NotTaken("_type"); // a block of no group: nothing of it is read
        return;
    }
    const std::string& type = typeIt->second;

    if (type == "_bounce") {
        d.Int("_diffuse", pt_bounce_d, 0, 15);
        d.Int("_specular", pt_bounce_sp, 5, 15);
        d.Int("_scatter", pt_bounce_sc, 5, 15);
        d.Float("_energy", pt_clamp, 0, 9999);
    } else if (type == "_env") {
        d.Int("_mode", pt_env, 0, 2);
    } else if (type == "_inf") {
        d.Float("_i", pt_isun, 0, 5);
        d.Colour("_k", pt_sun_col);
        float angle[2];
        if (d.Pair("_angle", angle))
            pt_sun_p = angle[0], pt_sun_y = angle[1];
        pt_sun_p = Clampf(pt_sun_p, -90, 90);
        pt_sun_y = Clampf(pt_sun_y, 0, 360);
        d.Float("_area", pt_sun_area, 0, 1);
        d.Int("_disk", pt_sun_disk);
    } else if (type == "_uni") {
        d.Float("_i", pt_isky, 0, 5);
        d.Colour("_k", pt_sky_col);
    } else if (type == "_ibl") {
        // Only the file name is kept: the light is looked up by name in the
        // light folders, never by a path a file supplies.
        if (d.Has("_path")) {
            m_iblPath = d.Text("_path");
            ToFileName(m_iblPath);
        }
        d.Float("_i", pt_ibl_i, 0, 5);
        float turns;
        if (d.Float("_rot", turns))
            pt_ibl_rot = turns * 360;
        float angle[2];
        if (d.Pair("_angle", angle))
            pt_ibl_rot = angle[1];
        pt_ibl_rot = Clampf(pt_ibl_rot, 0, 360);
    } else if (type == "_atm") {
        d.Float("_ray_d", pt_ray_d, 0, 1);
        d.Colour("_ray_k", pt_ray_col);
        d.Float("_mie_d", pt_mie_d, 0, 1);
        d.Colour("_mie_k", pt_mie_col);
        d.Float("_mie_g", pt_mie_g, -0.99f, 0.99f);
        d.Float("_o3_d", pt_o3_d, 0, 1);
        d.Colour("_o3_k", pt_o3_col);
    } else if (type == "_fog_uni") {
        d.Float("_d", pt_fog_et, 0, 9999);
        d.Colour("_k", pt_fog_col);
        d.Float("_g", pt_fog_eg, -0.9f, 0.9f);
    } else if (type == "_lens") {
        d.Int("_proj", pt_proj, 0, 3); // the cylinder projection stays readable
        d.Float("_fov", pt_fov, 1, 360);
        d.Float("_aperture", pt_dof, 0, 1);
        d.Float("_blade_n", pt_blade_num, 0, 8);
        d.Float("_blade_r", pt_blade_rot, -180, 180);
    } else if (type == "_film") {
        d.Float("_expo", pt_expo, 0.1f, 30);
        d.Float("_vig", pt_vig, 0, 2);
        d.Int("_aces", pt_aces);
        float gamma;
        if (d.Float("_gam", gamma))
            SetGamma(gamma);
    } else if (type == "_bloom") {
        d.Float("_mix", pt_bloom_mix, 0, 1);
        d.Float("_scale", pt_bloom_sca, 0, 1);
        d.Float("_aspect", pt_bloom_asp, 0, 1);
        d.Float("_threshold", pt_bloom_thr, 0, 100);
    } else if (type == "_ground") {
        LRV_RGBA8 colour;
        if (d.Colour("_color", &colour))
            SetGroundColor(colour);
        d.Float("_hor", pt_hor_et, 0, 1);
    } else if (type == "_bg") {
        d.Colour("_color", pt_bg_col);
    } else if (type == "_edge") {
        d.Colour("_color", pt_edge_col);
        d.Float("_width", pt_edge_w, 0.01f, 10);
    } else if (type == "_grid") {
        d.Colour("_color", pt_grid_col);
        d.Int("_spacing", pt_grid_spa, 1, 1024);
        d.Float("_width", pt_grid_w, 0.01f, 10);
        d.Switch("_display", pt_flags, kPtGroundGrid);
    } else if (type == "_setting") {
        d.Switch("_ground", pt_flags, kPtGround);
        d.Switch("_grid", pt_flags, kPtGrid);
        d.Switch("_edge", pt_flags, kPtEdge);
        d.Switch("_bg_c", pt_flags, kPtBgColour);
        d.Switch("_bg_a", pt_flags, kPtBgAlpha);
        d.Switch("_sw", pt_flags, kPtShadow);
        d.Switch("_aa", pt_flags, kPtAntiAlias);
        LRV_Vec3f scale;
        if (d.Triple("_scale", &scale))
            pt_ws_x = scale[0], pt_ws_y = scale[1], pt_ws_z = scale[2];
        for (float* w : {&pt_ws_x, &pt_ws_y, &pt_ws_z})
            *w = Clampf(*w, 0.1f, 10);
        d.Float("_cell", pt_cell, 0, 1);
    } else {
        d.NotTaken("_type");
    }
}
