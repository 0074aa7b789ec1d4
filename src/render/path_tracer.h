#pragma once

// The GPU path tracer. It owns every piece of its GPU state: the settings and
// tables (its QD_RenderSettings part), the scene volume, the four programs,
// the render targets and the random texture. The render actions drive it a
// frame at a time: upload the scene when its node is dirty, rebuild the
// programs when the option mask changed, draw trace and bloom samples into
// the accumulation and bloom targets, tone-map into the display target and
// draw that into the scene view.
//
// What comes from outside is handed in: the scene to bake (its frame and
// layer visibility already applied to its nodes), the memory budgets of the
// dense and sparse volumes, the camera (SetView) and the settings, which the
// settings registry and the render-settings dictionaries write into the
// fields named after their keys.
//
// GL life cycle: construct without a context; InitGL with the context
// current, which the tracer does itself on first use (the render actions'
// preparation, an environment image), so that a start-up that never renders
// makes none of its textures and targets; SetImageSize records the picture
// size and, once the GL state is up, re-creates the main targets;
// ReleaseCaches after a new scene has replaced the old one; the destructor
// gives the GL objects back, so it runs while the context is still current.

#include <array>
#include <string>
#include <vector>

#include "base/dg_node.h"
#include "editor/render_file_settings.h"
#include "render/pt_scene.h"
#include "render/render_settings.h"
#include "render/render_target.h"
#include "scene/material.h"
#include "scene/vox_file.h"

class LRV_Image;
class QD_Env;
class QD_Scene;
class QD_XformNode;
class QD_ShapeNode;
class QD_Model;
struct R_View;

// Memory the scene volume may use, in megabytes (powers of two, from the
// configuration's "dense_buffer" and "sparse_buffer").
struct QD_VolumeBudget {
    int denseMB = 256;
    int sparseMB = 256;
};

// Its settings part comes first, so that a pointer to the settings and a
// pointer to the tracer are the same address. As the environment's
// QD_IRenderFileSettings it is what scene files save and load: its material
// table, its render settings and the file name of its environment light.
class QD_PathTracer : public QD_RenderSettings, public QD_IRenderFileSettings {
public:
    static constexpr int kRandomSide = 2048;
    // Rows of the random texture handed to the driver at a time.
    static constexpr int kRandomBandRows = 64;

    QD_PathTracer();
    ~QD_PathTracer();

    int pt_spp = 1024; // samples-per-pixel limit
    LRV_Vec2i pt_image; // output size; 0 x 0 until SetImageSize

    QD_RenderTarget m_accum;   // GL_RGBA32F: running mean of the trace samples
    QD_RenderTarget m_bloom;   // GL_RGBA32F: running mean of the bloom samples
    QD_RenderTarget m_display; // GL_RGBA8: the tone-mapped picture
    QD_RenderTarget m_last;    // GL_RGBA8: the picture shown before a restart
    // GL_RGBA32F, half the picture's size rounded up: a quick picture traced
    // at a reduced size, before it is scaled up into the accumulation.
    QD_RenderTarget m_coarse;
    R_Texture m_texRand;       // 2048 x 2048 GL_R32F of uniform random numbers
    QD_RenderTarget m_filter;  // the denoised or photo picture
    int m_denoiseFlags = -1;   // bits 0 and 1 set by "denoise bind"; read by nothing
    LRV_Vec2i m_probeImage;    // the image size the probe maps points into
    QD_RenderTarget m_probe;   // 1 x 1 GL_RGBA32F
    LRV_DGNode m_sceneNode;    // dirty: the scene must be uploaded again
    // Every scene upload builds the whole volume, never only what changed
    // (the reference the refresh is held to).
    bool m_wholeSceneUploads = false;
    LRV_DGNode m_outputNode;   // dirty: the picture changed
    R_VertexBatch m_imageBatch;

    // --- GL start-up and release
    // The tables, the random texture, the probe target and the main targets
    // (when a picture size is set), with the main window's context current.
    // The first call does the work, later calls nothing; the tracer calls it
    // on first use.
    void InitGL();
    bool GLStarted() const { return m_glStarted; }
    // After a scene change: frees the scene volume's host grids and face list
    // and marks the scene node dirty.
    void ReleaseCaches();

    // --- Settings with side effects (the registry's callbacks call these)
    // "pt_image": clamps each side to 16..2048; also the probe's image size.
    // Re-creates the four main targets once the GL state is up (InitGL makes
    // them at the size recorded before).
    void SetImageSize(int width, int height);
    // "pt_spp": clamps to 64..100000; also the accumulation and bloom limits.
    void SetSampleLimit(int spp);
    // "pt_sv": the scene volume's sparse switch and margin.
    void SetSparse(bool on);
    // "pt_prim": the scene volume's primitive kind (0..5, else ignored).
    void SetPrimitive(int kind);
    // The camera the next samples are traced from.
    void SetView(const R_View& view);

