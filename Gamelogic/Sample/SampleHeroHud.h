// The HUD switch of the hero's fixture level, which carries none of the
// game's HUD manager or its screens: on Init it asks for the stereo display
// of the upper screen and for its HUD drawn per eye, and on its first
// update, with every object of the level initialised, it shows the level's
// HUD elements (the title on the lower screen, the badge on the upper) and
// puts the emblem's sprite in its window. While it lives it holds the HUD
// manager's in-game state up, as the game's level controller does, so the
// elements the HUD manager shows (the saving icon) may show.
#pragma once

#include "Gamelogic/Common/Base/BaseLogic.h"

class SampleHeroHud : public BaseLogic {
public:
    explicit SampleHeroHud(const BaseArgs* args);
    ~SampleHeroHud() override;

    void Init() override;

private:
    void Update(float step);

    unsigned int muiHudFlag = 0;
    bool mbHudFlagRaised = false;
    bool mbShown = false;
};
