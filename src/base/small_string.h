#pragma once

// A string with a 20-byte inline buffer for short texts built piece by piece.
// The text is the first `length` bytes of `data`; it is not kept
// NUL-terminated, but `capacity` is always at least length + 1, so a caller
// that needs a C string writes the NUL at data[length] itself.

#include <string>
#include <string_view>

#include "base/log.h"

struct LRV_String {
    static constexpr int kInline = 20;
    // Longest text the string holds: its capacity, rounded to 32 bytes, must fit an int.
    static constexpr int kMaxLength = 0x7FFFFFDF;

    char buffer[kInline];
    int capacity;
    int length;
    char* data;

    LRV_String() : buffer{}, capacity(kInline), length(0), data(buffer) {}
    explicit LRV_String(const char* text) : LRV_String() { Assign(text); }
    LRV_String(const LRV_String& other);
    LRV_String& operator=(const LRV_String& other);
    ~LRV_String() { Clear(); }

    // Frees heap storage; back to the inline buffer, empty.
    void Clear();
    // Capacity for n bytes plus one; grows in 32-byte steps. A request too
    // large for any capacity empties the string.
    void Reserve(int n);
    // The text up to its NUL; null gives the empty text. A source inside the
    // string's own storage keeps the bytes from there to the end of the text.
    void Assign(const char* text);
    // The first min(count, strlen(text)) bytes; null or count <= 0 gives the empty text.
    void AssignN(const char* text, int count);
    void Append(const char* text);
    void AppendInt(int value);
    // Formats (at most 255 bytes of output) and assigns the result.
    void Printf(const char* format, ...) LRV_PRINTF_LIKE(2, 3);
    // Removes bytes 0x00-0x20 at both ends; bytes 0x80-0xFF count as text.
    void Trim();

    std::string_view View() const { return std::string_view(data, static_cast<size_t>(length)); }
    std::string ToString() const { return std::string(data, static_cast<size_t>(length)); }
    // Writes the NUL at data[length] and returns the text as a C string.
    const char* CStr()
    {
        data[length] = 0;
        return data;
    }
    bool Equals(std::string_view s) const { return View() == s; }

private:
    // Sets the text to n bytes starting at p; p may lie inside the storage.
    void SetBytes(const char* p, int n);
};
