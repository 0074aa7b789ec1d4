// The path tracer's passes: trace samples averaged into the accumulation
// target by constant-alpha blending, star-shaped bloom beside it, the
// tone-mapping display pass and the one-pixel probe.

#include <algorithm>
#include <cmath>
#include <limits>

#include "render/gl_uniform.h"
#include "render/path_tracer.h"
#include "render/pt_options.h"

namespace {

constexpr float kRad = 0.017453292f;
constexpr float kPi = 3.14159265358979f;
const float kJitterMult[4] = {1, 937, 691, 719};

// Leaves the unit active after binding, which DisplayPass relies on to set texture parameters. A
// texture with id 0 is skipped, so the unit then keeps its earlier binding.
void BindUnit(int unit, const R_Texture& t)
{
    if (t.id == 0)
        return;
    GLEntryTable::glActiveTexture(GLenum(GL_TEXTURE0 + unit));
    glBindTexture(t.target, t.id);
}

void UnbindUnit(int unit, const R_Texture& t)
{
    if (t.id == 0)
        return;
    GLEntryTable::glActiveTexture(GLenum(GL_TEXTURE0 + unit));
    glBindTexture(t.target, 0);
}

// 1 / size per axis, 0 for an empty axis.
float Inverse(int size)
{
    return size > 0 ? 1.0f / float(size) : 0.0f;
}

// The blend gives a * new + (1 - a) * old, with a being the constant alpha. SetSampleWeight must
// therefore be called before each sample is drawn.
void BeginBlendedPass(GLuint program)
{
    glDisable(GL_MULTISAMPLE);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_CONSTANT_ALPHA, GL_ONE_MINUS_CONSTANT_ALPHA);
    GLEntryTable::glUseProgram(program);
}

// Blending is left as it is, so the trace and bloom passes switch it off themselves after this.
void EndPass()
{
    GLEntryTable::glActiveTexture(GL_TEXTURE0);
    GLEntryTable::glUseProgram(0);
}

// Adds one sample to a target's count, up to its limit.
void CountSample(QD_RenderTarget& t)
{
    // Once the count stands at the limit, a further sample still gets the weight 1 / (limit + 1),
    // so the mean turns into a moving one in which older samples fade.
    if (t.samples < t.limit)
        ++t.samples;
}

// The constant alpha that makes a target the mean of its samples.
void SetSampleWeight(const QD_RenderTarget& t)
{
    // The first sample has weight 1 and replaces whatever the target held. With 3 samples counted,
    // the fourth gets 1/4 and the old mean 3/4. The count may rise only after the draw.
    GLEntryTable::glBlendColor(1, 1, 1, 1.0f / float(t.samples + 1));
}

// Runs draw for rows [first, end) of the viewport only (a scissor test
// around it unless the band is the whole viewport): every fragment of the
// band is the one a draw over the whole viewport makes there. True when the
// band reaches the viewport's last row, so that the sample it belongs to is
// complete.
template <typename Draw>
bool DrawBand(int first, int end, const Draw& draw)
{
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    first = std::max(first, 0);
    // Callers pass the largest int for "to the end". In a viewport 100 rows high, rows 40 to 60
    // set a scissor 20 rows high and return false, while 40 to the largest int covers 60 rows and
    // returns true.
    end = std::min(end, int(viewport[3]));
    const bool part = first > 0 || end < viewport[3];
    if (part) {
        glEnable(GL_SCISSOR_TEST);
        // The scissor box is in window coordinates, so the viewport's corner is added. A negative
        // height would be a GL error that leaves the old box in place, hence the floor of 0.
        glScissor(viewport[0], viewport[1] + first, viewport[2], std::max(end - first, 0));
    }
    draw();
    if (part)
        glDisable(GL_SCISSOR_TEST);
    return end >= viewport[3];
}

} // namespace

