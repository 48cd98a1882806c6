// Stand-in: the pop-up manager's error windows that the save game and file
// managers show, until the pop-ups land. Calls go to a test's hooks; without
// hooks they do nothing.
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
    };

    static void SetHooks(Hooks* hooks) { spHooks = hooks; }

    static void ShowError(uint32_t kind, GameObjHandle answerTo)
    {
        if (spHooks != nullptr)
            spHooks->ShowError(kind, answerTo);
    }

private:
    static inline Hooks* spHooks = nullptr;
};
