// Stand-in: the pop-up manager's error windows and the saving indicator the
// save game manager shows, until the HUD framework's game side lands. Calls go to a
// test's hooks; without hooks they do nothing.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"

class SaveGameHUDStandIn {
public:
    class Hooks {
    public:
        virtual ~Hooks() = default;
        // A pop-up of the kind; an answered one reports to answerTo.
        virtual void ShowError(uint32_t, GameObjHandle) {}
        virtual void SetSavingIndicator(bool) {}
    };

    static void SetHooks(Hooks* hooks) { spHooks = hooks; }

    static void ShowError(uint32_t kind, GameObjHandle answerTo)
    {
        if (spHooks != nullptr)
            spHooks->ShowError(kind, answerTo);
    }
    static void SetSavingIndicator(bool on)
    {
        if (spHooks != nullptr)
            spHooks->SetSavingIndicator(on);
    }

private:
    static inline Hooks* spHooks = nullptr;
};