QD_BloomStar BloomStar(float bladeNum, float bladeRot, float scale, float aspect)
{
    QD_BloomStar s;
    int n = 1;
    // With an even blade count opposite arms fall on the same line, so half of them suffice: 6
    // blades give 3 arms, 5 give 5. Fewer than 3 blades give a single arm.
    if (bladeNum >= 3) {
        n = int(std::lround(bladeNum));
        if (n % 2 == 0)
            n /= 2;
    }
    s.arms = n;
    // Rounds 24 down to a multiple of the arm count so that each arm gets the same number of
    // steps: 5 arms give 20, 7 give 21.
    s.iterations = 24 - 24 % n;
    // The arms are lines through the centre, so n of them divide half a turn: 3 arms lie 60
    // degrees apart.
    const float beta = n == 1 ? 0.0f : kPi / float(n);
    const float theta = -bladeRot * kRad;
    // The stretch is exponential, so an aspect of 0 leaves the axes equal and 0.5 makes one 4
    // times the other. The + 1 keeps the matrix from collapsing at scale 0.
    const float u = std::pow(2.0f, 4 * aspect), g = scale * 200 + 1;
    const float c = std::cos(theta), sn = std::sin(theta);
    // R(theta) * diag(u * g, g), row after row.
    s.rot[0] = c * u * g;
    s.rot[1] = -sn * g;
    s.rot[2] = sn * u * g;
    s.rot[3] = c * g;
    // The step from one arm to the next, a rotation by beta stored row after row. For a single arm
    // it is the identity.
    s.dr[0] = std::cos(beta);
    s.dr[1] = -std::sin(beta);
    s.dr[2] = std::sin(beta);
    s.dr[3] = std::cos(beta);
    return s;
}

// Draws one triangle that reaches past the viewport, with texture coordinates running from a at
// the lower left corner to b at the upper right. The far vertices lie at 3, twice the viewport's
// width from -1, so their coordinates are a + 2 * (b - a) and the visible edge at 1 gets exactly
// b.
void QD_PathTracer::DrawFullScreen(const LRV_Vec2f& a, const LRV_Vec2f& b)
{
    R_VertexBatch& batch = m_fullScreen;
    batch.Clear();
    batch.mode = GL_TRIANGLES;
    batch.texCoord = a;
    batch.AddVertex(LRV_Vec3f(-1, -1, 0));
    batch.texCoord = LRV_Vec2f(a[0] + 2 * (b[0] - a[0]), a[1]);
    batch.AddVertex(LRV_Vec3f(3, -1, 0));
    batch.texCoord = LRV_Vec2f(a[0], a[1] + 2 * (b[1] - a[1]));
    batch.AddVertex(LRV_Vec3f(-1, 3, 0));
    batch.Draw();
}

// Coordinates are measured from the image centre in half heights, so they do not depend on
// resolution. A whole image of 200 by 100 runs from (-2, -1) to (2, 1), and pixel (150, 50) lies
// at (1, 0). The test on h also rejects NaN.
void QD_PathTracer::DrawImageRect(float w, float h, float x, float y, float ex, float ey)
{
    if (!(h > 0))
        return;
    const float hh = h / 2, hw = w / 2;
    DrawFullScreen(LRV_Vec2f((x - hw) / hh, (y - hh) / hh), LRV_Vec2f((x + ex - hw) / hh, (y + ey - hh) / hh));
}

