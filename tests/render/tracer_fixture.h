#pragma once

#include <cmath>
#include <memory>
#include <vector>

#include "platform/gl_window.h"
#include "platform/view.h"
#include "render/path_tracer.h"
#include "scene/layer.h"
#include "scene/model.h"
#include "scene/node.h"
#include "scene/palette.h"
#include "scene/scene.h"

// A scene of shape nodes under the root's group. Each model is placed by its
// transform (the model centred on its translation, as the editor places it).
struct SceneBuilder {
    std::shared_ptr<QD_Scene> scene = std::make_shared<QD_Scene>();

    SceneBuilder() { scene->NewRoot(); }

    std::shared_ptr<QD_XformNode> Add(const std::shared_ptr<QD_ShapeModel>& model, const QD_Transform& t)
    {
        auto shape = std::make_shared<QD_ShapeNode>(model);
        auto node = MakeXformNode(t, shape);
        auto group = AsGroupNode(scene->root->child);
        std::vector<std::shared_ptr<QD_XformNode>> list = group->children;
        list.push_back(node);
        group->SetChildren(list);
        return node;
    }
    // Brings the cached bounds up to date, as the document does after edits.
    QD_Scene* Get()
    {
        scene->root->child->boundsDirty = true;
        for (auto& c : AsGroupNode(scene->root->child)->children)
            c->child->boundsDirty = true;
        scene->root->child->UpdateBounds(false);
        return scene.get();
    }
};

// A solid box of one colour, sx x sy x sz.
inline std::shared_ptr<QD_ShapeModel> SolidModel(int sx, int sy, int sz, int colour)
{
    auto m = std::make_shared<QD_ShapeModel>(LRV_Vec3i(sx, sy, sz));
    m->Fill(colour);
    return m;
}

inline QD_Transform Translation(int x, int y, int z)
{
    QD_Transform t;
    t.t[0] = x, t.t[1] = y, t.t[2] = z;
    return t;
}

// A perspective camera at eye looking at target, z up.
inline R_View LookAt(const LRV_Vec3f& eye, const LRV_Vec3f& target, bool ortho = false, float halfHeight = 1)
{
    R_View v;
    v.position = eye;
    v.axisZ = (eye - target).Normalized();
    v.axisX = LRV_Vec3f(0, 0, 1).Cross(v.axisZ).Normalized();
    v.axisY = v.axisZ.Cross(v.axisX);
    v.orthographic = ortho;
    v.halfExtent = LRV_Vec3f(halfHeight, halfHeight, 1);
    return v;
}

// A GL window with a path tracer whose GL state is up, its volumes held to
// the small test budgets.
// The target's texels as RGBA floats, bottom row first.
inline std::vector<float> ReadTarget(const QD_RenderTarget& t)
{
    std::vector<float> px(size_t(t.texture.size[0]) * size_t(t.texture.size[1]) * 4);
    GLEntryTable::glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, t.texture.id);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_FLOAT, px.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    return px;
}

class TracerGL : public GLWindow {
protected:
    static constexpr QD_VolumeBudget kBudget{16, 16};

    void SetUp() override
    {
        GLWindow::SetUp();
        if (HasFatalFailure())
            return;
        tracer = std::make_unique<QD_PathTracer>();
        tracer->InitGL();
        // A grey default palette: colour i is (i, i, i).
        std::vector<LRV_RGBA8> grey(255);
        for (int i = 1; i < 256; ++i)
            grey[size_t(i - 1)] = LRV_RGBA8(uint8_t(i), uint8_t(i), uint8_t(i), 255);
        tracer->SetPaletteColors(1, 255, grey.data());
    }
    void TearDown() override
    {
        tracer.reset();
        GLWindow::TearDown();
    }

    // Uploads the scene, maps the materials and builds the programs.
    void Prepare(const QD_Scene* scene, int w, int h)
    {
        tracer->UploadScene(scene, kBudget);
        tracer->SetImageSize(w, h);
        tracer->PrepareMaterialsAndShader();
    }

    // Draws n trace samples of the whole image into a target, seeding the
    // pixels from the given random texture (the tracer's own by default).
    void Trace(QD_RenderTarget& target, int n, bool fast = false, const R_Texture* random = nullptr)
    {
        const R_Texture& noise = random ? *random : tracer->m_texRand;
        const LRV_Vec2i size(target.width, target.height);
        GLEntryTable::glBindFramebuffer(GL_FRAMEBUFFER, target.fbo);
        glViewport(0, 0, size[0], size[1]);
        tracer->BeginTracePass(tracer->m_traceProgram, noise, fast);
        for (int i = 0; i < n; ++i)
            tracer->DrawSamplePass(tracer->m_traceProgram, target, size, LRV_Vec2i(0, 0), size);
        tracer->EndTracePass(noise);
        GLEntryTable::glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, kSize, kSize);
    }

    static std::vector<float> Read(const QD_RenderTarget& t) { return ReadTarget(t); }

    std::unique_ptr<QD_PathTracer> tracer;
};

// Mean absolute difference of the colour channels of two pictures.
inline double MeanAbsDiff(const std::vector<float>& a, const std::vector<float>& b)
{
    double sum = 0;
    size_t n = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (i % 4 != 3) {
            sum += std::fabs(double(a[i]) - double(b[i]));
            ++n;
        }
    return n ? sum / double(n) : 0;
}

// Pearson correlation, over every pair of horizontal neighbours, of the
// luminance errors of a w x h picture of RGBA floats against a reference:
// near 0 for independent pixel noise, near 1 when neighbours share it.
inline double NeighbourErrorCorrelation(const std::vector<float>& px, const std::vector<float>& ref, int w, int h)
{
    const auto error = [&](int x, int y) {
        const size_t i = (size_t(y) * size_t(w) + size_t(x)) * 4;
        double e = 0;
        const double weights[3] = {0.2126, 0.7152, 0.0722};
        for (int c = 0; c < 3; ++c)
            e += weights[c] * (double(px[i + size_t(c)]) - double(ref[i + size_t(c)]));
        return e;
    };
    double sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0, n = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x + 1 < w; ++x) {
            const double a = error(x, y), b = error(x + 1, y);
            sa += a, sb += b, saa += a * a, sbb += b * b, sab += a * b, n += 1;
        }
    if (n == 0)
        return 1.0;
    const double cov = sab / n - (sa / n) * (sb / n);
    const double va = saa / n - (sa / n) * (sa / n), vb = sbb / n - (sb / n) * (sb / n);
    return va > 0 && vb > 0 ? cov / std::sqrt(va * vb) : 1.0;
}
