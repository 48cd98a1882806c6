// The log of what the game tells as it plays, at the level --log asks for.
#include <cstdarg>
#include <cstdio>
#include <iterator>

#include "host/host.h"
#include "host_runtime.h"

namespace host {

namespace {

size_t LevelIndex(const std::string& name)
{
    for (size_t i = 0; i < std::size(kLogLevels); ++i) {
        if (name == kLogLevels[i])
            return i;
    }
    return 0;
}

} // namespace

void LogInfo(const char* format, ...)
{
    if (LevelIndex(Config().logLevel) < LevelIndex("info"))
        return;
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    std::fputc('\n', stderr);
    va_end(args);
}

} // namespace host
