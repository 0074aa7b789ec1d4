#pragma once

// Dynamic array that grows in steps of a fixed granularity and removes by
// swapping with the last element. Every capacity is a multiple of the
// granularity, except storage sized exactly (ResizeForOverwrite's exact: a list
// read whole, that holds no spare slots) and inline storage; growth from there
// rounds up again.
// LRV_SmallArray adds inline storage of a few elements inside the array
// object: a list of at most that many elements lives there (capacity = the
// inline count) and takes no block of its own. A new or freed array holds
// no storage either way (data null, capacity 0). Moving an array whose elements
// are inline copies them (its data pointer is not handed over); moving one
// whose storage is a block hands the block over, as for any array.
// New storage is zero-filled and its elements default-constructed;
// elements move to new storage by assignment. Slots that were once used are
// reset (zero, or the element's default value) when they are dropped.
// Element access through operator[] is not bounds-tested.

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>

template <typename T>
class LRV_Array {
public:
    int count = 0;
    int capacity = 0;
    int granularity = 16; // set before the first growth to change the step

private:
    // Set by LRV_SmallArray: the number of elements its inline storage holds
    // and where that storage lies from this object's start. They fill the
    // gap before data, so a plain array stays three ints and a pointer.
    int16_t m_inlineCapacity = 0;
    int16_t m_inlineOffset = 0;

public:
    T* data = nullptr;

    LRV_Array() = default;
    LRV_Array(const LRV_Array& other) : granularity(other.granularity) { Assign(other); }
    LRV_Array(LRV_Array&& other) noexcept : granularity(other.granularity) { TakeFrom(other); }
    LRV_Array& operator=(const LRV_Array& other)
    {
        Assign(other);
        return *this;
    }
    LRV_Array& operator=(LRV_Array&& other) noexcept
    {
        if (this != &other) {
            Free();
            granularity = other.granularity;
            TakeFrom(other);
        }
        return *this;
    }
    ~LRV_Array() { Free(); }

    T& operator[](int i) { return data[i]; }
    const T& operator[](int i) const { return data[i]; }
    int Count() const { return count; }
    bool Empty() const { return count == 0; }
    T* begin() { return data; }
    T* end() { return data + count; }
    const T* begin() const { return data; }
    const T* end() const { return data + count; }

    // Grows the capacity to hold n elements; never shrinks.
    void Reserve(int n)
    {
        if (capacity >= n)
            return;
        Reallocate(RoundUp(n));
    }

    // True while the elements live in the array's inline storage.
    bool IsInline() const { return data != nullptr && data == InlineData(); }

    // Capacity = n rounded up to the granularity, shrinking too (count is cut
    // to the new capacity); n <= 0 frees the storage.
    void SetCapacity(int n)
    {
        if (n <= 0) {
            Free();
            return;
        }
        int rounded = RoundUp(n);
        if (rounded == capacity)
            return;
        Reallocate(rounded);
    }

    // count = n; elements from n up to the old count are reset. Never shrinks
    // the storage. A negative n counts as 0.
    void Resize(int n)
    {
        if (n < 0)
            n = 0;
        for (int i = n; i < count; ++i)
            ResetElement(data[i]);
        if (capacity < n)
            Reallocate(RoundUp(n));
        count = n;
    }

    // count = n like Resize, but for element types copied as bytes the
    // elements from the old count up to n are left for the caller to write
    // (a file read, a copy): storage that is overwritten at once is not
    // zero-filled first. Slots beyond n stay zero. A caller that ends up
    // writing fewer elements cuts the count with Resize, which resets the rest.
    // exact: storage that must grow holds exactly n elements, not n rounded up
    // to the granularity (a list read whole, of which many may be small);
    // later growth rounds up as usual.
    void ResizeForOverwrite(int n, bool exact = false)
    {
        if constexpr (!std::is_trivially_copyable_v<T> || std::is_array_v<T>) {
            if (exact && capacity < n)
                Reallocate(Exact(n));
            Resize(n);
        } else {
            if (n <= count) {
                Resize(n);
                return;
            }
            if (capacity < n)
                Reallocate(exact ? Exact(n) : RoundUp(n), n);
            count = n;
        }
    }

    // Appends v and returns its index. v may be an element of this array.
    int Push(const T& v)
    {
        int index = count;
        if (count < capacity) {
            Resize(count + 1);
            CopyElement(data[index], v);
            return index;
        }
        T copy;
        CopyElement(copy, v);
        Resize(count + 1);
        CopyElement(data[index], copy);
        return index;
    }

