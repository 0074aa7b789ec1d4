/*
 * Turns the configured options and a caller's placement into one matrix and a winding flag, and
 * formats the header and vertex lines of an ASCII PLY file. Options must be read before
 * PrepareExport, which finds the pivot and has ComputeExportMatrix fold scale, axes and pivot into
 * m_matrix; an option changed later has no effect until that runs again. Apply and PrintVertex
 * then only read the matrix, which starts as all zeros and would put every vertex at the origin.
 */
#include "io/mesh_plugin.h"

#include "base/lexer.h"
#include "base/text.h"
#include "base/tree_document.h"
#include "editor/config_value.h"
#include "io/palette_image.h"
#include "io/text_output.h"
#include "scene/palette_model.h"

#include <algorithm>
#include <charconv>

void QD_MeshOptions::ReadOptions(const LRV_TreeNode& section)
{
    if (section.IsNil())
        return;
    ParseVec2(section.FindChild("tc_offset").GetText(), m_tcOffset);
    // Scratch for both three-number options: the members are written only after the text has
    // parsed.
    LRV_Vec3f v;
    if (ParseVec3(section.FindChild("sample_offset").GetText(), &v))
        std::copy_n(v.v, 3, m_sampleOffset);
    GetConfigInt(section.FindChild("cw"), &m_cw);
    GetConfigInt(section.FindChild("merge"), &m_merge);
    if (ParseFloat(section.FindChild("margin").GetText(), &m_margin))
        m_margin = std::clamp(m_margin, 0.0f, 1.0f);
    ParseFloat(section.FindChild("scale").GetText(), &m_scale);
    if (ParseVec3(section.FindChild("pivot").GetText(), &v))
        for (int i = 0; i < 3; ++i)
            m_pivot[i] = std::clamp(v[i], 0.0f, 1.0f);
    ParseAxis(section.FindChild("axis").GetText());
}

void QD_MeshOptions::ParseAxis(const std::string& text)
{
    int sign = 1, set = 0;
    // The limit on set also guards the three-element arrays, so a fourth axis letter is ignored.
    for (size_t i = 0; i < text.size() && set < 3; ++i) {
        const char c = LowerASCII(text[i]);
        if (c == '-') {
            sign = -1;
        } else if (c == '+') {
            sign = 1;
        } else if (c >= 'x' && c <= 'z') {
            m_axisIndex[set] = c - 'x';
            m_axisSign[set] = sign;
            ++set;
            sign = 1;
        }
    }
}

QD_Transform QD_Plugin_Mesh::AxisTransform() const
{
    QD_Transform a;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            a.r[3 * i + j] = 0;
        // ParseAxis stores only 0..2; the clamp keeps any other value of this public field inside
        // row i.
        a.r[3 * i + std::clamp(m_axisIndex[i], 0, 2)] = m_axisSign[i] < 0 ? -1 : 1;
        a.t[i] = m_axisOffset[i];
    }
    return a;
}

QD_Transform TurnedAboutCellCentres(const QD_Transform& t)
{
    QD_Transform out = t;
    // A mirrored row sums to -1 and gains (1 + 1) / 2 = 1: cell 0 spans 0..1, mirrors to -1..0 and
    // is moved back to 0..1. The sum of a signed permutation row is odd, so the division is exact.
    for (int i = 0; i < 3; ++i)
        out.t[i] += (1 - (t.r[3 * i] + t.r[3 * i + 1] + t.r[3 * i + 2])) / 2;
    return out;
}

