// Value parsers and UTF conversion over arbitrary text, as they meet it in
// settings files, scene dictionaries and UI attributes.

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/dict.h"
#include "base/small_string.h"
#include "base/text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);

    int i;
    bool b;
    float f, v2[2], v4[4];
    LRV_RGBA8 c;
    LRV_Vec2i vi;
    LRV_Vec3f v3;
    ParseInt(text, &i);
    ParseBool(text, &b);
    ParseFloat(text, &f);
    ParseColor(text, &c);
    ParseVec2i(text, &vi);
    ParseVec2(text, v2);
    ParseVec3(text, &v3);

    const LRV_Dict dict = {{"k", text}};
    GetDictVec4(dict, "k", v4);

    std::u16string wide = Utf8ToWide(text);
    WideToUtf8(wide);

    LRV_String s;
    s.AssignN(text.c_str(), static_cast<int>(size));
    s.Append(s.CStr());
    s.Trim();
    std::string t = text;
    TrimString(&t);
    return 0;
}