    // --- Drawing into the scene view
    void DrawImage(const LRV_Rect& view, const R_Texture& texture);
    void DrawProgressBars(const LRV_Rect& view, float a, float b);

    // --- Scene volume
    void UploadScene(const QD_Scene* scene, const QD_VolumeBudget& budget);
    // A model a scene upload bakes: its nodes, the model and where its cells
    // land (model cells to world).
    struct SceneModel {
        std::weak_ptr<const QD_XformNode> xform;
        std::weak_ptr<const QD_ShapeNode> shape;
        std::weak_ptr<const QD_Model> model;
        LRV_Vec3i size;
        QD_Transform placed;
    };
    // The models of the scene under root that reach the box, in the order
    // they are written into the volume.
    static std::vector<SceneModel> ListSceneModels(const std::shared_ptr<QD_XformNode>& root, const QD_IntBox& box);
    // Writes them all; false when some did not fit.
    bool FillSceneVolume(const std::vector<SceneModel>& models);
    // Brings the volume up to date by writing again only the cells the
    // models' change records name since the last upload baked them. False,
    // with nothing changed, when the records do not reach that far back or
    // anything else (a node, a placement, a size) differs.
    bool RefreshSceneRegion(const std::vector<SceneModel>& models, const QD_IntBox& box, int64_t sparseBudget,
                            int maxTextureSide);
    // The models the volume holds (as the last upload baked them).
    std::vector<SceneModel> m_sceneModels;
    void CreateTables();
    void ResetEnvironmentImage();
    void SetEnvironmentImage(const LRV_Image& image);

    // --- Palette and materials
    void SetPaletteColors(int first, int count, const LRV_RGBA8* colours);
    void SetGamma(float gamma);
    void SetGroundColor(const LRV_RGBA8& colour);
    void SetMaterial(int index, const qd_mtl_t& record);
    void BuildEmissionTable();
    void MapMaterial(int index, const qd_mtl_t& m, float A[4], float B[4]);
    void UploadMaterials();
    // The per-restart preparation of the render actions: brings the GL state
    // up on first use (InitGL), clears the emission arrays, then builds the
    // emission table, uploads the materials and rebuilds the programs when
    // the option mask changed.
    void PrepareMaterialsAndShader();

    // --- Render settings as text dictionaries (scene files, settings files)
    // Appends the fifteen groups, in order "_bounce", "_env", "_inf", "_uni",
    // "_ibl", "_atm", "_fog_uni", "_lens", "_film", "_bloom", "_ground",
    // "_bg", "_edge", "_grid", "_setting": each "_type" first, then every key
    // with the current value ("_ibl"'s "_path" holds the light's file name
    // only).
    void WriteSettings(std::vector<QD_VoxPairs>& out) const override;
    // Applies one group's dictionary ("_type" compared exactly; anything else
    // changes nothing). Absent keys and values that do not parse leave their
    // fields; every field of the group is then held to its setting's range.
    // "_path" keeps the file name only. Changes fields only: no restart, no
    // upload.
    void ReadSettings(const LRV_Dict& dict, std::vector<std::string>* notTaken = nullptr) override;
    // The material table that a save stores and a load replaces (an empty
    // table is refused).
    std::shared_ptr<QD_Material> GetMaterials() const override { return m_materials; }
    void SetMaterials(std::shared_ptr<QD_Material> table) override;
    // The environment light: its file name, as "_ibl"'s "_path" holds it;
    // setting it records the path the light was loaded from.
    std::string GetLightName() const override;
    void SetLightName(const std::string& name) override { m_iblPath = name; }

    // --- Programs
    // Builds the four programs for the current option mask (unless they were
    // built for it and not forced). A program that fails is 0 and its passes
    // draw nothing; the log says once which and why.
    void BuildShader(bool force);
    // False once a build left the trace or the display program unbuilt: the
    // tracer cannot make a picture on this driver.
    bool CanRun() const { return m_canRun; }
    // The one check every output of the tracer (the render actions that
    // write files, the snapshot and the denoiser of the traced picture) asks
    // before it starts: when the programs were never built, brings the GL
    // state up and builds them for the current settings. False when the
    // tracer cannot make a picture; why then says so for the user, on one
    // line, naming what the driver lacks ("Rendering is not available on
    // this graphics driver: it lacks GLSL 3.30 (it offers 1.30)").
    bool CheckCanRun(std::string& why);

