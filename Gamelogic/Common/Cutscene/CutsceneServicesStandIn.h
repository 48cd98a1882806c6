// Stand-in: the game-side services the cutscene player calls that are not
// built yet (the skip-prompt HUD window, the music manager's cutscene state
// and the post-effect fog), until the HUD screens and game audio land. Calls go to a test's hooks; without hooks they
// do nothing.
#pragma once

#include <cstdint>

class CutsceneServicesStandIn {
public:
    struct Fog {
        float mfRed;
        float mfGreen;
        float mfBlue;
        float mfNear;
        float mfFar;
    };

    class Hooks {
    public:
        virtual ~Hooks() = default;
        virtual void ShowSkipPrompt(uint32_t, uint32_t) {}
        virtual void HideSkipPrompt(uint32_t) {}
        virtual void SetCutsceneMusic(bool) {}
        virtual void SetupFog(const Fog&) {}
    };

    static void SetHooks(Hooks* hooks) { spHooks = hooks; }

    // The skip-prompt window (by name hash) shown with a string.
    static void ShowSkipPrompt(uint32_t window, uint32_t text)
    {
        if (spHooks != nullptr)
            spHooks->ShowSkipPrompt(window, text);
    }
    static void HideSkipPrompt(uint32_t window)
    {
        if (spHooks != nullptr)
            spHooks->HideSkipPrompt(window);
    }
    static void SetCutsceneMusic(bool on)
    {
        if (spHooks != nullptr)
            spHooks->SetCutsceneMusic(on);
    }
    static void SetupFog(const Fog& fog)
    {
        if (spHooks != nullptr)
            spHooks->SetupFog(fog);
    }

private:
    static inline Hooks* spHooks = nullptr;
};
