// A stationary laser sentry built from a composite object: five body-part
// objects are pinned bone by bone to the object's skeleton every frame, an
// enemy of the combat table within reach is picked and followed while it
// stays in front, and after a waiting time one laser shot is fired at it,
// dealing one hit in the hero's name.
#pragma once

#include <cstdint>

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/BaseGameplay/CompositeObject/CompositeObjectBaseModule.h"
#include "Gamelogic/Common/Helper/SnapBoneHelper.h"
#include "Gamelogic/Main/Util/StaticArray.h"

namespace ParamDescBlocks {

// Read field by field at the offsets of the module.
struct CompositeObjectHunterSewersArgs : BaseArgs {
    static constexpr uint32_t kTypeId = 0x4A8A9C78;
};

} // namespace ParamDescBlocks

class CompositeObjectHunterSewers : public CompositeObjectBaseModule {
public:
    using Args = ParamDescBlocks::CompositeObjectHunterSewersArgs;

    enum State_e : uint32_t {
        STATE_ACTIVE = 0,
        STATE_IDLE = 1,
        STATE_SHOOTING = 2,
        STATE_COUNT = 3,
    };

    static constexpr uint32_t kBodyPartCount = 5;
    static constexpr uint32_t kMaxBonePairs = 12;

    // A part bone and the own bone it follows.
    struct BonePair {
        uint32_t muiPartBone;
        uint32_t muiOwnBone;
    };
    using BonePairs = StaticArray<BonePair, kMaxBonePairs>;

    struct HunterBodyPart {
        ~HunterBodyPart() { mHelpers.Clear(); }
        void Initialize(GameObjHandle part, GameObjHandle owner, const BonePairs& pairs);
        void Refresh();

        GameObjHandle mhPart = kNoGameObjHandle;
        StaticArray<SnapBoneHelper, kMaxBonePairs> mHelpers;
    };

    // Argument fields.
    static constexpr size_t kArgHitDamage = 12;
    static constexpr size_t kArgFirstPart = 16;
    static constexpr size_t kArgIdleTime = 36;

    static constexpr uint32_t kLaserName = 0xAE33A51E;
    static constexpr uint32_t kEyeBone = 0x61F42BBE;
    static constexpr uint32_t kBeamStartBone = 0x011D233C;
    static constexpr uint32_t kBeamEndBone = 0xE3EC1491;

    static constexpr float kfRange = 5.0f;
    static constexpr uint32_t kMaxResults = 64;
    static constexpr float kfShotTime = 1.5f;
    static constexpr float kfShootingTime = 3.0f;
    static constexpr float kfBeamRaise = 1.0f;

    static constexpr uint32_t kMsgActivate = 0x705598E1;
    static constexpr uint32_t kMsgDeActivate = 0xF5A9CE6C;
    // Questions to the target and to what the beam meets (one-byte and u32 replies).
    static constexpr uint32_t kMsgAskUntargetable = 0x56B1A800;
    static constexpr uint32_t kMsgAskEnemy = 0x0C0CFA89;
    static constexpr uint32_t kMsgAskImmune = 0xCDDF2F5E;
    static constexpr uint32_t kHitFlags = 0x10001005;
    // The beam's ray: objects reported, every object group, the environment.
    static constexpr uint32_t kRayFlags = 64;
    static constexpr uint32_t kRayObjectMask = 0xFFFFFFFFu;
    static constexpr uint32_t kRayEnvironmentMask = 1;

    explicit CompositeObjectHunterSewers(const Args* args);
    ~CompositeObjectHunterSewers() override = default;

    void Init() override;
    void OnModuleRegistered() override;
    void Activate(LogicModuleEnabled_MsgData&) override {}

    GameObjHandle GetLaser() const { return mhLaser; }
    GameObjHandle GetTarget() const { return mhTarget; }
    const HunterBodyPart& GetBodyPart(uint32_t slot) const { return maBodyParts[slot]; }

private:
    void EnterIdle(uint32_t previous);
    void UpdateIdle(float dt);
    void EnterShooting(uint32_t previous);
    void UpdateShooting(float dt);
    void ExitShooting(uint32_t next);

    void InitializeBodyParts();
    void RefreshBodyParts();
    void UpdateAcquireTarget();
    void UpdateTargeting();
    void UpdateLaser(bool damage);
    bool TargetAlive() const;
    void HitObject(GameObjHandle object) const;
    uint32_t Word(size_t offset) const;

    GameObjHandle mhLaser = kNoGameObjHandle;
    float mfTimer = 0.0f;
    GameObjHandle mhTarget = kNoGameObjHandle;
    uint8_t mucFired = 0;
    const Args* mpArgs;
    HunterBodyPart maBodyParts[kBodyPartCount];
};

uint32_t CompositeObjectHunterSewersCreate(uint8_t* buffer, const BaseArgs* args);
