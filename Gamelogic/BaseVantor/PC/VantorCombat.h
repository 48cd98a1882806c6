// The hero's combat main module: 29 states, one per kind of combat move,
// entered through a wanted state; the masks over states and attack types
// the combat code tests; activation with the combat camera and the streak
// timer, deactivation that releases the target and the camera; the
// per-fight data reset; the combat messages, actions and timers; the
// choice of the main, secondary and dodge targets, the combat record
// exchanged with the enemy, the enemy's synchronised part of a move, and
// the hero's orientation toward the target. The move chooser lives in the
// module (CombatHelper).
#pragma once

#include <cstdint>
#include <initializer_list>

#include "Engine/Audio2/ADAudioTypes.h"
#include "Engine/GEEngineStates.h"
#include "Engine/GameObj/GOTimer.h"
#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Resources/ResourceHandle.h"
#include "Gamelogic/BaseGameplay/Manager/CombatTableManager.h"
#include "Gamelogic/BaseGameplay/Objects/WebRope.h"
#include "Gamelogic/BaseGameplay/Physics/CollisionInterpolationModule.h"
#include "Gamelogic/BaseVantor/Helper/CombatData.h"
#include "Gamelogic/BaseVantor/Helper/CombatHelper.h"
#include "Gamelogic/BaseVantor/Helper/CombatHelperData.h"
#include "Gamelogic/BaseVantor/Helper/CombatMoveArgs.h"
#include "Gamelogic/BaseVantor/Helper/CombatNodeSets.h"
#include "Gamelogic/BaseVantor/Helper/DodgeAttackData.h"
#include "Gamelogic/BaseVantor/Helper/HeroAnimTreeHelper.h"
#include "Gamelogic/BaseVantor/Helper/HitHelper.h"
#include "Gamelogic/BaseVantor/PC/VantorModule.h"
#include "Gamelogic/Common/Camera/Camera3rdCombat.h"
#include "Gamelogic/Common/Helper/AnimTreeHelper.h"
#include "Gamelogic/Common/Helper/PositionHelper.h"
#include "Gamelogic/Main/Math/BXMatrix3.h"
#include "Gamelogic/Main/Math/BXMatrix4.h"
#include "Gamelogic/Main/Math/BXVector3.h"
#include "Gamelogic/Main/Util/StaticArray.h"

// 32-bit sets over states or attack types: the members given, and the
// members first to last.
constexpr uint32_t CombatBits(std::initializer_list<uint32_t> members)
{
    uint32_t mask = 0;
    for (uint32_t member : members)
        mask |= 1u << member;
    return mask;
}
constexpr uint32_t CombatBitRange(uint32_t first, uint32_t last)
{
    uint32_t mask = 0;
    for (uint32_t member = first; member <= last; ++member)
        mask |= 1u << member;
    return mask;
}

struct PSRayIntersectionOut;

class VantorCombat : public VantorModule {
public:
    static constexpr uint32_t kModuleType = 11;

    enum VNCombatState_e : uint32_t {
        VNCOMBAT_STANDALONEATTACK = 0,
        VNCOMBAT_SINGLETARGETATTACK = 1,
        VNCOMBAT_DODGEATTACK = 2,
        VNCOMBAT_DODGEATTACKSTILL = 3,
        VNCOMBAT_DODGEATTACKWHIFF = 4,
        VNCOMBAT_DODGEROLL = 5,
        VNCOMBAT_DODGEMINIBOSS = 6,
        VNCOMBAT_WRENGAGEMENTCOCOON = 7,
        VNCOMBAT_WRENGAGEMENTFARCOCOON = 8,
        VNCOMBAT_WRENGAGEMENTWALLTHREAD = 9,
        VNCOMBAT_WRENGAGEMENTMULTIWALLTHREAD = 10,
        VNCOMBAT_WRENGAGEMENTWALLTHREADB = 11,
        VNCOMBAT_WRENGAGEMENTMULTIWALLTHREADB = 12,
        VNCOMBAT_WRENGAGEMENTCEILINGTHREAD = 13,
        VNCOMBAT_WRENGAGEMENTMULTICEILINGTHREAD = 14,
        VNCOMBAT_WRENGAGEMENTLEAP = 15,
        VNCOMBAT_WRENGAGEMENTATTACK = 16,
        VNCOMBAT_WRENGAGEMENTMULTILEAP = 17,
        VNCOMBAT_WRENGAGEMENTMULTILEAPALTERNATE = 18,
        VNCOMBAT_VAULTOVER = 19,
        VNCOMBAT_WRENGAGEMENTKNOCKDOWN = 20,
        VNCOMBAT_WRENGAGEMENTAOE = 21,
        VNCOMBAT_SIGNATUREMOVEHIT = 22,
        VNCOMBAT_SIGNATUREMOVETOCEILING = 23,
        VNCOMBAT_WRENGAGEMENTFOLLOWUPBOUNCE = 24,
        VNCOMBAT_WEBGRAB = 25,
        VNCOMBAT_JUMP = 26,
        VNCOMBAT_MOVECOMBATLOCATION = 27,
        VNCOMBAT_INTERACTWITHCIVILIAN = 28,
        VNCOMBAT_STATECOUNT = 29,
    };
    static constexpr uint32_t kNoCombatState = 0xFFFF;
    static constexpr uint32_t kAttackTypeCount = CombatHelper::kAttackTypeCount;
    static constexpr uint32_t kNoAttackType = CombatData::kNoAttackType;
    static constexpr uint32_t kNoNode = CombatData::kNoNode;
    static constexpr uint32_t kSectionCount = ParamDescBlocks::CombatMoveArgs::kSectionCount;
    // Sections of a move (Enums::CombatAnimType_e) the module tests.
    static constexpr uint32_t kSectionStart = 1;
    static constexpr uint32_t kSectionWindUp = 2;
    static constexpr uint32_t kSectionRecover = 4;
    // The hero's full-body layer the fight's base animation plays on.
    static constexpr uint32_t kHeroBaseLayer = HeroAnimTreeHelper::kMainBlender;
    // The combat section cue of the fight's base animation tree.
    static constexpr uint32_t kCombatSectionCue = ParamDescBlocks::CombatHelperListArgs::kCombatSection;
    // The combat base animation, played on the hero's base layer as a fight
    // starts.
    static constexpr uint32_t kCombatResourceName = ParamDescBlocks::CombatHelperListArgs::kCombatBaseAnim;
    static constexpr uint32_t kMaxCandidates = CombatTableManager::kMaxEnemies;
    static constexpr uint32_t kMaxTouchedEnemies = 20;
    static constexpr uint32_t kArchetypeCount = 33;

    // Membership with the index checked against the set size first.
    static constexpr bool IsInMask(uint32_t mask, uint32_t index) { return index < 32 && ((mask >> index) & 1u) != 0; }

    // Over states.
    static constexpr uint32_t kVNCombatDodgeStates = CombatBits({2, 3, 6});
    static constexpr uint32_t kVNCombatWR = CombatBits({20}) | CombatBitRange(7, 14);
    static constexpr uint32_t kVNCombatWRNotAllowedStates =
        CombatBitRange(7, 11) | CombatBitRange(13, 15) | CombatBits({17, 18, 25}) | CombatBitRange(20, 23);
    static constexpr uint32_t kVNCombatWREngagement = CombatBitRange(15, 18);
    // Over attack types.
    static constexpr uint32_t kVNCombatDodge = CombatBitRange(4, 11);
    static constexpr uint32_t kVNCombatFinisher = CombatBits({14, 16});
    static constexpr uint32_t kVNCombatSignatureMove = CombatBits({17, 18});
    static constexpr uint32_t kVNCombatImmuneMoves =
        CombatBitRange(4, 11) | CombatBits({13, 14}) | CombatBitRange(16, 18) | CombatBitRange(28, 31);
    static constexpr uint32_t kVNCombatSignatureMovePromptNotAllowed =
        CombatBits({1, 29, 31}) | CombatBitRange(4, 14) | CombatBitRange(16, 18);
    static constexpr uint32_t kVNCombatDodgeAttackNotAllowed = CombatBits({1, 14, 28, 29}) | CombatBitRange(16, 18);
    static constexpr uint32_t kVNCombatOutScaled = CombatBits({1}) | CombatBitRange(20, 25);
    // Over combat nodes (VantorCombatNodeSets.cpp).
    using NodeSet = CombatNodeSets::NodeSet;
    static const NodeSet kVNWRFinisher;
    static const NodeSet kVNWRClearGhost;
    static const NodeSet kVNSingleTargetWRBackOnly;
    static const NodeSet kVNCombatWREngagementMove;
    static const NodeSet kVNCombatIgnoreYTargettingOffset;
    static const NodeSet kVNCombatStealthTakedown;
    static const NodeSet kVNCombatIsRandomHardFiller;
    static const NodeSet kVNCombatIsWebGrabSwirl;
    static const NodeSet kVNCombatIsWebGrabThrow;
    static const NodeSet kVNCombatFXlessMoves;
    static const NodeSet kVNCombatWRThreadMoves;
    static const NodeSet kVNCombatNoRepulseMoves;
    static const NodeSet kVNCombatEnemyReachHero;
    static const NodeSet kVNCombatWRMulti;
    static const NodeSet kVNCombatDoNotEvade;
    static const NodeSet kVNCombatDoNotEvadePiranha;
    static const NodeSet kVNCombatIsLeap;
    static const NodeSet kVNCombatChildFlipOri;
    // Over enemy archetypes (33 of them).
    static bool IsArchetypeCanEvade(uint32_t archetype);
    static bool IsArchetypeMiniBoss(uint32_t archetype);
    // cos 25 degrees: the stick counts as pointing along a direction above it.
    static constexpr float skfRollInputThreshold = 0.9063078f;

