// The path tracer's scene upload, fixed tables and environment image.

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/image.h"
#include "base/log.h"
#include "platform/texture.h"
#include "render/path_tracer.h"
#include "scene/layer.h"
#include "scene/model.h"
#include "scene/node.h"
#include "scene/node_iterator.h"
#include "scene/scene.h"

namespace {

// Gives null for a code it does not list; ReportGLErrors then prints the number alone.
const char* GLErrorName(GLenum e)
{
    switch (e) {
    case GL_INVALID_ENUM: return "GL_INVALID_ENUM";
    case GL_INVALID_VALUE: return "GL_INVALID_VALUE";
    case GL_INVALID_OPERATION: return "GL_INVALID_OPERATION";
    case GL_STACK_OVERFLOW: return "GL_STACK_OVERFLOW";
    case GL_STACK_UNDERFLOW: return "GL_STACK_UNDERFLOW";
    case GL_OUT_OF_MEMORY: return "GL_OUT_OF_MEMORY";
    default: return nullptr;
    }
}

// Errors left over from earlier GL work are not the upload's.
void DrainGLErrors()
{
    // One glGetError call returns and clears a single flag, and several may be set, hence the
    // loop.
    for (int i = 0; i < 64 && glGetError() != GL_NO_ERROR; ++i) {
    }
}

} // namespace

// Prints and clears the pending errors and tells whether there were any. UploadScene drains older
// errors first, so a true result there means that its own upload failed.
bool ReportGLErrors()
{
    bool any = false;
    // A lost context keeps reporting; a bounded loop cannot hang on it.
    for (int i = 0; i < 64; ++i) {
        const GLenum e = glGetError();
        if (e == GL_NO_ERROR)
            break;
        any = true;
        if (const char* name = GLErrorName(e))
            std::printf("[GL:Error] : %s : 0x%.4x : %s\n", "", unsigned(e), name);
        else
            std::printf("[GL:Error] : %s : 0x%.4x\n", "", unsigned(e));
    }
    std::fflush(stdout);
    return any;
}

// Tries the cheapest way first: refresh the edited regions, then refill and send the bricks that
// differ, then build everything. A step that returns false hands over to the next, so a failed
// refresh is no error. An absent or empty scene, a refused size or a GL error ends with a small
// empty volume in place of the old one.
void QD_PathTracer::UploadScene(const QD_Scene* sceneDoc, const QD_VolumeBudget& budget)
{
    QD_PT_Scene& s = *scene;
    GLint maxSide = 0;
    glGetIntegerv(GL_MAX_3D_TEXTURE_SIZE, &maxSide);
    // Megabytes to bytes, widened before the shift: 4096 MB is 2^32 bytes, too many for 32 bits. A
    // negative budget counts as 0.
    const int64_t sparseBudget = int64_t(std::max(budget.sparseMB, 0)) << 20;

    auto uploadEmpty = [&] {
        // Forgetting the models makes the next RefreshSceneRegion of a scene with models fail its
        // count test, so edits are never applied on top of the empty volume.
        m_sceneModels.clear();
        // Leaves room for the margin on both sides within 32 cells: a margin of 1 gives a box of
        // 30.
        const int e = 32 - 2 * s.margin;
        s.Resize(QD_IntBox(LRV_Vec3i(0, 0, 0), LRV_Vec3i(e, e, e)), sparseBudget, maxSide);
        s.Upload();
    };

    const std::shared_ptr<QD_XformNode> root = sceneDoc ? sceneDoc->root : nullptr;
    if (!root || !root->child || !IsGroupNode(root->child.get()))
        return uploadEmpty();

    const QD_Transform rootTransform = QD_PackedTransform::ToTransform(root->transform);
    QD_IntBox box = root->child->contentBox;
    if (box.IsValid()) {
        // Rotation comes before translation, as the box is given in the root's own space. The sum
        // is taken in 64 bits and saturated: 2147483000 + 1000 stops at the largest int32 instead
        // of wrapping to a negative corner.
        box = QD_IntBox::Rotated(rootTransform.r, box);
        for (int i = 0; i < 3; ++i) {
            box.min[i] = SaturateToInt32(int64_t(box.min[i]) + rootTransform.t[i]);
            box.max[i] = SaturateToInt32(int64_t(box.max[i]) + rootTransform.t[i]);
        }
    }
    s.FitWorldBox(box, budget.denseMB);
    if (box.IsEmpty())
        return uploadEmpty();
    std::vector<SceneModel> models = ListSceneModels(root, box);
    // After an edit only the bricks it changed are built and sent again:
    // the cells the edits name when they say, else those whose values the
    // scene gives anew.
    if (!m_wholeSceneUploads && (RefreshSceneRegion(models, box, sparseBudget, maxSide) ||
                                 (s.BeginRefresh(box, sparseBudget, maxSide) && FillSceneVolume(models) &&
                                  s.FinishRefresh()))) {
        DrainGLErrors();
        s.UploadChanges();
        // Recorded only with an upload, because the next RefreshSceneRegion compares against this
        // list to learn what the volume holds.
        m_sceneModels = std::move(models);
        // After a failed upload the texture's content is unknown, so it is replaced by the empty
        // volume, which also clears the list just stored.
        if (ReportGLErrors())
            uploadEmpty();
        return;
    }
    // Otherwise the whole build below.
    if (!s.Resize(box, sparseBudget, maxSide))
        return uploadEmpty();
    // A scene larger than the sparse pool still uploads: the bricks that do
    // not fit are dropped, and the user is told.
    if (!FillSceneVolume(models))
        LogError("%s", "Not enough memory");
    DrainGLErrors();
    s.Upload();
    m_sceneModels = std::move(models);
    if (ReportGLErrors())
        uploadEmpty();
}

