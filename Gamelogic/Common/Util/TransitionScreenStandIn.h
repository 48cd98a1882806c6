// Stand-in: the transition screen the movie player shows over a movie's
// preparation (faded in over a time, then faded out), until the HUD screens
// land. Calls go to a test's hooks; without hooks they do nothing.
#pragma once

#include "Engine/GameObj/GameObjHandle.h"

class TransitionScreenStandIn {
public:
    class Hooks {
    public:
        virtual ~Hooks() = default;
        virtual void AddTransitionScreen(float, GameObjHandle) {}
        virtual void FadeOutTransitionScreen() {}
    };

    static void SetHooks(Hooks* hooks) { spHooks = hooks; }

    static void AddTransitionScreen(float fadeTime, GameObjHandle requester)
    {
        if (spHooks != nullptr)
            spHooks->AddTransitionScreen(fadeTime, requester);
    }
    static void FadeOutTransitionScreen()
    {
        if (spHooks != nullptr)
            spHooks->FadeOutTransitionScreen();
    }

private:
    static inline Hooks* spHooks = nullptr;
};
