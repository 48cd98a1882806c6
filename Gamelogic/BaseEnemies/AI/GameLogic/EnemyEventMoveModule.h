// The scripted move of an enemy: a level script's walk to a point. The
// module walks the enemy along a path at a fixed speed with its own
// navigation helper, playing the start animation, walking animations chosen
// by the angle of the velocity and the movement-finished animation, and
// ends the enemy's scripted-move event once it has arrived. It ignores
// combat slots, zones and the hero.
#pragma once

#include <cstdint>

#include "Engine/Resources/ResourceHandle.h"
#include "Gamelogic/BaseEnemies/NPC/BaseEnemyModule.h"
#include "Gamelogic/BaseGameplay/Helper/NavigationHelper.h"
#include "Gamelogic/Common/Helper/AnimTreeHelper.h"
#include "Gamelogic/Main/Math/BXVector3.h"

class BaseEnemy;
class PathfindingModule;

class EnemyEventMoveModule : public BaseEnemyModule {
public:
    enum Anim_e : uint32_t {
        ANIM_FORWARD = 0,
        ANIM_FINISHED = 1,
        ANIM_START = 2,
        ANIM_SIDE_NEGATIVE = 3,
        ANIM_SIDE_POSITIVE = 4,
        ANIM_COUNT = 5,
    };
    static constexpr float kfMoveSpeed = 5.0f;

    explicit EnemyEventMoveModule(PathfindingModule* pathfinding);

    void Init() override;
    void SetMoveDestination(const BXVector3& destination) { mvDestination = destination; }

    void Activate(LogicModuleEnabled_MsgData& data) override;
    void Deactivate(LogicModuleDisabled_MsgData& data) override;
    uint32_t HandleMessageWhenActive(uint32_t id, void* data) override;
    bool HandleAnimEnd(AnimCueEnd_MsgData* data) override;

    void EnterMoving(uint32_t previous);
    void UpdateMoving(float dt);

    NavigationHelper mNavigation;
    AnimTreeHelper mAnimHelper;
    BXVector3 mvDestination;
    ResourceHandle mahAnims[ANIM_COUNT];

private:
    static constexpr uint32_t kStateMoving = 0;
    BaseEnemy& Enemy() const;
    void PlayAnim(ResourceHandle anim);
};
