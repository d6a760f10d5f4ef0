/*
 * Counts heap allocations and mutex locks made by one thread. It does so by replacing the C
 * allocation functions and pthread_mutex_lock, or, under AddressSanitizer or ThreadSanitizer, by
 * installing the sanitizer's malloc hook, in which case locks are not counted. begin() zeroes the
 * shared counters and raises a thread-local flag, so only the thread that called begin() is
 * counted, and only until it calls end(). The results are read after end(). allLocksWithin()
 * checks the recorded mutex addresses against a range of memory.
 */
#include "tests/realtime/AudioThreadWatch.h"

#include <array>
#include <atomic>
#include <cstdint>

#include <dlfcn.h>
#include <pthread.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ZELPAD_UNDER_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define ZELPAD_UNDER_SANITIZER 1
#endif
#endif

namespace
{
// Thread-local, so allocations and locks made by other threads during a watch are never counted.
thread_local bool watching = false;
std::atomic<size_t> allocationCount { 0 };
std::atomic<size_t> lockCount { 0 };
// Holds the addresses of the first 256 mutexes locked while watching. Later locks still raise
// lockCount but are not stored.
std::array<std::atomic<std::uintptr_t>, 256> lockedMutexes {};

void noteAllocation()
{
    if (watching)
        allocationCount.fetch_add (1, std::memory_order_relaxed);
}
} // namespace

#if ZELPAD_UNDER_SANITIZER

// The sanitizer runtimes own malloc; they report to hooks instead. Declared here
// because GCC ships no header for it.
extern "C" int __sanitizer_install_malloc_and_free_hooks (void (*onMalloc) (const volatile void*, size_t),
                                                          void (*onFree) (const volatile void*));

namespace
{
void onMalloc (const volatile void*, size_t) { noteAllocation(); }
// Frees are not counted: only the malloc side reaches noteAllocation().
void onFree (const volatile void*) {}

// Runs during static initialisation, so the hook is already installed before any test calls
// begin().
[[maybe_unused]] const int hooksInstalled = __sanitizer_install_malloc_and_free_hooks (onMalloc, onFree);
} // namespace

bool AudioThreadWatch::canCountLocks() { return false; }

#else

extern "C"
{
    // glibc's own entry points. The definitions below take the public names, so forwarding to
    // these keeps each wrapper from calling itself.
    void* __libc_malloc (size_t);
    void* __libc_calloc (size_t, size_t);
    void* __libc_realloc (void*, size_t);
    void* __libc_memalign (size_t, size_t);

    void* malloc (size_t size)
    {
        noteAllocation();
        return __libc_malloc (size);
    }

    void* calloc (size_t count, size_t size)
    {
        noteAllocation();
        return __libc_calloc (count, size);
    }

    void* realloc (void* pointer, size_t size)
    {
        noteAllocation();
        return __libc_realloc (pointer, size);
    }

    // Served by __libc_memalign, like posix_memalign below.
    void* aligned_alloc (size_t alignment, size_t size)
    {
        noteAllocation();
        return __libc_memalign (alignment, size);
    }

    int posix_memalign (void** result, size_t alignment, size_t size)
    {
        noteAllocation();
        *result = __libc_memalign (alignment, size);
        return *result != nullptr ? 0 : 12; // ENOMEM
    }

    int pthread_mutex_lock (pthread_mutex_t* mutex)
    {
        using LockFunction = int (*) (pthread_mutex_t*);
        // Resolved with dlsym(RTLD_NEXT) on the first call and cached, so later calls reach the
        // next pthread_mutex_lock in link order without another lookup.
        static std::atomic<LockFunction> real { nullptr };
        auto function = real.load (std::memory_order_acquire);
        if (function == nullptr)
        {
            function = reinterpret_cast<LockFunction> (dlsym (RTLD_NEXT, "pthread_mutex_lock"));
            real.store (function, std::memory_order_release);
        }

        if (watching)
        {
            // fetch_add hands each watched lock its own slot. Any index of 256 or more is counted
            // but not stored.
            const auto index = lockCount.fetch_add (1, std::memory_order_relaxed);
            if (index < lockedMutexes.size())
                lockedMutexes[index].store (reinterpret_cast<std::uintptr_t> (mutex), std::memory_order_relaxed);
        }
        return function (mutex);
    }
}

bool AudioThreadWatch::canCountLocks() { return true; }

#endif

void AudioThreadWatch::begin()
{
    // The counters are zeroed before the flag is raised, so nothing from an earlier watch leaks
    // into this one.
    allocationCount = 0;
    lockCount = 0;
    watching = true;
}

void AudioThreadWatch::end() { watching = false; }

size_t AudioThreadWatch::allocations() { return allocationCount.load(); }
size_t AudioThreadWatch::locks() { return lockCount.load(); }

// Walks the stored addresses, at most 256 of them, and fails on the first one outside [start,
// start + size). With no locks it returns true. For example, a mutex at exactly start + size is
// outside the range.
bool AudioThreadWatch::allLocksWithin (const void* start, size_t size)
{
    const auto first = reinterpret_cast<std::uintptr_t> (start);
    const auto count = std::min (lockCount.load(), lockedMutexes.size());
    for (size_t i = 0; i < count; ++i)
    {
        const auto address = lockedMutexes[i].load();
        if (address < first || address >= first + size)
            return false;
    }
    // If more locks were taken than there are slots, the unstored ones cannot be checked, so the
    // answer is false. For example, 300 locks whose first 256 all lie in range still return false.
    return lockCount.load() <= lockedMutexes.size();
}