// Walks the tree and returns the visible models that touch the box, each with its world placement.
// The order of the list matters: RefreshSceneRegion compares two lists entry by entry.
std::vector<QD_PathTracer::SceneModel> QD_PathTracer::ListSceneModels(const std::shared_ptr<QD_XformNode>& root,
                                                                      const QD_IntBox& box)
{
    std::vector<SceneModel> models;
    QD_TransformNodeIterator it(root, QD_Transform());
    while (!it.Done()) {
        const QD_XformNode& node = *it.Current();
        const QD_Transform& world = it.World();
        bool skip = node.hidden || (node.layer && node.layer->hidden) || !node.child ||
                    node.child->contentBox.IsEmpty();
        // Runs only when the first test passed, since it reads the child that may be null.
        if (!skip)
            skip = !QD_IntBox::Transformed(world, node.child->contentBox).Intersects(box);
        if (skip) {
            // Must come before Next: a hidden or distant group is left out with everything below
            // it.
            it.SkipChildren();
            it.Next();
            continue;
        }
        if (IsShapeNode(node.child.get())) {
            const std::shared_ptr<const QD_ShapeNode> shape = std::static_pointer_cast<const QD_ShapeNode>(node.child);
            if (shape->model) {
                // Moves the model's middle to the node's origin. The division is whole, so sizes 4
                // and 5 are both moved by -2.
                QD_Transform centre;
                for (int i = 0; i < 3; ++i)
                    centre.t[i] = -(shape->model->size[i] / 2);
                models.push_back(SceneModel{it.Current(), shape, shape->model, shape->model->size,
                                            QD_Transform::Multiply(world, centre)});
            }
        }
        it.Next();
    }
    return models;
}

// Goes on after a model that does not fit, so the result is as full as the pool allows. A model
// deleted since it was listed is skipped and does not count as a failure.
bool QD_PathTracer::FillSceneVolume(const std::vector<SceneModel>& models)
{
    bool fits = true;
    for (const SceneModel& m : models)
        if (const std::shared_ptr<const QD_Model> model = m.model.lock())
            if (!scene->AddModel(*model, m.placed))
                fits = false;
    return fits;
}

