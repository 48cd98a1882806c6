// Stand-in: the HUD manager's contextual actions (added with their text at a
// priority, removed by priority) and its state changes
// (the largest raised HUD-manager flag mask), until the HUD framework's game
// side lands. Both go to a test's hooks.
#pragma once

#include <cstdint>

#include "Engine/GEHashValueTypesStandIn.h"

class HUDManagerStandIn {
public:
    class Hooks {
    public:
        virtual ~Hooks() = default;
        virtual void AddContextualAction(StringHandle, uint32_t) {}
        virtual void RemoveContextualAction(uint32_t) {}
        virtual void StateChange(uint32_t) {}
    };

    static void SetHooks(Hooks* hooks) { spHooks = hooks; }

    static void AddContextualAction(StringHandle text, uint32_t priority)
    {
        if (spHooks != nullptr)
            spHooks->AddContextualAction(text, priority);
    }

    static void RemoveContextualAction(uint32_t priority)
    {
        if (spHooks != nullptr)
            spHooks->RemoveContextualAction(priority);
    }

    static void StateChange(uint32_t mask)
    {
        if (spHooks != nullptr)
            spHooks->StateChange(mask);
    }

private:
    static inline Hooks* spHooks = nullptr;
};
