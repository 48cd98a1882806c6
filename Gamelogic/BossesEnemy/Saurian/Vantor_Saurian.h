// The hero held by the Saurian: handed over when its leap grabs him and
// during the scripted carry between the second and third phases; it keeps him
// frozen until the boss side names the module that follows. The boss side
// registers the fight camera itself.
#pragma once

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/BossesEnemy/Saurian/Vantor_BossHold.h"

class Saurian;

class Vantor_Saurian : public Vantor_BossHold {
public:
    // Called by the boss side before every hand-over.
    void Init(GameObjHandle boss, Saurian* owner)
    {
        SetBossHandle(boss);
        mpBoss = owner;
    }
    Saurian* GetBoss() const { return mpBoss; }

private:
    Saurian* mpBoss = nullptr;
};