    // Which check an attack type's move goes through; camera kind of its
    // override camera (0 none).
    using CheckCombatFn = bool (VantorCombat::*)();
    static CheckCombatFn GetCheckCombatFunction(uint32_t attackType);
    static uint8_t GetOverrideCamera(uint32_t attackType);

    // Messages handled whether or not the module runs.
    static constexpr uint32_t kMsgTimer = 5;
    static constexpr uint32_t kMsgRayResult = 132;
    static constexpr uint32_t kMsgSwallowed = 0xB77E6764;
    static constexpr uint32_t kMsgClearMainTargetEnemy = 0x8B3274D8;
    static constexpr uint32_t kMsgResetPlayPosition = 0x950D48D9;
    static constexpr uint32_t kMsgSetPlayPosition = 0x38C2226A;
    static constexpr uint32_t kMsgSetDodgeMiniBossAnims = 0x934187BC;
    static constexpr uint32_t kMsgPlayDodgeMiniBossAnim = 0x610F634D;
    static constexpr uint32_t kMsgEndDodgeMiniBoss = 0xACAF2B29;
    static constexpr uint32_t kMsgCollidedWithEnemy = 0x93C34918;
    static constexpr uint32_t kMsgCollateralDamage = 0x06C494C7;
    static constexpr uint32_t kMsgWebRushLand = 0x89532224;
    static constexpr uint32_t kMsgSetNextMove = 0x2273BA17;
    static constexpr uint32_t kMsgNotifyCombatStarted = 0x2FD054BE;
    static constexpr uint32_t kMsgCombatOver = 0xD03789F6;
    static constexpr uint32_t kMsgCombatOverKeepStreak = 0x53408FD9;
    static constexpr uint32_t kMsgRespawn = 0xD7CB4675;
    static constexpr uint32_t kMsgLowerStreak = 0xE023D326;
    static constexpr uint32_t kMsgGetStreak = 0x0F5776E7;
    static constexpr uint32_t kMsgHoldStreak = 0x153DBE39;
    static constexpr uint32_t kMsgRestartStreakTimer = 0xF66B050C;
    static constexpr uint32_t kMsgStartStreakTimer = 0xAC092889;
    static constexpr uint32_t kMsgForceBlockedAttack = 0x4ACAF42A;
    static constexpr uint32_t kMsgClearForceBlockedAttack = 0x5AD3F086;
    static constexpr uint32_t kMsgEnableWebAttackGrab = 0x76176FC7;
    static constexpr uint32_t kMsgSetWebGrab = 0x22250A1A;
    static constexpr uint32_t kMsgForceRoll = 0x2FCDE961;
    static constexpr uint32_t kMsgSetAttackableFlag = 0x120FBE2F;
    static constexpr uint32_t kMsgRequestAnimSet = 0xB2ACD879;
    static constexpr uint32_t kMsgReleaseAnimSet = 0xE069D738;
    static constexpr uint32_t kMsgToMasterBase = 0xC043D773;
    static constexpr uint32_t kMsgPostHandleCivilianInteraction = 0xBDED0BA9;
    static constexpr uint32_t kMsgWebRushAborted = 0x548FCDD3;
    static constexpr uint32_t kMsgSetDodgeTarget = 0xDEB93495;
    static constexpr uint32_t kMsgClearDodgeTarget = 0xAA980F18;
    static constexpr uint32_t kMsgTakeDodgeTarget = 0x6CDB4229;
    static constexpr uint32_t kMsgIsWantedNotDodge = 0xDDFB7EB4;
    static constexpr uint32_t kMsgIsDodgeRoll = 0x01179106;
    static constexpr uint32_t kMsgIsInWebRushState = 0x22446A88;
    static constexpr uint32_t kMsgIsSignaturePromptAllowed = 0x86353CA5;
    static constexpr uint32_t kMsgIsStealthTakedown = 0x4F90E89A;
    static constexpr uint32_t kMsgIsCloseUpNode = 0x5158BE72;
    static constexpr uint32_t kMsgIsMoveStarting = 0x08DAC593;
    static constexpr uint32_t kMsgIsLastEnemy = 0x6D7B2B83;
    static constexpr uint32_t kMsgIsMainModule = 0x6C67B59E;
    static constexpr uint32_t kMsgProjNotifyObjImpact = 0x74CA48B5;
    static constexpr uint32_t kMsgGetHeroStateFlags = 0x899D6D54;
    static constexpr uint32_t kMsgGetAttackedEnemy = 0x9F46FFB0;
    static constexpr uint32_t kMsgGetOrientationInput = 0xB92557F8;
    static constexpr uint32_t kMsgGetMainTarget = 0xBC0F7358;
    // Messages handled only while the module runs.
    static constexpr uint32_t kMsgPrimCollision = 7;
    static constexpr uint32_t kMsgNotPassedOn = 32;
    static constexpr uint32_t kMsgDestroyRopesAndLeave = 0x03BCC3F2;
    static constexpr uint32_t kMsgIsDodgeRollActive = 0x2B527BEF;
    static constexpr uint32_t kMsgRemoveCombatChild = 0x3D5F9267;
    static constexpr uint32_t kMsgIsInCombatModule = 0x8243A667;
    static constexpr uint32_t kMsgSpawnHangingWebRope = 0xC0986946;
    static constexpr uint32_t kMsgMayChainSignature = 0xC2FED796;
    static constexpr uint32_t kMsgHitFXOnContact = 0xCA97D5A5;
    static constexpr uint32_t kMsgGetOrientationRecord = 0xD0DE0AAF;
    // Actions.
    static constexpr uint32_t kActionToMasterBase = 0xA81F88DA;
    static constexpr uint32_t kActionReleaseAnimSet = 0xD8C78343;
    static constexpr uint32_t kActionRequestAnimSet = 0xD94E374A;
    // Sent to others.
    static constexpr uint32_t kMsgReleaseEnemy = 0xEE2DF904;
    static constexpr uint32_t kMsgHoldEnemy = 0xD8848FB5;
    static constexpr uint32_t kMsgSyncExcluded = 0x65C9C2F5;
    static constexpr uint32_t kMsgCombatSync = 0xE7B089FD;
    static constexpr uint32_t kMsgFillCombatData = 0x04A13840;
    static constexpr uint32_t kMsgGetReportedState = 0xAA9760C4;
    static constexpr uint32_t kMsgCurrentAttackAborted = 0x4E4D64BC;
    static constexpr uint32_t kMsgEndOfCombatReward = 0xD27F3CE4;
    static constexpr uint32_t kMsgRemoveCombatListener = 0x25E3B5A3;
    static constexpr uint32_t kMsgIsImmune = 0x1CA388C6;           // u8 out
    static constexpr uint32_t kMsgIsForceFieldActive = 0xBD63B0E7; // u8 out
    static constexpr uint32_t kMsgClearStun = 0x64D47592;
    static constexpr uint32_t kMsgStreakHUD = 0x14DE6321;           // StreakHUD_MsgData
    static constexpr uint32_t kMsgActivateCombatGauge = 0xD7951849; // u8 on
    static constexpr uint32_t kMsgMaxStreakReward = 0x61C60416;     // u32 highest streak
    // The combat HUD element's entry in the HUD manager's table.
    static constexpr uint32_t kCombatHUDEntry = 10;
    // Fields of the combat parameters this module reads: f32 streak
    // increment per hit, f32 decay rate, f32 time-scale cool-down interval,
    // u32 streak sound event name, the streak-decrement interval table
    // ({u16 offset, u16 count} of {s32 threshold, f32 interval}). Word 24
    // is the web-rush cost the combat web rush reads.
    static constexpr uint32_t kParamsStreakIncrement = 16;
    static constexpr uint32_t kParamsStreakDecayRate = 20;
    static constexpr uint32_t kParamsTimeScaleCoolDown = 28;
    static constexpr uint32_t kParamsStreakSound = 32;
    static constexpr uint32_t kParamsStreakIntervals = 48;
    // The signature prompt: the attack types that allow it ({u16 offset,
    // u16 count} of u8 attack types) and the gauge value a signature hit
    // needs (kfDefaultSignatureGauge without the parameters).
    static constexpr uint32_t kParamsSignaturePromptTypes = 40;
    static constexpr uint32_t kParamsSignatureGauge = 44;
    static constexpr float kfDefaultSignatureGauge = 3.5f;
    // The gauge value a signature hit asks of the hero (f32 of its move
    // record).
    static constexpr uint32_t kMoveSignatureGauge = ParamDescBlocks::CombatMoveArgs::kSignatureGauge;
    static constexpr float kfMaxStreak = 999.0f;
    // User id of the area-clear timer.
    static constexpr uint32_t kAfterClearTimerId = 0xC84F7918;
    static constexpr float kfAfterClearDelay = 5.0f;
    // The engine timers the module makes on its object.
    enum Timers_e : uint32_t { TIMER_STREAK_DECREMENT = 0, TIMER_TIMESCALE_COOLDOWN = 1, TIMER_END_OF_COMBAT = 2 };
    static constexpr float kfEndOfCombatInterval = 1.0f;
    // The ask-ground word while the module answers from the ground below.
    static constexpr uint32_t kAskGround = 0x200000;
    static constexpr uint32_t kStateFlagInAir = 0x8;
    static constexpr uint32_t kStateFlagAirborne = 0x4000;
    static constexpr uint32_t kEnemyGroup = 15;
    // A stick-chosen candidate weighs at least this to be taken.
    static constexpr float kfSecondaryWeight = 50.0f;

