// A knocked-down enemy lying on the ground (event 15): open to the hero's
// finishing moves for a few seconds, with the signature-move prompt and an
// effect over it, then it stands up.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Resources/ResourceHandle.h"
#include "Gamelogic/BaseEnemies/NPC/BaseEnemyModule.h"

class BaseEnemy;

class EnemyGroundVulnerable : public BaseEnemyModule {
public:
    enum State_e : uint32_t {
        STATE_VULNERABLE = 0,
        STATE_STAND_UP = 1,
        STATE_COUNT = 2,
    };
    // The order is shared with the table of animation kinds in the source file, and each lying
    // pose is followed by its own stand-up.
    enum Anim_e : uint32_t {
        ANIM_LYING,
        ANIM_STAND_UP,
        ANIM_LYING_ALT,
        ANIM_STAND_UP_ALT,
        ANIM_COUNT,
    };

    static constexpr uint32_t kMsgSyncRequest = 0xE7B089FD;
    static constexpr uint32_t kMsgWebToWall = 0x11709398;
    static constexpr uint32_t kAnimEventVulnerable = 0xF6FF8B87;
    static constexpr float kfVulnerableTime = 3.0f;

    EnemyGroundVulnerable();

    void Activate(LogicModuleEnabled_MsgData& data) override;
    void Deactivate(LogicModuleDisabled_MsgData& data) override;
    uint32_t HandleMessageWhenActive(uint32_t id, void* data) override;
    bool HandleAnimEnd(AnimCueEnd_MsgData* data) override;
    bool HandleAnimEvent(AnimEvent_MsgData* data) override;
    // Has to run before a phase begins, since until then the slots are empty and no animation
    // plays.
    void InitAnimHandle() override;

    void SpawnVulnerableFX();
    void KillVulnerableFX();

    void EnterVulnerable(uint32_t previous);
    void UpdateVulnerable(float dt);
    void ExitVulnerable(uint32_t next);
    void EnterStandUp(uint32_t previous);
    void UpdateStandUp(float dt);
    void ExitStandUp(uint32_t next);

    ResourceHandle mahGroundAnims[ANIM_COUNT];
    // Holds kNoGameObjHandle while no effect is shown, which is what allows a new one to be
    // spawned.
    GameObjHandle mhVulnerableFX = kNoGameObjHandle;
    // Stays 0 if the timer could not be created.
    uint32_t muiVulnerableTimer = 0;
    // Suppresses the lying animation but not the stand-up.
    bool mbNoGroundAnim = false;
    // Read on entering each of the two states, so changing it in between would pair one pose with
    // the other's stand-up.
    bool mbAltPose = false;

private:
    BaseEnemy& Enemy() const;
    void PlayGroundAnim(ResourceHandle anim, uint32_t flags);
    uint32_t HandleTimer(void* data);
    void WebToWall();
};
