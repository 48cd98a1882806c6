// What the hero's courses need of the game around him, which they do not
// carry: each frame the hero's world frame is copied into the player data
// (as the camera manager does after the physics step), and the player
// context follows the course's indoor area: indoor inside it, outdoor
// elsewhere (the game's levels switch it by their scripts).
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/Base/BaseLogic.h"

class SampleHeroCourse : public BaseLogic {
public:
    explicit SampleHeroCourse(const BaseArgs* args);

    void Init() override;

private:
    void Update(float step);
    void CopyHeroFrame(GameObjHandle hero) const;
    void FollowIndoorArea(GameObjHandle hero) const;

    GameObjHandle mhIndoorArea = kNoGameObjHandle;
};
