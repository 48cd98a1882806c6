// Marks heap and pool memory for the address sanitizer: free space, slack and
// block headers are poisoned, handed-out data is not. Without the sanitizer
// these do nothing. Code that walks block headers is marked BU_NO_ASAN.
#pragma once

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#define BU_WITH_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BU_WITH_ASAN 1
#endif
#endif

#ifdef BU_WITH_ASAN
#include <sanitizer/asan_interface.h>
#include <sanitizer/lsan_interface.h>
#define BU_NO_ASAN __attribute__((no_sanitize_address))
#else
#define BU_NO_ASAN
#endif

inline void BUPoison(const void* start, size_t size)
{
#ifdef BU_WITH_ASAN
    ASAN_POISON_MEMORY_REGION(start, size);
#else
    (void)start;
    (void)size;
#endif
}

inline void BUUnpoison(const void* start, size_t size)
{
#ifdef BU_WITH_ASAN
    ASAN_UNPOISON_MEMORY_REGION(start, size);
#else
    (void)start;
    (void)size;
#endif
}

// Heap regions are scanned for pointers by the leak checker, so that blocks
// of the C library referenced only from engine memory are not reported.
inline void BURegisterRootRegion(const void* start, size_t size)
{
#ifdef BU_WITH_ASAN
    __lsan_register_root_region(start, size);
#else
    (void)start;
    (void)size;
#endif
}

inline void BUUnregisterRootRegion(const void* start, size_t size)
{
#ifdef BU_WITH_ASAN
    __lsan_unregister_root_region(start, size);
#else
    (void)start;
    (void)size;
#endif
}