    // Moves the last element to index i and drops the last slot; the order of
    // the remaining elements is not kept. False for an index outside the array.
    bool RemoveSwapLast(int i)
    {
        if (i < 0 || i >= count || count <= 0)
            return false;
        if (i != count - 1)
            CopyElement(data[i], data[count - 1]);
        ResetElement(data[count - 1]);
        --count;
        return true;
    }

    // A copy of other's count and elements.
    void Assign(const LRV_Array& other)
    {
        if (&other == this)
            return;
        Resize(0);
        Resize(other.count);
        for (int i = 0; i < other.count; ++i)
            CopyElement(data[i], other.data[i]);
    }

    // n zero elements (byte arrays).
    void AssignZeros(int n)
    {
        Resize(0);
        SetCapacity(n);
        Resize(n);
        if (count > 0)
            std::memset(static_cast<void*>(data), 0, sizeof(T) * static_cast<size_t>(count));
    }

    // Frees the storage; count and capacity 0, granularity kept.
    void Free()
    {
        ReleaseStorage();
        data = nullptr;
        count = 0;
        capacity = 0;
    }

protected:
    // Called once by LRV_SmallArray's constructors, before any storage:
    // buffer (inside the derived object) holds n elements.
    void UseInlineStorage(void* buffer, int n)
    {
        const std::ptrdiff_t offset = static_cast<unsigned char*>(buffer) - reinterpret_cast<unsigned char*>(this);
        if (n <= 0 || n > INT16_MAX || offset <= 0 || offset > INT16_MAX)
            return; // no inline storage: the array acts as a plain one
        m_inlineCapacity = static_cast<int16_t>(n);
        m_inlineOffset = static_cast<int16_t>(offset);
    }

private:
    // The inline storage, or null without one.
    T* InlineData() const
    {
        if (m_inlineCapacity <= 0)
            return nullptr;
        return reinterpret_cast<T*>(
            const_cast<unsigned char*>(reinterpret_cast<const unsigned char*>(this) + m_inlineOffset));
    }

    // Storage for n elements: the inline storage when they fit there, else a
    // capacity rounded up to the granularity.
    int RoundUp(int n) const
    {
        if (n <= m_inlineCapacity)
            return m_inlineCapacity;
        return RoundUpToGranularity(n);
    }

    // Storage for exactly n elements, or the inline storage when they fit.
    int Exact(int n) const { return n <= m_inlineCapacity ? int(m_inlineCapacity) : Checked(n); }

    // Takes other's elements into this array, which holds no storage: its
    // block when it has one, else (inline elements) a copy, after which other
    // is freed. A copy out of inline storage into an array without room
    // inline takes a block of exactly their number.
    void TakeFrom(LRV_Array& other) noexcept
    {
        if (other.data && !other.IsInline()) {
            count = other.count;
            capacity = other.capacity;
            data = other.data;
            other.count = 0;
            other.capacity = 0;
            other.data = nullptr;
            return;
        }
        if (other.count > 0) {
            Reallocate(Exact(other.count));
            for (int i = 0; i < other.count; ++i)
                CopyElement(data[i], other.data[i]);
            count = other.count;
        }
        other.Free();
    }

    // Destroys the elements and gives a block back; inline storage stays.
    void ReleaseStorage()
    {
        if (!data)
            return;
        if constexpr (!std::is_trivially_destructible_v<T>)
            for (int i = 0; i < capacity; ++i)
                std::destroy_at(&data[i]);
        if (!IsInline())
            ::operator delete(static_cast<void*>(data), std::align_val_t(alignof(T)));
    }

    static void CopyElement(T& dst, const T& src)
    {
        if constexpr (std::is_array_v<T>)
            std::memcpy(static_cast<void*>(&dst), static_cast<const void*>(&src), sizeof(T));
        else
            dst = src;
    }

    static void ResetElement(T& e)
    {
        if constexpr (std::is_array_v<T>)
            std::memset(static_cast<void*>(&e), 0, sizeof(T));
        else
            e = T();
    }

    // n rounded up to the granularity. Sizes whose storage cannot be addressed
    // with an int count are refused like a failed allocation.
    int RoundUpToGranularity(int n) const
    {
        long long g = granularity > 0 ? granularity : 1;
        return Checked((static_cast<long long>(n) + g - 1) / g * g);
    }

