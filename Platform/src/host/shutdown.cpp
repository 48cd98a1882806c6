// Shutdown hooks, the exit code main() returns and the summary's figures
// from the system code.
#include <atomic>
#include <cstdio>
#include <mutex>
#include <utility>

#include "host/host.h"
#include "host_runtime.h"

namespace host {

namespace {

struct Hooks {
    std::mutex mutex;
    std::vector<std::function<void()>> list;
};

Hooks& GetHooks()
{
    // The object is not deleted, so hooks can still be added or run while static objects are being
    // destroyed at exit.
    static Hooks* hooks = new Hooks;
    return *hooks;
}

std::atomic<int> gExitCode{0};

struct SummaryFiguresText {
    // Guards text.
    std::mutex mutex;
    char text[kSummaryFiguresMax + 1] = {};
};

SummaryFiguresText& GetSummaryFigures()
{
    static SummaryFiguresText figures;
    return figures;
}

} // namespace

void AddShutdownHook(std::function<void()> hook)
{
    host::SystemAllocationScope system;
    Hooks& hooks = GetHooks();
    std::lock_guard lock(hooks.mutex);
    hooks.list.push_back(std::move(hook));
}

// Each hook runs once; a hook may register another, which runs next.
void RunShutdownHooks()
{
    Hooks& hooks = GetHooks();
    for (;;) {
        std::function<void()> hook;
        {
            std::lock_guard lock(hooks.mutex);
            if (hooks.list.empty()) {
                return;
            }
            // Taken from the back, so hooks run in reverse order of registration: added A, B, C,
            // they run C, B, A.
            hook = std::move(hooks.list.back());
            hooks.list.pop_back();
        }
        // Called with the mutex released, because a hook that calls AddShutdownHook would
        // otherwise lock the same non-recursive mutex twice.
        hook();
    }
}

int ExitCode()
{
    return gExitCode.load();
}

void SetExitCode(int code)
{
    gExitCode.store(code);
}

void SetSummaryFigures(const char* figures)
{
    SummaryFiguresText& summary = GetSummaryFigures();
    std::lock_guard lock(summary.mutex);
    // Longer text is cut to kSummaryFiguresMax characters plus the terminator; null clears the
    // figures.
    std::snprintf(summary.text, sizeof summary.text, "%s", figures != nullptr ? figures : "");
}

std::string SummaryFigures()
{
    // Stays active until the returned string is built, so that allocation is marked as well.
    host::SystemAllocationScope system;
    SummaryFiguresText& summary = GetSummaryFigures();
    std::lock_guard lock(summary.mutex);
    return summary.text;
}

} // namespace host
