// Stand-in: the saving indicator the save game manager shows, until the
// HUD framework's game side lands. Calls go to a test's hooks; without hooks
// they do nothing.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"

class SaveGameHUDStandIn {
public:
    class Hooks {
    public:
        virtual ~Hooks() = default;
        virtual void SetSavingIndicator(bool) {}
    };

    static void SetHooks(Hooks* hooks) { spHooks = hooks; }

    static void SetSavingIndicator(bool on)
    {
        if (spHooks != nullptr)
            spHooks->SetSavingIndicator(on);
    }

private:
    static inline Hooks* spHooks = nullptr;
};
