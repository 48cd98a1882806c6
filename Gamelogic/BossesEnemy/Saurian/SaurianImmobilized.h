// The Saurian pinned down in phase 1. Pulled out of its weak or evade move
// by a scripted web rush, it is yanked back against the wall behind it and
// stays stuck there for the pinned time; when the hero has web-rushed to
// the phase-1 focus object and taken the mash module, it is armed and
// leaps at the hero at once. The mash decides the end: on success the
// closing scene of phase 1 (which starts phase 2), on time-out a leap at the
// hero with a button answer and a leap away; with neither the fight goes on.
// Every end gives the Saurian its full health and ends event 20.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Resources/ResourceHandle.h"
#include "Gamelogic/BossesEnemy/Saurian/SaurianFloat.h"
#include "Gamelogic/BossesEnemy/Saurian/Vantor_SaurianMash.h"
#include "Gamelogic/Common/Base/BaseModule.h"
#include "Gamelogic/Common/Helper/AnimChannelHelper.h"
#include "Gamelogic/Common/Helper/AnimTreeHelper.h"
#include "Gamelogic/Main/Math/BXMatrix3.h"
#include "Gamelogic/Main/Math/BXVector3.h"

class Saurian;
struct LogicModuleEnabled_MsgData;
struct LogicModuleDisabled_MsgData;

class SaurianImmobilized : public BaseModule {
public:
    enum States_e : uint32_t {
        STATE_SYNC_WEB_RUSH = 0,
        STATE_LOOP_IMMOBILIZE = 1,
        STATE_VANTOR_MASH = 2,
        STATE_GET_OUT = 3,
        STATE_LEAP = 4,
        STATE_LEAP_OUT = 5,
        STATE_END_PHASE1 = 6,
        STATE_WAIT_BEFORE_LEAP = 7,
        STATE_COUNT = 8,
    };
    static constexpr uint32_t kLayerCount = 1;
    static constexpr uint32_t kMainLayer = 0;

    // Flags: the first two are set by the mash module.
    static constexpr uint8_t kFlagTimeOut = 0x01;
    static constexpr uint8_t kFlagSuccess = 0x02;
    static constexpr uint8_t kFlagRightButton = 0x04;
    static constexpr uint8_t kFlagWrongButton = 0x08;
    static constexpr uint8_t kFlagArmed = 0x10;

    // The hero's web rush asks for a module when it moves out toward the
    // Saurian.
    static constexpr uint32_t kMsgCustomModule = 0x78378CD9;
    // Posted to itself for the first flush point: the channel move, and
    // the channel move with the closing scene's facing.
    static constexpr uint32_t kMsgPostAnimLeap = 0x232ED06E;
    static constexpr uint32_t kMsgPostAnimFixOri = 0x10FE19CA;
    static constexpr uint32_t kEventWindow = 0;

    // Table entries of the animations.
    static constexpr uint32_t kAnimPull = 20;
    static constexpr uint32_t kAnimPinned = 21;
    static constexpr uint32_t kAnimGetOut = 22;
    static constexpr uint32_t kAnimLeap = 23;
    static constexpr uint32_t kAnimLeapOutRight = 24;
    static constexpr uint32_t kAnimLeapOutWrong = 25;
    static constexpr uint32_t kAnimHeroLeap = 26;
    static constexpr uint32_t kAnimHeroLeapOutRight = 27;
    static constexpr uint32_t kAnimHeroLeapOutWrong = 28;
    static constexpr uint32_t kAnimEndSaurian = 37;
    static constexpr uint32_t kAnimEndHero = 38;
    static constexpr uint32_t kAnimEndAntidote = 39;
    static constexpr uint32_t kAnimEndSecond = 40;
    static constexpr uint32_t kMoveChannel = 0x09DB41C7;
    static constexpr float kfBlend = 0.2f;
    static constexpr float kfLeapBlend = 0.1f;

