// Stand-in: the engine settings the start-up sets that the API tables do not
// offer yet (the default text style of the HUD, the level-of-detail
// transition time of the renderer). Calls go to a test's hooks; without hooks
// they do nothing.
#pragma once

#include "Engine/Resources/ResourceHandle.h"

class StartupStandIn {
public:
    class Hooks {
    public:
        virtual ~Hooks() = default;
        virtual void SetDefaultTextStyle(ResourceHandle) {}
        virtual void SetLODTransitionTime(float) {}
    };

    static void SetHooks(Hooks* hooks) { spHooks = hooks; }

    static void SetDefaultTextStyle(ResourceHandle style)
    {
        if (spHooks != nullptr)
            spHooks->SetDefaultTextStyle(style);
    }
    static void SetLODTransitionTime(float seconds)
    {
        if (spHooks != nullptr)
            spHooks->SetLODTransitionTime(seconds);
    }

private:
    static inline Hooks* spHooks = nullptr;
};
