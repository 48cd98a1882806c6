// The exo-suit boss: a walking suit with four arms that fights the hero and
// the Saurian at once. It has no health and no behaviour tree; the fight is a
// script of states on five layers: movement, weapons, phase, arm display and
// the Saurian's movement. Phases 1 and 3 walk to the arena centre, face
// between the two opponents and fire volleys from the arms (phase 3 with two
// arms left); a web rush of the hero onto the boss's ghost behind it starts
// a struggle of the three characters (mashing rounds, then one press in a
// finisher window) that leads on to phase 3 or 4, or back to the phase it
// interrupted; phase 4 plays seven linked attacks, one per press, and then
// tells the object that started the fight that it is over.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Resources/ResourceHandle.h"
#include "Gamelogic/BaseGameplay/Helper/ButtonMashingHelper.h"
#include "Gamelogic/BossesEnemy/Dorrik/ExoDorrik/Vantor_ExoDorrikWebRush.h"
#include "Gamelogic/Common/Base/BaseLogic.h"
#include "Gamelogic/Common/Helper/AnimTreeHelper.h"
#include "Gamelogic/Common/Helper/PositionHelper.h"
#include "Gamelogic/Levels/Bosses/Boss_Destroyer_01/Logics/BossCameraDirector.h"
#include "Gamelogic/Main/Math/BXMatrix3.h"
#include "Gamelogic/Main/Math/BXVector3.h"

struct AnimCueEnd_MsgData;

class ExoDorrik : public BaseLogic {
public:
    enum States_e : uint32_t {
        STATE_MOVE = 0,
        STATE_SHOOTING = 1,
        STATE_REMOVE_ARMS = 3,
        STATE_SAURIAN_MOVE = 4,
        STATE_PHASE1 = 5,
        STATE_PHASE3 = 7,
        STATE_PHASE4 = 8,
        // The web-rush struggle and its ending, after phase 1 and after phase 3.
        STATE_WEBRUSH_AFTER_PHASE1 = 9,
        STATE_WEBRUSH_END_AFTER_PHASE1 = 10,
        STATE_WEBRUSH_AFTER_PHASE3 = 11,
        STATE_WEBRUSH_END_AFTER_PHASE3 = 12,
        STATE_COUNT = 13,
    };
    enum Layers_e : uint32_t {
        LAYER_MOVE = 0,
        LAYER_SHOOTING = 1,
        LAYER_PHASE = 2,
        LAYER_ARMS = 3,
        LAYER_SAURIAN = 4,
        LAYER_COUNT = 5,
    };

    // Messages handled.
    static constexpr uint32_t kMsgAnimEnd = 0;
    static constexpr uint32_t kMsgStartFight = 0x48A944B0;   // GameObjHandle of the Saurian
    static constexpr uint32_t kMsgSetNotify = 0x4D9C1AE5;    // GameObjHandle
    static constexpr uint32_t kMsgPhotoSubject = 0xB4507AB3; // u32 out
    // Bone edits posted to itself so they run after the frame's animation.
    static constexpr uint32_t kMsgPostTorsoTracking = 0xB859642D;
    static constexpr uint32_t kMsgPostArmsTracking = 0x81F972E3;
    static constexpr uint32_t kMsgPostRemoveArms = 0x3E901004;
    // Sent to the notified object when phase 4 is over.
    static constexpr uint32_t kMsgFightOver = 0x733E5BAF;
    // Places the boss at the origin and starts the fight with the Saurian named.
    static constexpr uint32_t kActionStart = 0x2FB474CC;

    // Animation cues: the boss's main layer and shooting layer, the phase-4
    // additive and linked layers on all four trees. The Saurian and the body
    // play on the fight's object layer, the hero on its hero layer.
    static constexpr uint32_t kBossLayer = 0x5D46D6C9;
    static constexpr uint32_t kShootLayer = 0x3BECA936;
    static constexpr uint32_t kPhase4AddLayer = 0xD3F58939;
    static constexpr uint32_t kPhase4LinkedLayer = 0xFF7431A9;
    static constexpr uint32_t kBodyAnimName = 0x2A0BBE87;
    static constexpr uint8_t kNoTransition = 0;
    static constexpr uint8_t kBlendTransition = 2;
    static constexpr float kBlendTime = 0.25f;

