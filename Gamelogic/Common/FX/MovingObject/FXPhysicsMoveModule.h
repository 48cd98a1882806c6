// The move module that makes a moving effect object a physical body:
// debris of a mass class that may break on its first impact, leaves impact
// effects and decals, plays bounce and grinding sounds that follow its
// speed, lives a random time, fades out, and tells the spawner that made
// it when it goes.
#pragma once

#include <cstdint>

#include "Engine/Audio2/ADAudioTypes.h"
#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/FX/MovingObject/FXModule.h"
#include "Gamelogic/Main/Math/BXVector3.h"

struct PSPhysicParams;

// The argument block is read at fixed byte offsets, so the kArg values have to agree with the
// layout of the data and can't be renumbered freely. Linear and angular speed are each kept
// together with their previous value, and the mass class supplies one threshold and two scales.
// The work is split over two states, active and fade out, while a single flag word remembers what
// has already happened to the body.
class FXPhysicsMoveModule : public FXModule {
public:
    static constexpr size_t kArgMass = 12;
    static constexpr size_t kArgCollideObjects = 16;
    static constexpr size_t kArgAngularDamping = 20;
    static constexpr size_t kArgFriction = 24;
    static constexpr size_t kArgLinearSleepSpeed = 28;
    static constexpr size_t kArgTimeToSleep = 32;
    static constexpr size_t kArgRestitutionYield = 36;
    static constexpr size_t kArgRestitution = 40;
    // The next named offset is 56, so twelve bytes lie between the two where most neighbours are
    // four apart; a new setting can't assume a free slot at 48 or 52.
    static constexpr size_t kArgGravity = 44;
    static constexpr size_t kArgKeepIdleEffect = 56;
    static constexpr size_t kArgAngularSleepSpeed = 60;
    static constexpr size_t kArgLinearDamping = 64;
    static constexpr size_t kArgIdleEffect = 68;
    static constexpr size_t kArgLifeMin = 72;
    static constexpr size_t kArgLifeMax = 76;
    static constexpr size_t kArgFadeMin = 80;
    static constexpr size_t kArgFadeMax = 84;
    static constexpr size_t kArgEndEffect = 88;
    static constexpr size_t kArgCollideCharacters = 92;
    static constexpr size_t kArgBreakChance = 96;
    static constexpr size_t kArgImpactEffect = 100;
    static constexpr size_t kArgBreakEffect = 104;
    static constexpr size_t kArgDecal = 108;
    static constexpr size_t kArgIdleSound = 112;
    static constexpr size_t kArgGrindParameter = 116;
    static constexpr size_t kArgBounceParameter = 120;
    static constexpr size_t kArgBounceSound = 124;
    static constexpr size_t kArgGrindSound = 128;
    // Effect elements: emitter name hash, bone name hash.
    static constexpr size_t kEffectEmitter = 12;
    static constexpr size_t kEffectBone = 16;
    // The bone hash starts at 16 and is four bytes wide, so an element has to reach 16 + 4 = 20
    // bytes before both hashes can be read from it.
    static constexpr uint32_t kEffectMinSize = 20;

    static constexpr uint32_t kMsgSetOwner = 0x3957363E;
    static constexpr uint32_t kMsgUnregisterObject = 0xB737BD5D;
    static constexpr uint32_t kMsgDecal = 0x10817CFD;
    static constexpr uint32_t kMsgKillWithChildren = 0x5A3955D7;
    static constexpr uint32_t kMsgFadeOut = 0xBBF32970;
    static constexpr uint32_t kMsgFadeOutToo = 0xCC7C8382;
    static constexpr uint32_t kMsgCollisionOn = 0x52E2B8E3;
    static constexpr uint32_t kMsgCollisionOff = 0x97814B59;
    static constexpr uint32_t kMsgSetVelocity = 0xC03F43DB;
    static constexpr uint32_t kMsgFollow = 0xD6A2A2CF;
    static constexpr uint32_t kMsgActivate = 0x705598E1;
    static constexpr uint32_t kMsgDeActivate = 0xF5A9CE6C;

    static constexpr uint32_t kMaskDebris = 0x400000;
    static constexpr uint32_t kMaskRemoved = 0x8;
    static constexpr uint32_t kBodyFlags = 130;
    static constexpr uint32_t kPrimitiveFlags = 81;
    static constexpr uint32_t kDisableCollision = 2;
    static constexpr uint32_t kEnvironmentObjects = 2;
    static constexpr uint32_t kEnvironmentDefault = 1;
    static constexpr uint32_t kNoDebrisBit = 2;
    // The four values are sums of bits: 18 is 16 + 2, objects add 4 and characters add 64. So 18 +
    // 4 = 22, 18 + 64 = 82 and 18 + 64 + 4 = 86; a change to the common bits has to be made in all
    // four.
    static constexpr uint32_t kObjectFlagsCharacters = 82;
    static constexpr uint32_t kObjectFlagsCharactersObjects = 86;
    static constexpr uint32_t kObjectFlagsPlain = 18;
    static constexpr uint32_t kObjectFlagsObjects = 22;
    static constexpr uint32_t kContextFollow = 1;
    static constexpr uint32_t kContextDamper = 2;

