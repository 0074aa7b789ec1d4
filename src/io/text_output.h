#pragma once

// Formatted text into an open file for the mesh writers: every write is
// checked, and after the first failure nothing more is written, so a writer
// can stop early and report the failure.

#include "base/log.h"

#include <cstdio>

class QD_TextOutput {
public:
    explicit QD_TextOutput(FILE* file) : m_file(file), m_ok(file != nullptr) {}

    // fprintf to the file; false once any write has failed.
    bool Print(const char* format, ...) LRV_PRINTF_LIKE(2, 3);
    bool Ok() const { return m_ok; }

private:
    FILE* m_file;
    bool m_ok;
};
