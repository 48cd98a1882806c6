// The hero searching the pinned Saurian for the prop it holds: he moves into
// place by the focus object, then mashes a button against the pinned time
// while hit animations play on him and on the prop as the progress grows.
// Time-out and success go to the immobilised module's flags; that module
// decides the end and tells this one whether the hero leaps to the ground
// or onto the Saurian's back.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Resources/ResourceHandle.h"
#include "Gamelogic/BaseGameplay/Helper/ButtonMashingHelper.h"
#include "Gamelogic/BaseVantor/PC/WebRushModule.h"
#include "Gamelogic/Common/Helper/AnimTreeHelper.h"

class Saurian;
class BXMatrix3;
class BXVector3;
struct AnimCueEnd_MsgData;
struct LogicModuleEnabled_MsgData;
struct LogicModuleDisabled_MsgData;

class Vantor_SaurianMash : public WebRushModule<Saurian> {
public:
    enum States_e : uint32_t {
        STATE_MOVE_TO_SEARCH = 0,
        STATE_SEARCH = 1,
        STATE_LEAP_ATTACK = 2,
        STATE_COUNT = 3,
    };
    // Flags: the first two and the last are set by the immobilised module.
    static constexpr uint8_t kFlagLeave = 0x01;
    static constexpr uint8_t kFlagLeapToGround = 0x02;
    static constexpr uint8_t kFlagReplayLoop = 0x04;
    static constexpr uint8_t kFlagLeapOntoBack = 0x08;

    static constexpr uint32_t kModuleType = 3;
    static constexpr uint32_t kStateFlag = 0x20;
    static constexpr uint32_t kLayerCount = 1;
    static constexpr uint32_t kMainLayer = 0;
    // Sent to the Saurian once the hero runs the module.
    static constexpr uint32_t kMsgStarted = 0xA31352B4;

    // Table entries of the animations.
    static constexpr uint32_t kAnimMoveToSearch = 35;
    static constexpr uint32_t kAnimSearchLoop = 29;
    static constexpr uint32_t kAnimHeroHitA = 31;
    static constexpr uint32_t kAnimPropHitA = 32;
    static constexpr uint32_t kAnimHeroHitB = 33;
    static constexpr uint32_t kAnimPropHitB = 34;
    static constexpr float kfMoveBlend = 0.25f;
    static constexpr float kfHitBlend = 0.2f;
    static constexpr uint32_t kPlayOnceFlags = AnimCueParams::kHold | AnimCueParams::kNotifyEnd;

    // The mash: presses per second that start and that fill the gain, and
    // the gains below, at and above.
    static constexpr float kfSlowRate = 2.0f;
    static constexpr float kfFastRate = 6.0f;
    static constexpr float kfSlowGain = 0.0f;
    static constexpr float kfMediumGain = 0.2f;
    static constexpr float kfFastGain = 1.0f;
    static constexpr float kfEmptyHistory = -1000.0f;
    // The hero's animation speeds up with the press rate.
    static constexpr float kfRateForFullSpeed = 15.0f;
    static constexpr float kfLoopSpeedGain = 1.5f;
    static constexpr float kfOtherSpeedGain = 0.5f;

    // The prompt of the search and the contextual action dropped at the end.
    static constexpr uint32_t kPromptPriority = 8;
    static constexpr uint32_t kPromptText = 0xFFED253E;
    static constexpr uint32_t kPromptSecondText = 0x6D5A4709;
    static constexpr uint32_t kContextualPriority = 5;

    // Where the hero faces at most away from the closing-scene object.
    static constexpr float kfMaxSideAngle = 0.87266463f;
    // The leap off: from this bone down a ray this long; onto the back, the
    // second bone is carried along.
    static constexpr uint32_t kLeapBone = 0x0FEA0ACF;
    static constexpr uint32_t kBackBone = 0x58084C4A;
    static constexpr float kfLeapRay = 3.0f;
    static constexpr float kfMinLength = 0.000001f;

    Vantor_SaurianMash();

    uint32_t GetModuleType() const override { return kModuleType; }
    uint32_t GetStateFlag() override { return kStateFlag; }
    uint32_t HandleAnimEnd(AnimCueEnd_MsgData* end) override;
    void Activate(LogicModuleEnabled_MsgData& data) override;
    void Deactivate(LogicModuleDisabled_MsgData& data) override;

    void SetFlag(uint8_t flag) { mucFlags |= flag; }
    uint8_t GetFlags() const { return mucFlags; }
    float GetPreviousProgress() const { return mfPreviousProgress; }
    int32_t GetPendingHits() const { return miPendingHits; }
    float GetElapsed() const { return mfElapsed; }
    const ButtonMashingHelper& GetMash() const { return mMash; }
    GameObjHandle GetProp() const { return mhProp; }

    // The place by the focus object, facing away from the closing-scene
    // object but never more than 50 degrees from the Saurian.
    void GetWantedOriAndPos(BXMatrix3& ori, BXVector3& pos) const;

private:
    void EnterMoveToSearch(uint32_t previous);
    void UpdateMoveToSearch(float dt);
    void EnterSearch(uint32_t previous);
    void UpdateSearch(float dt);
    void ExitSearch(uint32_t next);
    void EnterLeapAttack(uint32_t previous);
    void UpdateLeapAttack(float dt);

    const BaseArgs* Phase1() const;
    ResourceHandle Anim(uint32_t index) const;
    void ResetMash();
    void PlayNextSearchAnim();
    void LeapOff(bool ontoBack);

    uint32_t muiSavedColFlags = 0;
    GameObjHandle mhCamera = kNoGameObjHandle;
    ResourceHandle mhSearchLoop = kNoResourceHandle;
    GameObjHandle mhProp = kNoGameObjHandle;
    AnimTreeHelper mPropAnims;
    float mfElapsed = 0.0f;
    ButtonMashingHelper mMash;
    float mfStartProgress = 0.0f;
    float mfPreviousProgress = 0.0f;
    int32_t miPendingHits = 0;
    uint8_t mucFlags = 0;
};
