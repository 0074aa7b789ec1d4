#pragma once

// The heap's work while a test watches: how many blocks were allocated and
// the most bytes held at once beyond what was held when watching began, on
// every thread, as the AddressSanitizer allocator reports them (its malloc
// and free hooks). Builds without the sanitizer count nothing: Available()
// is false there, and tests that need the figures skip.

#include <atomic>
#include <cstddef>
#include <cstdint>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QD_HEAP_WATCH_HOOKS 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) && !defined(QD_HEAP_WATCH_HOOKS)
#define QD_HEAP_WATCH_HOOKS 1
#endif

#ifdef QD_HEAP_WATCH_HOOKS
#if __has_include(<sanitizer/allocator_interface.h>)
#include <sanitizer/allocator_interface.h>
#else
// GCC ships the sanitizer runtime with these two allocator hooks but not
// their header: they are declared here as the runtime exports them.
extern "C" {
int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(const volatile void*, size_t),
                                              void (*freeHook)(const volatile void*));
size_t __sanitizer_get_allocated_size(const volatile void* p);
}
#endif
#endif

class HeapWatch {
public:
    static bool Available()
    {
#ifdef QD_HEAP_WATCH_HOOKS
        return Installed();
#else
        return false;
#endif
    }

    // One watch at a time.
    HeapWatch()
    {
        State& s = Shared();
        s.allocations = 0;
        s.held = 0;
        s.peak = 0;
        s.watching = true;
    }
    ~HeapWatch() { Shared().watching = false; }
    HeapWatch(const HeapWatch&) = delete;
    HeapWatch& operator=(const HeapWatch&) = delete;

    size_t Allocations() const { return Shared().allocations; }
    size_t PeakBytes() const { return size_t(Shared().peak.load()); }

private:
    struct State {
        std::atomic<bool> watching{false};
        std::atomic<size_t> allocations{0};
        std::atomic<int64_t> held{0}, peak{0};
    };
    static State& Shared()
    {
        static State state;
        return state;
    }

#ifdef QD_HEAP_WATCH_HOOKS
    static void OnMalloc(const volatile void*, size_t size)
    {
        State& s = Shared();
        if (!s.watching)
            return;
        ++s.allocations;
        const int64_t now = s.held += int64_t(size);
        for (int64_t peak = s.peak; now > peak && !s.peak.compare_exchange_weak(peak, now);) {
        }
    }
    static void OnFree(const volatile void* p)
    {
        State& s = Shared();
        if (s.watching && p)
            s.held -= int64_t(__sanitizer_get_allocated_size(const_cast<const void*>(p)));
    }
    static bool Installed()
    {
        static const bool installed = __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree) != 0;
        return installed;
    }
#endif
};
