#pragma once

// A node's keyframes, sorted by frame: a vector of keys held apart, null
// while the node has none, as most nodes of a scene have no keys (eight bytes
// a node instead of a vector's 24). It reads as that vector: a
// `const std::vector<Key>&` binds to it (an empty vector while there are no
// keys), and it iterates, indexes and sizes like one. Writes go through
// assignment, push_back, resize, clear and element access; code that works
// on a vector in place takes Edit() and ends with Settle(). A copy of the
// list copies the keys.

#include "base/held_apart.h"

#include <cstddef>
#include <initializer_list>
#include <utility>
#include <vector>

template <class Key>
class QD_KeyList {
public:
    using value_type = Key;
    using iterator = Key*;
    using const_iterator = const Key*;

    QD_KeyList& operator=(const std::vector<Key>& keys)
    {
        m_keys.Set(keys);
        return *this;
    }
    QD_KeyList& operator=(std::vector<Key>&& keys)
    {
        m_keys.Set(std::move(keys));
        return *this;
    }
    QD_KeyList& operator=(std::initializer_list<Key> keys)
    {
        m_keys.Set(std::vector<Key>(keys));
        return *this;
    }

    const std::vector<Key>& Keys() const { return m_keys.Get(); }
    operator const std::vector<Key>&() const { return m_keys.Get(); }
    // The vector itself (made empty when there are no keys); an edit that
    // may leave it empty ends with Settle(), which lets an empty one go.
    std::vector<Key>& Edit() { return m_keys.Edit(); }
    void Settle() { m_keys.Settle(); }

    bool empty() const { return m_keys.empty(); }
    size_t size() const { return Keys().size(); }
    const Key* begin() const { return Keys().data(); }
    const Key* end() const { return Keys().data() + Keys().size(); }
    Key* begin() { return m_keys.IsHeld() ? Edit().data() : nullptr; }
    Key* end() { return m_keys.IsHeld() ? Edit().data() + Edit().size() : nullptr; }
    const Key& operator[](size_t i) const { return Keys()[i]; }
    Key& operator[](size_t i) { return Edit()[i]; }
    const Key& front() const { return Keys().front(); }
    const Key& back() const { return Keys().back(); }
    Key& front() { return Edit().front(); }
    Key& back() { return Edit().back(); }

    void push_back(const Key& key) { Edit().push_back(key); }
    void push_back(Key&& key) { Edit().push_back(std::move(key)); }
    // Zero keys lets the vector go.
    void resize(size_t n)
    {
        if (n == 0)
            clear();
        else
            Edit().resize(n);
    }
    void clear() { m_keys.clear(); }

private:
    LRV_HeldApart<std::vector<Key>> m_keys;
};
