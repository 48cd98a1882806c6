/*
 * Writes one printf-style warning line to stderr, with a fixed prefix and a newline added.
 */
#include "warn.h"

#include <cstdarg>
#include <cstdio>

namespace host::detail {

void Warn(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::fputs("host: warning: ", stderr);
    std::vfprintf(stderr, format, args);
    std::fputc('\n', stderr);
    va_end(args);
}

} // namespace host::detail
