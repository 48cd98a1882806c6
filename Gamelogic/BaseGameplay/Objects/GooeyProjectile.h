// A projectile that leaves goo: one pool where it strikes the environment,
// and up to four drip pools on the floor below it while it exists. The
// pools are copies of the 3D objects its own parameter block names.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Gamelogic/BaseGameplay/Objects/SimpleProjectile.h"

class GooeyProjectile : public SimpleProjectile {
public:
    // The drip state, run on the second layer.
    static constexpr uint32_t kStateDrip = 3;
    static constexpr uint32_t kStateCount = 4;
    static constexpr uint32_t kLayerFlight = 0;
    static constexpr uint32_t kLayerDrip = 1;
    static constexpr uint32_t kLayerCount = 2;

    // The object's first parameter block.
    static constexpr size_t kBlockPoolObjects = 12;  // u32 array of 3D-object names
    static constexpr size_t kBlockDripInterval = 16; // f32

    static constexpr uint32_t kMsgMakeImpactPool = 0xF6EE0997; // environment contact
    static constexpr uint32_t kMsgStartPool = 0x930E530A;
    static constexpr uint32_t kMaxDrips = 4;
    static constexpr float kfDripReach = 5.0f;
    static constexpr uint32_t kNoPoolContact = 0x100000;
    static constexpr float kfSteepNormal = 0.9f;
    static constexpr uint32_t kFloorEnvMask = 0x1;
    // A 15-bit draw over this is a unit draw.
    static constexpr float kfRandRange = 32767.0f;
    static constexpr float kfTinyLength = 1e-6f;
    static constexpr float kfFullTurn = 6.28318530718f;

    explicit GooeyProjectile(const BaseArgs* args);
    ~GooeyProjectile() override;

    void Init() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
    void ManageEnvCollision(const PhysicPrimCollisionWithEnv_MsgData& contact) override;

    bool IsPoolMade() const { return mbPoolMade; }
    uint32_t GetDripCount() const { return muiDripCount; }

private:
    void UpdateDrip(float dt);
    void CreatePoolsAtFloor();
    void CreateImpactPool(const PhysicPrimCollisionWithEnv_MsgData& contact);
    void CreatePool(const BXVector3& position, const BXVector3& up, const BXVector3& front);
    const BaseArgs* PoolBlock() const;
    float DrawDripTimer() const;

    float mfDripInterval = 0.0f;
    float mfDripTimer = 0.0f;
    bool mbPoolMade = false;
    uint32_t muiDripCount = 0;
};

BaseObject* GLInstanciateGooeyProjectile(const BaseArgs* args, uint32_t* first, uint32_t* second);
