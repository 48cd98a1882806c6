// The enemy's knock-back (event 19): thrown backward along the hit
// direction with a knock-back, a flight and a landing animation; a web hit
// that flies it into a wall glues it there.
#pragma once

#include <cstdint>

#include "Engine/Resources/ResourceHandle.h"
#include "Gamelogic/BaseEnemies/NPC/BaseEnemyModule.h"
#include "Gamelogic/BaseGameplay/HealthSystem/HitData.h"
#include "Gamelogic/Common/Helper/MoveHelper.h"
#include "Gamelogic/Main/Math/BXVector3.h"

class BaseEnemy;

// Payload of the environment-collision message: where the body touched the
// environment and the surface normal there.
struct EnvironmentCollision_MsgData {
    static constexpr uint32_t kMsgId = 32;
    BXVector3 mvPoint;
    BXVector3 mvNormal;
};

class EnemyKnockback : public BaseEnemyModule {
public:
    enum Anim_e : uint8_t {
        ANIM_KNOCKBACK = 0,
        ANIM_FLIGHT = 1,
        ANIM_LANDING = 2,
        ANIM_COUNT = 3,
    };
    static constexpr uint32_t kStateKnockback = 0;
    static constexpr uint32_t kMsgSetHitData = 0x90913012;   // HitData
    static constexpr uint32_t kMsgWebbedToWall = 0xB36BD74E; // WebbedWallObjectData
    static constexpr uint32_t kAnimEventsIgnored[2] = {0x8B0C5521, 0x0C48A4B3};
    // A web hit glues the enemy to a surface this close to vertical.
    static constexpr uint32_t kWebElement = 1;
    static constexpr float kfWallNormalMaxY = 0.1f;
    static constexpr float kfAirborneGroundDistance = 10.0f;
    // Random move-by-animation scale: horizontal in [0.8, 1.0], vertical in
    // [1.0, 2.0].
    static constexpr float kfHorizontalScaleMin = 0.8f;
    static constexpr float kfHorizontalScaleRange = 0.2f;
    static constexpr float kfVerticalScaleMin = 1.0f;
    static constexpr float kfVerticalScaleRange = 1.0f;

    EnemyKnockback();

    void Activate(LogicModuleEnabled_MsgData& data) override;
    void Deactivate(LogicModuleDisabled_MsgData& data) override;
    uint32_t HandleMessageWhenActive(uint32_t id, void* data) override;
    bool HandleAnimEnd(AnimCueEnd_MsgData* data) override;
    bool HandleAnimEvent(AnimEvent_MsgData* data) override;
    void InitAnimHandle() override;

    void SetHitData(const HitData& hit) { mHit = hit; }
    // Two draws of the game's generator: horizontal (x, z) and vertical (y).
    static BXVector3 DrawMoveScale();

    void EnterKnockback(uint32_t previous);
    void UpdateKnockback(float dt);
    void ExitKnockback(uint32_t next);

    ResourceHandle mahKnockbackAnims[ANIM_COUNT];
    HitData mHit;
    MoveHelper mMove;

private:
    BaseEnemy& Enemy() const;
    void SetAirborne(bool airborne);
    void CheckLanding();
    void WebToWall(const EnvironmentCollision_MsgData& collision);
    void BecomeTargetable();
};
