// The Saurian's third phase over an arena of floating platforms. It leaps
// from platform to platform away from the hero, breaks platforms with big
// leaps, and when the hero lands next to it on an outer platform the two
// fight hand to hand there: both circle the platform's centre, the Saurian
// attacks in combos the hero answers with the right button, blocks his
// attacks while guarded and throws him off or aside, and dodges his attacks
// while open. After the hero has twice made it finish its dodge sequence,
// the closing sequence plays into the cutscene. Near the arena's centre it
// leaps down at the hero or gives the fight back to its combat tree. The
// Saurian floats while this runs: the module places it from the data of the
// animations it plays.
#pragma once

#include <cstdint>
#include <vector>

#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Resources/ResourceHandle.h"
#include "Gamelogic/BossesEnemy/Saurian/Vantor_Saurian.h"
#include "Gamelogic/Common/Base/BaseModule.h"
#include "Gamelogic/Common/Helper/AnimChannelHelper.h"
#include "Gamelogic/Common/Helper/AnimTreeHelper.h"
#include "Gamelogic/Main/Math/BXMatrix3.h"
#include "Gamelogic/Main/Math/BXVector3.h"

class Saurian;
struct AnimCueEnd_MsgData;
struct AnimCuePlayParams;
struct LogicModuleEnabled_MsgData;
struct LogicModuleDisabled_MsgData;

class SaurianEvadePhase3 : public BaseModule {
public:
    enum States_e : uint32_t {
        STATE_EVADE = 1,
        STATE_BIG_PLATFORM_ATTACK = 6,
        STATE_CLOSE_COMBAT = 7,
        STATE_BLOCK_THROW = 8,
        STATE_SIDE_THROW = 9,
        STATE_MASH_IN_PART1 = 10,
        STATE_COUNT = 11,
    };
    static constexpr uint32_t kLayerCount = 1;
    static constexpr uint32_t kMainLayer = 0;
    static constexpr uint32_t kNone = 0xFFFFFFFFu;
    // The bone index of a name the skeleton does not have.
    static constexpr uint32_t kNoBone = 255;

    // Flags.
    static constexpr uint8_t kFlagBlocking = 0x01;
    static constexpr uint8_t kFlagGuarded = 0x02;
    static constexpr uint8_t kFlagHeroHit = 0x08;
    static constexpr uint8_t kFlagWrongButton = 0x10;
    static constexpr uint8_t kFlagRightButton = 0x20;
    static constexpr uint8_t kFlagSideThrowLeft = 0x80;

    // Fields of the Saurian's phase-3 block.
    static constexpr uint32_t kP3BoneB = 36;
    static constexpr uint32_t kP3BoneA = 40;
    static constexpr uint32_t kP3Cutscene = 44;
    static constexpr uint32_t kP3LeapMarker = 48;

    // The Saurian's animation table entries and their move channels.
    static constexpr uint32_t kAnimIdle = 13;
    static constexpr uint32_t kAnimJumpLeft = 52;
    static constexpr uint32_t kAnimJumpRight = 54;
    static constexpr uint32_t kAnimJumpStraight = 56;
    static constexpr uint32_t kChannelJumpLeft = 0x23052541;
    static constexpr uint32_t kChannelJumpRight = 0xCE3DBF1D;
    static constexpr uint32_t kChannelJumpStraight = 0x7ED86CAC;
    static constexpr uint32_t kAnimBigAttack = 70;
    static constexpr uint32_t kAnimPlatformHit = 71;
    static constexpr uint32_t kAnimPlatformLeft = 73;
    static constexpr uint32_t kChannelBigAttack = 0xB51EF21B;
    static constexpr uint32_t kAnimBlocked = 103;
    static constexpr uint32_t kAnimHeroBlocked = 104;
    static constexpr uint32_t kAnimMashSaurian = 114;
    static constexpr uint32_t kAnimMashHero = 115;
    static constexpr uint32_t kAnimMashAntidote = 116;
    static constexpr uint32_t kAnimBlockThrow = 136;
    static constexpr uint32_t kAnimHeroBlockThrow = 137;
    static constexpr uint32_t kChannelBlockThrow = 0x8FA24697;
    static constexpr uint32_t kAnimSideThrowLeft = 139;
    static constexpr uint32_t kAnimHeroSideThrowLeft = 140;
    static constexpr uint32_t kAnimSideThrowRight = 141;
    static constexpr uint32_t kAnimHeroSideThrowRight = 142;

    // Paired animations (Saurian, hero) and the circling table by direction
    // (Saurian guarded, Saurian open, hero).
    static constexpr uint32_t kAttackCount = 4;
    static constexpr uint32_t kDodgeCount = 3;
    static constexpr uint32_t kHurtCount = 3;
    static constexpr uint32_t kDirectionCount = 3;
    static const uint32_t uiAttack[kAttackCount][2];
    static const uint32_t uiDodge[kDodgeCount][2];
    static const uint32_t uiHurt[kHurtCount][2];
    static const uint32_t uiAnimIndex[kDirectionCount][3];

    // Distances (squared) and tuning.
    static constexpr float kfMinLeapSq = 9.0f;
    static constexpr float kfAttackReachSq = 16.0f;
    static constexpr float kfCentreReachSq = 56.25f;
    static constexpr float kfNearBigAttackRange = 5.0f;
    static constexpr float kfLateralJump = 0.2f;
    static constexpr uint32_t kCompletedDodgesToEnd = 2;
    static constexpr uint32_t kHitDamage = 5000;
    static constexpr uint32_t kHitDamageStep = 1000;

    SaurianEvadePhase3();
    ~SaurianEvadePhase3() override = default;

