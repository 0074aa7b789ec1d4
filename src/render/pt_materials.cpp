// The path tracer's palette and material tables and its emission table.

#include <algorithm>
#include <cmath>

#include "platform/texture.h"
#include "render/path_tracer.h"

namespace {

// The largest linear channel of a palette entry.
float MaxLinear(const float c[4])
{
    // Alpha stays out because c[3] is no colour channel: it holds a / 255 at first and
    // -params[kMtlSp] once UploadMaterials has run.
    return std::max({c[0], c[1], c[2]});
}

void BindOnUnit0(const R_Texture& t)
{
    GLEntryTable::glActiveTexture(GL_TEXTURE0);
    glBindTexture(t.target, t.id);
}

} // namespace

void QD_PathTracer::SetPaletteColors(int first, int count, const LRV_RGBA8* colours)
{
    // A range that does not fit is dropped whole. Comparing count with the room left, rather than
    // adding first + count, keeps a huge count from overflowing int.
    if (!colours || first < 0 || first >= QD_PaletteEntries || count < 0 || count > QD_PaletteEntries - first)
        return;
    for (int k = 0; k < count; ++k) {
        const LRV_RGBA8 c = colours[k];
        float* lin = m_paletteLinear[first + k];
        // The raw bytes are kept so that SetGamma can derive the linear values again. At pt_gamma
        // 2.2 a channel of 128 gives (128 / 255)^2.2, about 0.22, while 0 and 255 give 0 and 1 at
        // any gamma.
        m_paletteRaw[first + k] = c;
        lin[0] = std::pow(c.r / 255.0f, pt_gamma);
        lin[1] = std::pow(c.g / 255.0f, pt_gamma);
        lin[2] = std::pow(c.b / 255.0f, pt_gamma);
        lin[3] = c.a / 255.0f;
    }
}

void QD_PathTracer::SetGamma(float gamma)
{
    // std::clamp would let a NaN through, so it becomes 1 first. The lower bound of 1 also keeps
    // the 1 / pt_gamma of the tone uniforms finite.
    pt_gamma = std::clamp(std::isnan(gamma) ? 1.0f : gamma, 1.0f, 5.0f);
    const std::vector<LRV_RGBA8> raw(m_paletteRaw + 1, m_paletteRaw + 256);
    SetPaletteColors(1, 255, raw.data());
    SetPaletteColors(QD_GroundEntry, 1, &pt_gd_col);
    SetPaletteColors(0, 1, &m_entry0Colour);
}

void QD_PathTracer::SetGroundColor(const LRV_RGBA8& colour)
{
    pt_gd_col = colour;
    SetPaletteColors(QD_GroundEntry, 1, &colour);
}

void QD_PathTracer::SetMaterial(int index, const qd_mtl_t& record)
{
    std::vector<qd_mtl_t>& r = m_materials->records;
    const int n = int(r.size());
    // An index outside the table, such as -1, stands for all materials: the record goes to 1 ..
    // QD_GroundEntry and entry 0 keeps its own. An index inside, 0 included, changes one entry.
    if (index < 0 || index >= n) {
        for (int i = 1; i <= QD_GroundEntry && i < n; ++i) {
            r[size_t(i)] = record;
            ValidateMaterial(r[size_t(i)], i);
        }
        return;
    }
    r[size_t(index)] = record;
    ValidateMaterial(r[size_t(index)], index);
}