// Rebuilds only the cells that edits name. It first compares the models with those of the last
// upload and gathers the changed boxes, then opens the refresh and adds each model that reaches
// one of them. False means that this way does not apply, and the caller falls back to a fuller
// one.
bool QD_PathTracer::RefreshSceneRegion(const std::vector<SceneModel>& models, const QD_IntBox& box,
                                       int64_t sparseBudget, int maxTextureSide)
{
    QD_PT_Scene& s = *scene;
    if (models.size() != m_sceneModels.size())
        return false;
    // Per model: the cells changed since it was baked (volume cells) and
    // where its list holds them.
    struct Change {
        std::vector<QD_IntBox> cells;
        QD_IntBox placed;
        int32_t first = 0, last = -1;
    };
    std::vector<Change> changes(models.size());
    std::vector<QD_IntBox> region;
    std::vector<size_t> owner;
    for (size_t i = 0; i < models.size(); ++i) {
        const SceneModel& now = models[i];
        const SceneModel& was = m_sceneModels[i];
        // The lists must agree in nodes, sizes and placement. A moved or resized model also
        // changes the cells it left, which no edit names.
        if (!SameOwner(now.xform, was.xform) || !SameOwner(now.shape, was.shape) || now.size != was.size ||
            !(now.placed == was.placed))
            return false;
        Change& c = changes[i];
        c.placed = s.PlacedCells(now.placed, QD_IntBox(LRV_Vec3i(0, 0, 0), now.size));
        // The same model object means no edit. Its placed box is still kept, since it may overlap
        // a neighbour's changed cells and must then be written there again.
        if (SameOwner(now.model, was.model))
            continue;
        const std::shared_ptr<const QD_ShapeNode> shape = now.shape.lock();
        // If the shape cannot say what changed since the model last uploaded, the whole regional
        // refresh is given up.
        if (!shape || !shape->ChangedSince(was.model, c.cells, c.first, c.last))
            return false;
        for (const QD_IntBox& b : c.cells) {
            const QD_IntBox cells = s.PlacedCells(now.placed, b);
            // Changes that fall outside the volume are dropped. region and owner grow together, so
            // region[k] comes from model owner[k].
            if (cells.IsValid()) {
                region.push_back(cells);
                owner.push_back(i);
            }
        }
    }
    if (!s.BeginRegionRefresh(box, sparseBudget, maxTextureSide, region))
        return false;
    for (size_t i = 0; i < models.size(); ++i) {
        const std::shared_ptr<const QD_Model> model = models[i].model.lock();
        const Change& c = changes[i];
        // A model whose only region is its own change reads only the list
        // range of that change; any other that reaches the region reads its
        // whole list (the scene writes only inside the region).
        bool reached = false, others = false;
        // Say model 0 was edited and model 1 overlaps that region: model 0 meets only its own
        // region and may read the short range, while model 1 meets a region owned by 0 and reads
        // its whole list.
        for (size_t k = 0; k < region.size(); ++k)
            if (c.placed.Intersects(region[k])) {
                reached = true;
                others = others || owner[k] != i;
            }
        if (!model || !reached)
            continue;
        // The range belongs to a single box, so several boxes, or a last of -1 for no range, mean
        // reading everything.
        if (!others && c.last >= 0 && c.cells.size() == 1)
            s.AddModel(*model, models[i].placed, c.cells[0], c.first, c.last);
        else
            s.AddModel(*model, models[i].placed);
    }
    return s.FinishRefresh();
}

void QD_PathTracer::CreateTables()
{
    const int paletteSize[3] = {QD_PaletteEntries, 1, 1};
    // Null data reserves the texture without filling it; only the ground entry and entry 0 are set
    // here, the rest is undefined until colours are sent.
    m_texPalette.SetImage(GL_TEXTURE_1D, GL_RGBA32F, paletteSize, GL_RGBA, GL_FLOAT, nullptr);
    SetTextureParams(m_texPalette, GL_REPEAT, GL_REPEAT, GL_REPEAT, GL_NEAREST);
    SetPaletteColors(QD_GroundEntry, 1, &pt_gd_col);
    SetPaletteColors(0, 1, &m_entry0Colour);

    // Two texels of four floats for each palette entry, zeroed so that no material is read
    // undefined.
    const std::vector<float> zeros(size_t(2) * QD_PaletteEntries * 4, 0.0f);
    const int materialSize[3] = {2, QD_PaletteEntries, 1};
    m_texMaterial.SetImage(GL_TEXTURE_2D, GL_RGBA32F, materialSize, GL_RGBA, GL_FLOAT, zeros.data());
    SetTextureParams(m_texMaterial, GL_REPEAT, GL_REPEAT, GL_REPEAT, GL_NEAREST);

    // One row of four texels for each of the 256 codes, read with nearest filtering because
    // neighbouring codes must not blend.
    const int lookupSize[3] = {4, 256, 1};
    m_texLookup.SetImage(GL_TEXTURE_2D, GL_RGBA8, lookupSize, GL_RGBA, GL_UNSIGNED_BYTE, CornerCodeTable());
    SetTextureParams(m_texLookup, GL_REPEAT, GL_REPEAT, GL_REPEAT, GL_NEAREST);

    ResetEnvironmentImage();
}