// Sets what stays the same over many samples; DrawSampleBand adds the values of each sample.
// EndTracePass must follow with the same random texture.
void QD_PathTracer::BeginTracePass(GLuint program, const R_Texture& random, bool fast)
{
    BeginBlendedPass(program);
    const R_Uniforms u(program);
    // At least one diffuse bounce is passed on, so a pt_bounce_d of 0 becomes 1 here and shows up
    // only through kOptLightEstimate. A setting of 8 gives 2 in fast mode and 8 otherwise.
    u.Int("max_num_diffuse", fast ? std::clamp(pt_bounce_d, 1, 2) : std::max(pt_bounce_d, 1));
    u.Int("max_num_specular", fast ? std::min(pt_bounce_sp, 5) : pt_bounce_sp);
    u.Int("max_num_scatter", fast ? std::min(pt_bounce_sc, 5) : pt_bounce_sc);
    u.Float("clamp_L", pt_clamp);

    SetWorldUniforms(program);
    SetViewUniforms(program);
    SetGridUniforms(program);
    SetSunUniforms(program);
    SetEnvironmentUniforms(program);
    SetLightMasks(program, fast);

    const float zero[4] = {0, 0, 0, 0};
    // Zero multipliers switch the jitter off; fast mode keeps it on whatever pt_jit says.
    u.Vec4Array("jitter_mult", pt_jit != 0 || fast ? kJitterMult : zero, 1);

    const QD_PT_Scene& s = *scene;
    const R_Texture& volume = s.volumeTexture;
    // Unit numbers are fixed per texture, and EndTracePass repeats them. A texture added here
    // needs its counterpart there.
    BindUnit(0, volume);
    u.Int("tex_df", 0);
    u.Vec3("tex_df_inv_size", Inverse(volume.size[0]), Inverse(volume.size[1]), Inverse(volume.size[2]));
    if (s.sparse) {
        const R_Texture& slots = s.slotTexture;
        BindUnit(1, slots);
        u.Int("tex_lut", 1);
        u.Vec3("tex_lut_inv_size", Inverse(slots.size[0]), Inverse(slots.size[1]), Inverse(slots.size[2]));
    }
    BindUnit(2, m_texPalette);
    u.Int("tex_pal", 2);
    BindUnit(3, m_texMaterial);
    u.Int("tex_mtl", 3);
    BindUnit(4, random);
    u.Int("tex_rand", 4);
    u.Vec2("tex_rand_inv_size", Inverse(random.size[0]), Inverse(random.size[1]));
    if (!s.cube && (s.kind == kPrimClay || s.kind == kPrimMarchingCubes)) {
        BindUnit(5, m_texLookup);
        u.Int("tex_mc", 5);
        BindUnit(6, s.cornerTexture);
        u.Int("tex_ct", 6);
    }
    if (OptionSet(kOptIbl)) {
        BindUnit(7, m_texEnv);
        u.Int("tex_ibl", 7);
        BindUnit(8, m_texEnvTable);
        u.Int("tex_ibl_cdf", 8);
        u.Vec2("tex_ibl_size", float(m_texEnv.size[0]), float(m_texEnv.size[1]));
    }
}

// Tests the same conditions as BeginTracePass, so the scene and the options must not change
// between the two calls, or textures stay bound.
void QD_PathTracer::EndTracePass(const R_Texture& random)
{
    const QD_PT_Scene& s = *scene;
    UnbindUnit(0, s.volumeTexture);
    if (s.sparse)
        UnbindUnit(1, s.slotTexture);
    UnbindUnit(2, m_texPalette);
    UnbindUnit(3, m_texMaterial);
    UnbindUnit(4, random);
    if (!s.cube && (s.kind == kPrimClay || s.kind == kPrimMarchingCubes)) {
        UnbindUnit(5, m_texLookup);
        UnbindUnit(6, s.cornerTexture);
    }
    if (OptionSet(kOptIbl)) {
        UnbindUnit(7, m_texEnv);
        UnbindUnit(8, m_texEnvTable);
    }
    EndPass();
    glDisable(GL_BLEND);
}

void QD_PathTracer::BeginBloomPass(GLuint program, const QD_RenderTarget& source, const R_Texture& random)
{
    BeginBlendedPass(program);
    const R_Uniforms u(program);
    u.Float("threshold", pt_bloom_thr);
    const QD_BloomStar star = BloomStar(pt_blade_num, pt_blade_rot, pt_bloom_sca, pt_bloom_asp);
    u.Int("numIters", star.iterations);
    u.Mat2("rot", star.rot);
    u.Mat2("dr", star.dr);
    u.Float("xxx_mix", 0.77f);
    u.Vec2("xx_b_log", std::log(0.002f), std::log(2048.0f));
    u.Float("xxx_b", 0.01f);
    u.Float("clamp_b", 600);
    BindUnit(0, source.texture);
    u.Int("tex_accum", 0);
    // The floor of 1 avoids a division by zero while the source has no samples yet.
    u.Float("inv_num_samples", 1.0f / float(std::max(1, source.samples)));
    u.Vec2("image_size", float(source.width), float(source.height));
    u.Vec2("tex_size", float(source.texture.size[0]), float(source.texture.size[1]));
    BindUnit(1, random);
    u.Int("tex_rand", 1);
    u.Vec2("tex_rand_inv_size", Inverse(random.size[0]), Inverse(random.size[1]));
    u.Vec4Array("jitter_mult", kJitterMult, 1);
}

