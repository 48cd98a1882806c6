// Stand-in: the services the game manager calls that are not built yet (the
// HUD manager's element and reset calls, the display adjustment of the
// display parameters, and the subtitle object).
// Calls go to a test's hooks; without hooks they do nothing.
#pragma once

#include <cstdint>

class GameFlowStandIn {
public:
    class Hooks {
    public:
        virtual ~Hooks() = default;
        virtual void ShowHUDElement(uint32_t) {}
        virtual void ResetAllHUDs() {}
        virtual void SetSubtitlesVisible(bool) {}
    };

    static void SetHooks(Hooks* hooks) { spHooks = hooks; }

    static void ShowHUDElement(uint32_t element)
    {
        if (spHooks != nullptr)
            spHooks->ShowHUDElement(element);
    }
    static void ResetAllHUDs()
    {
        if (spHooks != nullptr)
            spHooks->ResetAllHUDs();
    }
    static void SetSubtitlesVisible(bool visible)
    {
        if (spHooks != nullptr)
            spHooks->SetSubtitlesVisible(visible);
    }

    // The display parameter the player adjusts (-1 to 1).
    static inline float smfDisplayAdjustment = 0.0f;

private:
    static inline Hooks* spHooks = nullptr;
};
