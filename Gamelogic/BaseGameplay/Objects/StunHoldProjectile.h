// A projectile that sticks where it hits the environment and runs three
// timed phases: it arms, tries to stun the hero within a radius, holds and
// may strike the hero at the end of the hold, then disappears. Its thrower
// hears whether the stun took and whether the hold ended with the hero
// caught. Object contacts never stop it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Gamelogic/BaseGameplay/Objects/SimpleProjectile.h"

class StunHoldProjectile : public SimpleProjectile {
public:
    enum Phase_e : uint8_t {
        PHASE_LAUNCHED = 0,
        PHASE_STUCK = 1,
        PHASE_ARMED = 2,
        PHASE_HOLD = 3,
        PHASE_IDLE = 4,
    };

    // Argument record after the projectile's own.
    static constexpr size_t kArgStunRadius = 168;
    static constexpr size_t kArgLaunchActions = 172;
    static constexpr size_t kArgStickActions = 176;
    static constexpr size_t kArgPhase1EndActions = 180;
    static constexpr size_t kArgPhase2EndActions = 184;
    static constexpr size_t kArgPhase2Time = 188;
    static constexpr size_t kArgPhase1Time = 192;
    static constexpr size_t kArgPhase3Time = 196;
    static constexpr size_t kArgStunHitActions = 200;
    static constexpr size_t kRecordSize = 204;

    static constexpr uint32_t kMsgSetOwner = 0xD56A519F; // GameObjHandle
    static constexpr uint32_t kMsgHide = 0xD9D70545;
    // To the owner.
    static constexpr uint32_t kMsgStunReachedHero = 0xEE3C9D5B;
    static constexpr uint32_t kMsgStunMissed = 0x48547393;
    static constexpr uint32_t kMsgHoldEndedCaught = 0x58F1DACF;
    // To the hero.
    static constexpr uint32_t kMsgStunHero = 0x27A0D4D9;
    static constexpr uint32_t kMsgIsHeroCaught = 0xC9A039F4; // bool out

    static constexpr uint32_t kTimerUserId = 0;
    static constexpr uint32_t kNoTimer = 0xFFFFFFFFu;
    static constexpr uint32_t kHeroUnstunnable = 0x20;
    static constexpr float kfStunHeight = 1.0f;
    static constexpr uint32_t kStuckPrimFlags = 0x800040;
    static constexpr uint32_t kKeyPrim = 0;

    explicit StunHoldProjectile(const BaseArgs* args);
    ~StunHoldProjectile() override;

    uint32_t HandleMessage(uint32_t id, void* data) override;
    void KillProjectile() override;
    void ManageEnvCollision(const PhysicPrimCollisionWithEnv_MsgData& contact) override;
    void ManageObjCollision(const PhysicPrimCollision_MsgData& contact) override;
    void InitPhysic() override;
    void HandleFxPostEnvCollision() override;
    void HandleFXPostCollision() override;

    uint8_t GetPhase() const { return mucPhase; }
    uint32_t GetTimer() const { return muiTimer; }
    GameObjHandle GetOwner() const { return mhOwner; }

private:
    void DisableProjectile();
    void StepPhase(void* data);
    bool AoeStun();
    void Strike();
    void KillTimer();
    void TellOwner(uint32_t id) const;
    void Fire(size_t offset) const;

    uint32_t muiTimer = kNoTimer;
    uint8_t mucPhase = PHASE_IDLE;
    GameObjHandle mhOwner = kNoGameObjHandle;
};

BaseObject* GLInstanciateStunHoldProjectile(const BaseArgs* args, uint32_t* first, uint32_t* second);
