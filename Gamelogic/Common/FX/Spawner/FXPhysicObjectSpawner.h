// Throws physical debris: in bursts at random intervals it copies objects
// named in its spawn records, places each copy at a random point of a
// shape (its own frame, a bone, a spline, a circle or disc, a sphere or
// ball, a box), turns, pushes and spins it and starts effects there; it
// limits the objects alive at once and made in total.
#pragma once

#include <cstdint>

#include "Gamelogic/Common/Base/BaseLogic.h"
#include "Gamelogic/Main/Math/BXVector3.h"

class FXPhysicObjectSpawner : public BaseLogic {
public:
    static constexpr size_t kArgEffects = 12;
    static constexpr size_t kArgMostAlive = 16;
    static constexpr size_t kArgIntervalMin = 20;
    static constexpr size_t kArgIntervalMax = 24;
    static constexpr size_t kArgRecords = 28;
    static constexpr size_t kArgTotalLimit = 32;
    static constexpr size_t kArgLifeMin = 36;
    static constexpr size_t kArgLifeMax = 40;
    static constexpr size_t kArgBurstMin = 44;
    static constexpr size_t kArgBurstMax = 48;
    static constexpr size_t kEffectEmitter = 12;
    static constexpr uint32_t kEffectMinSize = 16;
    // Spawn records.
    static constexpr size_t kRecBone = 12;
    static constexpr size_t kRecYaw1 = 16;
    static constexpr size_t kRecElevation1 = 20;
    static constexpr size_t kRecSpin1 = 24;
    static constexpr size_t kRecImpulse1 = 28;
    static constexpr size_t kRecImpulse2 = 32;
    static constexpr size_t kRecNames = 36;
    static constexpr size_t kRecYaw2 = 40;
    static constexpr size_t kRecElevation2 = 44;
    static constexpr size_t kRecSpin2 = 48;
    static constexpr size_t kRecSpline = 52;
    static constexpr size_t kRecKind = 56;
    static constexpr size_t kRecFixedOrSurface = 60;
    static constexpr size_t kRecBox = 64;
    static constexpr size_t kRecRadius = 76;
    static constexpr size_t kRecObject = 80;
    static constexpr uint32_t kRecMinSize = 84;

    enum Kind_e : uint32_t {
        KIND_OWN = 0,
        KIND_BONE = 1,
        KIND_SPLINE = 2,
        KIND_CIRCLE = 3,
        KIND_SPHERE = 4,
        KIND_BOX = 5
    };
    static constexpr uint32_t kBoxFaces = 6;

    static constexpr uint32_t kMsgBurst = 0xF6BB8D05;
    static constexpr uint32_t kMsgUnregisterObject = 0xB737BD5D;
    static constexpr uint32_t kMsgKill = 0x31BCBBDD;
    static constexpr uint32_t kMsgReset = 18;
    static constexpr uint32_t kMsgLevelRespawn = 0x13E5F310;
    static constexpr uint32_t kMsgActivate = 0x705598E1;
    static constexpr uint32_t kMsgSetOwner = 0x3957363E;
    static constexpr uint32_t kEnvironmentFlags = 0x3;
    static constexpr uint32_t kPrimitiveFlag = 0x1;
    static constexpr uint32_t kImpulseMode = 2;
    static constexpr uint32_t kNoTimer = 0xFFFFFFFFu;
    static constexpr uint32_t kNone = 0xFFFFFFFFu;
    static constexpr float kRightAngleDegrees = 90.0f;
    static constexpr float kDegreesToRadians = 0.0174533f;
    static constexpr float kTwoPi = 6.2831853f;
    static constexpr float kHalfPi = 1.5707963f;

    explicit FXPhysicObjectSpawner(const BaseArgs* args);
    ~FXPhysicObjectSpawner() override;

    void Init() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
    uint32_t HandleAction(const ActionContext* context) override;

    void SpawnObject();
    uint32_t GetAlive() const { return muiAlive; }
    uint32_t GetSpawned() const { return muiSpawned; }

private:
    enum State_e : uint32_t { STATE_SPAWNING = 0, STATE_COUNT = 1 };

    void EnterSpawning(uint32_t previous);
    void UpdateSpawning(float dt);
    void Burst();
    void Reset();
    void KillLifeTimer();
    // The spawn point and frame of the record's kind.
    void SpawnFrame(const BaseArgs& record, BXVector3& position, BXVector3& up, BXVector3& at, BXVector3& right) const;
    BXVector3 ShapeOffset(const BaseArgs& record) const;
    void StartEffects(const BXVector3& position) const;
    float DrawInterval() const;

    uint32_t muiLifeTimer = kNoTimer;
    float mfNextBurst = 0.0f;
    uint32_t muiSpawned = 0;
    uint32_t muiAlive = 0;
};

BaseObject* GLInstanciateFXPhysicObjectSpawner(const BaseArgs* args, uint32_t* first, uint32_t* second);
