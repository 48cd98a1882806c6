// The hero's dodge against a level object that asks for it: the object's
// dodge block names one animation record per variant (chosen by where the
// hero was: in the air, on the ground, on a wall or ceiling); the hero's
// cue plays placed and turned toward the object's target, with the
// object's and the camera's cues, and the hero then falls or stands.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Resources/ResourceHandle.h"
#include "Gamelogic/BaseVantor/PC/VantorModule.h"

class BXMatrix3;
class BXVector3;
struct BaseArgs;
struct LogicModuleDisabled_MsgData;
struct LogicModuleEnabled_MsgData;

class VantorWebRushDodge : public VantorModule {
public:
    enum States_e : uint32_t {
        STATE_DODGE = 0,
        STATE_EXITDODGE = 1,
        STATE_COUNT = 2,
    };
    enum Variant_e : uint32_t {
        VARIANT_AIR = 0,
        VARIANT_GROUND = 1,
        VARIANT_SURFACE = 2,
    };

    static constexpr uint32_t kModuleType = 5;
    static constexpr uint32_t kStateFlag = 0x20;
    // The previous module's state flags that pick each variant.
    static constexpr uint32_t kFlagsAir = 0x8;
    static constexpr uint32_t kFlagsGround = 0x1;
    static constexpr uint32_t kFlagsSurface = 0x180;

    static constexpr uint32_t kRushCameraName = 0xE63392C4;
    static constexpr uint32_t kDodgeBlock = 0x1E2B0786;
    // GameObjHandle*: the object that asks for the dodge.
    static constexpr uint32_t kMsgStartDodge = 0xE51552AE;
    // u8 out: 1 while a dodge runs.
    static constexpr uint32_t kMsgIsDodging = 0x6C67B59E;
    // To the source object.
    static constexpr uint32_t kMsgSourceStart = 0x2B057C6A;
    static constexpr uint32_t kMsgSourceEnd = 0x901E7990;
    static constexpr uint32_t kEventCanLeave = 0x06C6B6C3;

    // The dodge block.
    static constexpr uint32_t kArgStartActions = 0x0C;
    static constexpr uint32_t kArgEndActions = 0x10;
    static constexpr uint32_t kArgTarget = 0x14;
    static constexpr uint32_t kArgObjectMoves = 0x18;
    static constexpr uint32_t kArgFaceTarget = 0x1C;
    static constexpr uint32_t kArgAnims = 0x20;
    static constexpr uint32_t kArgUpReach = 0x2C;
    static constexpr uint32_t kArgKeepFacing = 0x30;
    static constexpr uint32_t kArgFlatten = 0x3C;
    // A variant's animation record.
    static constexpr uint32_t kAnimHero = 0x0C;
    static constexpr uint32_t kAnimObject = 0x10;
    static constexpr uint32_t kAnimCamera = 0x14;
    static constexpr uint32_t kAnimObjectBlender = 0x18;
    static constexpr uint32_t kAnimHeroBlend = 0x1C;
    static constexpr uint32_t kAnimObjectBlend = 0x20;
    static constexpr uint32_t kAnimAltHero = 0x24;
    static constexpr uint32_t kAnimAltCamera = 0x2C;
    static constexpr uint32_t kNoCue = 0xFFFFFFFFu;

    static constexpr uint32_t kHeroCue = 0xB37092DC;
    static constexpr uint32_t kHeroPlayFlags = 0x10;
    static constexpr uint32_t kObjectPlayFlags = 8;
    static constexpr uint8_t kHeroTransition = 2;
    // The selector's block, whose fade time ends the screen colouring.
    static constexpr uint32_t kGhostParamsName = 0x8F0C90F3;
    static constexpr uint32_t kGhostParamsFade = 0x14;
    static constexpr uint32_t kColorizationPriority = 5;
    static constexpr float kfMinTargetDistSq = 0.01f;
    static constexpr float kfFallSpeed = 10.0f;

    VantorWebRushDodge();

    uint32_t GetModuleType() const override { return kModuleType; }
    uint32_t GetStateFlag() override { return kStateFlag; }
    uint32_t HandleMessage(uint32_t id, void* data) override;
    uint32_t HandleMessageWhenActive(uint32_t id, void* data) override;
    void Activate(LogicModuleEnabled_MsgData& data) override;
    void Deactivate(LogicModuleDisabled_MsgData& data) override;
    uint32_t HandleAnimEnd(AnimCueEnd_MsgData* data) override;
    uint32_t HandleAnimEvent(AnimEvent_MsgData* event) override;

    void TryToStartDodge(GameObjHandle source);
    // The variant the flags pick; the previous one when none of its bits is
    // set.
    static uint32_t PickVariant(uint32_t flags, uint32_t previous);
    void CalculateDodgePos(BXVector3& pos, BXMatrix3& ori) const;

    GameObjHandle GetSource() const { return mhSource; }
    uint32_t GetVariant() const { return muVariant; }
    ResourceHandle GetHeroCue() const { return mhHeroCue; }
    bool CanLeave() const { return mbCanLeave != 0; }
    GameObjHandle GetRushCamera() const { return mhWebRushCamera; }

private:
    void EnterDodge(uint32_t previous);
    void UpdateDodge(float dt);
    void ExitDodge(uint32_t next);
    void UpdateExitDodge(float dt);
    // The variant's animation record; null when the array does not hold it.
    const BaseArgs* GetAnimArgs(uint32_t variant) const;
    void PlayDodgeAnim(const BaseArgs& anim);
    void PlayObjectAnim(const BaseArgs& anim, const BXVector3& pos, const BXMatrix3& ori);
    void SendCameraAnim(ResourceHandle cue, float blend);
    void FaceTarget(const BXVector3& pos, BXMatrix3& ori) const;
    void FireActions(uint32_t offset);

    GameObjHandle mhWebRushCamera = kNoGameObjHandle;
    GameObjHandle mhSource = kNoGameObjHandle;
    uint32_t muVariant = VARIANT_AIR;
    const BaseArgs* mpDodgeArgs = nullptr;
    ResourceHandle mhHeroCue = kNoResourceHandle;
    uint8_t mbCanLeave = 0;
    const BaseArgs* mpGhostParams = nullptr;
};
