#include "commands/voxel/colour_edits.h"

#include "base/colour.h"
#include "editor/app_event.h"
#include "editor/command_args.h"
#include "editor/env.h"
#include "scene/palette.h"
#include "scene/scene.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <initializer_list>
#include <cmath>
#include <cstdlib>

const LRV_ClassInfo QD_CMD_RGB::classInfo{"QD_CMD_RGB", &QD_CMD::classInfo};
const LRV_ClassInfo QD_CMD_PaletteSetColor::classInfo{"QD_CMD_PaletteSetColor", &QD_CMD::classInfo};
const LRV_ClassInfo QD_CMD_PaletteAddColor::classInfo{"QD_CMD_PaletteAddColor", &QD_CMD::classInfo};
const LRV_ClassInfo QD_CMD_PaletteMulColor::classInfo{"QD_CMD_PaletteMulColor", &QD_CMD::classInfo};

namespace {

uint8_t ClampByte(int v)
{
    return uint8_t(std::clamp(v, 0, 255));
}

// The index list, then a channel name, one of the listed ones.
bool ReadChannel(QD_ArgReader& in, QD_CMD_ColourListEdit& cmd, std::initializer_list<const char*> channels)
{
    cmd.m_indices = EditedIndices();
    if (!in.Word("channel", &cmd.m_channel))
        return false;
    std::string names;
    for (const char* c : channels) {
        if (cmd.m_channel == c)
            return true;
        names += names.empty() ? c : std::string(", ") + c;
    }
    return cmd.Refuse("channel must be one of " + names + ", not " + cmd.m_channel);
}

// The byte of an "r", "g" or "b" channel, null for any other.
uint8_t* ChannelByte(LRV_RGBA8& c, const std::string& channel)
{
    if (channel == "r")
        return &c.r;
    if (channel == "g")
        return &c.g;
    if (channel == "b")
        return &c.b;
    return nullptr;
}

// Calls edit(colour) for every listed colour index the palette holds.
template <typename Edit>
void ForListed(QD_Palette& palette, const std::vector<int>& indices, Edit edit)
{
    for (int i : indices)
        if (i >= 0 && size_t(i) < palette.colours.size())
            edit(palette.colours[size_t(i)]);
}

// Tells the observers that every entry may have changed.
void TellColours(QD_Palette& palette)
{
    NormalisePalette(palette);
    QD_BroadcastEvent(QD_EventKind::Palette, QD_PaletteChange::All);
}

// The scene palette of the environment; a new one is given to a scene that
// has none.
QD_Palette& EditedPalette(QD_Env& env)
{
    std::shared_ptr<QD_Palette>& palette = env.m_document.m_scene->palette;
    if (!palette)
        palette = std::make_shared<QD_Palette>();
    return *palette;
}

// After an edit of the scene palette in place: true when it changed.
bool Changed(const QD_Env& env, const QD_Palette& before)
{
    const std::shared_ptr<QD_Palette> now = GetScenePalette(env);
    return now && !now->Equals(before);
}

} // namespace

// ---------------------------------------------------------------- rgb

bool QD_CMD_RGB::ParseArgs(const char* args)
{
    LRV_RGBA8 colour;
    QD_ArgReader in(*this, args);
    if (!m_env || !in.Colour("colour", &colour) || !in.End())
        return false;
    m_indices = EditedIndices();
    m_palette = CopyScenePalette(*m_env);
    ForListed(*m_palette, m_indices, [&](LRV_RGBA8& c) { c = colour; });
    return true;
}

bool QD_CMD_RGB::Execute()
{
    return SwapPalette(m_palette, false);
}

bool QD_CMD_RGB::TryMerge(const std::shared_ptr<LRV_Command>& newer)
{
    return SameEdit(newer) != nullptr;
}

// ---------------------------------------------------------------- pal_set

bool QD_CMD_PaletteSetColor::ParseArgs(const char* args)
{
    QD_ArgReader in(*this, args);
    if (!ReadChannel(in, *this, {"r", "g", "b", "h", "s", "v"}) || !in.Int("value", &m_value) || !in.End())
        return false;
    // A hue turns round; the other channels are bytes.
    if (m_channel != "h")
        m_value = in.Clamp("value", m_value, 0, 255);
    return true;
}

bool QD_CMD_PaletteSetColor::Execute()
{
    if (!m_env->m_document.m_scene)
        return Refuse("no scene is open");
    QD_Palette& scene = EditedPalette(*m_env);
    m_palette = CopyScenePalette(*m_env);
    const int b = m_value < 0 ? 0 : std::min(m_value, 255);
    ForListed(scene, m_indices, [&](LRV_RGBA8& c) {
        if (uint8_t* byte = ChannelByte(c, m_channel)) {
            *byte = uint8_t(b);
            return;
        }
        LRV_HSV hsv;
        hsv.FromRGBA8(c);
        if (m_channel == "h")
            hsv.hue = ((m_value % 360) + 360) % 360;
        else if (m_channel == "s" && hsv.saturation != 0 && hsv.saturation != b)
            hsv.saturation = b;
        else if (m_channel == "v" && hsv.value != b)
            hsv.value = b;
        else
            return;
        c = hsv.ToRGBA8();
    });
    TellColours(scene);
    // A setting that changed no colour is not recorded.
    return Changed(*m_env, *m_palette) || Refuse(kRefuseNoChange);
}

bool QD_CMD_PaletteSetColor::TryMerge(const std::shared_ptr<LRV_Command>& newer)
{
    return SameEdit(newer) != nullptr;
}

