// Feeds the hero's health and tech points to the vitals on the upper
// screen, a composite HUD the sample game's level carries: once the hero's
// health is known it shows the composite with its elements and gives the
// health bar the hero's maximum; then, whenever a value changes, it slides the
// bar to the health and writes the counter's text.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/Base/BaseLogic.h"

class SampleHeroStats : public BaseLogic {
public:
    explicit SampleHeroStats(const BaseArgs* args);

    void Init() override;

private:
    void Update(float step);
    void ShowHealth(uint32_t health, uint32_t maximum, bool slide);
    void ShowTechPoints(uint32_t techPoints);

    GameObjHandle mhVitals = kNoGameObjHandle;
    uint32_t muiHealth = 0;
    uint32_t muiMaxHealth = 0;
    uint32_t muiTechPoints = 0;
    bool mbShown = false;
};
