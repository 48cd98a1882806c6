// Stand-ins: the enemy's reaction modules, until the enemy reaction modules
// land. A reaction module stand-in is a plain enemy module with the name of
// the module it stands for.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/BaseEnemies/NPC/BaseEnemyModule.h"
#include "Gamelogic/Common/Helper/AnimTreeHelper.h"
#include "Gamelogic/Main/Math/BXVector3.h"

struct BaseArgs;

class EnemyReactionModuleStandIn : public BaseEnemyModule {
public:
    explicit EnemyReactionModuleStandIn(const char* name) : BaseEnemyModule(0), mpcName(name) {}

    void InitAnimHandle() override { ++muiAnimHandleInits; }
    void InitSFXHandle() override { ++muiSFXHandleInits; }

    const char* GetName() const { return mpcName; }

    uint32_t muiAnimHandleInits = 0;
    uint32_t muiSFXHandleInits = 0;

private:
    const char* mpcName;
};