    // The attack button: phase-4 presses and the web-rush mash; the
    // finisher's button.
    static constexpr uint32_t kAttackInput = 79;
    static constexpr uint32_t kFinisherInput = 80;
    static constexpr uint32_t kInputMask = 0x80;

    static constexpr uint32_t kProjectileCount = 40;
    static constexpr uint32_t kAnimCount = 87;
    static constexpr uint32_t kArmCount = 4;
    static constexpr uint32_t kArmPairCount = 2;
    static constexpr uint32_t kPhase4AttackCount = 7;

    // Argument record: the phase values (arrays of 4-byte values indexed by
    // the difficulty) and the action lists.
    struct PhaseOffsets {
        size_t turnRate;
        size_t pauseAnim;
        size_t speedMin;
        size_t speedMax;
        size_t mashRate;
        size_t slowMashTime;
        size_t rounds;
        size_t shootMin;
        size_t shootMax;
    };
    static constexpr PhaseOffsets kPhase1Args{0x0C, 0x10, 0x14, 0x18, 0x1C, 0x20, 0x24, 0x28, 0x2C};
    static constexpr PhaseOffsets kPhase3Args{0x30, 0x34, 0x38, 0x3C, 0x48, 0x4C, 0x50, 0x40, 0x44};
    static constexpr size_t kArgActionsPhase1 = 0x54;
    static constexpr size_t kArgActionsWebRushPhase1 = 0x58;
    static constexpr size_t kArgActionsMashPhase1 = 0x60;
    static constexpr size_t kArgActionsShootPhase1 = 0x64;
    static constexpr size_t kArgActionsPausePhase1 = 0x68;
    static constexpr size_t kArgActionsSlowPhase1 = 0x6C;
    static constexpr size_t kArgActionsMissedPhase1 = 0x70;
    static constexpr size_t kArgActionsPhase3 = 0x74;
    static constexpr size_t kArgActionsWebRushPhase3 = 0x78;
    static constexpr size_t kArgActionsMashPhase3 = 0x80;
    static constexpr size_t kArgActionsShootPhase3 = 0x84;
    static constexpr size_t kArgActionsPausePhase3 = 0x88;
    static constexpr size_t kArgActionsSlowPhase3 = 0x8C;
    static constexpr size_t kArgActionsMissedPhase3 = 0x90;
    static constexpr size_t kArgActionsWonPhase3 = 0x94;
    static constexpr size_t kArgActionsWonPhase1 = 0x98;
    static constexpr size_t kArgActionsPhase4 = 0x9C;
    static constexpr size_t kArgActionsPhase4Attack = 0xA0;

