// The fatal-error display and the internal error handler: report the result
// on stderr, let an installed handler observe it, and end the process.
#include <execinfo.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <utility>

#include "host/host.h"
#include "nn/err.h"

namespace {

// Both entry points, ThrowFatalErr and Break, end in Fail, which prints the result and a
// backtrace, calls the installed handler and exits with the code of its caller. SetFatalHandler
// replaces the one handler they share, under gHandlerMutex.
constexpr int kFatalExitCode = 70;
constexpr int kInternalErrorExitCode = 71;
constexpr int kBacktraceDepth = 16;

std::mutex gHandlerMutex;

// Never deleted, so a failure during exit can still read it. Callers hold gHandlerMutex.
host::FatalHandler& Handler()
{
    host::SystemAllocationScope system;
    static host::FatalHandler* handler = new host::FatalHandler;
    return *handler;
}

[[noreturn]] void Fail(const char* what, nn::Result result, int exitCode)
{
    std::fflush(stdout);
    std::fprintf(stderr, "%s: result 0x%08X (module %u, description %u)\n", what, result.GetPrintableBits(),
                 result.GetModule(), result.GetDescription());
    void* frames[kBacktraceDepth];
    const int depth = backtrace(frames, kBacktraceDepth);
    backtrace_symbols_fd(frames, depth, STDERR_FILENO);

    // Copied under the lock but called outside it, so the handler may call SetFatalHandler without
    // a deadlock.
    host::FatalHandler handler;
    {
        std::lock_guard lock(gHandlerMutex);
        handler = Handler();
    }
    if (handler) {
        handler(result, exitCode);
    }
    // _Exit runs no destructors or atexit functions, so buffered output is flushed by hand first.
    std::fflush(nullptr);
    std::_Exit(exitCode);
}

} // namespace

namespace nn::err {

void ThrowFatalErr(Result result)
{
    Fail("fatal error", result, kFatalExitCode);
}

} // namespace nn::err

namespace nn::dbg {

void Break(Result result)
{
    Fail("internal error", result, kInternalErrorExitCode);
}

} // namespace nn::dbg

namespace host {

void SetFatalHandler(FatalHandler handler)
{
    host::SystemAllocationScope system;
    std::lock_guard lock(gHandlerMutex);
    Handler() = std::move(handler);
}

} // namespace host
