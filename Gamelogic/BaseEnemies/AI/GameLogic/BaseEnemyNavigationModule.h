// The interface every enemy movement module offers its enemy, the enemy's
// behaviour tree and its attack modules: move to a position, tell whether
// it has arrived, take its animations and parameters. It keeps the zone the
// enemy must fight in and where to go when the wanted place lies outside,
// and it can pause the enemy's main tree while a navigation jump plays.
#pragma once

#include <cstdint>

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/BaseEnemies/NPC/BaseEnemyModule.h"
#include "Gamelogic/Common/Helper/AnimTreeHelper.h"
#include "Gamelogic/Main/Math/BXVector3.h"

class BaseEnemy;

class BaseEnemyNavigationModule : public BaseEnemyModule {
public:
    // Sent to the enemy with its main tree module when the tree is switched off.
    static constexpr uint32_t kMsgTreeFailed = 0x282312C0;

    BaseEnemyNavigationModule(uint32_t stateCount, uint32_t slotCount)
        : BaseEnemyModule(stateCount, slotCount), mAnimHelper(AnimTreeHelper::kNoId, kNoGameObjHandle)
    {
    }

    using BaseEnemyModule::Init;
    // The animation list of the enemy (entries of name and kind) and its entry count.
    virtual void Init(const BaseArgs& anims, unsigned int count) = 0;
    virtual void ChangeAnims(const BaseArgs& anims, unsigned int count) = 0;
    virtual void SetParams(const BaseArgs& params) = 0;
    virtual bool IsDoneMoving() = 0;
    virtual void MoveToPos(const BXVector3& position) = 0;
    virtual void SwitchAnimHelper(AnimTreeHelper helper) = 0;
    virtual void SetAnimCue(unsigned int cue) = 0;

    // The enemy's main tree off and told it failed, or back on at once.
    void JumpTurnBrainOff();
    void JumpTurnBrainOn();

    // The enemy the module moves (its message owner).
    BaseEnemy& Enemy() const;

    AnimTreeHelper mAnimHelper;
    bool mbMoveToPosRequested = false;
    GameObjHandle mhCombatZone = kNoGameObjHandle;
    BXVector3 mvZoneFallback;
    bool mbBrainPausedForJump = false;
};
