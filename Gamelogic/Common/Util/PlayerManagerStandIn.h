// Stand-in: the player statistics log, until the player manager lands.
// Logged events go to a test's hook.
#pragma once

#include <cstdint>

class PlayerManagerStandIn {
public:
    static constexpr uint32_t kEventDeath = 1;

    class Hooks {
    public:
        virtual ~Hooks() = default;
        virtual void LogEvent(uint32_t) {}
    };

    static void SetHooks(Hooks* hooks) { spHooks = hooks; }

    static void LogEvent(uint32_t event)
    {
        if (spHooks != nullptr)
            spHooks->LogEvent(event);
    }

private:
    static inline Hooks* spHooks = nullptr;
};
