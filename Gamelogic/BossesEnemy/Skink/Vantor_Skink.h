// The hero held by the Skink: handed over when the Skink's leap grabs him,
// it keeps him frozen until the boss side names the module that follows.
// The leap-grab module registers the fight camera itself.
#pragma once

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/BossesEnemy/Saurian/Vantor_BossHold.h"

class Skink;

class Vantor_Skink : public Vantor_BossHold {
public:
    // Called by the boss side before every hand-over.
    void Init(GameObjHandle boss, Skink* owner)
    {
        SetBossHandle(boss);
        mpBoss = owner;
    }
    Skink* GetBoss() const { return mpBoss; }

private:
    Skink* mpBoss = nullptr;
};
