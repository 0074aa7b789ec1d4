#pragma once

// An owning pointer whose copy copies the object it points to (null stays
// null): a part held apart from its owner, for the owners that mostly do not
// need it, that copies and moves with the owner as if it were held inline.
// Constness reaches through it, as it would to a member.

#include <cstddef>
#include <memory>

template <typename T>
class LRV_CopiedPtr {
public:
    LRV_CopiedPtr() = default;
    LRV_CopiedPtr(const LRV_CopiedPtr& other) : m_object(Copy(other)) {}
    LRV_CopiedPtr(LRV_CopiedPtr&&) noexcept = default;
    LRV_CopiedPtr& operator=(const LRV_CopiedPtr& other)
    {
        if (this != &other)
            m_object = Copy(other);
        return *this;
    }
    LRV_CopiedPtr& operator=(LRV_CopiedPtr&&) noexcept = default;

    void reset(std::unique_ptr<T> object = nullptr) { m_object = std::move(object); }
    // The object, made (value-initialised) first where there is none.
    T& Make()
    {
        if (!m_object)
            m_object = std::make_unique<T>();
        return *m_object;
    }

    const T* get() const { return m_object.get(); }
    T* get() { return m_object.get(); }
    const T* operator->() const { return m_object.get(); }
    T* operator->() { return m_object.get(); }
    const T& operator*() const { return *m_object; }
    T& operator*() { return *m_object; }
    explicit operator bool() const { return m_object != nullptr; }
    bool operator==(std::nullptr_t) const { return m_object == nullptr; }

private:
    static std::unique_ptr<T> Copy(const LRV_CopiedPtr& other)
    {
        return other.m_object ? std::make_unique<T>(*other.m_object) : nullptr;
    }

    std::unique_ptr<T> m_object;
};