    // The enemy's part of a synchronised move.
    struct CombatSyncRequest {
        uint32_t muiRole;
        uint32_t muiAttackType;
        uint32_t muiNode;
        uint8_t mucEnvironment;
        float mfSpeed;
    };
    // {u32 role, u32 type, u32 node, u8 environment, f32 speed}, as the
    // enemies read it.
    static_assert(sizeof(CombatSyncRequest) == 20);
    enum SyncRole_e : uint32_t { SYNC_MAIN = 0, SYNC_SECOND = 1 };

    struct StreakHUD_MsgData {
        uint32_t muiStreak;
        uint32_t muiThreshold;
    };
    static_assert(sizeof(StreakHUD_MsgData) == 8);

    // The hero's action lists the module fires.
    enum CombatActionList_e : uint32_t {
        ACTIONS_COMBAT_STARTED = 0,
        ACTIONS_COMBAT_OVER = 1,
        ACTIONS_AREA_CLEAR = 2,
        ACTIONS_AFTER_CLEAR = 3,
        ACTIONS_SECTION_HIT = 4,
        ACTIONS_ANIM_EVENT = 5,
        ACTIONS_ENGAGEMENT_END = 6,
        ACTIONS_DODGE_ATTACK = 7,
    };

    VantorCombat();
    ~VantorCombat() override;
    VantorCombat(const VantorCombat&) = delete;
    VantorCombat& operator=(const VantorCombat&) = delete;

    uint32_t GetModuleType() const override { return kModuleType; }
    uint32_t HandleMessage(uint32_t id, void* data) override;
    void Activate(LogicModuleEnabled_MsgData& data) override;
    void Deactivate(LogicModuleDisabled_MsgData& data) override;
    uint32_t HandleMessageWhenActive(uint32_t id, void* data) override;
    uint32_t HandleAction(const ActionContext* context) override;
    void InitAnimHandle() override;
    uint32_t HandleDamper(PSDamper_Update_MsgData* data) override;
    uint32_t HandlePhysicUpdate(PSRedirector_Update_MsgData* data) override;
    uint32_t HandlePhysicFinalUpdate(PSRedirector_Base_MsgData* data) override;
    uint32_t GetStateFlag() override;

    void InitVars();
    void ClearData();
    bool HandleTimer(GOTimer::Message* data);
    void HandleAnimationSet(bool request);

    // Targets.
    void GetCombatTargets();
    bool EvaluateTargettingType(uint32_t type, bool stickIdle);
    void FillCombatData();
    void RetrieveEnemyData(GameObjHandle enemy, CombatHelperData& data, bool aims, uint32_t heroStateFlags);
    void InitCombatTarget(uint32_t state);
    void AssignMainAndSecondaryTargets(GameObjHandle a, GameObjHandle b);
    void NotifyTargetSwitch(uint32_t nextState);
    void SetupCombatSync(CombatHelperData& data, const CombatData* move);

    // Orientation.
    void GetOrientationInput(bool force);
    void GetTargetOriFromHero(BXMatrix3& out) const;
    void CorrectOrientation(BXVector3& vector) const;
    static void CorrectOrientationUsingPosition(BXVector3& vector, const BXVector3& d, const BXVector3& s,
                                                uint32_t position);
    static BXVector3 GetAtToTarget(GameObjHandle target, const BXVector3* targetPosition,
                                   const BXVector3* fromPosition);
    float ComputeLookAtAngle(GameObjHandle target);
    void InitLookAtData(ResourceHandle cue, GameObjHandle target);
    void UpdateLookAt(float dt, bool useHeroPosition);

    CombatHelper& GetCombatHelper() { return mCombatHelper; }
    const CombatHelper& GetCombatHelper() const { return mCombatHelper; }
    CombatData& GetCurrentMove() { return mCurrentMove; }
    CombatHelperData& GetMainTargetData() { return mMainTargetData; }
    CombatHelperData& GetDodgeTargetData() { return mDodgeTargetData; }
    GameObjHandle GetMainTarget() const { return mhMainTarget; }
    void SetMainTarget(GameObjHandle target) { mhMainTarget = target; }
    GameObjHandle GetPreviousTarget() const { return mhPreviousTarget; }
    void SetPreviousTarget(GameObjHandle target) { mhPreviousTarget = target; }
    GameObjHandle GetSecondaryTarget() const { return mhSecondaryTarget; }
    uint32_t GetWantedState() const { return muiWantedState; }
    void SetWantedState(uint32_t state) { muiWantedState = state; }
    uint32_t GetAskGround() const { return muiAskGround; }
    void SetAskGround(uint32_t word) { muiAskGround = word; }
    uint32_t GetAnimSetRequests() const { return muiAnimSetRequests; }
    uint32_t GetEnemyReportedState() const { return muiEnemyReportedState; }
    StaticArray<CombatTargettingData, kMaxCandidates>& GetCandidates() { return mCandidates; }
    StaticArray<GameObjHandle, kMaxTouchedEnemies>& GetTouchedEnemies() { return mTouchedEnemies; }
    GameObjHandle GetRegisteredCamera() const { return mhCombatCamera; }
    uint32_t GetTimer(uint32_t timer) const { return mauiTimers[timer]; }
    const BXVector3& GetOrientationInputVector() const { return mOrientationInput; }
    void SetOrientationInputVector(const BXVector3& input) { mOrientationInput = input; }
    const BXVector3& GetWantedDirection() const { return mWantedDirection; }
    const BXVector3& GetTargetsMidpoint() const { return mTargetsMidpoint; }
    float GetLookAtAngle() const { return mfLookAtAngle; }
    float GetLookAtDuration() const { return mfLookAtDuration; }
    ResourceHandle GetSectionAnim(uint32_t section) const { return mahSectionAnims[section]; }
    void SetSectionAnim(uint32_t section, ResourceHandle anim) { mahSectionAnims[section] = anim; }
    uint8_t GetForcedRoll() const { return mbForcedRoll; }
    uint8_t GetWebGrab() const { return mbWebGrab; }

    // The web grab (state 25): pull an enemy along a web line to the hand,
    // hold it, then throw it or swirl it round first
    // (VantorCombatWebGrab.cpp).
    static constexpr uint32_t kMsgPlayWebGrabAnimation = 0xD7F1D8D0;
    static constexpr uint32_t kMsgWebGrabPlace = 0x84CBF525;
    static constexpr uint32_t kMsgWebGrabThrowAim = 0xAB9101F5;
    static constexpr uint32_t kMsgWebGrabSwirlEnd = 0xD9FD416E;
    static constexpr uint32_t kMsgWebGrabThrown = 0xE4BFB869;
    // The grabbed enemy's place on the web line or in the hand.
    struct WebGrabPlace_MsgData {
        BXVector3 mPosition;
        BXMatrix3 mOrientation;
    };
    struct WebGrabSwirlEnd_MsgData {
        uint32_t muiBone;
        GameObjHandle mhTarget;
    };
    struct WebGrabThrown_MsgData {
        GameObjHandle mhTarget;
        float mfSpeed;
        float mfLift;
    };
    // The hand faces the throw direction within this cosine: the swirl ends.
    static constexpr float sfOutProjValue = 0.95f;
    const BXVector3& GetThrowDirection() const { return mThrowDirection; }
    GameObjHandle GetThrowTarget() const { return mhThrowTarget; }

    // Kept for the hero's power states and hurts: the chooser's
    // stand-alone-only and web-shot-allowed bytes, and its new-target byte.
    void SetCombatFlags(uint8_t standAloneOnly, uint8_t webShotAllowed)
    {
        mCombatHelper.mbStandAloneOnly = standAloneOnly;
        mCombatHelper.mbWebShotAllowed = webShotAllowed;
    }
    uint8_t GetCombatFlagA() const { return mCombatHelper.mbStandAloneOnly; }
    uint8_t GetCombatFlagB() const { return mCombatHelper.mbWebShotAllowed; }
    void SetHurtFlag(bool on) { mCombatHelper.mbNewTarget = on ? 1 : 0; }
    bool GetHurtFlag() const { return mCombatHelper.mbNewTarget != 0; }

    // The camera override: kinds of override camera, the staged cameras by
    // Enums::CombatCameraStaged_e.
    enum VantorCombatCamera_e : uint32_t {
        COMBATCAMERA_NONE = 0,
        COMBATCAMERA_DEDICATED = 1,
        COMBATCAMERA_STAGED_SIDE = 2,
        COMBATCAMERA_STAGED_FIRST = 3,
    };
    enum CombatCameraStaged_e : uint32_t { STAGED_CAMERA_0 = 0, STAGED_CAMERA_1 = 1, STAGED_CAMERA_2 = 2 };
    static constexpr uint32_t skmuiStagedCameraObjArray[3] = {0x6F248B2C, 0xFED56B54, 0xBF6E554F};
    static constexpr uint32_t kMsgStealthTakedownCutscene = 0x4F9B9739;
    void InitOverrideCamera();
    void RegisterOverrideCamera(uint32_t kind, bool registerCamera);
    // +1 when the view lies on the side of axis from position, else -1.
    static int32_t ComputeCameraSwervingSide(const BXVector3& position, const BXVector3& axis);
    // Whether the staged camera's side of the target is free; switches to
    // the other side when only that one is.
    bool ValidateCameraRange(uint32_t& staged) const;
    void ClearOverrideCamera();
    void RegisterCloseUpCamera();
    void ClearDataForCutscene();
    GameObjHandle GetOverrideCameraHandle() const { return mhOverrideCamera; }