    // Entries of the animation table.
    enum Anims_e : uint32_t {
        ANIM_TO_STANCE1 = 0,
        ANIM_STANCE1_LOOP = 1,
        ANIM_TO_STANCE0 = 2,
        ANIM_STANCE0_LOOP = 3,
        ANIM_WALK_BACKWARD = 4,
        ANIM_WALK_FORWARD = 5,
        ANIM_WALK_SIDE_NEG = 6,
        ANIM_WALK_SIDE_POS = 7,
        ANIM_TURN_SMALL_NEG = 8,
        ANIM_TURN_SMALL_POS = 9,
        ANIM_TURN_LARGE_NEG = 10,
        ANIM_TURN_LARGE_POS = 11,
        ANIM_SHOOT_LOOP = 12,
        ANIM_SHOOT_PAUSE = 13,
        ANIM_SAURIAN_IDLE = 14,
        ANIM_SAURIAN_FORWARD = 15,
        ANIM_SAURIAN_SIDE_POS = 16,
        ANIM_SAURIAN_SIDE_NEG = 17,
        ANIM_SAURIAN_BACKWARD = 18,
        ANIM_WEBRUSH_SET_A = 19,
        ANIM_WEBRUSH_SET_B = 37,
        ANIM_LINKED_HERO = 46,
        ANIM_LINKED_SAURIAN = 47,
        ANIM_LINKED_BOSS = 48,
        ANIM_ATTACK_FIRST = 55,
        ANIM_PHASE4_BASE = 83,
        ANIM_PHASE4_ADD = 84,
        ANIM_PHASE4_ADD_BOSS = 85,
        ANIM_PHASE4_ADD_BODY = 86,
    };
    // A web-rush set: for each step the hero's, the Saurian's and the boss's
    // entries in a row.
    enum WebRushSet_e : uint32_t {
        WEBRUSH_INTRO = 0,
        WEBRUSH_LOOP = 3,
        WEBRUSH_FINISHER = 6,
        WEBRUSH_WON = 9,
        WEBRUSH_SLOW = 12,
        WEBRUSH_MISSED = 15,
    };
    enum WebRushCharacter_e : uint32_t {
        WEBRUSH_HERO = 0,
        WEBRUSH_SAURIAN = 1,
        WEBRUSH_BOSS = 2,
    };
    enum WebRushResult_e : uint8_t {
        WEBRUSH_RESULT_WON = 0,
        WEBRUSH_RESULT_SLOW = 1,
        WEBRUSH_RESULT_MISSED = 2,
    };
    // An attack plays four entries: hero, Saurian, boss, body.
    static constexpr uint32_t kAttackEntryStride = 4;
    static constexpr uint32_t kAttackBossEntry = 2;
    static const uint32_t skauiAnimNames[kAnimCount];

    // Bones of the boss's skeleton.
    enum Bones_e : uint32_t {
        BONE_TORSO,
        BONE_REFERENCE,
        BONE_BASE_TRANSITION,
        BONE_ARM1,
        BONE_ARM2,
        BONE_ARM3,
        BONE_ARM4,
        BONE_MUZZLE1,
        BONE_MUZZLE2,
        BONE_MUZZLE3,
        BONE_MUZZLE4,
        BONE_MUZZLE5,
        BONE_MUZZLE6,
        BONE_MUZZLE7,
        BONE_SAURIAN_REFERENCE,
        BONE_UNUSED_A,
        BONE_UNUSED_B,
        BONE_COUNT,
    };
    static const uint32_t skauiBoneNames[BONE_COUNT];

    // Statics shared by every instance.
    static inline bool sbFlipSide = false;
    static constexpr float fMasterHeigth = 1.784f;

    explicit ExoDorrik(const BaseArgs* args);
    ~ExoDorrik() override;

    void Init() override;
    void PostInit() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
    uint32_t HandleAction(const ActionContext* context) override;

    void StartFight(GameObjHandle saurian);
    void UpdateTorsoTracking(float dt);
    void ShootBullet();