    void Activate(LogicModuleEnabled_MsgData& data) override;
    void Deactivate(LogicModuleDisabled_MsgData& data) override;
    uint32_t HandleMessageWhenActive(uint32_t id, void* data) override;
    uint32_t HandleAnimEnd(AnimCueEnd_MsgData* end);

    // The module that takes the Saurian over when a scripted web rush of
    // the hero starts.
    void SetImmobilizedModule(BaseModule* module) { mpImmobilized = module; }

    // Target choice among the platforms; -1 when none qualifies.
    GameObjHandle FindFarTarget() const;
    GameObjHandle FindNearTarget(float range) const;
    GameObjHandle FindRandomTarget() const;
    void MoveTo(GameObjHandle target);
    void LeapBigAttackTo(GameObjHandle target);
    bool CheckToAttack();
    bool CheckLeapAttackToCenter();

    Vantor_Saurian& GetHold() { return mHold; }
    const std::vector<GameObjHandle>& GetPlatforms() const { return mPlatforms; }
    GameObjHandle GetTarget() const { return mhTarget; }
    GameObjHandle GetLastPlatform() const { return mhLastPlatform; }
    const BXVector3& GetArenaCentre() const { return mArenaCentre; }
    uint8_t GetFlags() const { return mucFlags; }
    uint32_t GetCombo() const { return muiCombo; }
    uint32_t GetDodge() const { return muiDodge; }
    uint32_t GetCompletedDodges() const { return muiCompletedDodges; }
    uint32_t GetBlockCounter() const { return muiBlockCounter; }
    float GetAttackTimer() const { return mfAttackTimer; }
    const BXVector3& GetFightCentre() const { return mFightCentre; }

private:
    Saurian& Owner() const;
    ResourceHandle Anim(uint32_t index) const;

    void DeactivatePhysic();
    void InitPlatforms();
    void SetTarget(GameObjHandle target) { mhTarget = target; }
    void RequestOrReenter(uint32_t state);
    bool IsStateRequested() const;
    bool Is3D(GameObjHandle object) const;
    BXVector3 BonePos(GameObjHandle object, uint32_t bone) const;
    void ReadTargetEnd(uint32_t bone);
    void ReadOwnStart();
    void LoadChannel(uint32_t entry, uint32_t channel);
    float Progress();
    bool StepMove();
    void AfterLanding();
    void AfterBigAttack();
    void DeriveEndFront();

    void EnterEvade(uint32_t previous);
    void UpdateEvade(float dt);
    void EnterBigPlatformAttack(uint32_t previous);
    void UpdateBigPlatformAttack(float dt);
    void ExitBigPlatformAttack(uint32_t next);
    void EnterCloseCombat(uint32_t previous);
    void UpdateCloseCombat(float dt);
    void ExitCloseCombat(uint32_t next);
    void EnterBlockThrow(uint32_t previous);
    void UpdateBlockThrow(float dt);
    void EnterSideThrow(uint32_t previous);
    void UpdateSideThrow(float dt);
    void EnterMashInPart1(uint32_t previous);
    void UpdateMashInPart1(float dt);
    void ExitMashInPart1(uint32_t next);

    void KeepTransitionCamera();
    void UnregisterTransitionCamera();
    void MoveStep(float dt);
    bool CircleHero(float dt, uint32_t direction);
    void CircleSaurian(float dt, bool replay);
    void SaurianAttackStep();
    void ReadAnswerButtons();
    void HeroAttackStep();
    void ReturnToIdle();
    void PlayPair(const uint32_t pair[2]);
    void PlaySaurianAttack(uint32_t index);
    void PlaySaurianHit(uint32_t index);
    void PlaySaurianDodge(uint32_t index);
    bool SaurianAnimEnded();
    float Draw();

    Vantor_Saurian mHold;
    uint32_t muiBoneA = kNoBone;
    uint32_t muiBoneB = kNoBone;
    float mfSavedFriction = 0.0f;
    uint32_t muiSavedContext = 0;
    GameObjHandle mhCamera = kNoGameObjHandle;
    GameObjHandle mhTarget = kNoGameObjHandle;
    std::vector<GameObjHandle> mPlatforms;
    AnimTreeHelper mOtherAnims;
    AnimTreeHelper mSaurianAnims;
    AnimChannelHelper mChannel;
    int32_t miChannel = -1;
    float mfChannelFirst = 0.0f;
    float mfChannelLast = 0.0f;
    BXVector3 mVectorFirst;
    BXVector3 mVectorLast;
    float mfWindowStart = 0.0f;
    float mfWindowEnd = 0.0f;
    BXMatrix3 mStartFrame;
    BXMatrix3 mEndFrame;
    BXVector3 mStartPos;
    BXVector3 mEndPos;
    GameObjHandle mhMarker = kNoGameObjHandle;
    GameObjHandle mhLastPlatform = kNoGameObjHandle;
    BXVector3 mArenaCentre;
    float mfAttackTimer = 0.0f;
    float mfCirclingTimer = 0.0f;
    uint32_t muiCombo = kNone;
    uint32_t muiDodge = kNone;
    uint32_t muiCompletedDodges = 0;
    uint32_t muiBlockCounter = 0;
    uint32_t muiHeroDirection = kNone;
    uint32_t muiSaurianAnimDirection = kNone;
    uint32_t muiCirclingDirection = 0;
    uint32_t muiFightPlatform = kNone;
    BXVector3 mFightCentre;
    float mfHeroCirclingSpeed = 0.0f;
    uint8_t mucFlags = 0;
    // The closing sequence has played to its end: its exit ends the fight.
    bool mbFightOver = false;
    uint8_t mbPlatformJump = 0;
    BaseModule* mpImmobilized = nullptr;
};