    // Play-and-move: the states and attack types whose sections start from
    // a computed pose.
    static constexpr uint32_t kPlayAndMoveEngagementStates =
        CombatBitRange(0, 5) | CombatBits({7, 8, 15, 16, 22, 25, 26});
    static constexpr uint32_t kPlayAndMoveStates = CombatBits({7, 8}) | CombatBitRange(15, 18);
    static constexpr uint32_t kEarlyDodgeStates = CombatBitRange(0, 3);
    static constexpr uint32_t kLeadInAttackTypes = CombatBits({1, 3, 12, 14, 22, 26, 30}) | CombatBitRange(16, 18);
    static constexpr uint32_t kInSectionAttackTypes = CombatBits({23});
    static constexpr uint32_t kFinisherLikeAttackTypes = CombatBits({14}) | CombatBitRange(16, 18);
    // Vertical offsets of thread moves ending on a wall or a ceiling.
    static constexpr float sfWallThreadAnimOffset = 1.8f;
    static constexpr float sfCeilingThreadAnimOffset = 0.943f;
    // The root-motion scale of a thread move, to its target (BXVector3).
    static constexpr uint32_t kMsgThreadAnimScale = 0x9B52505D;
    bool PlayAndMoveOnAnimIsNeeded(uint32_t section, uint32_t state) const;
    void ApplyPlayAndMoveOnAnim(uint32_t section);
    const BXVector3& GetPlayPosition() const { return mPlayPos; }
    const BXMatrix3& GetPlayOrientation() const { return mPlayOri; }
    float GetAnimWantedAtLength(ResourceHandle cue) const;
    float GetWantedDistanceToHero(ResourceHandle cue) const;
    void ComputeWantedMoveByAnimEndPos(ResourceHandle cue, const BXVector3& from);
    float GetMoveByAnimYScale(float animTravel, float offset) const;
    BXVector3 ComputeMoveByAnimScale(ResourceHandle cue, const BXVector3& from, float offset) const;
    BXVector3 GetAnimScale(ResourceHandle cue, uint32_t section);
    void ApplyWantedMoveByAnimScale(const BXVector3& scale);
    void SetStandardMoveByAnimValue();
    void ModifyMoveByAnimScaleIfNeeded(uint32_t section, bool checkTarget, bool checkWall);
    const BXVector3& GetWantedEndPos() const { return mWantedEndPos; }
    void SetWantedEndPos(const BXVector3& position) { mWantedEndPos = position; }
    uint32_t GetPreviousState() const { return muiPreviousState; }
    void SetPreviousState(uint32_t state) { muiPreviousState = state; }
    void SetEnvironmentFrame(const BXMatrix4& frame) { mEnvironmentFrame = frame; }
    // Bones A, B and C of the play-and-move measures.
    static constexpr uint32_t kCombatBoneCount = 3;
    static constexpr uint32_t kNoBone = 0xFFFFFFFFu;
    uint32_t GetCombatBone(uint32_t index) const { return index < kCombatBoneCount ? mauiBones[index] : kNoBone; }

    // Damage: upgrade ladders of the damage rows; the damage table (u32
    // flag word, then its rows) and a row (type, element, setting1,
    // setting2, setting3 words, then the damage's difficulty values); the
    // difficulty curve's three factors. A contact x of kfNoContact is none.
    static constexpr uint32_t kLadderCount = 8;
    static constexpr uint32_t kDamageTableFlags = ParamDescBlocks::CombatDamageTableArgs::kFlags;
    static constexpr uint32_t kDamageTableRows = ParamDescBlocks::CombatDamageTableArgs::kRows;
    static constexpr uint32_t kDamageRowType = ParamDescBlocks::CombatDamageTableArgs::kRowType;
    static constexpr uint32_t kDamageRowElement = ParamDescBlocks::CombatDamageTableArgs::kRowElement;
    static constexpr uint32_t kDamageRowSetting1 = ParamDescBlocks::CombatDamageTableArgs::kRowSetting1;
    static constexpr uint32_t kDamageRowSetting2 = ParamDescBlocks::CombatDamageTableArgs::kRowSetting2;
    static constexpr uint32_t kDamageRowSetting3 = ParamDescBlocks::CombatDamageTableArgs::kRowSetting3;
    static constexpr uint32_t kDamageRowDamage = ParamDescBlocks::CombatDamageTableArgs::kRowDamage;
    static constexpr uint32_t kDamageCurveFactors = 12;
    static constexpr float kfNoContact = 3.4028235e38f;
    static constexpr uint32_t kHitRingSize = 10;
    static uint32_t GetUpgradeLevel(uint32_t ladder);
    uint32_t GetAppropriateDamageIndex() const;
    void SetHitData(HitData& hit, uint32_t damageType, const BXVector3& contact) const;
    static void SetHitDir(GameObjHandle target, const BXVector3& contact, HitData& hit);
    void ApplyDamageToTarget(GameObjHandle target, const BXVector3& contact, uint32_t damageType, bool allowStreak,
                             bool isEnemyContact, bool standAlone);
    const HitHelper<kHitRingSize>& GetHitHelper() const { return mHitHelper; }
    // A new collision window: no object hit yet.
    void ResetHitRing() { mHitHelper.Reset(); }

    // Hits on the main target and around the hero, and what a hit asks of
    // the target: immunity, evasion, the dodge-target release, the effect
    // position at one of its bones and its body primitive.
    static constexpr uint32_t kMsgCanEvade = 0x71325554;           // u8 out
    static constexpr uint32_t kMsgCanEvadeEngagement = 0x26857E2D; // u8 out
    static constexpr uint32_t kMsgDoEvade = 0x4EA86903;
    static constexpr uint32_t kMsgReleasesDodge = 0xE89F8480;    // u8 in 1, out
    static constexpr uint32_t kMsgHitByCollision = 0x53620370;   // u8 out
    static constexpr uint32_t kMsgGetHitFXPosition = 0x74E77CBD; // HitFXPosition_MsgData
    static constexpr uint32_t kMsgGetBodyPrimitive = 0x7DF0F766; // u32 out
    // The screen shake of a hit: kinds from this on shake nothing.
    static constexpr uint32_t kMsgScreenShake = 0x1D0534A4;
    static constexpr uint32_t kShakeKindCount = ParamDescBlocks::CombatMoveArgs::kShakeKindCount;
    // The move record's shake kind, past its animation list.
    static constexpr uint32_t kMoveShakeKind = ParamDescBlocks::CombatMoveArgs::kShakeKind;
    // The move record's orientation mode, past its shake kind: 0 and 1 face
    // the target, 2 the negated side, 3 the side, 4 away; others keep facing.
    static constexpr uint32_t kMoveOrientationMode = ParamDescBlocks::CombatMoveArgs::kOrientationMode;
    enum MoveOrientation_e : uint32_t {
        MOVEORI_TARGET = 0,
        MOVEORI_TARGETTOO = 1,
        MOVEORI_NEGATEDSIDE = 2,
        MOVEORI_SIDE = 3,
        MOVEORI_AWAY = 4,
        MOVEORI_COUNT = 5,
    };
    // Hit-effect types: 1 none, 2 the contact effect of the attack type.
    static constexpr uint32_t kHitFXNone = 1;
    static constexpr uint32_t kHitFXContact = 2;
    enum HitFXTable_e : uint32_t { HITFX_NORMAL = 0, HITFX_IMMUNE = 1, HITFX_FORCEFIELD = 2, HITFX_TABLECOUNT = 3 };
    // A hit-effect table (CombatHitFXTypeArgs): rows at 12; a row: u32
    // archetype at 12, entries by attack type at 16, alternate entries by
    // effect type at 20; an entry: u32 key at 12, u32 effect object name at
    // 16, u32 sound name at 20.
    static constexpr uint32_t kHitFXRows = 12;
    static constexpr uint32_t kHitFXRowArchetype = 12;
    static constexpr uint32_t kHitFXRowByAttackType = 16;
    static constexpr uint32_t kHitFXRowByFXType = 20;
    static constexpr uint32_t kHitFXEntryKey = 12;
    static constexpr uint32_t kHitFXEntryEffect = 16;
    static constexpr uint32_t kHitFXEntrySound = 20;
    static constexpr uint32_t kDefaultArchetype = 0;
    // HitMainCombatTargetArgs: u32 effect type at 12, u32 bone at 16, the
    // offset from it at 20.
    static constexpr uint32_t kHitTargetFXType = 12;
    static constexpr uint32_t kHitTargetBone = 16;
    static constexpr uint32_t kHitTargetOffset = 20;
    struct HitFXPosition_MsgData {
        uint32_t muiBone;
        BXVector3 mOffset;
        BXVector3 mPosition;
    };
    struct ScreenShake_MsgData {
        uint32_t muiKind;
        uint32_t mauiZero[2];
        float mfStep;
        uint32_t muiPriority;
    };
    static_assert(sizeof(ScreenShake_MsgData) == 20);
    // Objects a thrown enemy or object hit.
    struct CollateralDamageTargetData {
        GameObjHandle mhTarget;
        BXVector3 mPosition;
    };
    // The area table: as a damage table; a row: the reaction words of a
    // damage row, then f32 radius, s32 least and most damage, f32 growth
    // time and f32 start radius.
    static constexpr uint32_t kAreaRowRadius = 32;
    static constexpr uint32_t kAreaRowMinDamage = 36;
    static constexpr uint32_t kAreaRowMaxDamage = 40;
    static constexpr uint32_t kAreaRowGrowthTime = 44;
    static constexpr uint32_t kAreaRowStartRadius = 48;
    static constexpr uint32_t kAreaCastTag = 0x4E3F000F;
    // The bodies an area attack's sphere meets: the characters' object
    // collision bit, as the enemies' area blasts use it; without a mask the
    // cast meets nothing.
    static constexpr uint32_t kAreaObjectMask = 0x40;
    // The freeze frame's block: f32 scale, f32 blend-in, hold and
    // blend-out times, u32 flag word; a time-scale event: f32 scale, f32
    // duration, u32 blend-in and blend-out frames, u32 flag word.
    static constexpr uint32_t kFreezeScale = 12;
    static constexpr uint32_t kFreezeBlendIn = 16;
    static constexpr uint32_t kFreezeHold = 20;
    static constexpr uint32_t kFreezeBlendOut = 24;
    static constexpr uint32_t kFreezeFlags = 28;
    static constexpr uint32_t kTimeScaleEventScale = 12;
    static constexpr uint32_t kTimeScaleEventDuration = 16;
    static constexpr uint32_t kTimeScaleEventBlendIn = 20;
    static constexpr uint32_t kTimeScaleEventBlendOut = 24;
    static constexpr uint32_t kTimeScaleEventFlags = 28;
    static constexpr GameObjHandle kTimeScaleOwner = 0xBEEFCAFE;
    void DamageTarget(GameObjHandle target);
    bool CheckIfEnemyCanEvade() const;
    void HandleCollateralDamage(void* data);
    void HandleTriggerAoe();
    void SetCollateralDamageTable(const BaseArgs* table) { mpCollateralDamageTable = table; }
    uint32_t GetCorrectHitFXType() const;
    const BaseArgs* FindAppropriateFX(uint32_t table, uint32_t attackType, uint32_t archetype) const;
    const BaseArgs* FindAlternateFX(uint32_t table, uint32_t fxType, uint32_t archetype) const;
    void SpawnHitFXOnContact(const BXVector3& position, uint32_t fxType);
    void SpawnHitFXOnTarget(const AnimEvent_MsgData& event);
    void PlayHitSFX(uint32_t sound) const;
    void ApplyFreezeFrame();
    void HandleTimeScaleEvent(const AnimEvent_MsgData& event);
    bool HasEvaded() const { return mbEvaded != 0; }

