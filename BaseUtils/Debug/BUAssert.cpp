/*
 * Ends the process at the first broken invariant, flushing first because abort need not write out
 * buffered streams.
 */
#include "BaseUtils/Debug/BUAssert.h"

#if BU_ASSERTS
#include <cstdio>
#include <cstdlib>

void BUAssertFailed(const char* file, int line, const char* condition, const char* message)
{
    std::fprintf(stderr, "%s:%d: invariant broken: %s (%s)\n", file, line, message, condition);
    std::fflush(stderr);
    std::abort();
}
#endif