void QD_PathTracer::BloomSamplePass(QD_RenderTarget& bloom)
{
    BloomSampleBand(bloom, 0, std::numeric_limits<int>::max());
}

// Draws part of one bloom sample, between BeginBloomPass and EndBloomPass. The sample is counted
// when the band that reaches the last row is done, so the earlier bands must have been drawn by
// then.
void QD_PathTracer::BloomSampleBand(QD_RenderTarget& bloom, int rowBegin, int rowEnd)
{
    if (m_bloomProgram == 0)
        return; // the program did not build: no sample
    // Works on a copy of the generator. The stored state moves on only when the sample is
    // complete, so the bands of one sample all draw the same 24 pairs and fit together without
    // seams.
    LRV_Random r = bloom.random;
    float pairs[48];
    for (int i = 0; i < 24; ++i) {
        // The number drawn first goes into the second component. Swapping the two calls would
        // change the pattern for a given generator state.
        const float earlier = r.NextFloat();
        pairs[2 * i] = r.NextFloat();
        pairs[2 * i + 1] = earlier;
    }
    R_Uniforms(m_bloomProgram).Vec2Array("sample_rand", pairs, 24);
    SetSampleWeight(bloom);
    if (DrawBand(rowBegin, rowEnd, [&] { DrawFullScreen(LRV_Vec2f(0, 0), LRV_Vec2f(1, 1)); })) {
        bloom.random = r;
        CountSample(bloom);
    }
}

// Takes the same source and random texture that BeginBloomPass bound.
void QD_PathTracer::EndBloomPass(const QD_RenderTarget& source, const R_Texture& random)
{
    UnbindUnit(0, source.texture);
    UnbindUnit(1, random);
    EndPass();
    glDisable(GL_BLEND);
}

namespace {

// The tone-mapping uniforms shared by the display pass and the photo tiles.
void SetToneUniforms(const R_Uniforms& u, const QD_RenderSettings& s, float weight)
{
    u.Float("weight", weight);
    // The inverse of the exponent with which SetPaletteColors makes colours linear.
    u.Float("gamma", 1.0f / s.pt_gamma);
    // Squaring makes the low end of the setting finer: 0.5 gives 1.25 and 1 gives 5.
    u.Float("vig", s.pt_vig * s.pt_vig * 5);
    u.Float("expo", s.pt_expo);
    u.Float("aces", s.pt_aces != 0 ? 0.6f : -1.0f);
}

} // namespace

void QD_PathTracer::DisplayPass(bool fullWeight, const QD_RenderTarget& last, const QD_RenderTarget& accum,
                                const QD_RenderTarget& bloom, const LRV_Vec2i& origin)
{
    if (m_displayProgram == 0)
        return; // the program did not build: nothing to show
    glDisable(GL_MULTISAMPLE);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    GLEntryTable::glUseProgram(m_displayProgram);
    const R_Uniforms u(m_displayProgram);
    // Without fullWeight the weight grows with the sample count: 16 samples give 0.25, and from 64
    // on it stays at 1.
    SetToneUniforms(u, *this, fullWeight ? 1.0f : std::min(float(accum.samples) / 64.0f, 1.0f));
    // Until the bloom target holds a sample its content is not usable, so its share is 0.
    u.Float("bloom", bloom.samples >= 1 ? pt_bloom_mix * 0.7f : 0.0f);
    u.Vec2("image_size", float(accum.width), float(accum.height));
    u.Vec2("tex_size", float(accum.texture.size[0]), float(accum.texture.size[1]));
    u.Vec2("frag_origin", float(origin[0]), float(origin[1]));
    BindUnit(0, accum.texture);
    u.Int("tex_accum", 0);
    BindUnit(1, last.texture);
    // The parameters go to the texture on the active unit, which is still unit 1 after the bind
    // above. They have to be set before unit 2 is bound.
    if (last.texture.id != 0) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    }
    u.Int("tex_last", 1);
    BindUnit(2, bloom.texture);
    u.Int("tex_bloom", 2);
    const bool bgColour = (pt_flags & kPtBgColour) != 0;
    // The alpha flag counts only together with the background colour: neither gives 0, colour
    // alone 1, both 2.
    u.Int("blend_mode", bgColour ? ((pt_flags & kPtBgAlpha) ? 2 : 1) : 0);
    // The background colour is made linear with the same power as the palette entries.
    const float g = pt_gamma;
    u.Vec3("Lb", std::pow(pt_bg_col.r / 255.0f, g), std::pow(pt_bg_col.g / 255.0f, g),
           std::pow(pt_bg_col.b / 255.0f, g));
    DrawFullScreen(LRV_Vec2f(0, 0), LRV_Vec2f(1, 1));
    UnbindUnit(0, accum.texture);
    UnbindUnit(1, last.texture);
    UnbindUnit(2, bloom.texture);
    EndPass();
}

