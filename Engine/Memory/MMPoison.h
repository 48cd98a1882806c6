// Marks engine heap memory for the address sanitizer: free space, slack and
// block headers are poisoned, handed-out data is not. Without the sanitizer
// these do nothing. Code that walks block headers is marked MM_NO_ASAN.
#pragma once

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#define MM_WITH_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MM_WITH_ASAN 1
#endif
#endif

#ifdef MM_WITH_ASAN
#include <sanitizer/asan_interface.h>
#include <sanitizer/lsan_interface.h>
#define MM_NO_ASAN __attribute__((no_sanitize_address))
#else
#define MM_NO_ASAN
#endif

inline void MMPoison(const void* start, size_t size)
{
#ifdef MM_WITH_ASAN
    ASAN_POISON_MEMORY_REGION(start, size);
#else
    (void)start;
    (void)size;
#endif
}

inline void MMUnpoison(const void* start, size_t size)
{
#ifdef MM_WITH_ASAN
    ASAN_UNPOISON_MEMORY_REGION(start, size);
#else
    (void)start;
    (void)size;
#endif
}

// Heap regions are scanned for pointers by the leak checker, so that blocks
// of the C library referenced only from engine memory are not reported.
inline void MMRegisterRootRegion(const void* start, size_t size)
{
#ifdef MM_WITH_ASAN
    __lsan_register_root_region(start, size);
#else
    (void)start;
    (void)size;
#endif
}

inline void MMUnregisterRootRegion(const void* start, size_t size)
{
#ifdef MM_WITH_ASAN
    __lsan_unregister_root_region(start, size);
#else
    (void)start;
    (void)size;
#endif
}
