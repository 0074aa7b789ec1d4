#pragma once

// A virtual X server of a chosen screen size for the runs of one test (the
// test program's own display has the size its runner gave it). Cases reach it
// through "env DISPLAY=<Name()>". The server ends with the object.

#include <string>
#include <sys/types.h>

class E2E_OwnDisplay {
public:
    E2E_OwnDisplay(int width, int height);
    ~E2E_OwnDisplay();
    E2E_OwnDisplay(const E2E_OwnDisplay&) = delete;
    E2E_OwnDisplay& operator=(const E2E_OwnDisplay&) = delete;

    // False when the server did not start.
    bool Ok() const { return !m_name.empty(); }
    // ":<number>".
    const std::string& Name() const { return m_name; }

private:
    pid_t m_pid = -1;
    std::string m_name;
};