    // What tests read back.
    bool GetStance() const { return mbStance; }
    bool GetWantedStance() const { return mbWantedStance; }
    bool IsArmPresent(uint32_t arm) const;
    float GetTurnRate() const { return mPhase.mfTurnRate; }
    float GetShootingTimeLeft() const { return mfShootingTimeLeft; }
    uint32_t GetNextProjectile() const { return muiNextProjectile; }
    GameObjHandle GetProjectile(uint32_t index) const;
    GameObjHandle GetSaurian() const { return mhSaurian; }
    GameObjHandle GetNotify() const { return mhNotify; }
    uint32_t GetAttackCount() const { return muiAttackCount; }
    const BXVector3& GetSaurianDestination() const { return mSaurianDestination; }
    float GetTorsoYaw() const { return mfTorsoYaw; }
    float GetArmSwing(uint32_t pair) const;
    float GetArmLift(uint32_t pair) const;
    bool GetArmSwap() const { return mbArmSwap; }
    BXVector3 GetLookTarget() const { return mLookTarget.GetPos(); }
    BXVector3 GetMoveTarget() const { return mMoveTarget.GetPos(); }
    ResourceHandle GetAnim(uint32_t entry) const;
    void SetRushInPhase3(bool on) { mbRushInPhase3 = on; }
    bool GetRushInPhase3() const { return mbRushInPhase3; }
    Vantor_ExoDorrikWebRush& GetWebRush() { return mWebRush; }
    const ButtonMashingHelper& GetMash() const { return mMash; }
    uint32_t GetWebRushRound() const { return muiWebRushRound; }
    float GetSlowMashTime() const { return mfSlowMashTime; }
    uint8_t GetWebRushResult() const { return mucWebRushResult; }
    bool IsMashing() const { return mbMashing; }
    bool IsFinisherWindowOpen() const { return mbFinisherWindow; }
    bool IsFinisherPressed() const { return mbFinisherPressed; }

private:
    struct PhaseValues {
        float mfTurnRate;
        float mfPauseAnim;
        float mfSpeedMin;
        float mfSpeedMax;
        uint32_t muiMashRate;
        float mfSlowMashTime;
        uint32_t muiRounds;
        float mfShootMin;
        float mfShootMax;
    };

    void SetUpStates();
    void InitAnims();
    void InitBones();
    void InitGameObjects();
    void InitBody();

    // Phases (layer 2).
    void EnterPhase1(uint32_t);
    void EnterPhase3(uint32_t);
    void EnterPhase(bool phase3);
    void UpdatePhase(float dt);
    void ExitPhase(uint32_t);
    void ReadPhaseValues(const PhaseOffsets& offsets);
    void UpdateSaurianDestination(float dt);
    void UpdateGhost();
    void UpdateCameraPhase1Phase3(float dt);
    void EnterPhase4(uint32_t);
    void UpdatePhase4(float dt);
    void ExitPhase4(uint32_t);
    void PlayPhase4Attack(uint32_t n);
    void PlaceAtBoss(GameObjHandle object);

    // The web-rush struggle (layer 0).
    uint32_t HandleWebRushMessage(uint32_t id, void* data);
    bool IsOwnGhost(const void* data) const;
    bool HandleWebRushAnimEnd(ResourceHandle ended);
    bool InWebRushAfterPhase3() const;
    uint32_t WebRushEntry(uint32_t step, uint32_t character) const;
    void PlayWebRushStep(uint32_t step, uint32_t bossFlags, uint32_t otherFlags, uint8_t transition, float blend);
    void EnterWebRush(uint32_t);
    void UpdateWebRush(float dt);
    void UpdateMashing(float dt);
    void UpdateFinisher();
    void ExitWebRush(uint32_t);
    void ResetMash();
    void MoveCamerasWithHero(const BXVector3& pos, const BXMatrix3& ori);
    void EnterWebRushEnd(uint32_t);
    void UpdateWebRushEnd(float dt);
    void FreezeWebRushEnding(BXVector3& bossPos, BXMatrix3& bossOri);
    void BoneRestFrame(GameObjHandle object, uint32_t bone, float lift, BXVector3& pos, BXMatrix3& ori) const;
    void SetZones(unsigned int mode);

    // Movement (layers 0 and 4).
    void EnterMove(uint32_t);
    void UpdateMove(float dt);
    bool UpdateStanceChange();
    void UpdateMoveToPos();
    void UpdateLookToPos(float dt);
    void UpdateStance0Anim(float dt);
    void PlayMain(uint32_t entry, uint32_t flags);
    void UpdateSaurianMove(float dt);
    void PlaySaurianAnim(const BXVector3& direction, const BXVector3& facing);

