// Stand-in: the HUD manager's contextual actions, until the HUD framework's
// game side lands. Removals go to a test's hook.
#pragma once

#include <cstdint>

class HUDManagerStandIn {
public:
    class Hooks {
    public:
        virtual ~Hooks() = default;
        virtual void RemoveContextualAction(uint32_t) {}
    };

    static void SetHooks(Hooks* hooks) { spHooks = hooks; }

    static void RemoveContextualAction(uint32_t priority)
    {
        if (spHooks != nullptr)
            spHooks->RemoveContextualAction(priority);
    }

private:
    static inline Hooks* spHooks = nullptr;
};