void QD_Plugin_Mesh::ComputeExportMatrix(const QD_Transform* transform, const float pivot[3],
                                         QD_MeshVertices vertices)
{
    m_exportTransform = QD_Transform::Multiply(AxisTransform(), transform ? *transform : QD_Transform());
    if (vertices == QD_MeshVertices::CellSurfaces)
        m_exportTransform = TurnedAboutCellCentres(m_exportTransform);
    const int32_t* r = m_exportTransform.r;
    const long long det = (long long)r[0] * (r[4] * r[8] - r[5] * r[7]) -
                          (long long)r[1] * (r[3] * r[8] - r[5] * r[6]) +
                          (long long)r[2] * (r[3] * r[7] - r[4] * r[6]);
    // Mirroring reverses the apparent turn of a face, so it flips the winding; with m_cw at 1 the
    // two cancel, 1 ^ 1 = 0.
    m_flipWinding = (det < 0 ? 1 : 0) ^ m_cw;

    // S x T x P: scale, the transform, and the move of the pivot to the origin.
    for (int i = 0; i < 3; ++i) {
        // The pivot is folded into the translation as t - R pivot: with identity R, t = 0, scale 2
        // and pivot 5 the column holds -10, and v = 5 lands on 0.
        float t = float(m_exportTransform.t[i]);
        for (int j = 0; j < 3; ++j) {
            m_matrix[i][j] = m_scale * float(r[3 * i + j]);
            t -= float(r[3 * i + j]) * pivot[j];
        }
        m_matrix[i][3] = m_scale * t;
    }
    m_matrix[3][0] = m_matrix[3][1] = m_matrix[3][2] = 0.0f;
    m_matrix[3][3] = 1.0f;
}

void QD_Plugin_Mesh::PivotPoint(const char* options, const LRV_Vec3i& size, float pivot[3]) const
{
    // Stays 0 for null options, which puts the pivot at the origin.
    int centred = 0;
    if (options) {
        LRV_Lexer lex(options, 0);
        lex.ReadInt(&centred);
    }
    for (int i = 0; i < 3; ++i)
        pivot[i] = centred != 0 ? float(size[i]) * m_pivot[i] : 0.0f;
}

void QD_Plugin_Mesh::PrepareExport(const char* options, const QD_PaletteModel& model, const QD_Transform* transform,
                                   const LRV_Vec3f& offset, QD_MeshVertices vertices)
{
    float pivot[3];
    PivotPoint(options, model.model.size, pivot);
    // The vertices carry the same offset, so it cancels in v - pivot.
    for (int i = 0; i < 3; ++i)
        pivot[i] += offset[i];
    ComputeExportMatrix(transform, pivot, vertices);
}

LRV_Vec3f QD_Plugin_Mesh::Apply(const LRV_Vec3f& v) const
{
    LRV_Vec3f out;
    for (int i = 0; i < 3; ++i)
        out[i] = m_matrix[i][0] * v[0] + m_matrix[i][1] * v[1] + m_matrix[i][2] * v[2] + m_matrix[i][3];
    return out;
}

bool QD_Plugin_Mesh::PrintVertex(QD_TextOutput& out, const LRV_Vec3f& v, std::string_view colourText) const
{
    const LRV_Vec3f p = Apply(v);
    // No line break is added here, because colourText brings its own leading space and newline.
    out.Number(p[0]).Char(' ').Number(p[1]).Char(' ').Number(p[2]).Text(colourText);
    return out.Ok();
}

// The longest text, " 255 255 255\n", takes 13 of the 16 bytes. No terminating null is stored, so
// m_size is what delimits it.
QD_PlyColourTexts::QD_PlyColourTexts(const QD_Palette& palette)
{
    for (int i = 0; i < 256; ++i) {
        const LRV_RGBA8 c = PaletteColour(palette, i);
        char* p = m_text[i];
        char* const end = m_text[i] + sizeof m_text[i];
        for (const uint8_t channel : {c.r, c.g, c.b}) {
            *p++ = ' ';
            p = std::to_chars(p, end, int(channel)).ptr;
        }
        *p++ = '\n';
        m_size[i] = uint8_t(p - m_text[i]);
    }
}

bool PrintPlyHeader(QD_TextOutput& out, long long vertexCount, long long faceCount, const char* title)
{
    out.Print("ply\nformat ascii 1.0\n");
    if (title)
        out.Print("comment : %s\n", NameForTextLine(title).c_str()); // a name keeps to its line
    // The property order must match the fields PrintVertex writes, and readers rely on the count
    // to find where the vertices end.
    out.Print("comment : Quadrell @ Lorvane\n"
              "element vertex %lld\n"
              "property float x\n"
              "property float y\n"
              "property float z\n"
              "property uchar red\n"
              "property uchar green\n"
              "property uchar blue\n",
              vertexCount);
    // Zero still declares an empty face element; only a negative count omits it.
    if (faceCount >= 0)
        out.Print("element face %lld\nproperty list uchar int vertex_index\n", faceCount);
    return out.Print("end_header\n");
}
