/*
 * Reads look records out of an attribute dictionary by text key. The Read methods go through
 * Reader, which finds a key with UI_GetStateValue, parses the text and writes the field only on
 * success, so defaults and earlier values survive. UI_GetStateColor stands apart and serves
 * lookups of a single colour.
 */
#include "ui/styles.h"

#include "base/text.h"

bool UI_GetStateValue(const LRV_Dict& attributes, const std::string& key, const std::string& suffix,
                      std::string* out)
{
    return (!suffix.empty() && TryGetDictValue(attributes, key + suffix, out)) ||
           TryGetDictValue(attributes, key, out);
}

LRV_RGBA8 UI_GetStateColor(const LRV_Dict& attributes, const char* key, const char* suffix)
{
    std::string text;
    LRV_RGBA8 c;
    // Unlike with UI_GetStateValue, a suffixed entry that is present but does not parse still
    // falls back to the plain key.
    if ((suffix && *suffix && TryGetDictValue(attributes, std::string(key) + suffix, &text) && ParseColor(text, &c)) ||
        (TryGetDictValue(attributes, key, &text) && ParseColor(text, &c)))
        return c;
    return LRV_RGBA8();
}

namespace {

// Holds references, so it must not outlive the Read call that builds it; text is a scratch buffer
// shared by the getters.
struct Reader {
    const LRV_Dict& attributes;
    const std::string& suffix;
    std::string text;

    bool Get(const char* key) { return UI_GetStateValue(attributes, key, suffix, &text); }
    void Int(const char* key, int* out)
    {
        int v;
        if (Get(key) && ParseInt(text, &v))
            *out = v;
    }
    void Float(const char* key, float* out)
    {
        float v;
        if (Get(key) && ParseFloat(text, &v))
            *out = v;
    }
    void Vec2(const char* key, LRV_Vec2f* out)
    {
        float v[2];
        if (Get(key) && ParseVec2(text, v))
            *out = LRV_Vec2f(v[0], v[1]);
    }
    void Color(const char* key, LRV_RGBA8* out)
    {
        LRV_RGBA8 c;
        if (Get(key) && ParseColor(text, &c))
            *out = c;
    }
};

} // namespace

void UI_BoxStyle::Read(const LRV_Dict& attributes, const std::string& suffix)
{
    Reader r{attributes, suffix, {}};
    r.Color("bgColor", &bgColor);
    r.Int("corner", &corner);
    r.Float("radius", &radius);
    r.Float("outline", &outline);
}

void UI_TextStyle::Read(const LRV_Dict& attributes, const std::string& suffix)
{
    Reader r{attributes, suffix, {}};
    r.Vec2("textSize", &size);
    r.Int("textAlign", &halign);
    r.Color("textColor", &color);
    r.Int("textFont", &font);
    r.Float("border", &border);
    r.Vec2("textOffset", &offset);
}
