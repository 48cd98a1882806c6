// Internal invariant checks: reference counts, handle serials, list links,
// indices against counts, lock ownership, state transitions.
//
//   BU_ASSERT(mRefCount > 0, "released more often than taken");
//
// Live in the sanitizer and thread-sanitizer builds (BU_ASSERTS=1), compiled
// out in release. Never for outside input (package data, saves, messages):
// that is checked and refused.
#pragma once

#if BU_ASSERTS
// Prints where and what failed, then aborts.
[[noreturn]] void BUAssertFailed(const char* file, int line, const char* condition, const char* message);

#define BU_ASSERT(condition, message) ((condition) ? (void)0 : BUAssertFailed(__FILE__, __LINE__, #condition, message))
#else
// Not evaluated, but still compiled, so names used only by checks stay used.
#define BU_ASSERT(condition, message) ((void)sizeof(condition))
#endif