    // Combat collisions: the five hit volumes of the hero's body, found by
    // name; the fifth deals the secondary damage. ActivateCombatColsArgs:
    // u32 count at 12, then as many u32 volume indices.
    static constexpr uint32_t kCombatPrimitiveCount = 5;
    static constexpr uint32_t kCombatPrimitiveNames[kCombatPrimitiveCount] = {0x6143A725, 0x9B4C9A46, 0x64311656,
                                                                              0x9E3E2B35, 0xE9719164};
    static constexpr uint32_t kActivateColsCount = 12;
    static constexpr uint32_t kActivateColsFirst = 16;
    void InitCombatCollisions();
    void ResetCombatCollisions();
    void ActivateCombatCollisions(const AnimEvent_MsgData& event);
    uint32_t HandlePhysicPrimCol(void* data);
    void AddCombatChild(uint32_t bone);
    void RemoveCombatChild();
    uint32_t GetCombatPrimitive(uint32_t index) const
    {
        return index < kCombatPrimitiveCount ? mauiCombatPrims[index] : kNoBone;
    }
    bool IsInterpolating() const { return mbInterpolation != 0; }
    GameObjHandle GetCombatChild() const { return mhCombatChild; }

    // The combat streak and the fight's start and end.
    void AllowCombatStreakDecrementOverTime(bool allow, bool count);
    void UpdateCombatStreakDecrementOverTime();
    void UpdateCombatStreakHUD() const;
    void HandleEndOfCombatMaxStreak();
    float DetermineAppropriateTimerInterval() const;
    void NotifyCombatStarted();
    void ActivateCombatGauge(bool on);
    void CheckEndCombat(bool checkInCombat, bool unused, bool checkCurrent);
    bool CheckEnemiesAlive(uint32_t count) const;
    void ClearStunOnEnemies();
    void StopStreakSound();
    float GetFightMaxStreak() const { return mfFightMaxStreak; }
    bool IsStreakDecayAllowed() const { return mbStreakDecayAllowed != 0; }

    // Move start and playback.
    static constexpr uint32_t kMsgPlayCombatAnimation = 0x8F069B13; // u32 section
    static constexpr uint32_t kMsgPlayAdditiveHurt = 0x4B153E35;    // AdditiveHurt_MsgData
    static constexpr uint32_t kMsgWebEnemyToEnv = 0xC8CD7A1A;
    static constexpr uint32_t kMsgEventToMainTarget = 0x11709398;
    static constexpr uint32_t kMsgCanBeJumpedOn = 0x696D86EC; // u8 out
    static constexpr uint32_t kAskGroundInAir = 0x4000;
    // The move record's animation list: u32 name hashes, the entry of each
    // section given by kSectionAnimEntries.
    static constexpr uint32_t kMoveAnimList = ParamDescBlocks::CombatMoveArgs::kAnimList;
    static constexpr float sfDefaultInterludeAnimInTransitionTime = 0.3f;
    static constexpr float sfDefaultAnimInTransitionTime = 0.15f;
    static constexpr float kfStandAloneOnlySpeed = 0.7f;
    // Sections besides those above.
    static constexpr uint32_t kSectionLeadIn = 0;
    static constexpr uint32_t kSectionInterlude = 3;
    static constexpr uint32_t kSectionAltRecover = 5;
    // Asked of the enemy before it plays a section: its state (out) and
    // the section asked (in and out).
    struct ReportedState_MsgData {
        uint32_t muiState;
        uint32_t muiSection;
    };
    struct AdditiveHurt_MsgData {
        uint8_t mucZero;
        uint8_t mauiPad0[3];
        uint32_t muiAttackType;
        uint32_t muiNode;
        uint8_t mucKind;
        uint8_t mauiPad1[3];
        float mfWeight;
    };
    static_assert(sizeof(AdditiveHurt_MsgData) == 20);
    // The payload of kMsgSetNextMove, sent by pointer.
    struct NextMoveData {
        CombatData mMove;
        CombatHelperData mTarget;
        uint8_t mbInCombat;
    };
    // Civilian interaction: the query answered by the slot-15 manager (up
    // to the capacity of entries, each pointing at a record whose first
    // word is a civilian), and the values told to the slot-16 manager.
    static constexpr uint32_t kMsgCivilianQuery = 0x0E127BD6;
    static constexpr uint32_t kMsgCivilianInteraction = 0x46A78F89; // four f32
    static constexpr uint32_t kCivilianQueryCapacity = 10;
    struct CivilianQuery_MsgData {
        BXVector3 mPosition;
        float mfRadius;
        void** mppEntries;
        uint32_t muiCapacity;
    };
    GameObjHandle GetChosenCivilian() const { return mhCivilian; }
    const BXVector3& GetCivilianDirection() const { return mCivilianDirection; }
    void DefaultEnterStateSetup(uint32_t previous);
    void InitCombatMoveData(uint32_t previous);
    void InitCurrentCombatAnimations();
    void InitAnimSectionType();
    void PlayCombatAnimation(uint32_t section);
    void TryPlayAnimOnEnemy(uint32_t section);
    void InitAnimTree();
    // The tree the fight's base animation started on the hero (his own tree
    // when it started none), where the sections play.
    AnimTreeHelper SectionTree() const { return mAnimTree.GetPlayedTree(); }
    bool CheckInterlude(AnimCueEnd_MsgData* end);
    void PlayInterludeSpecific();
    uint32_t HandleAnimEvent(AnimEvent_MsgData* event) override;
    uint32_t HandlePostAnimEvent(AnimEvent_MsgData* event) override;
    uint32_t HandleAnimEnd(AnimCueEnd_MsgData* end) override;
    // The combo window is the chooser's move-input byte: open until a move
    // starts, then opened and closed by the move's animation events.
    bool IsComboWindowOpen() const { return mCombatHelper.mbMoveInputAllowed != 0; }
    bool IsTransitionCheckSet() const { return mbTransitionCheck != 0; }
    uint32_t GetMoveStartFrame() const { return muiMoveStartFrame; }
    uint8_t GetInCombatAtSelection() const { return mbInCombatAtSelection; }
    bool IsFreeWebRush() const { return mbFreeWebRush != 0; }
    float GetTravelTime() const { return mfTravelTime; }

