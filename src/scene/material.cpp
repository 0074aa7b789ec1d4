#include "scene/material.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/text.h"

const char* const QD_MaterialTypeNames[7] = {"_diffuse", "_emit", "_blend", "_metal", "_glass", "_media", nullptr};
const char* const QD_MediaTypeNames[5] = {"_absorb", "_scatter", "_emit", "_sss", nullptr};
const char* const QD_MaterialParamKeys[11] = {"_trans", "_metal", "_rough", "_ri", "_sp", "_g",
                                              "_d",     "_emit",  "_flux",  "_ldr", nullptr};

namespace {

// Value of a parameter that WriteMaterialDict leaves out.
float NeutralValue(int i)
{
    return (i == kMtlRi || i == kMtlSp) ? 1.0f : 0.0f;
}

qd_mtl_t NeutralMaterial()
{
    qd_mtl_t m;
    m.type = 0;
    m.mediaType = 0;
    for (int i = 0; i < kMtlParamCount; ++i)
        m.params[i] = NeutralValue(i);
    return m;
}

// The shortest of "%g" and its longer forms (up to the nine digits that
// hold every float) that the reader takes back as v, offset being added to
// the number read ("_ior" holds ri - 1).
std::string FloatText(float v, float offset = 0.0f)
{
    char buf[64];
    for (int digits = 6; digits < 9; ++digits) {
        std::snprintf(buf, sizeof buf, "%.*g", digits, double(v));
        float back = 0.0f;
        if (ParseFloat(buf, &back) && back + offset == v + offset)
            return buf;
    }
    std::snprintf(buf, sizeof buf, "%.9g", double(v));
    return buf;
}

// -ln(1 - 0.4 x) limited to 0..0.1; the older model's attenuation.
float LegacyDensity(float x)
{
    float d = -std::log(1.0f - 0.4f * x);
    if (std::isnan(d))
        return 0.1f; // 1 - 0.4 x below 0: beyond the densest value
    return d < 0.0f ? 0.0f : std::min(0.1f, d);
}

} // namespace

qd_mtl_t DefaultMaterial(int index)
{
    qd_mtl_t m = NeutralMaterial();
    if (index == 0) {
        m.type = 5;
        return m;
    }
    m.params[kMtlRough] = 0.1f;
    m.params[kMtlRi] = 1.3f;
    m.params[kMtlSp] = 1.0f;
    m.params[kMtlD] = 0.05f;
    return m;
}

QD_Material::QD_Material() : records(kCount)
{
    SetDefaults();
}

void QD_Material::SetDefaults()
{
    records.resize(kCount);
    for (int i = 0; i < kCount; ++i)
        records[size_t(i)] = DefaultMaterial(i);
}

namespace {

// Every parameter into its finite range; a NaN takes its neutral value.
void ClampParams(float* p)
{
    for (int i = 0; i < kMtlParamCount; ++i)
        if (std::isnan(p[i]))
            p[i] = NeutralValue(i);
    for (int i : {kMtlTrans, kMtlMetal, kMtlRough, kMtlEmit, kMtlLdr})
        p[i] = std::clamp(p[i], 0.0f, 1.0f);
    p[kMtlRi] = std::clamp(p[kMtlRi], 1.0f, kMaxMaterialRi);
    p[kMtlSp] = std::clamp(p[kMtlSp], 0.0f, kMaxMaterialSp);
    p[kMtlD] = std::clamp(p[kMtlD], 0.0f, kMaxMaterialD);
    p[kMtlFlux] = std::clamp(p[kMtlFlux], 0.0f, kMaxMaterialFlux);
    p[kMtlG] = std::clamp(p[kMtlG], -0.9f, 0.9f);
}

} // namespace

void ValidateMaterial(qd_mtl_t& m, int index)
{
    if (uint32_t(m.type) > 5)
        m.type = 0;
    if (uint32_t(m.mediaType) > 3)
        m.mediaType = 0;
    ClampParams(m.params);
    if (index == 0)
        m = DefaultMaterial(0);
    else if (index == 256 && m.type != 0 && m.type != 3)
        m.type = 0;
}

bool IsDefaultMaterial(const qd_mtl_t& record, int index)
{
    qd_mtl_t m = record;
    ValidateMaterial(m, index);
    const qd_mtl_t d = DefaultMaterial(index);
    if (m.type != d.type || m.mediaType != d.mediaType)
        return false;
    for (int i = 0; i < kMtlParamCount; ++i)
        if (m.params[i] != d.params[i])
            return false;
    return true;
}