// Weights each bucket (material times 6 plus direction) by face count, brightness and face area,
// then turns the weights into running sums. Skipped entries are not written and the resizes below
// only add elements, so the zeros must come from PrepareMaterialsAndShader. Without cube nothing
// is filled and the total stays 0.
void QD_PathTracer::BuildEmissionTable()
{
    const QD_PT_Scene& s = *scene;
    if (!s.cube)
        return;
    if (m_emissionScale.size() < 256)
        m_emissionScale.resize(256, 0.0f);
    if (m_emissionTable.size() < size_t(QD_FaceBuckets))
        m_emissionTable.resize(QD_FaceBuckets, 0.0);
    // Face areas by direction under the world scale.
    const double area[3] = {double(pt_ws_y) * pt_ws_z, double(pt_ws_x) * pt_ws_z, double(pt_ws_x) * pt_ws_y};
    for (int i = 1; i < 256; ++i) {
        const qd_mtl_t& m = m_materials->records[size_t(i)];
        const float L = MaxLinear(m_paletteLinear[i]);
        if (!(L > 0) || m.type != 1 || !(m.params[kMtlFlux] > 0))
            continue;
        // For kMtlFlux 1 and kMtlEmit 0.5 the scale is 10 * 1.5 + 1 = 16.
        const float scale = std::pow(10.0f, m.params[kMtlFlux]) * (m.params[kMtlEmit] * 3) + 1;
        m_emissionScale[size_t(i)] = scale;
        const double w = double(L) * scale;
        for (int d = 0; d < 6; ++d) {
            // The face counts are running sums by now; a bucket's own count is
            // the difference to the one before.
            const int n = s.FaceCount(i * 6 + d);
            // Directions 2k and 2k + 1 share an area. With a world scale of (1, 2, 3), d = 4 uses
            // area[2] = 1 * 2, so 10 faces of weight 3 add 60.
            if (n > 0)
                m_emissionTable[size_t(i * 6 + d)] = n * w * area[d / 2];
        }
    }
    // Weights 0, 4, 0, 6 become 0, 4, 4, 10: an empty bucket spans no interval, and the last entry
    // is the total that MapMaterial and ComputeOptionMask read.
    for (size_t k = 1; k < m_emissionTable.size(); ++k)
        m_emissionTable[k] += m_emissionTable[k - 1];
}

void QD_PathTracer::MapMaterial(int i, const qd_mtl_t& m, float A[4], float B[4])
{
    auto set = [](float v[4], float x, float y, float z, float w) {
        v[0] = x, v[1] = y, v[2] = z, v[3] = w;
    };
    if (i == 0) {
        set(A, 1, 0, 0, 0);
        set(B, 0, 0, 0, 0);
        return;
    }
    const float* p = m.params;
    if (m.type == 1) {
        const float e = p[kMtlEmit] * 3;
        const float stored = i < int(m_emissionScale.size()) ? m_emissionScale[size_t(i)] : 0.0f;
        // The stored scale is 0 where the table skipped the material. Scenes without cube have no
        // table, so with pt_jit on the flux is worked out here.
        float s = stored > 0 ? stored : e + 1;
        if (!scene->cube && pt_jit != 0)
            s = std::pow(10.0f, p[kMtlFlux]) * e + 1;
        // A[2] below is L * stored / T, which is a bucket's share of the total divided by its face
        // count and face area.
        const double T = m_emissionTable.empty() ? 0.0 : m_emissionTable.back();
        const float L = i < QD_PaletteEntries ? MaxLinear(m_paletteLinear[i]) : 0.0f;
        set(A, s + 8, p[kMtlLdr] > 0 ? p[kMtlLdr] * 3 + 1 : s, T > 0 ? float(L * stored / T) : 0.0f, 0);
        set(B, -2, 0, 0, 0);
        m_kinds.emissive = true;
        return;
    }

    int media = m.mediaType;
    float d = p[kMtlD];
    const float g = p[kMtlG];
    // The place of d in B tells the media apart: w for types 1 and 3, y for 2, z for the rest.
    // Type 3 also has -2 where the others keep g.
    if (d <= 0)
        set(B, 0, 0, 0, 0);
    else if (media == 3)
        set(B, -2, 0, 0, d);
    else if (media == 2)
        set(B, g, d, 0, 0);
    else if (media == 1)
        set(B, g, 0, 0, d);
    else
        set(B, g, 0, d, 0);

    const float rough = p[kMtlRough] * 0.15f;
    set(A, p[kMtlTrans], p[kMtlRi] - 1, rough * rough, p[kMtlMetal]);
    if (i == QD_GroundEntry) {
        A[0] = 0;
        set(B, 0, 0, 0, 0);
        media = 0;
        d = 0;
    }
    switch (m.type) {
    case 0: // diffuse
        A[0] = A[1] = A[3] = 0;
        media = 0;
        d = 0;
        break;
    case 3: // metal
        A[0] = 0;
        media = 0;
        d = 0;
        break;
    case 4: A[3] = 0; break;              // glass
    case 5: set(A, 1, 0, 0, 0); break;    // media
    default: break;                       // blend
    }
    if (A[3] >= 1)
        A[0] = A[1] = 0;
    // An opaque material carries no medium. Clearing B here also keeps m_kinds.scatter from being
    // raised for it.
    if (A[0] <= 0) {
        A[0] = 0;
        set(B, -2, 0, 0, 0);
        media = 0;
        d = 0;
    }
    // A fully transmitting material without index step or metal has no use for roughness, so A[2]
    // becomes a marker: -1 without a medium, 0 with one.
    if (A[0] >= 1 && A[1] <= 0 && A[3] <= 0 && media != 3)
        A[2] = d <= 0 ? -1.0f : 0.0f;
    if (A[1] <= 0 && (A[0] <= 0 || media == 3))
        A[1] = -1;
    // The sign marks media type 3: a transmission of 0.5 is stored as -0.5 there and as about
    // 0.707 otherwise. This has to follow the tests above, which read A[0] as plain transmission.
    A[0] = media == 3 ? -std::sqrt(A[0] / 2) : std::sqrt(A[0]);

    if (A[3] > 0)
        m_kinds.metal = true;
    if (A[1] > 0)
        m_kinds.dielectric = true;
    if (A[0] > 0)
        m_kinds.alpha = true;
    if (A[0] < 0)
        m_kinds.sss = true;
    if (B[3] > 0)
        m_kinds.scatter = true;
}