    // Weapons and arms (layers 1 and 3).
    void EnterShooting(uint32_t);
    void UpdateShooting(float dt);
    void UpdateShootTracking();
    uint32_t HandleShootingAnimEnd(AnimCueEnd_MsgData& end);
    void FollowUp(AnimCueEnd_MsgData& end, uint32_t entry, float speed) const;
    void LaunchFrom(uint32_t muzzle);
    void UpdateRemoveArms(float dt);
    void UpdatePostTorsoTracking();
    void UpdatePostArmsTracking();
    void UpdatePostRemoveArms();

    bool InPhase3() const;
    void FireActions(size_t field) const;
    float DrawShootingTime() const;
    void PostToSelf(uint32_t id) const;
    static void StopCue(GameObjHandle object, uint32_t cue);
    BXVector3 PosOf(GameObjHandle object) const;
    BXMatrix3 AxesOf(GameObjHandle object) const;
    void BoneFrame(uint32_t bone, BXMatrix3& axes, BXVector3& pos) const;

    ButtonMashingHelper mMash;
    Vantor_ExoDorrikWebRush mWebRush;
    GameObjHandle mhSelf = kNoGameObjHandle;
    GameObjHandle mhBossCamera = kNoGameObjHandle;
    GameObjHandle mhHeroCameraObject = kNoGameObjHandle;
    GameObjHandle mhGhost = kNoGameObjHandle;
    GameObjHandle mhNotify = kNoGameObjHandle;
    GameObjHandle mhFinisherListener = kNoGameObjHandle;
    GameObjHandle mahZones[2];
    GameObjHandle mahProjectiles[kProjectileCount];
    uint32_t muiNextProjectile = 0;
    GameObjHandle mhSaurian = kNoGameObjHandle;
    uint32_t muiSaurianReferenceBone = 0;
    AnimTreeHelper mSaurianAnims;
    AnimTreeHelper mBodyAnims;
    AnimTreeHelper mHeroAnims;
    AnimTreeHelper mBossAnims;
    ResourceHandle mauiAnims[kAnimCount];
    GameObjHandle mhBodyTemplate = kNoGameObjHandle;
    GameObjHandle mhBody = kNoGameObjHandle;
    GameObjHandle mhProjectileTemplate = kNoGameObjHandle;
    GameObjHandle mhUnusedTemplate = kNoGameObjHandle;
    uint32_t mauiBones[BONE_COUNT];
    PositionHelper mMoveTarget;
    PositionHelper mLookTarget;
    PositionHelper mHeroTarget;
    PositionHelper mSaurianTarget;
    BXVector3 mSaurianDestination;
    BXVector3 mArenaCentre;
    float mfTorsoYaw = 0.0f;
    float mfWantedTorsoYaw = 0.0f;
    float mafArmSwing[kArmPairCount] = {};
    float mafWantedArmSwing[kArmPairCount] = {};
    float mafArmLift[kArmPairCount] = {};
    float mafWantedArmLift[kArmPairCount] = {};
    float mfSaurianMoveTimer = 0.0f;
    float mfSaurianMoveInterval = 0.0f;
    float mfShootingTimeLeft = 0.0f;
    float mfCameraTimer = 0.0f;
    uint32_t muiAttackCount = 0;
    uint32_t muiWebRushRound = 0;
    float mfSlowMashTime = 0.0f;
    uint8_t mucWebRushResult = WEBRUSH_RESULT_WON;
    PhaseValues mPhase{};
    bool mbStance = false;
    bool mbWantedStance = false;
    bool mbStanceChange = false;
    bool mbFire = false;
    bool mbArmSwap = false;
    bool mbRushInPhase3 = false;
    bool mbRoundReady = false;
    bool mbMashing = false;
    bool mbFinisherWindow = false;
    bool mbFinisherStart = false;
    bool mbFinisherPressed = false;
    bool mabArmPresent[kArmCount] = {};
    bool mbAttackReady = false;
    bool mbCameraTimer = false;
};

BaseObject* GLInstanciateExoDorrik(const BaseArgs* args, uint32_t* first, uint32_t* second);