void QD_PathTracer::ResetEnvironmentImage()
{
    InitGL();
    // With both sums at 0, SetEnvironmentUniforms sends a brightness of 0.
    m_envTotal = 0;
    m_envIntegral = 0;
    const int size[3] = {2, 1, 1};
    const uint8_t black[8] = {0, 0, 0, 255, 0, 0, 0, 255};
    m_texEnv.SetImage(GL_TEXTURE_2D, GL_RGBA8, size, GL_RGBA, GL_UNSIGNED_BYTE, black);
    SetTextureParams(m_texEnv, GL_REPEAT, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE, GL_LINEAR);
    const float zero[2] = {0, 0};
    m_texEnvTable.SetImage(GL_TEXTURE_2D, GL_R32F, size, GL_RED, GL_FLOAT, zero);
    SetTextureParams(m_texEnvTable, GL_REPEAT, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE, GL_NEAREST);
}

// Any image that cannot be used, by format, size or absence, leaves the black one, never the
// previous image.
void QD_PathTracer::SetEnvironmentImage(const LRV_Image& image)
{
    InitGL();
    GLint maxSide = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSide);
    if (!image.pixels || image.format != LRV_IMAGE_RGB32F || image.width <= 0 || image.height <= 0)
        return ResetEnvironmentImage();
    if (image.width > maxSide || image.height > maxSide) {
        LogError("environment image too large : %d x %d", image.width, image.height);
        return ResetEnvironmentImage();
    }
    const int size[3] = {image.width, image.height, 1};
    // This format stores three floats in 32 bits with a shared exponent and has no negative
    // values.
    m_texEnv.SetImage(GL_TEXTURE_2D, GL_RGB9_E5, size, GL_RGB, GL_FLOAT, image.pixels);
    SetTextureParams(m_texEnv, GL_REPEAT, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE, GL_LINEAR);
    std::vector<float> table;
    m_envIntegral = BuildEnvironmentTable(image.width, image.height, reinterpret_cast<const float*>(image.pixels),
                                          table);
    // The last running sum is the total that a random number is scaled by to pick a texel.
    m_envTotal = table.empty() ? 0.0 : double(table.back());
    m_texEnvTable.SetImage(GL_TEXTURE_2D, GL_R32F, size, GL_RED, GL_FLOAT, table.data());
    SetTextureParams(m_texEnvTable, GL_REPEAT, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE, GL_LINEAR);
}

// Fills table with running sums of each texel's brightest channel, row by row, and returns the
// integral of that brightness over the sphere. Only the integral is weighted by solid angle; the
// table is not. Unusable input gives an empty table and 0.
double BuildEnvironmentTable(int width, int height, const float* rgb, std::vector<float>& table)
{
    table.clear();
    if (width <= 0 || height <= 0 || !rgb)
        return 0;
    const size_t n = size_t(width) * size_t(height);
    table.resize(n);
    for (size_t i = 0; i < n; ++i) {
        // Negative or non-finite samples of a damaged file weigh nothing.
        const float v = std::max({rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]});
        table[i] = std::isfinite(v) && v > 0 ? v : 0.0f;
    }
    const double pi = 3.14159265358979323846;
    double integral = 0;
    for (int row = 0; row < height; ++row) {
        double rowSum = 0;
        for (int x = 0; x < width; ++x)
            rowSum += table[size_t(row) * size_t(width) + size_t(x)];
        // The cosine difference is the share of the sphere a row covers, small near the poles.
        // With height 2 and all samples 1, each row weighs 1, and the factor 2 pi / width below
        // makes the result 4 pi.
        integral += rowSum * (std::cos(row * pi / height) - std::cos((row + 1) * pi / height));
    }
    integral *= 2 * pi / width;
    // Runs after the integral, which needs the single values: 1, 0, 3 becomes 1, 1, 4, and a texel
    // of no weight repeats the sum before it.
    for (size_t i = 1; i < n; ++i)
        table[i] += table[i - 1];
    return integral;
}
