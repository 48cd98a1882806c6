// Shutdown hooks and the exit code main() returns.
#include <atomic>
#include <mutex>
#include <utility>

#include "host/host.h"

namespace host {

namespace {

struct Hooks {
    std::mutex mutex;
    std::vector<std::function<void()>> list;
};

Hooks& GetHooks()
{
    static Hooks* hooks = new Hooks;
    return *hooks;
}

std::atomic<int> gExitCode{0};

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
            hook = std::move(hooks.list.back());
            hooks.list.pop_back();
        }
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

} // namespace host