void WriteMaterialDict(const qd_mtl_t& record, std::vector<std::pair<std::string, std::string>>& out)
{
    // Only what the reader takes back: a value out of range (or not a
    // number) is written as the reader would have clamped it.
    qd_mtl_t m = record;
    ClampParams(m.params);
    if (m.type != 0 && uint32_t(m.type) <= 5)
        out.emplace_back("_type", QD_MaterialTypeNames[m.type]);
    if (m.mediaType != 0 && uint32_t(m.mediaType) <= 3) {
        out.emplace_back("_media_type", QD_MediaTypeNames[m.mediaType]);
        out.emplace_back("_media", std::to_string(m.mediaType));
    }
    for (int i = 0; i < kMtlParamCount; ++i) {
        const float v = m.params[i];
        if (v == NeutralValue(i))
            continue;
        if (i == kMtlTrans)
            out.emplace_back("_alpha", FloatText(v));
        if (i == kMtlRi)
            out.emplace_back("_ior", FloatText(v - 1.0f, 1.0f));
        out.emplace_back(QD_MaterialParamKeys[i], FloatText(v));
    }
}

namespace {

// The values of one material dictionary; each that is not taken as written
// is added to the caller's list once.
class MaterialValues {
public:
    MaterialValues(const LRV_Dict& dict, std::vector<std::string>* notTaken) : m_dict(dict), m_notTaken(notTaken) {}

    const std::string* Find(const char* key) const
    {
        auto it = m_dict.find(key);
        return it == m_dict.end() ? nullptr : &it->second;
    }
    // The number of the key's value, or of its first part.
    bool Float(const char* key, float* out)
    {
        const std::string* text = Find(key);
        if (!text)
            return false;
        const bool read = ParseFloat(*text, out);
        if (!read || !NumbersReadWhole(*text, 1, false))
            NotTaken(key);
        return read;
    }
    // The index of the key's value among the names; -1 (said) for another.
    int Name(const char* key, const char* const* names, const char* other = nullptr)
    {
        const std::string* text = Find(key);
        const int i = text ? FindStringIndexNoCase(names, text->c_str()) : -1;
        if (text && i < 0 && !(other && *text == other))
            NotTaken(key);
        return i;
    }
    void NotTaken(const char* key)
    {
        if (m_notTaken && std::find(m_notTaken->begin(), m_notTaken->end(), key) == m_notTaken->end())
            m_notTaken->emplace_back(key);
    }

private:
    const LRV_Dict& m_dict;
    std::vector<std::string>* m_notTaken;
};

} // namespace

void ReadMaterialDict(qd_mtl_t& m, const LRV_Dict& dict, int index, std::vector<std::string>* notTaken)
{
    m = NeutralMaterial();
    MaterialValues values(dict, notTaken);
    // "_plastic" is a type of the older model, read with its "_weight".
    m.type = values.Name("_type", QD_MaterialTypeNames, "_plastic");
    const std::string typeText = GetDictValue(dict, "_type");
    if (values.Find("_media_type"))
        m.mediaType = values.Name("_media_type", QD_MediaTypeNames);

    float v = 0.0f;
    for (int i = 0; i < kMtlParamCount; ++i)
        if (values.Float(QD_MaterialParamKeys[i], &v))
            m.params[i] = v;
    if (values.Float("_media", &v)) {
        // Rounded half away from zero after clamping: a value from a file
        // may lie far outside int. Out-of-range media become 0 below.
        m.mediaType = std::isfinite(v) ? int(std::round(std::clamp(v, -1.0f, 4.0f))) : -1;
        if (uint32_t(m.mediaType) > 3)
            values.NotTaken("_media");
    }
    if (values.Float("_alpha", &v))
        m.params[kMtlTrans] = v;
    if (values.Float("_ior", &v))
        m.params[kMtlRi] = v + 1.0f;

    float w = 0.0f;
    if (values.Float("_weight", &w)) {
        switch (m.type) {
        case 1:
            m.params[kMtlEmit] = w;
            break;
        case 3:
            m.params[kMtlMetal] = w;
            if (values.Float("_spec", &v))
                m.params[kMtlSp] = v + 1.0f;
            break;
        case 4:
            m.params[kMtlTrans] = w;
            if (values.Float("_att", &v))
                m.params[kMtlD] = LegacyDensity(v);
            m.mediaType = 0;
            break;
        case 5:
            m.params[kMtlD] = LegacyDensity(w);
            m.mediaType = 1;
            break;
        default:
            if (typeText == "_plastic") {
                m.type = 3;
                m.params[kMtlMetal] = 0.0f;
                if (values.Float("_spec_p", &v))
                    m.params[kMtlRi] = v + 1.0f;
            }
            break;
        }
        float g0, g1, gw;
        const bool b0 = values.Float("_g0", &g0), b1 = values.Float("_g1", &g1), bw = values.Float("_gw", &gw);
        if (b0 && b1 && bw)
            m.params[kMtlG] = (g1 - g0) * gw + g0;
    }
    ValidateMaterial(m, index);
}