    // n as a capacity, refused like a failed allocation where its storage
    // cannot be addressed with an int count.
    static int Checked(long long n)
    {
        if (n > INT_MAX || static_cast<unsigned long long>(n) > SIZE_MAX / sizeof(T))
            throw std::bad_alloc();
        return static_cast<int>(n);
    }

    // New storage of newCapacity elements holding the first min(count,
    // newCapacity) elements; it is zero-filled from zeroFrom on (default: all
    // of it, before the elements are copied in). A capacity of the inline
    // count is the inline storage.
    void Reallocate(int newCapacity, int zeroFrom = 0)
    {
        T* const inlineData = InlineData();
        const bool toInline = inlineData != nullptr && newCapacity <= m_inlineCapacity;
        if (toInline)
            newCapacity = m_inlineCapacity;
        if (toInline && data == inlineData)
            return; // already there (an inline capacity never changes)
        T* storage = toInline ? inlineData
                              : static_cast<T*>(::operator new(sizeof(T) * static_cast<size_t>(newCapacity),
                                                               std::align_val_t(alignof(T))));
        zeroFrom = std::clamp(zeroFrom, 0, newCapacity);
        std::memset(static_cast<void*>(storage + zeroFrom), 0, sizeof(T) * static_cast<size_t>(newCapacity - zeroFrom));
        if constexpr (!std::is_array_v<T> && !std::is_trivially_default_constructible_v<T>)
            for (int i = 0; i < newCapacity; ++i)
                ::new (static_cast<void*>(&storage[i])) T();
        int keep = count < newCapacity ? count : newCapacity;
        for (int i = 0; i < keep; ++i)
            CopyElement(storage[i], data[i]);
        int oldCount = keep;
        ReleaseStorage();
        data = storage;
        capacity = newCapacity;
        count = oldCount;
    }
};

// An array whose first N elements live inside it (see LRV_Array): a list that
// is mostly one or two elements long takes no block for them. For element
// types copied as bytes.
template <typename T, int N>
class LRV_SmallArray : public LRV_Array<T> {
    static_assert(N > 0 && std::is_trivially_copyable_v<T> && !std::is_array_v<T>);

public:
    LRV_SmallArray() { this->UseInlineStorage(m_inline, N); }
    LRV_SmallArray(const LRV_SmallArray& other) : LRV_SmallArray() { CopyFrom(other); }
    LRV_SmallArray(LRV_SmallArray&& other) noexcept : LRV_SmallArray() { LRV_Array<T>::operator=(std::move(other)); }
    explicit LRV_SmallArray(const LRV_Array<T>& other) : LRV_SmallArray() { CopyFrom(other); }
    explicit LRV_SmallArray(LRV_Array<T>&& other) noexcept : LRV_SmallArray()
    {
        LRV_Array<T>::operator=(std::move(other));
    }
    // Assignment leaves the inline storage where it is: only elements move.
    LRV_SmallArray& operator=(const LRV_SmallArray& other)
    {
        LRV_Array<T>::operator=(other);
        return *this;
    }
    LRV_SmallArray& operator=(LRV_SmallArray&& other) noexcept
    {
        LRV_Array<T>::operator=(std::move(other));
        return *this;
    }
    using LRV_Array<T>::operator=;

private:
    void CopyFrom(const LRV_Array<T>& other)
    {
        this->granularity = other.granularity;
        this->Assign(other);
    }

    alignas(T) unsigned char m_inline[sizeof(T) * N];
};

// Makes room for n more elements with geometric growth, so that a long run of
// appends costs linear time (Reserve alone grows one granularity step at a
// time): the capacity at least doubles, up to 2^29 elements and then by 2^20
// at a time, and is never below minCapacity. A total beyond INT_MAX is refused
// like a failed allocation.
template <typename T>
void ReserveMore(LRV_Array<T>& array, int n, int minCapacity = 16)
{
    const long long need = static_cast<long long>(array.count) + n;
    if (need <= array.capacity)
        return;
    if (need > INT_MAX)
        throw std::bad_alloc();
    const long long capacity = array.capacity;
    const long long grown = capacity < (1LL << 29) ? capacity * 2 : capacity + (1LL << 20);
    const long long wanted = std::max({grown, need, static_cast<long long>(minCapacity)});
    array.Reserve(static_cast<int>(std::min<long long>(wanted, INT_MAX)));
}