// ---------------------------------------------------------------- pal_add

bool QD_CMD_PaletteAddColor::ParseArgs(const char* args)
{
    QD_ArgReader in(*this, args);
    return ReadChannel(in, *this, {"r", "g", "b", "rgb", "h", "s", "v"}) && in.Int("amount", &m_value) && in.End();
}

int QD_CMD_PaletteAddColor::ApplyAdd(const QD_Palette& source, QD_Palette& target, int a) const
{
    target.Assign(source);
    // Bytes and the saturation and value lie in 0..255: a larger step gives
    // the same clamped results without overflowing.
    const int step = std::clamp(a, -256, 256);
    int effective = 0;
    auto note = [&](int before, int after) { effective = std::max(effective, std::abs(after - before)); };
    const bool hue = m_channel == "h";
    ForListed(target, m_indices, [&](LRV_RGBA8& c) {
        if (uint8_t* byte = ChannelByte(c, m_channel)) {
            const uint8_t v = ClampByte(*byte + step);
            note(*byte, v);
            *byte = v;
            return;
        }
        if (m_channel == "rgb") {
            for (uint8_t* byte : {&c.r, &c.g, &c.b}) {
                const uint8_t v = ClampByte(*byte + step);
                note(*byte, v);
                *byte = v;
            }
            return;
        }
        LRV_HSV hsv;
        hsv.FromRGBA8(c);
        if (hue) {
            hsv.hue = ((hsv.hue + a % 360) % 360 + 360) % 360;
        } else if (m_channel == "s" && hsv.saturation != 0 && ClampByte(hsv.saturation + step) != hsv.saturation) {
            note(hsv.saturation, ClampByte(hsv.saturation + step));
            hsv.saturation = ClampByte(hsv.saturation + step);
        } else if (m_channel == "v" && ClampByte(hsv.value + step) != hsv.value) {
            note(hsv.value, ClampByte(hsv.value + step));
            hsv.value = ClampByte(hsv.value + step);
        } else {
            return;
        }
        c = hsv.ToRGBA8();
    });
    TellColours(target);
    if (hue)
        return a % 360;
    return a < 0 ? -effective : effective;
}

bool QD_CMD_PaletteAddColor::Execute()
{
    if (!m_env->m_document.m_scene)
        return Refuse("no scene is open");
    if (m_value == 0)
        return Refuse("amount 0 changes nothing");
    QD_Palette& scene = EditedPalette(*m_env);
    m_palette = CopyScenePalette(*m_env);
    m_value = ApplyAdd(*m_palette, scene, m_value);
    return Changed(*m_env, *m_palette) || Refuse(kRefuseNoChange);
}

bool QD_CMD_PaletteAddColor::TryMerge(const std::shared_ptr<LRV_Command>& newer)
{
    // The newer edit has changed the scene from where this one left it: the
    // run keeps the palette from before the first edit and the scene as the
    // newer one left it, exactly as running both in turn does (re-applying a
    // summed amount would not where some colours clamped and others did not).
    const QD_CMD_ColourListEdit* other = SameEdit(newer);
    if (!other)
        return false;
    const long long sum = (long long)m_value + static_cast<const QD_CMD_PaletteAddColor*>(other)->m_value;
    m_value = int(std::clamp<long long>(sum, INT_MIN, INT_MAX));
    return true;
}

// ---------------------------------------------------------------- pal_mul

bool QD_CMD_PaletteMulColor::ParseArgs(const char* args)
{
    QD_ArgReader in(*this, args);
    float f = 0;
    if (!ReadChannel(in, *this, {"rgb", "v"}) || !in.Float("factor", &f, 0.0f, FLT_MAX) || !in.End())
        return false;
    m_value = f;
    return true;
}

void QD_CMD_PaletteMulColor::ApplyMul(const QD_Palette& source, QD_Palette& target, float f) const
{
    target.Assign(source);
    // The integer part of the product, held to 0..255 before converting (a
    // factor may be huge or not a number).
    auto scaled = [f](int v) {
        const float p = float(v) * f;
        return p > 0.0f ? uint8_t(std::min(p, 255.0f)) : uint8_t(0);
    };
    ForListed(target, m_indices, [&](LRV_RGBA8& c) {
        if (m_channel == "rgb") {
            c = LRV_RGBA8(scaled(c.r), scaled(c.g), scaled(c.b), 255);
        } else if (m_channel == "v") {
            LRV_HSV hsv;
            hsv.FromRGBA8(c);
            const uint8_t v = scaled(hsv.value);
            if (v != hsv.value) {
                hsv.value = v;
                c = hsv.ToRGBA8();
            }
        }
    });
    TellColours(target);
}

bool QD_CMD_PaletteMulColor::Execute()
{
    if (!m_env->m_document.m_scene)
        return Refuse("no scene is open");
    if (m_value == 1.0f)
        return Refuse("factor 1 changes nothing");
    QD_Palette& scene = EditedPalette(*m_env);
    m_palette = CopyScenePalette(*m_env);
    ApplyMul(*m_palette, scene, m_value);
    return Changed(*m_env, *m_palette) || Refuse(kRefuseNoChange);
}

bool QD_CMD_PaletteMulColor::TryMerge(const std::shared_ptr<LRV_Command>& newer)
{
    const QD_CMD_ColourListEdit* other = SameEdit(newer);
    if (!other)
        return false;
    m_value = std::max(0.0f, m_value * static_cast<const QD_CMD_PaletteMulColor*>(other)->m_value);
    ApplyMul(*m_palette, EditedPalette(*m_env), m_value);
    return true;
}
