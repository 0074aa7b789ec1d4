#pragma once

// Text into an open file for the mesh writers, gathered in a buffer of its
// own and handed to the file in large blocks. Every block written is
// checked, and after the first failure nothing more is written, so a writer
// can stop early and report the failure; Finish hands over what is left.
// Numbers go in without a format string: integers as they are, and other
// values as "%g" prints them.

#include "base/log.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string_view>
#include <vector>

// Writes v as "%g" does (six significant digits, trailing zeros dropped,
// "-0" for negative zero) into out, which holds at least kGeneralNumberMax
// bytes; returns the end of the text (no terminating zero). Values whose
// text is short and exact (multiples of 1/8 within six digits, which every
// voxel corner and midpoint is) are written directly; others through
// snprintf.
constexpr int kGeneralNumberMax = 32;
char* FormatGeneralNumber(char* out, double v);

class QD_TextOutput {
public:
    explicit QD_TextOutput(FILE* file);
    // Text held in memory (a part of a file written later); see Held.
    QD_TextOutput();
    // Hands over what is left (its failure then goes unreported: call Finish).
    ~QD_TextOutput();
    QD_TextOutput(const QD_TextOutput&) = delete;
    QD_TextOutput& operator=(const QD_TextOutput&) = delete;

    // Text as printf formats it; false once any write has failed.
    bool Print(const char* format, ...) LRV_PRINTF_LIKE(2, 3);
    // The text, a character, an integer in decimal; chained, the failure
    // left for Ok or Finish to tell.
    QD_TextOutput& Text(std::string_view text)
    {
        if (char* p = Reserve(text.size())) {
            std::memcpy(p, text.data(), text.size());
            m_used += text.size();
        }
        return *this;
    }
    QD_TextOutput& Char(char c)
    {
        if (char* p = Reserve(1)) {
            *p = c;
            ++m_used;
        }
        return *this;
    }
    QD_TextOutput& Integer(long long v)
    {
        if (char* p = Reserve(24))
            m_used = size_t(std::to_chars(p, p + 24, v).ptr - m_buffer.data());
        return *this;
    }
    // v as "%g" prints it.
    QD_TextOutput& Number(double v)
    {
        if (char* p = Reserve(kGeneralNumberMax))
            m_used = size_t(FormatGeneralNumber(p, v) - m_buffer.data());
        return *this;
    }

    // Writes count items as format(text, begin, end) puts the items begin
    // up to end into text (an output in memory), partsOf at a time: the
    // parts are formatted on several threads and written here in order, as
    // if formatted here one after the other. Formatted here when threads
    // cannot be started. False once any write has failed.
    using PartFormat = std::function<void(QD_TextOutput& text, size_t begin, size_t end)>;
    bool WriteParts(size_t count, const PartFormat& format, size_t partsOf = kItemsPerPart);
    static constexpr size_t kItemsPerPart = 1024;

    // False once a block handed to the file has failed.
    bool Ok() const { return m_ok; }
    // Hands the rest of the buffer to the file and flushes it; Ok().
    bool Finish();
    // The text held so far by an output in memory.
    std::string_view Held() const { return std::string_view(m_buffer.data(), m_used); }

private:
    // Room for at least n more bytes, handing the buffer to the file first
    // when it is short; null after a failure.
    char* Reserve(size_t n)
    {
        if (m_ok && m_buffer.size() - m_used >= n)
            return m_buffer.data() + m_used;
        return Grow(n);
    }
    char* Grow(size_t n);
    void Flush();
    // Hands a long text to the file without copying it into the buffer.
    void WriteThrough(std::string_view text);

    FILE* m_file;
    bool m_ok;
    bool m_memory = false;
    std::vector<char> m_buffer;
    size_t m_used = 0;
};