    // The pull: a ray from a little above the Saurian, far behind it; the
    // Saurian ends this far out of the wall.
    static constexpr float kfRayLift = 0.2f;
    static constexpr float kfRayLength = 50.0f;
    static constexpr float kfWallOffset = 4.0f;
    static constexpr float kfGetOutStep = 4.0f;
    static constexpr float kfWaitBeforeLeap = 0.25f;
    // The leap's prompt shows from this time of the Saurian's leap.
    static constexpr float kfPromptTime = 1.86f;
    static constexpr uint32_t kPromptPriority = 9;
    static constexpr uint32_t kPromptText = 0x23274D05;
    static constexpr uint32_t kPromptSecondText = 0x4E962D73;
    static constexpr uint32_t kContextualPriority = 8;
    static constexpr float kfTimeScaleBlend = 0.05f;
    static constexpr float kfMinLength = 0.000001f;

    SaurianImmobilized();

    uint32_t HandleMessage(uint32_t id, void* data) override;
    void Activate(LogicModuleEnabled_MsgData& data) override;
    void Deactivate(LogicModuleDisabled_MsgData& data) override;
    uint32_t HandleMessageWhenActive(uint32_t id, void* data) override;

    void SetFlag(uint8_t flag) { mucFlags |= flag; }
    uint8_t GetFlags() const { return mucFlags; }
    const uint8_t* GetFlagsByte() const { return &mucFlags; }
    float GetTimer() const { return mfTimer; }
    Vantor_SaurianMash& GetMash() { return mMash; }
    const BXVector3& GetWallPoint() const { return mWallPoint; }
    const BXVector3& GetWallNormal() const { return mWallNormal; }
    const BXVector3& GetEndPos() const { return mEndPos; }
    const BXMatrix3& GetEndOri() const { return mEndOri; }

    void UpdatePostAnimLeap();
    void UpdatePostFixOri();

private:
    Saurian& Owner() const;
    const BaseArgs* Phase1() const;
    GameObjHandle FindInPhase1(uint32_t offset, GameObjectTypes_e type) const;
    ResourceHandle Anim(uint32_t index) const;
    void RefreshFocus();
    AnimTreeHelper HeroAnims() const;

    void EnterSyncWebRush(uint32_t previous);
    void UpdateSyncWebRush(float dt);
    void EnterLoopImmobilize(uint32_t previous);
    void UpdateLoopImmobilize(float dt);
    void ExitLoopImmobilize(uint32_t next);
    void EnterVantorMash(uint32_t previous);
    void UpdateVantorMash(float dt);
    void EnterGetOut(uint32_t previous);
    void UpdateGetOut(float dt);
    void EnterLeap(uint32_t previous);
    void UpdateLeap(float dt);
    void ExitLeap(uint32_t next);
    void EnterLeapOut(uint32_t previous);
    void UpdateLeapOut(float dt);
    void EnterEndPhase1(uint32_t previous);
    void UpdateEndPhase1(float dt);
    void EnterWaitBeforeLeap(uint32_t previous);
    void UpdateWaitBeforeLeap(float dt);

    void DetectWall();
    void PlaySaurian(uint32_t index, uint32_t flags, uint8_t transition, float blend);
    void ReadWindow(uint32_t index, float& start, float& end) const;
    void ReadChannel(uint32_t index);
    void StartFromSaurian();
    float SaurianTime();
    bool SaurianAnimEnded();
    // The move between the start and the end along the event window.
    void MoveAlongWindow();
    void ReadAnswer();
    void End();

    Vantor_SaurianMash mMash;
    GameObjHandle mhFocus = kNoGameObjHandle;
    AnimTreeHelper mAnims;
    AnimChannelHelper mChannel;
    int32_t miChannel = -1;
    float mfWindowStart = 0.0f;
    float mfWindowEnd = 0.0f;
    float mfChannelFirst = 0.0f;
    float mfChannelLast = 0.0f;
    SaurianFloat mFloat;
    BXVector3 mWallPoint;
    BXVector3 mWallNormal;
    float mfTimer = 0.0f;
    float mfEndWindowStart = 0.0f;
    float mfEndWindowEnd = 0.0f;
    BXVector3 mStartPos;
    BXMatrix3 mStartOri;
    BXVector3 mEndPos;
    BXMatrix3 mEndOri;
    BXMatrix3 mFinalOri;
    GameObjHandle mhAntidote = kNoGameObjHandle;
    GameObjHandle mhSecond = kNoGameObjHandle;
    GameObjHandle mhCamera = kNoGameObjHandle;
    uint8_t mucFlags = 0;
};
