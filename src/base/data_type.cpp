#include "base/data_type.h"

#include "base/lexer.h"
#include "base/text.h"

#include <cstdio>

namespace {

template <typename T>
const T& In(const void* p)
{
    return *static_cast<const T*>(p);
}

template <typename T>
T& Out(void* p)
{
    return *static_cast<T*>(p);
}

} // namespace

// int

bool DataTypeToText(const int& value, std::string* out)
{
    *out = std::to_string(value);
    return true;
}

bool DataTypeFromText(const std::string& text, int* out)
{
    // A widget that edits a float ("%f" text) may be bound to a whole-number
    // setting: a whole number written with decimals is taken.
    return ParseWholeNumber(text, out);
}

// float

bool DataTypeToText(const float& value, std::string* out)
{
    // A float's "%f" form is at most 48 bytes long.
    char buf[64];
    int n = std::snprintf(buf, sizeof buf, "%f", static_cast<double>(value));
    out->assign(buf, n > 0 ? static_cast<size_t>(n) : 0);
    return true;
}

bool DataTypeFromText(const std::string& text, float* out)
{
    return ParseFloat(text, out);
}

// bool: written as the stored byte, "0" or "1"

bool DataTypeToText(const bool& value, std::string* out)
{
    *out = std::to_string(static_cast<int>(In<unsigned char>(&value)));
    return true;
}

bool DataTypeFromText(const std::string& text, bool* out)
{
    return ParseBool(text, out);
}

// std::string

bool DataTypeToText(const std::string& value, std::string* out)
{
    *out = value;
    return true;
}

bool DataTypeFromText(const std::string& text, std::string* out)
{
    *out = text;
    return true;
}

// LRV_RGBA8

bool DataTypeToText(const LRV_RGBA8& value, std::string* out)
{
    *out = ColorToText(value);
    return true;
}

bool DataTypeFromText(const std::string& text, LRV_RGBA8* out)
{
    return ParseColor(text, out);
}

// LRV_Vec<2,int>

bool DataTypeToText(const LRV_Vec<2, int>& value, std::string* out)
{
    *out = Vec2iToText(value);
    return true;
}

bool DataTypeFromText(const std::string& text, LRV_Vec<2, int>* out)
{
    return ParseVec2i(text, out);
}

// BitSet32<mask>

bool BitSetDataTypeInfo::ToText(const void* value, std::string* out) const
{
    out->assign(1, (In<int>(value) & mask) != 0 ? '1' : '0');
    return true;
}

bool BitSetDataTypeInfo::FromText(const std::string* text, void* out) const
{
    if (text->empty())
        return false;
    LRV_Lexer lexer(text->c_str(), 0);
    int v = 0;
    if (!lexer.ReadInt(&v))
        return false;
    int& flags = Out<int>(out);
    flags = v != 0 ? (flags | mask) : (flags & ~mask);
    return true;
}