    // The entry checks: a combat press, a web attack, a jump onto an enemy.
    bool CheckCombat(float dt);
    bool CheckWebAttack(float dt);
    bool CheckCombatJump(float dt);
    bool CheckWebAttackGeneric();
    bool CheckDodgeAttackGeneric();
    // Environment probes (VantorCombatEnvironment.cpp): what stands behind
    // the target, a ledge between hero and target, the wall and ceiling
    // frames of the thread moves, clearance and walls too close.
    enum EnvironmentResult_e : uint8_t {
        ENVIRONMENT_WALL = 0,
        ENVIRONMENT_LEDGE = 1,
        ENVIRONMENT_OBSTACLE = 2,
        ENVIRONMENT_DROP = 3,
        ENVIRONMENT_NOTHING = CombatHelperData::kNoEnvironment,
    };
    struct EnvironnementDetectionData {
        float mfRatio;
        uint32_t muiHitValue;
    };
    static constexpr uint32_t kEnvHitCapacity = 8;
    // The first user word of the multi-hit probes, echoed by their reports.
    static constexpr uint32_t kEnvRequestId = 1000;
    // Hero-state flags of the wall and ceiling set-up.
    static constexpr uint32_t kEnvFlagWall = 0x80;
    static constexpr uint32_t kEnvFlagCeiling = 0x100;
    static constexpr uint32_t kEnvFlagNothing = 0x800;
    static constexpr float sfLowerStartOffset = 0.75f;
    static constexpr float sfUpperStartOffsetAdd = 0.5f;
    static constexpr float sfLowerOffset = 1.5f;
    static constexpr float sfCliffRayLengthCheck = 5.0f;
    static constexpr float sfRayFKDifferanceTolerance = 0.1f;
    static constexpr float sfLedgeWidth = 0.35f;
    static constexpr float sfLedgeOffset = 0.2f;
    static constexpr float sfRayYLength = 10.0f;
    static constexpr float kfEnvProbeLength = 2.0f;
    static constexpr float kfEnvFarProbeLength = 7.0f;
    // Asked of a target: its hanging bone (s32) and its clearance bone (u8).
    static constexpr uint32_t kMsgGetHangingBone = 0x1AB4E154;
    static constexpr uint32_t kMsgGetClearanceBone = 0xB998B8DF;
    // What a hanging rope is spawned for: the target, the ceiling or ledge
    // point, the cocoon bone the rope starts from and the flag (1 ledge,
    // 0 ceiling; 2 until set).
    struct SpawnHangingWebRopeData {
        GameObjHandle mhTarget = kNoGameObjHandle;
        BXVector3 mPoint;
        uint32_t muiBone = 0;
        uint32_t muiFlag = 2;
    };
    static_assert(sizeof(SpawnHangingWebRopeData) == 24);
    uint8_t DetectValidEnvironnementData(GameObjHandle target, const BXMatrix4& targetMatrix,
                                         const BXMatrix4& heroMatrix, bool far);
    bool HandleMultipleRayCastHitEnv(const PSRayIntersectionOut& result);
    static bool CompareEnvFK(const EnvironnementDetectionData* a, const EnvironnementDetectionData* b);
    uint8_t DetectLedge();
    void SetupWallData();
    void SetupCeilingData();
    void FindClosestWallPos(const BXVector3& direction);
    void ComputeWantedValidCeilingPos(const BXVector3& point);
    bool CheckIsValidCeiling(GameObjHandle target, SpawnHangingWebRopeData& data);
    bool CheckIsWallTooClose(uint32_t section) const;
    bool CheckIsWallTooCloseToTarget() const;
    bool CheckClearanceToTarget(GameObjHandle target, bool low);
    bool CheckEnvironnementRayCastToTarget(const BXVector3& point) const;
    const BXVector3& GetLedgePoint() const { return mLedgePoint; }
    void SetLedgePoint(const BXVector3& point) { mLedgePoint = point; }

    // Web ropes (VantorCombatWebRope.cpp): where the ropes of a move start
    // and end, which slot keeps each, their release, and the hanging ropes
    // of cocoons.
    enum VantorCombatWebRopeAttackPoint_e : uint32_t {
        WEBROPE_ATTACKPOINT_0 = 0,
        WEBROPE_ATTACKPOINT_1 = 1,
        WEBROPE_ATTACKPOINT_2 = 2,
        WEBROPE_ATTACKPOINT_COUNT = 3,
    };
    // Asked of a target (u32 bone answers): its web-rope bone, the bones of
    // the attack points; its release bone (u8, 255 none); its cocoon.
    static constexpr uint32_t kMsgGetWebRopeBone = 0x63C605CB;
    static constexpr uint32_t kMsgGetAttackPointBone[WEBROPE_ATTACKPOINT_COUNT] = {0xD971A8A9, 0x8DE9EF27, 0xFE0E9674};
    static constexpr uint32_t kMsgGetReleaseBone = 0x55CFE85E;
    static constexpr uint32_t kMsgGetCocoonHandle = 0xC8D8D33E;
    static constexpr uint32_t kMsgSetCocoonRope = 0xF4B97F12;
    static constexpr uint32_t kMsgHangingRopeStart = 0x8D812DBB;
    static constexpr uint32_t kMsgHangsFromLedge = 0x863CA1E0;
    static constexpr uint32_t kMsgHangsFromCeiling = 0x9E307078;
    static constexpr uint32_t kMsgSpawnCocoon = 0xF67CDA17;
    // The plain object copied for each hanging rope.
    static constexpr uint32_t kHangingRopeTemplate = 0x07487B0D;
    static constexpr uint32_t kHangingFlagLedge = 1;
    static constexpr uint32_t kHangingFlagCeiling = 0;
    static constexpr uint32_t kHangingCeilingBone = 5;
    static constexpr uint8_t kNoReleaseBone = 255;
    static constexpr float sfCocoonMass = 0.5f;
    static constexpr float sfAngularDamping = 0.5f;
    static constexpr float sfLinearDamping = 0.5f;
    static constexpr float kfEnemyRopeJitter = 0.15f;
    static constexpr float kfNoTargetRopeJitter = 0.5f;
    static constexpr float kfNoTargetRopeReach = 50.0f;
    static constexpr float kfCeilingRopeHeight = 1.8f;
    static constexpr float kfReleasedRopeHeight = 1.0f;
    void CreateWebRope(const ParamDescBlocks::StartWebRopeArgs* args, WebRopeData& data) override;
    void DestroyWebRope(const ParamDescBlocks::StopWebRopeArgs* args) override;
    void HandleDefaultWebRopeCreation(WebRopeData& data, GameObjHandle target);
    void HandleSpecialWebRopeCreation(WebRopeData& data, VantorCombatWebRopeAttackPoint_e point);
    void HandleNoTargetWebRopeCreation(WebRopeData& data, bool secondHand);
    void KillCombatWebRope(const BXVector3* point, bool firstHand);
    void KillTargettedWebRope(GameObjHandle target, bool firstHand);
    void KillMultipleWebRopeOnSameHand(const BXVector3* point, GameObjHandle target);
    void SpawnHangingWebRope(const SpawnHangingWebRopeData& data);
    void CocoonEnemyToLedge();
    void InitWebLeech();
    uint32_t GetSingleRope() const { return muiSingleRope; }
    uint32_t GetDoubleRope(uint32_t index) const { return maiDoubleRopes[index]; }
    void SetWebLeech(GameObjHandle leech) { mhWebLeech = leech; }
    void SetSecondaryTarget(GameObjHandle target) { mhSecondaryTarget = target; }

    const BXMatrix4& GetEnvironmentFrame() const { return mEnvironmentFrame; }
    const StaticArray<EnvironnementDetectionData, kEnvHitCapacity>& GetEnvHits() const { return mEnvHits; }
    const BXVector3& GetProbeDirection() const { return mProbeDirection; }
    float GetProbeLength() const { return mfProbeLength; }

    // Dodges (VantorCombatDodge.cpp): the dodge check and its choices, the
    // dodge states' handlers and the roll's wall stop.
    static constexpr uint32_t kMsgDodgeAttackerHit = 0xA82F42AA;
    static constexpr uint32_t kMsgRollListener = 0x40D5FA98; // u8 started
    bool CheckDodgeAttack(float dt);
    bool CheckDodgeWhiff(bool pressed, const BXVector3& input);
    bool CheckRollTreshold(GameObjHandle attacker, const BXVector3& input) const;
    void CheckForceRoll(BXVector3& input, float& magnitude);
    bool CheckDodgeAttackDuringWhiff(float dt);
    void CheckDodgeAttackerWhenHit(GameObjHandle attacker);
    void CheckWallForDodgeRoll();
    // The attacker announced by message and its attack kinds.
    void SetDodgeTarget(const DodgeAttackData& target);
    void ClearDodgeTarget();
    const uint16_t* GetDodgeAttackKinds() const { return mpDodgeAttackKinds; }
    float GetRollTimer() const { return mfRollTimer; }
    void SetHeroAttackable(bool on) { mbHeroAttackable = on ? 1 : 0; }
    bool IsHeroAttackable() const { return mbHeroAttackable != 0; }
    uint32_t GetClearDataCount() const { return muiClearData; }
    // Which action lists fired.
    const StaticArray<uint32_t, 8>& GetFiredActionLists() const { return mFiredActionLists; }

