#pragma once

// An allocator for std::vector whose growth leaves elements of trivial types
// uninitialised instead of zero-filling them, for buffers that are written in
// full right after they grow (file chunks being assembled, vertex lists filled
// by several threads). Constructing with a value still copies the value.

#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

template <typename T>
class LRV_NoInitAllocator : public std::allocator<T> {
public:
    template <typename U>
    struct rebind {
        using other = LRV_NoInitAllocator<U>;
    };

    LRV_NoInitAllocator() = default;
    template <typename U>
    LRV_NoInitAllocator(const LRV_NoInitAllocator<U>&) noexcept
    {
    }

    // Default construction: default-initialisation, which does nothing for
    // trivial types.
    template <typename U>
    void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>)
    {
        ::new (static_cast<void*>(p)) U;
    }
    template <typename U, typename... Args>
    void construct(U* p, Args&&... args)
    {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

template <typename T, typename U>
bool operator==(const LRV_NoInitAllocator<T>&, const LRV_NoInitAllocator<U>&) noexcept
{
    return true;
}

// A vector whose resize leaves new trivial elements unwritten.
template <typename T>
using LRV_NoInitVector = std::vector<T, LRV_NoInitAllocator<T>>;
