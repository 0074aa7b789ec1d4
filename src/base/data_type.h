#pragma once

// Run-time type descriptors. There is exactly one descriptor object per
// described type, DataType<T>::DataTypeInfo; its address is the identity of
// the type. A descriptor copies a value of its type and, for the types that
// have a text form, writes it as text and reads it back. All operations take
// untyped pointers to values of the described type.
//
// Text forms: int decimal (read back, a whole number written with decimals,
// "7.000000", is taken too; a fraction or text after the number is not);
// float "%f"; bool "0" or "1"; std::string the text
// itself; LRV_RGBA8 "r g b" (alpha not written, 255 when absent on reading);
// LRV_Vec<2,int> "x y" (one number fills both); BitSet32<mask> "1" when any
// mask bit of the int flags word is set, else "0". Every other type is copied
// by assignment and has no text form.

#include "base/vec.h"

#include <string>
#include <type_traits>

class DataTypeInfo {
public:
    // The descriptor standing for the type's family: the descriptor itself,
    // except for the bit-flag descriptors, which all name BitSet32<0>'s.
    const DataTypeInfo* family;

    DataTypeInfo(const DataTypeInfo&) = delete;
    DataTypeInfo& operator=(const DataTypeInfo&) = delete;

    virtual ~DataTypeInfo() = default;
    virtual void Copy(const void* src, void* dst) const
    {
        (void)src;
        (void)dst;
    }
    virtual void NoOpHook() const {}
    // Writes the whole text into *out; false for types without a text form.
    virtual bool ToText(const void* value, std::string* out) const
    {
        (void)value;
        (void)out;
        return false;
    }
    // Writes *out only on success.
    virtual bool FromText(const std::string* text, void* out) const
    {
        (void)text;
        (void)out;
        return false;
    }

protected:
    constexpr DataTypeInfo() : family(this) {}
    constexpr explicit DataTypeInfo(const DataTypeInfo* familyDescriptor) : family(familyDescriptor) {}
};

// One bit (or group of bits) of an int flags word; the value described is the
// whole int.
template <int Mask>
struct BitSet32 {
    static constexpr int mask = Mask;
};

// *flags = (value & mask) | (*flags & ~mask).
inline void SetFlagBits(int* flags, int mask, int value)
{
    *flags = (value & mask) | (*flags & ~mask);
}

// True when every bit of mask is set in flags.
inline bool TestFlagBits(int flags, int mask)
{
    return (flags & mask) == mask;
}

// The text forms of the types that have one (data_type.cpp). Each reader
// writes *out only on success.
bool DataTypeToText(const int& value, std::string* out);
bool DataTypeFromText(const std::string& text, int* out);
bool DataTypeToText(const float& value, std::string* out);
bool DataTypeFromText(const std::string& text, float* out);
bool DataTypeToText(const bool& value, std::string* out);
bool DataTypeFromText(const std::string& text, bool* out);
bool DataTypeToText(const std::string& value, std::string* out);
bool DataTypeFromText(const std::string& text, std::string* out);
bool DataTypeToText(const LRV_RGBA8& value, std::string* out);
bool DataTypeFromText(const std::string& text, LRV_RGBA8* out);
bool DataTypeToText(const LRV_Vec<2, int>& value, std::string* out);
bool DataTypeFromText(const std::string& text, LRV_Vec<2, int>* out);

template <typename T>
inline constexpr bool DataTypeHasText =
    std::is_same_v<T, int> || std::is_same_v<T, float> || std::is_same_v<T, bool> ||
    std::is_same_v<T, std::string> || std::is_same_v<T, LRV_RGBA8> || std::is_same_v<T, LRV_Vec<2, int>>;

// The descriptor class of T: copies by assignment, and reads and writes the
// text form when T has one.
template <typename T>
class DataTypeDescriptor : public DataTypeInfo {
    static_assert(std::is_copy_assignable_v<T>, "described types are copied by assignment");

public:
    constexpr DataTypeDescriptor() = default;
    void Copy(const void* src, void* dst) const override { *static_cast<T*>(dst) = *static_cast<const T*>(src); }
    bool ToText(const void* value, std::string* out) const override
    {
        if constexpr (DataTypeHasText<T>)
            return DataTypeToText(*static_cast<const T*>(value), out);
        else
            return DataTypeInfo::ToText(value, out);
    }
    bool FromText(const std::string* text, void* out) const override
    {
        if constexpr (DataTypeHasText<T>)
            return DataTypeFromText(*text, static_cast<T*>(out));
        else
            return DataTypeInfo::FromText(text, out);
    }

protected:
    constexpr explicit DataTypeDescriptor(const DataTypeInfo* familyDescriptor) : DataTypeInfo(familyDescriptor) {}
};

// Shared body of the bit-flag descriptors: an int descriptor plus its mask.
class BitSetDataTypeInfo : public DataTypeDescriptor<int> {
public:
    const int mask;

    bool ToText(const void* value, std::string* out) const override;
    // An integer (optional sign, any radix): nonzero sets the mask bits, zero
    // clears them; other bits are untouched. An empty text fails.
    bool FromText(const std::string* text, void* out) const override;

protected:
    constexpr BitSetDataTypeInfo(int m, const DataTypeInfo* familyDescriptor)
        : DataTypeDescriptor<int>(familyDescriptor), mask(m)
    {
    }
};

template <typename T>
struct DataType;

template <int Mask>
class DataTypeDescriptor<BitSet32<Mask>> : public BitSetDataTypeInfo {
public:
    constexpr DataTypeDescriptor();
};

// The one descriptor of T: &DataType<T>::DataTypeInfo.
template <typename T>
struct DataType {
    static constinit inline const DataTypeDescriptor<T> DataTypeInfo{};
};

// Every bit-flag descriptor names BitSet32<0>'s as its family.
template <int Mask>
constexpr DataTypeDescriptor<BitSet32<Mask>>::DataTypeDescriptor()
    : BitSetDataTypeInfo(Mask, &DataType<BitSet32<0>>::DataTypeInfo)
{
}
