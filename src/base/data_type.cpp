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

void DataTypeDescriptor<int>::Copy(const void* src, void* dst) const
{
    Out<int>(dst) = In<int>(src);
}

bool DataTypeDescriptor<int>::ToText(const void* value, std::string* out) const
{
    *out = std::to_string(In<int>(value));
    return true;
}

bool DataTypeDescriptor<int>::FromText(const std::string* text, void* out) const
{
    return ParseInt(*text, &Out<int>(out));
}

// float

void DataTypeDescriptor<float>::Copy(const void* src, void* dst) const
{
    Out<float>(dst) = In<float>(src);
}

bool DataTypeDescriptor<float>::ToText(const void* value, std::string* out) const
{
    // A float's "%f" form is at most 48 bytes long.
    char buf[64];
    int n = std::snprintf(buf, sizeof buf, "%f", static_cast<double>(In<float>(value)));
    out->assign(buf, n > 0 ? static_cast<size_t>(n) : 0);
    return true;
}

bool DataTypeDescriptor<float>::FromText(const std::string* text, void* out) const
{
    return ParseFloat(*text, &Out<float>(out));
}

// bool: written as the stored byte, "0" or "1"

void DataTypeDescriptor<bool>::Copy(const void* src, void* dst) const
{
    Out<bool>(dst) = In<bool>(src);
}

bool DataTypeDescriptor<bool>::ToText(const void* value, std::string* out) const
{
    *out = std::to_string(static_cast<int>(In<unsigned char>(value)));
    return true;
}

bool DataTypeDescriptor<bool>::FromText(const std::string* text, void* out) const
{
    return ParseBool(*text, &Out<bool>(out));
}

// std::string

void DataTypeDescriptor<std::string>::Copy(const void* src, void* dst) const
{
    Out<std::string>(dst) = In<std::string>(src);
}

bool DataTypeDescriptor<std::string>::ToText(const void* value, std::string* out) const
{
    *out = In<std::string>(value);
    return true;
}

bool DataTypeDescriptor<std::string>::FromText(const std::string* text, void* out) const
{
    Out<std::string>(out) = *text;
    return true;
}

// LRV_RGBA8

void DataTypeDescriptor<LRV_RGBA8>::Copy(const void* src, void* dst) const
{
    Out<LRV_RGBA8>(dst) = In<LRV_RGBA8>(src);
}

bool DataTypeDescriptor<LRV_RGBA8>::ToText(const void* value, std::string* out) const
{
    *out = ColorToText(In<LRV_RGBA8>(value));
    return true;
}

bool DataTypeDescriptor<LRV_RGBA8>::FromText(const std::string* text, void* out) const
{
    return ParseColor(*text, &Out<LRV_RGBA8>(out));
}

// LRV_Vec<2,int>

void DataTypeDescriptor<LRV_Vec<2, int>>::Copy(const void* src, void* dst) const
{
    Out<LRV_Vec2i>(dst) = In<LRV_Vec2i>(src);
}

bool DataTypeDescriptor<LRV_Vec<2, int>>::ToText(const void* value, std::string* out) const
{
    *out = Vec2iToText(In<LRV_Vec2i>(value));
    return true;
}

bool DataTypeDescriptor<LRV_Vec<2, int>>::FromText(const std::string* text, void* out) const
{
    return ParseVec2i(*text, &Out<LRV_Vec2i>(out));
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
