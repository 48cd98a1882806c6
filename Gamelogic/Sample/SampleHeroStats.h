// The hero's health and tech points on the upper screen, until the game's
// own HUD for them is written: a text window the sample game's level
// carries, rewritten whenever either value changes.
#pragma once

#include <cstdint>

#include "Engine/Hud/HUDWndHandle.h"
#include "Gamelogic/Common/Base/BaseLogic.h"

class SampleHeroStats : public BaseLogic {
public:
    explicit SampleHeroStats(const BaseArgs* args);

    void Init() override;

private:
    static constexpr HUDWndHandle kNoWindowYet = 0xFFFFFFFFu;

    void Update(float step);

    HUDWndHandle mhWindow = kNoWindowYet;
    uint32_t muiHealth = 0;
    uint32_t muiTechPoints = 0;
    bool mbWritten = false;
};
