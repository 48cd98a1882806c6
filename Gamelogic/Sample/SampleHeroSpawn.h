// The hero's spawn point in his levels: on Init its own placement becomes
// the player's respawn point (unless a continued game's checkpoint already
// holds it) and, when its arguments name one, the
// player enters the context a level's section would give him (his effects
// then load their sounds); on its first update, with every object of the
// level initialised, it switches the hero on there and, on a level where
// that counts as the level's respawn, gives the combat table and the
// level's music manager their respawn notice and fires the actions its
// arguments list for it.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/Base/BaseLogic.h"

class SampleHeroSpawn : public BaseLogic {
public:
    // The hero's activation message and its payload byte.
    static constexpr uint32_t kMsgHeroActivate = 0x705598E1;
    static constexpr uint8_t kHeroOn = 1;

    explicit SampleHeroSpawn(const BaseArgs* args);

    void Init() override;

private:
    void Update(float step);
    // The level's respawn notice to one manager; none without it.
    static void SendRespawnNotice(GameObjHandle manager);

    bool mbSpawned = false;
};