// Tone-maps one tile of a larger image at full weight and without bloom. image_size is that of the
// whole image and tex_size that of the tile's texture, while origin places the tile in the image.
void QD_PathTracer::ToneMapTile(const QD_RenderTarget& tile, const LRV_Vec2i& imageSize, const LRV_Vec2i& origin)
{
    if (m_displayProgram == 0)
        return; // the program did not build: nothing to show
    glDisable(GL_MULTISAMPLE);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    GLEntryTable::glUseProgram(m_displayProgram);
    const R_Uniforms u(m_displayProgram);
    SetToneUniforms(u, *this, 1.0f);
    u.Float("bloom", 0);
    BindUnit(0, tile.texture);
    u.Int("tex_accum", 0);
    u.Vec2("image_size", float(imageSize[0]), float(imageSize[1]));
    u.Vec2("tex_size", float(tile.texture.size[0]), float(tile.texture.size[1]));
    u.Vec2("frag_origin", float(origin[0]), float(origin[1]));
    DrawFullScreen(LRV_Vec2f(0, 0), LRV_Vec2f(1, 1));
    UnbindUnit(0, tile.texture);
    EndPass();
}

// Draws into the framebuffer bound by the caller and leaves the viewport at 1 by 1, so a later
// pass must set its own.
void QD_PathTracer::ProbePass(const LRV_Vec2i& imageSize, const LRV_Vec2f& pixel, int mode)
{
    glDisable(GL_MULTISAMPLE);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    GLEntryTable::glUseProgram(m_probeProgram);
    const R_Uniforms u(m_probeProgram);
    u.Vec4("parm", mode == 1 ? 1.0f : 0.0f, 0, 0, 0);
    SetWorldUniforms(m_probeProgram);
    SetViewUniforms(m_probeProgram);
    const QD_PT_Scene& s = *scene;
    BindUnit(0, s.volumeTexture);
    u.Int("tex_df", 0);
    u.Vec3("tex_df_inv_size", Inverse(s.volumeTexture.size[0]), Inverse(s.volumeTexture.size[1]),
           Inverse(s.volumeTexture.size[2]));
    if (s.sparse) {
        BindUnit(1, s.slotTexture);
        u.Int("tex_lut", 1);
        u.Vec3("tex_lut_inv_size", Inverse(s.slotTexture.size[0]), Inverse(s.slotTexture.size[1]),
               Inverse(s.slotTexture.size[2]));
    }
    const bool cornerKind = !s.cube && (s.kind == kPrimClay || s.kind == kPrimMarchingCubes);
    if (cornerKind) {
        BindUnit(5, m_texLookup);
        u.Int("tex_mc", 5);
        BindUnit(6, s.cornerTexture);
        u.Int("tex_ct", 6);
    }
    glViewport(0, 0, 1, 1);
    // The rectangle is one image pixel spread over the 1 by 1 viewport, so the single fragment
    // gets the coordinates of its middle.
    DrawImageRect(float(imageSize[0]), float(imageSize[1]), pixel[0], pixel[1], 1, 1);
    UnbindUnit(0, s.volumeTexture);
    if (s.sparse)
        UnbindUnit(1, s.slotTexture);
    if (cornerKind) {
        UnbindUnit(5, m_texLookup);
        UnbindUnit(6, s.cornerTexture);
    }
    EndPass();
}

