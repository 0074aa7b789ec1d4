#pragma once

// A transform node's name, held apart while it is empty: most nodes of a
// scene have no name, and such a node pays one pointer for it instead of a
// string's 32 bytes. It reads as that string (a `const std::string&` binds
// to it, an empty string while there is no name) and compares with text; it
// is written by assignment and clear(). A copy copies the text.

#include "base/held_apart.h"

#include <compare>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

class QD_NodeName {
public:
    QD_NodeName& operator=(std::string text)
    {
        m_text.Set(std::move(text));
        return *this;
    }

    const std::string& Text() const { return m_text.Get(); }
    operator const std::string&() const { return m_text.Get(); }
    operator std::string_view() const { return m_text.Get(); }

    bool empty() const { return m_text.empty(); }
    size_t size() const { return Text().size(); }
    const char* c_str() const { return Text().c_str(); }
    void clear() { m_text.clear(); }

    friend bool operator==(const QD_NodeName& a, std::string_view b) { return std::string_view(a.Text()) == b; }
    friend bool operator==(const QD_NodeName& a, const QD_NodeName& b) { return a.Text() == b.Text(); }
    friend auto operator<=>(const QD_NodeName& a, const QD_NodeName& b) { return a.Text() <=> b.Text(); }

private:
    LRV_HeldApart<std::string> m_text;
};
