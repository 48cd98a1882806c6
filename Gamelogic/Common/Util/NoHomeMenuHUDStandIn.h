// Stand-in: the no-HOME-menu notice's side of the game-state manager (does
// the notice still wait for the legal screens; the manager's handle), until
// the HUD screens land. Answers a test's hooks; without them the legal
// screens are not waited for.
#pragma once

#include "Engine/GameObj/GameObjHandle.h"

class NoHomeMenuHUDStandIn {
public:
    class Hooks {
    public:
        virtual ~Hooks() = default;
        virtual bool MustWaitForLegal() { return false; }
        virtual void RegisterGameStateManager(GameObjHandle) {}
    };

    static void SetHooks(Hooks* hooks) { spHooks = hooks; }

    static bool MustWaitForLegal() { return spHooks != nullptr && spHooks->MustWaitForLegal(); }
    static void RegisterGameStateManager(GameObjHandle manager)
    {
        if (spHooks != nullptr)
            spHooks->RegisterGameStateManager(manager);
    }

private:
    static inline Hooks* spHooks = nullptr;
};
