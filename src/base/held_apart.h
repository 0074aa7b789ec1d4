#pragma once

// A value kept on the heap, and only while it is not empty: the holder is one
// pointer, null for the empty value. For the fields that most objects leave
// empty (a scene node's keys, its name, a model's packed cells and the parts
// of its render cache), so that such an object pays a pointer for the field
// instead of the value's own size. A copy of the holder
// copies the value; a moved-from holder is empty.
//
// T is a container-like value: default-constructible, copyable, with empty().

#include <memory>
#include <utility>

#include "base/copied_ptr.h"

template <class T>
class LRV_HeldApart {
public:
    LRV_HeldApart() = default;
    // A copy holds a value only where the source's is not empty.
    LRV_HeldApart(const LRV_HeldApart& other) { Set(other.Get()); }
    LRV_HeldApart(LRV_HeldApart&& other) noexcept = default;
    LRV_HeldApart& operator=(const LRV_HeldApart& other)
    {
        if (this != &other)
            Set(other.Get());
        return *this;
    }
    LRV_HeldApart& operator=(LRV_HeldApart&& other) noexcept = default;
    ~LRV_HeldApart() = default;

    // The value; an empty one while none is held.
    const T& Get() const { return m_value ? *m_value : Empty(); }
    // The holder takes v; an empty v releases the held value. v may be a
    // copy of the held value.
    void Set(T v)
    {
        if (v.empty())
            m_value.reset();
        else
            m_value.Make() = std::move(v);
    }
    // The value itself for an edit in place, made (empty) when none is held.
    // An edit that may leave it empty ends with Settle().
    T& Edit() { return m_value.Make(); }
    // Releases a held value that an edit left empty.
    void Settle()
    {
        if (m_value && m_value->empty())
            m_value.reset();
    }
    bool empty() const { return !m_value || m_value->empty(); }
    void clear() { m_value.reset(); }
    // True while a value is held (which Settle() keeps non-empty).
    bool IsHeld() const { return bool(m_value); }

private:
    // The one empty value every empty holder reads; never changed.
    static const T& Empty()
    {
        static const T none;
        return none;
    }

    LRV_CopiedPtr<T> m_value;
};