    // Mass classes: light below kLightMass, heavy above kHeavyMass.
    static constexpr float kLightMass = 100.0f;
    static constexpr float kHeavyMass = 1500.0f;
    // The three numbers belong together: 7.0 - 5.4 = 1.6, so the full drop from the light
    // threshold lands on the heavy one. Changing one of them alone breaks that relation.
    static constexpr float kLightThreshold = 7.0f;
    static constexpr float kThresholdDrop = 5.4f;
    static constexpr float kHeavyThreshold = 1.6f;
    // Each pair holds the linear scale first and the angular scale second, as the initial values
    // of mfLinearScale and mfAngularScale show.
    static constexpr float kLightScales[2] = {60.0f, 35.0f};
    static constexpr float kMediumScales[2] = {30.0f, 20.0f};
    static constexpr float kHeavyScales[2] = {2.0f, 1.0f};

    // The sound check.
    static constexpr float kGrindMin = 0.005f;
    static constexpr float kGrindMax = 1.0f;
    static constexpr float kHardBounce = 10.0f;
    static constexpr float kSoftBounce = 1.0f;
    static constexpr float kPercent = 100.0f;
    static constexpr float kGrindRayLength = 1.0f;
    static constexpr uint32_t kGrindOffFrames = 10;

    // Each flag is a bit of its own, so one can be set or cleared in muiFlags without touching the
    // others.
    static constexpr uint32_t kFlagGrinding = 0x1;
    static constexpr uint32_t kFlagFirstImpact = 0x2;
    static constexpr uint32_t kFlagOwnerTold = 0x4;
    static constexpr uint32_t kNoTimer = 0xFFFFFFFFu;

    FXPhysicsMoveModule();
    ~FXPhysicsMoveModule() override;

    void SetParams(const BaseArgs* block) override;
    void Activate(LogicModuleEnabled_MsgData& data) override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
    uint32_t HandleMessageWhenActive(uint32_t id, void* data) override;

    // Stores the handle only: no message goes to the old or the new owner from here.
    void SetOwnerObject(GameObjHandle owner) { mhOwner = owner; }
    // Kills an unnamed own object, otherwise deactivates it.
    void Deactivate();
    void InitPhysic();
    // The sound check, once per engine frame.
    void SFXHandleEnvCollisionAudio();
    void HandleCollision(const BXVector3& point);
    // The record's fields at 8-52 replaced by the block's settings.
    static void RemapPhysicParams(const BaseArgs& block, PSPhysicParams& params);

    // Until a mass class is chosen, the threshold and scale getters return the values of the light
    // class: 7.0, 60.0 and 35.0.
    float GetGrindThreshold() const { return mfGrindThreshold; }
    float GetLinearScale() const { return mfLinearScale; }
    float GetAngularScale() const { return mfAngularScale; }
    AudioHandle GetGrindSound() const { return mhGrindSound; }
    // Masks the one bit, so other flags that are set at the same time don't affect the answer.
    bool IsGrinding() const { return (muiFlags & kFlagGrinding) != 0; }

private:
    enum State_e : uint32_t { STATE_ACTIVE = 0, STATE_FADE_OUT = 1, STATE_COUNT = 2 };

    // Enter functions get the state that was left, exit functions the one that follows. Active has
    // an enter and an exit but no step of its own, fade out an enter and a step but no exit.
    void EnterActive(uint32_t previous);
    void ExitActive(uint32_t next);
    void EnterFadeOut(uint32_t previous);
    void UpdateFadeOut(float dt);
    void ChooseMassClass(float mass);
    void StartIdleEffect();
    // Starts the first effect of the array at the own object (or its bone).
    void StartEffect(size_t offset, GameObjHandle* result);
    void Bounce(float value);
    void GrindOn(float speed);
    void GrindOff();
    void StopSound(AudioHandle& sound);
    void TellOwner();
    void End();
    void FadeOutOrEnd();
    void PostSelf(uint32_t id, const void* data, uint32_t size) const;
    void PostTo(GameObjHandle target, uint32_t id) const;
    void CopyDecal(const BXVector3& position) const;
    uint32_t Field(size_t offset, uint32_t fallback) const;
    float FieldF(size_t offset) const;

    const BaseArgs* mpBlock = nullptr;
    uint32_t muiFollowModule = 0;
    uint32_t muiDamperModule = 0;
    float mfLinearSpeed = 0.0f;
    float mfAngularSpeed = 0.0f;
    float mfPrevLinearSpeed = 0.0f;
    float mfPrevAngularSpeed = 0.0f;
    float mfGrindThreshold = kLightThreshold;
    float mfLinearScale = kLightScales[0];
    float mfAngularScale = kLightScales[1];
    float mfFadeTimer = 0.0f;
    // Starts at all ones so that an engine frame counter beginning at 0 doesn't look like a frame
    // already checked.
    uint32_t muiLastSoundFrame = 0xFFFFFFFFu;
    AudioHandle mhIdleSound = kInvalidAudioHandle;
    AudioHandle mhGrindSound = kInvalidAudioHandle;
    GameObjHandle mhIdleEffect = kNoGameObjHandle;
    uint32_t muiLifeTimer = kNoTimer;
    GameObjHandle mhOwner = kNoGameObjHandle;
    uint32_t muiFramesWithoutGrind = 0;
    uint32_t muiFlags = 0;
};