    // --- Uniforms
    void SetWorldUniforms(GLuint program);
    void SetLightMasks(GLuint program, bool fast);
    void SetViewUniforms(GLuint program);
    void SetGridUniforms(GLuint program);
    void SetEnvironmentUniforms(GLuint program);
    void SetSunUniforms(GLuint program);
    void SetLensSample(GLuint program, LRV_Random& random);
    void SetAreaLightSample(GLuint program, LRV_Random& random);
    void SetSampleDice(GLuint program, LRV_Random& random);

    // --- Passes
    void DrawFullScreen(const LRV_Vec2f& a, const LRV_Vec2f& b);
    void DrawImageRect(float w, float h, float x, float y, float ex, float ey);
    void BeginTracePass(GLuint program, const R_Texture& random, bool fast);
    void EndTracePass(const R_Texture& random);
    void BeginBloomPass(GLuint program, const QD_RenderTarget& source, const R_Texture& random);
    void BloomSamplePass(QD_RenderTarget& bloom);
    // Rows [rowBegin, rowEnd) of the viewport of one bloom sample, as
    // DrawSampleBand draws a trace sample.
    void BloomSampleBand(QD_RenderTarget& bloom, int rowBegin, int rowEnd);
    void EndBloomPass(const QD_RenderTarget& source, const R_Texture& random);
    void DisplayPass(bool fullWeight, const QD_RenderTarget& last, const QD_RenderTarget& accum,
                     const QD_RenderTarget& bloom, const LRV_Vec2i& origin);
    void ToneMapTile(const QD_RenderTarget& tile, const LRV_Vec2i& imageSize, const LRV_Vec2i& origin);
    void ProbePass(const LRV_Vec2i& imageSize, const LRV_Vec2f& pixel, int mode);
    std::array<float, 4> ProbePixel(const LRV_Vec2f& point, int mode);
    // One progressive sample of a rectangle of the image into the bound
    // target (BeginTracePass first; the caller binds the framebuffer and sets
    // the viewport to the rectangle).
    void DrawSamplePass(GLuint program, QD_RenderTarget& target, const LRV_Vec2i& imageSize,
                        const LRV_Vec2i& origin, const LRV_Vec2i& size);
    // Rows [rowBegin, rowEnd) of the viewport of the sample the target counts
    // next. Every band of one sample draws with the same random values (from
    // a copy of the target's generator) and the same weight; the band that
    // reaches the last row moves the generator on and counts the sample. A
    // sample drawn band by band from the bottom row up leaves the target as
    // one whole DrawSamplePass does, bit for bit.
    void DrawSampleBand(GLuint program, QD_RenderTarget& target, const LRV_Vec2i& imageSize,
                        const LRV_Vec2i& origin, const LRV_Vec2i& size, int rowBegin, int rowEnd);

private:
    bool m_glStarted = false;
    // The four main targets at pt_image, and the coarse target.
    void CreateImageTargets();
    // The random texture (kRandomSide squared values of one generator).
    void FillRandomTexture();
    // The uniforms' shared view of the settings.
    bool OptionSet(uint32_t bit) const { return (m_optionMask & bit) != 0; }
    void DrawQuad(float x0, float y0, float x1, float y1, const float colour[4]);
};

// The star of the bloom pass for the aperture blades and the bloom's scale
// and aspect: arms (lines through the pixel), iterations (a multiple of the
// arms, at most 24), the kernel's shape rot = R(-blade rotation) *
// diag(2^(4 aspect) g, g) with g = 200 scale + 1, and the turn dr = R(pi /
// arms) from one arm to the next; both matrices row after row.
struct QD_BloomStar {
    int arms = 1;
    int iterations = 24;
    float rot[4] = {1, 0, 0, 1};
    float dr[4] = {1, 0, 0, 1};
};
QD_BloomStar BloomStar(float bladeNum, float bladeRot, float scale, float aspect);

// The environment table: table[i] = max(R, G, B) of pixel i, then running sums
// over all pixels in row order. Returns the solid-angle weighted integral of
// the table over the sphere (row i spans the polar band i*pi/H .. (i+1)*pi/H).
double BuildEnvironmentTable(int width, int height, const float* rgb, std::vector<float>& table);

// The "[GL:Error]" lines for the errors GL reports; true when there were any.
bool ReportGLErrors();

// Creates the environment's path tracer (once), links the document's scene
// node and the model editor's output to its scene node, appends its
// renderer hooks (no GL start-up: the tracer brings its GL state up on first
// use) and makes it the scene files' render settings (env.m_renderFile).
void InstallPathTracer(QD_Env& env);