// The point is given in half heights from the image centre, the reverse of DrawImageRect: in a 200
// by 100 image (1, 0) is pixel (150, 50). A point outside the image, or a missing target or
// program, gives four zeros.
std::array<float, 4> QD_PathTracer::ProbePixel(const LRV_Vec2f& point, int mode)
{
    std::array<float, 4> out = {0, 0, 0, 0};
    const float W = float(m_probeImage[0]), H = float(m_probeImage[1]);
    const LRV_Vec2f pixel(point[0] * (H / 2) + W / 2, point[1] * (H / 2) + H / 2);
    // Written as a negated range test so that a NaN coordinate is rejected too.
    if (!(pixel[0] >= 0 && pixel[0] <= W && pixel[1] >= 0 && pixel[1] <= H) || m_probe.fbo == 0 ||
        m_probeProgram == 0)
        return out;
    GLfloat clear[4];
    // The clear colour is global GL state, so it is saved and put back around the clear.
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    GLEntryTable::glBindFramebuffer(GL_FRAMEBUFFER, m_probe.fbo);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(clear[0], clear[1], clear[2], clear[3]);
    ProbePass(m_probeImage, pixel, mode);
    GLEntryTable::glBindFramebuffer(GL_FRAMEBUFFER, 0);
    GLEntryTable::glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, m_probe.texture.id);
    // Reads the whole texture level into four floats, so the probe texture must be a single texel.
    // The call waits for the draw to finish.
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_FLOAT, out.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    return out;
}

void QD_PathTracer::DrawSamplePass(GLuint program, QD_RenderTarget& target, const LRV_Vec2i& imageSize,
                                   const LRV_Vec2i& origin, const LRV_Vec2i& size)
{
    DrawSampleBand(program, target, imageSize, origin, size, 0, std::numeric_limits<int>::max());
}

// Draws part of one trace sample. As with bloom, the bands share a copy of the generator and the
// last one stores it and counts the sample. Settings that decide how many numbers are drawn must
// stay the same over the bands of a sample.
void QD_PathTracer::DrawSampleBand(GLuint program, QD_RenderTarget& target, const LRV_Vec2i& imageSize,
                                   const LRV_Vec2i& origin, const LRV_Vec2i& size, int rowBegin, int rowEnd)
{
    if (program == 0)
        return; // the program did not build: no sample
    LRV_Random r = target.random;
    const R_Uniforms u(program);
    SetLensSample(program, r);
    // The sun setting is scaled to an angle of 20 degrees at 1 and passed as a cosine: 0.5 means
    // 10 degrees, about 0.985.
    u.Float("sun_cmax", std::cos(pt_sun_area * 20 * kPi / 180));
    {
        // The numbers are drawn into named values because C++ leaves the order in which arguments
        // are evaluated open. Two NextFloat calls inside one argument list could swap between
        // compilers.
        const float first = r.NextFloat();
        const float second = r.NextFloat();
        u.Vec2("sun_r", second, first);
    }
    SetAreaLightSample(program, r);
    // Without an environment in use no numbers are taken, so the values drawn after this differ
    // between the two cases for the same generator state.
    if (pt_env == 2 && m_envTotal > 0) {
        const float first = r.NextFloat();
        const float second = r.NextFloat();
        const float third = r.NextFloat();
        u.Vec3("ibl_r", third, second, first);
    }
    SetSampleDice(program, r);
    u.Float("env_r", r.NextFloat());
    LRV_Vec2f o{float(origin[0]), float(origin[1])};
    // Shifts the whole image rectangle by a fraction of a pixel per sample, so that the mean over
    // the samples smooths edges. Subtracting 0.5 centres the shift on the pixel.
    if (pt_flags & kPtAntiAlias) {
        const float first = r.NextFloat();
        const float second = r.NextFloat();
        o = o + LRV_Vec2f(second - 0.5f, first - 0.5f);
    }
    SetSampleWeight(target);
    const auto draw = [&] {
        DrawImageRect(float(imageSize[0]), float(imageSize[1]), o[0], o[1], float(size[0]), float(size[1]));
    };
    if (DrawBand(rowBegin, rowEnd, draw)) {
        target.random = r;
        CountSample(target);
    }
}