    // Web-rush engagements (VantorCombatWebRushEngage.cpp), the thread moves
    // (VantorCombatThread.cpp) and the vault (VantorCombatVault.cpp).
    static constexpr float sfDist = 2.25f;
    static constexpr uint32_t kMsgLedgeFound = 0x1FA3B796;
    static constexpr uint32_t kMsgLeapCamera = 0x8DBB053E;
    static constexpr uint32_t kMsgWebRushEngagementLeap = 0x3B57D421;
    static constexpr uint32_t kMsgWebRushEngagementCocoon = 0xACE89369;
    static constexpr uint32_t kMsgPlaceEnemy = 0x6CD91512;
    static constexpr uint32_t kMsgRetrieveCharacterStateFlag = 0xDA12E5AE; // u32 out
    struct PlaceEnemy_MsgData {
        BXVector3 mPosition;
        BXMatrix3 mOrientation;
    };
    static_assert(sizeof(PlaceEnemy_MsgData) == 48);
    // The engagement state of a landing move's node, 0xFFFF none.
    static uint32_t GetWebRushEngagementState(uint32_t node);
    bool CheckWebRushEngagement();
    bool CheckEnemyValidPositioning(bool checkDistance);
    void SetHeroToPerfectSyncPosition();
    void NotifyMultiLeapInitiated();
    void PlayMultiLeapAnim(uint32_t section);
    void PlayMultiLeapAlternateAnim(uint32_t section);
    bool CheckWebRushEngagementFollowUp();
    bool CheckCombatWebRushFollowUp(float dt);
    void HandleWebRushAborted();
    bool CanUseWebRushMoves();
    void CheckWRXp();
    void HandleDodgeWebRushBack();
    void PlayWallThreadAnim(uint32_t section);
    void PlayCeilingThreadAnim(uint32_t section);
    void PlayMultiWallThreadAnim(uint32_t section);
    void PlayMultiCeilingThreadAnim(uint32_t section);
    uint32_t HandleWebRushEngagementThreadAnimEnd(AnimCueEnd_MsgData* end);
    uint32_t HandleWebRushEngagementMultiThreadAnimEnd(AnimCueEnd_MsgData* end);
    void ExitToCrawl();
    uint32_t GetEngagementNode() const { return muiEngagementNode; }
    uint32_t GetVaultFollowUpState() const { return muiVaultFollowUpState; }
    const BXVector3& GetSyncPoint() const { return mSyncPoint; }
    const BXVector3& GetPerfectSyncPosition() const { return mPerfectSyncPos; }
    GameObjHandle GetSyncHandle() const { return mhSyncHandle; }

private:
    // The handlers of the 29 states (named in the state table).
    bool StartPendingMiniBossDodge();
    bool CheckDodgeAttackOnTarget();
    void LoadDodgeCues(const uint32_t (&cues)[3]);
    void TellRollListener(uint8_t started) const;
    void StartRoll(const BXVector3& direction);
    void UpdateDodgeTransitions(float dt);
    void EnterDodgeAttackWhiff(uint32_t previous);
    void UpdateDodgeAttackWhiff(float dt);
    void ExitDodgeAttackWhiff(uint32_t next);
    void EnterDodgeRoll(uint32_t previous);
    void UpdateDodgeRoll(float dt);
    void ExitDodgeRoll(uint32_t next);
    void EnterDodgeAttack(uint32_t previous);
    void EnterDodgeAttackStill(uint32_t previous);
    // What both dodge-attack states do on entry: the move and its first section.
    void StartDodgeAttack(uint32_t previous);
    void ExitDodgeAttack(uint32_t next);
    void ExitDodgeAttackStill(uint32_t next);
    bool HandleDodgeStillAnimEnd(AnimCueEnd_MsgData* end);
    void EnterDodgeMiniBoss(uint32_t previous);
    void UpdateDodgeMiniBoss(float dt);
    void ExitDodgeMiniBoss(uint32_t next);
    void RegisterStates();

    uint32_t HandleQueryMessage(uint32_t id, void* data, bool& handled);
    uint32_t HandleStreakMessage(uint32_t id, void* data, bool& handled);
    uint32_t HandleFightMessage(uint32_t id, void* data, bool& handled);
    void HandleCombatOver(bool startAfterClear);
    bool IsPlayingSection(uint32_t first, uint32_t second);
    bool IsMainModule() const;
    bool IsNextModuleWebRush() const;
    void AskDefaultModule();
    void RegisterCombatCamera();
    static bool IsAlive(GameObjHandle object);
    static bool IsEnemy(GameObjHandle object);
    static void GetObjMatrix(GameObjHandle object, BXMatrix4& out);
    static BXVector3 GetObjPos(GameObjHandle object);
    void PostSimpleMessage(GameObjHandle target, uint32_t id, EngineStates_e phase) const;
    void ResetMove();
    GameObjHandle FirstCandidate() const;
    BXVector3 GetFirstFrameBonePosition(uint32_t bone, ResourceHandle cue) const;
    uint32_t GetHeroBaseBone() const;
    uint32_t GetMoveByAnimModule() const;
    static const BaseArgs* GetDamageRow(const BaseArgs* table, uint32_t row);
    int32_t GetRowDamage(const BaseArgs& table, const BaseArgs& row) const;
    static int32_t GetRowDifficultyValue(const BaseArgs& table, const BaseArgs& row);
    static void CopyRowReaction(const BaseArgs& row, HitData& hit);
    uint32_t GetMoveHitFlag(uint32_t damageType) const;
    // A float of the combat parameters by offset, fallback without them.
    float GetCombatParam(uint32_t offset, float fallback) const;

    // Move start and playback.
    bool HandleSpecificAnimEnd(AnimCueEnd_MsgData* end, uint32_t state);
    bool HandleSingleTargetChainEnd(AnimCueEnd_MsgData* end);
    void HandleSingleTargetAttackAnimInEnd();
    void HandleSingleTargetAttackAnimMidEnd();
    bool HandleStandAloneAttackAnimEnd(AnimCueEnd_MsgData* end);
    bool HandleJumpAnimEnd(AnimCueEnd_MsgData* end);
    bool HandleOutAnimEnd(uint32_t state);
    bool HandleVaultAnimEnd(AnimCueEnd_MsgData* end);
    void PlayFollowUp(AnimCueEnd_MsgData* end, uint32_t section, uint8_t transition, float speed);
    void PlayOnBothSides(uint32_t section);
    void StartCombatLocation(const AnimEvent_MsgData& event);
    void HandleFallCheck();
    void SetAttackableUnlessLocked();
    void SendToActiveCamera(uint32_t id, const void* data) const;
    bool HandlePressWithoutCivilian();
    void StartCivilianInteraction();
    void EnterInteractWithCivilian(uint32_t previous);
    float StandAloneSpeed() const;
    bool IsSection(ResourceHandle anim, uint32_t section) const;
    void EnterStandAloneAttack(uint32_t previous);
    void UpdateStandAloneAttack(float dt);
    void ExitStandAloneAttack(uint32_t next);
    void EnterSingleTargetAttack(uint32_t previous);
    void UpdateSingleTargetAttack(float dt);
    void ExitSingleTargetAttack(uint32_t next);
    void EnterSignatureMoveHit(uint32_t previous);
    void UpdateSignatureMoveHit(float dt);
    void EnterJump(uint32_t previous);
    void UpdateJump(float dt);
    void ExitJump(uint32_t next);
    void EnterMoveCombatLocation(uint32_t previous);
    void UpdateMoveCombatLocation(float dt);
    bool CheckModuleTransition(float dt);
    bool TryCheckNavigationTransition(float dt);
    // Orientation of a move's start (VantorCombatTargets.cpp).
    void ComputeWantedOri(BXVector3& position, BXMatrix3& orientation);

    bool HandleOtherStateAnimEnd(AnimCueEnd_MsgData* end, uint32_t state);
    void PlayLeadAnim();
    void PlaySectionOnCombatCue(uint32_t section, uint32_t flags);
    void PostSectionToTargets(uint32_t section) const;
    void PlaceEnemy(GameObjHandle target, const BXVector3& position, const BXMatrix3& orientation) const;
    void ApplySectionScaleFrom(uint32_t section, const BXVector3& from);
    void SendSimple(GameObjHandle target, uint32_t id) const;
    void StartMultiLeap();
    void StartFarCocoon();
    void PlaceMultiLeapTargets();
    void PlayMultiLeapOut();
    void RegisterFollowUpCamera();
    void EnterWebRushEngagementLeap(uint32_t previous);
    void ExitWebRushEngagementLeap(uint32_t next);
    void EnterWebRushEngagementMultiLeap(uint32_t previous);
    void EnterWebRushEngagementMultiLeapAlternate(uint32_t previous);
    void ExitWebRushEngagementMultiLeap(uint32_t next);
    void EnterWebRushEngagementCocoon(uint32_t previous);
    void ExitWebRushEngagementCocoon(uint32_t next);
    void EnterWebRushEngagementFarCocoon(uint32_t previous);
    void ExitWebRushEngagementFarCocoon(uint32_t next);
    void EnterWebRushEngagementKnockdown(uint32_t previous);
    void ExitWebRushEngagementKnockdown(uint32_t next);
    void EnterWebRushEngagementAoE(uint32_t previous);
    void ExitWebRushEngagementAoE(uint32_t next);
    void EnterWebRushEngagementFollowUpBounce(uint32_t previous);
    void UpdateWebRushEngagementFollowUpBounce(float dt);
    void ExitWebRushEngagementFollowUpBounce(uint32_t next);
    void EnterSignatureMoveToCeiling(uint32_t previous);
    bool HandleWebRushEngagementCocoonAnimEnd(AnimCueEnd_MsgData* end);
    bool HandleWebRushEngagementFarCocoonAnimEnd(AnimCueEnd_MsgData* end);
    bool HandleWebRushEngagementMultiLeapAnimEnd(AnimCueEnd_MsgData* end);
    bool HandleWebRushEngagementMultiLeapAlternateAnimEnd(AnimCueEnd_MsgData* end);
    void SetThreadPose(BXVector3 v);
    void PlayThreadSection(uint32_t section, uint32_t flags);
    void StartThreadHang();
    void PlayThreadHang();
    void HangEnemy(GameObjHandle target, const SpawnHangingWebRopeData& data) const;
    void EnterWebRushEngagementThread(uint32_t previous);
    void EnterWebRushEngagementWallThread(uint32_t previous);
    void EnterWebRushEngagementCeilingThread(uint32_t previous);
    void EnterWebRushEngagementMultiWallThread(uint32_t previous);
    void EnterWebRushEngagementMultiCeilingThread(uint32_t previous);
    void ExitWebRushEngagementThread(uint32_t next);
    void ExitWebRushEngagementMultiThread(uint32_t next);
    void EnterVaultOver(uint32_t previous);
    void ExitVaultOver(uint32_t next);