void QD_PathTracer::UploadMaterials()
{
    m_kinds = QD_MaterialKinds();
    std::vector<float> texels(size_t(2) * QD_PaletteEntries * 4, 0.0f);
    const QD_PT_Scene& s = *scene;
    for (int i = 0; i <= QD_GroundEntry; ++i) {
        // Materials absent from the volume keep zero texels and raise no kind, so they add no
        // shader switch.
        if (i != 0 && i != QD_GroundEntry && s.histogram[i] <= 0)
            continue;
        float* row = texels.data() + size_t(i) * 8;
        MapMaterial(i, m_materials->records[size_t(i)], row, row + 4);
    }
    const int origin[3] = {0, 0, 0};
    const int materialSize[3] = {2, QD_PaletteEntries, 1};
    if (m_texMaterial.id != 0) {
        BindOnUnit0(m_texMaterial);
        m_texMaterial.SetSubImage(origin, materialSize, GL_RGBA, GL_FLOAT, texels.data());
        glBindTexture(m_texMaterial.target, 0);
    }
    // The fourth palette channel is reused for a material parameter. SetPaletteColors writes a /
    // 255 there again, so this must run before each palette upload.
    for (int e = 0; e <= QD_GroundEntry; ++e)
        m_paletteLinear[e][3] = -m_materials->records[size_t(e)].params[kMtlSp];
    const int paletteSize[3] = {QD_GroundEntry + 1, 1, 1};
    if (m_texPalette.id != 0) {
        BindOnUnit0(m_texPalette);
        m_texPalette.SetSubImage(origin, paletteSize, GL_RGBA, GL_FLOAT, m_paletteLinear[0]);
        glBindTexture(m_texPalette.target, 0);
    }
}

// The order matters: the emission table needs cleared arrays, MapMaterial needs the finished
// table, and the option mask depends on the table's total and on m_kinds.
void QD_PathTracer::PrepareMaterialsAndShader()
{
    InitGL();
    m_emissionScale.assign(256, 0.0f);
    m_emissionTable.assign(QD_FaceBuckets, 0.0);
    BuildEmissionTable();
    UploadMaterials();
    BuildShader(false);
}
