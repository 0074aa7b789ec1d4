/*
 * Manages a text that lives in an inline buffer until it outgrows it, then in heap storage.
 * Assignments go through SetBytes, which asks Reserve for room and copies the bytes. Since a
 * source may point into the string's own storage, each path settles that case before any storage
 * is freed.
 */
#include "base/small_string.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

LRV_String::LRV_String(const LRV_String& other) : LRV_String()
{
    SetBytes(other.data, other.length);
}

LRV_String& LRV_String::operator=(const LRV_String& other)
{
    if (this != &other)
        SetBytes(other.data, other.length);
    return *this;
}

void LRV_String::Clear()
{
    if (data != buffer)
        delete[] data;
    data = buffer;
    capacity = kInline;
    length = 0;
    buffer[0] = 0;
}

void LRV_String::Reserve(int n)
{
    if (n < 0x7FFFFFFF && capacity >= n + 1)
        return;
    if (n > kMaxLength) {
        Clear();
        return;
    }
    // Rounds up to a multiple of 32 that holds n + 1 bytes: n = 31 gives 32, n = 32 gives 64. At
    // kMaxLength the sum is exactly the largest int, so it does not overflow.
    int newCapacity = (n + 32) & ~31;
    if (newCapacity < kInline)
        newCapacity = kInline;
    if (newCapacity == capacity)
        return;
    char* storage = newCapacity == kInline ? buffer : new char[static_cast<size_t>(newCapacity)]();
    std::memmove(storage, data, static_cast<size_t>(length));
    if (data != buffer)
        delete[] data;
    data = storage;
    capacity = newCapacity;
}

void LRV_String::SetBytes(const char* p, int n)
{
    if (p == data && n <= length) {
        length = n;
        return;
    }
    // A source inside the storage must not meet Reserve, which could free it before the copy. For
    // an outside source the length is zeroed first, so Reserve does not carry the old text over.
    bool inside = p >= data && p < data + capacity;
    if (!inside) {
        length = 0;
        Reserve(n);
    }
    if (capacity < n + 1) {
        // Too long for any storage: the string stays empty.
        length = 0;
        return;
    }
    std::memmove(data, p, static_cast<size_t>(n));
    length = n;
}

void LRV_String::Assign(const char* text)
{
    if (!text) {
        length = 0;
        return;
    }
    // The text has no NUL of its own, so a source within it ends at length instead of being
    // scanned.
    if (text >= data && text < data + length) {
        SetBytes(text, static_cast<int>(data + length - text));
        return;
    }
    // Past the text but inside the storage, the scan stops at the storage's end. Elsewhere one
    // byte more than kMaxLength is enough to tell that a source is too long.
    size_t limit = (text >= data && text < data + capacity) ? static_cast<size_t>(data + capacity - text)
                                                             : static_cast<size_t>(kMaxLength) + 1;
    size_t n = strnlen(text, limit);
    if (n > static_cast<size_t>(kMaxLength)) {
        Clear();
        return;
    }
    SetBytes(text, static_cast<int>(n));
}

void LRV_String::AssignN(const char* text, int count)
{
    if (!text || count <= 0) {
        length = 0;
        return;
    }
    if (text >= data && text < data + length) {
        int tail = static_cast<int>(data + length - text);
        SetBytes(text, count < tail ? count : tail);
        return;
    }
    size_t limit = static_cast<size_t>(count);
    if (text >= data && text < data + capacity && limit > static_cast<size_t>(data + capacity - text))
        limit = static_cast<size_t>(data + capacity - text);
    size_t n = strnlen(text, limit);
    if (n > static_cast<size_t>(kMaxLength)) {
        Clear();
        return;
    }
    SetBytes(text, static_cast<int>(n));
}

void LRV_String::Append(const char* text)
{
    if (!text)
        return;
    // The copy is taken before Reserve, because text may point into the storage that Reserve
    // frees.
    LRV_String tail(text);
    if (tail.length == 0)
        return;
    long long total = static_cast<long long>(length) + tail.length;
    if (total > kMaxLength)
        return; // no storage can hold the result; the text stays as it was
    Reserve(static_cast<int>(total));
    std::memcpy(data + length, tail.data, static_cast<size_t>(tail.length));
    length = static_cast<int>(total);
}

void LRV_String::AppendInt(int value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    Append(text);
}

void LRV_String::Printf(const char* format, ...)
{
    char text[256];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (n < 0)
        n = 0;
    // vsnprintf returns the length the full output would have had, so a 300-byte result is cut to
    // the 255 bytes that text really holds.
    AssignN(text, n < 255 ? n : 255);
}

void LRV_String::Trim()
{
    int b = 0;
    while (b < length && static_cast<unsigned char>(data[b]) <= 0x20)
        ++b;
    int e = length;
    while (e > b && static_cast<unsigned char>(data[e - 1]) <= 0x20)
        --e;
    // The ends are found before anything moves: for two blanks, "ab" and a blank, b = 2 and e = 4,
    // so two bytes move to the front.
    if (b > 0)
        std::memmove(data, data + b, static_cast<size_t>(e - b));
    length = e - b;
}