    void EnterWebGrab(uint32_t previous);
    void UpdateWebGrab(float dt);
    void ExitWebGrab(uint32_t next);
    bool HandleWebGrabAnimEnd(AnimCueEnd_MsgData* end);
    void PlayWebGrabAnimation(uint32_t section);
    void PlayWebGrabAnimationOut();
    void HandleWebGrabMidAnim(float dt);
    void HandleWebGrabMid2Anim();
    void HandleWebGrabLoopAnim();
    void InitializeWebGrabThrowDirection();
    void SetWebGrabThrowLookAt();
    void ThrowEnemy();
    void PostWebGrabPlace(const BXVector3& position, const BXMatrix3& orientation) const;
    void ReadGrabBone(BXVector3& position, BXMatrix3& orientation) const;
    bool IsWebGrabSwirl() const;
    bool IsWebGrabThrow() const;
    void RegisterWebGrabCamera();
    void ReleaseWebGrabCamera();

    // Move start, body, hits and the civilian (the VantorCombat*.cpp of
    // each); the action lists and the mini-boss target stay stand-ins
    // (VantorCombatStandIn.cpp).
    bool CheckSingleTargetAttack();
    bool CheckSignatureHitAttack();
    bool CheckStandAloneAttack();
    void FireActionList(CombatActionList_e list);
    void ModifyFriction(bool save);
    void ActivateGravity(bool on);
    void ResetTimeScale();
    void SetCombatDisableCollisionFlag(bool on);
    void HandleCollidedWithEnemy(GameObjHandle enemy);
    void SetupCombatModule(uint32_t state, bool force);
    uint32_t HandleSetNextMove(void* data);
    void PostHandleCivilianInteraction();
    bool MayChainSignature() const;
    uint32_t ReadSignaturePromptMask() const;
    GameObjHandle GetWebShotTarget() const;
    GameObjHandle GetDodgeMiniBoss() const;

    // Move start and playback.
    uint8_t mbTransitionCheck = 0;
    uint8_t mbAnimTreeStarted = 0;
    uint8_t mbStandardMoveByAnimDue = 0;
    uint8_t mbInCombatAtSelection = 0;
    uint8_t mbFreeWebRush = 0;
    uint8_t mbGrabActive = 0;
    // The web grab's pull, throw and camera.
    float mfPullElapsed = 0.0f;
    float mfPullLength = 0.0f;
    BXVector3 mPullStart;
    BXVector3 mPullOffset;
    BXVector3 mThrowForward;
    BXVector3 mThrowDirection;
    GameObjHandle mhThrowTarget = kNoGameObjHandle;
    PositionHelper mThrowAim;
    const BaseArgs* mpWebGrabParams = nullptr;
    GameObjHandle mhWebGrabCamera = kNoGameObjHandle;
    uint32_t muiMoveStartFrame = 0;
    BXVector3 mPlayAndMoveCorrection;
    CombatFramingOverride mSignatureCamera;
    CombatFramingOverride mJumpCamera;
    CombatFramingOverride mCameraRecord;
    // Civilian interaction.
    GameObjHandle mhCivilian = kNoGameObjHandle;
    BXVector3 mCivilianDirection;
    ResourceHandle mhCivilianAnim = kNoResourceHandle;
    // The move to a combat location (state 27).
    BXVector3 mLocationPos;
    BXVector3 mLocationForward;
    BXVector3 mStartPos;
    BXVector3 mLocationStartForward;
    float mfTravelTime = 0.0f;
    float mfTravelClock = 0.0f;
    float mfHeadingAngle = 0.0f;

    // State control.
    uint32_t muiWantedState = kNoCombatState;
    uint32_t muiVaultFollowUpState = kNoCombatState;
    // Web-rush engagements: the node kept for the rewards, where the
    // engaged enemies meet the hero, where the hero is put, with whom it
    // synchronised, and a web rush back asked for during a dodge.
    uint32_t muiEngagementNode = kNoNode;
    BXVector3 mSyncPoint;
    BXVector3 mPerfectSyncPos = BXVector3::sInvalid;
    GameObjHandle mhSyncHandle = kNoGameObjHandle;
    uint8_t mbWebRushBackRequest = 0;
    // Animation: the module's helper on the hero plays the fight's base
    // animation tree on his full-body layer; the sections play inside it.
    HeroAnimTreeHelper mAnimTree;
    ResourceHandle mhCombatResource = kNoResourceHandle;
    ResourceHandle mahSectionAnims[kSectionCount];
    ResourceHandle mahDodgeMiniBossAnims[2] = {kNoResourceHandle, kNoResourceHandle};
    uint8_t mbDodgeMiniBossPending = 0;
    PositionHelper mPlayPosition;
    // Touched enemies.
    StaticArray<GameObjHandle, kMaxTouchedEnemies> mTouchedEnemies;
    // Move choice.
    CombatHelper mCombatHelper;
    CombatData mCurrentMove;
    CombatHelperData mMainTargetData;
    CombatHelperData mDodgeTargetData;
    CombatHelperData mThirdData;
    const uint16_t* mpDodgeAttackKinds = nullptr;
    float mfRollTimer = 0.0f;
    float mfWhiffTimer = 0.0f;
    // Targets.
    GameObjHandle mhPreviousTarget = kNoGameObjHandle;
    GameObjHandle mhMainTarget = kNoGameObjHandle;
    GameObjHandle mhSecondaryTarget = kNoGameObjHandle;
    GameObjHandle mhCombatChild = kNoGameObjHandle;
    StaticArray<CombatTargettingData, kMaxCandidates> mCandidates;
    // Timers.
    uint32_t mauiTimers[3] = {};
    uint8_t mbStreakTimerCreated = 0;
    uint8_t mbTimeScaleCoolDown = 0;
    // Parameter blocks.
    const BaseArgs* mpCombatParams = nullptr;
    // Attack types whose moves a signature prompt may chain (bit n: type n).
    uint32_t muiSignaturePromptMask = 0;
    const BaseArgs* mpFreezeFrameParams = nullptr;
    const BaseArgs* mapHitFXTypes[3] = {};
    const BaseArgs* mpDamageCurve = nullptr;
    // Fight bookkeeping.
    uint32_t muiAnimSetRequests = 0;
    uint32_t muiAskGround = kAskGround;
    uint8_t mbForcedRoll = 0;
    uint8_t mbWebGrab = 0;
    float mfSavedFriction = 0.0f;
    uint32_t mauiBones[kCombatBoneCount] = {};
    // The first of the world objects found at initialisation is the web
    // grab's camera.
    static constexpr uint32_t kWebGrabCameraObject = 0;
    GameObjHandle mahWorldObjects[4] = {kNoGameObjHandle, kNoGameObjHandle, kNoGameObjHandle, kNoGameObjHandle};
    GameObjHandle mhCombatCamera = kNoGameObjHandle;
    GameObjHandle mhOverrideCamera = kNoGameObjHandle;
    // Orientation.
    BXVector3 mOrientationInput;
    BXVector3 mWantedDirection;
    BXVector3 mStartForward;
    BXVector3 mLookAtDirection;
    float mfLookAtAngle = 0.0f;
    float mfLookAtDuration = 0.0f;
    BXVector3 mTargetsMidpoint;
    uint32_t muiEnemyReportedState = 0;
    // Play-and-move.
    uint32_t muiPreviousState = kNoCombatState;
    BXVector3 mWantedEndPos;
    BXVector3 mPlayPos;
    BXMatrix3 mPlayOri;
    BXMatrix4 mEnvironmentFrame;
    // Environment probes.
    BXVector3 mProbeDirection;
    float mfProbeLength = 0.0f;
    StaticArray<EnvironnementDetectionData, kEnvHitCapacity> mEnvHits;
    BXVector3 mLedgePoint = BXVector3::sInvalid;
    // Web ropes: the first hand's rope and the second hand's two, with the
    // data of the second hand's ropes of node 468.
    uint32_t muiSingleRope = kNoGameObjHandle;
    uint32_t maiDoubleRopes[2] = {kNoGameObjHandle, kNoGameObjHandle};
    WebRopeData maDoubleRopeData[2];
    GameObjHandle mhWebLeech = kNoGameObjHandle;
    // Hits.
    HitHelper<kHitRingSize> mHitHelper;
    const BaseArgs* mpCollateralDamageTable = nullptr;
    uint8_t mbEvaded = 0;
    // Collisions: the five hit volumes, and those the active window sweeps
    // along their path.
    uint32_t mauiCombatPrims[kCombatPrimitiveCount] = {kNoBone, kNoBone, kNoBone, kNoBone, kNoBone};
    CollisionInterpolationModule mInterpolation;
    uint8_t mbInterpolation = 0;
    uint32_t mauiInterpolatedPrims[kCombatPrimitiveCount] = {kNoBone, kNoBone, kNoBone, kNoBone, kNoBone};
    // Streak.
    float mfFightMaxStreak = 0.0f;
    float mfStreakDecayClock = 0.0f;
    float mfStreakDecayPeak = 0.0f;
    uint8_t mbStreakDecayAllowed = 0;
    AudioHandle mhStreakSound = kInvalidAudioHandle;

    // Stand-in state.
    uint8_t mbHeroAttackable = 1;
    uint32_t muiClearData = 0;
    StaticArray<uint32_t, 8> mFiredActionLists;
};
