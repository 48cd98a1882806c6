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
#include "Gamelogic/BossesEnemy/Dorrik/ExoDorrik/ExoDorrikData.h"
#include "Gamelogic/BossesEnemy/Dorrik/ExoDorrik/Vantor_ExoDorrikWebRush.h"
#include "Gamelogic/Common/Base/BaseLogic.h"
#include "Gamelogic/Common/Helper/AnimTreeHelper.h"
#include "Gamelogic/Common/Helper/PositionHelper.h"
#include "Gamelogic/Levels/Bosses/Boss_Destroyer_01/Logics/BossCameraDirector.h"
#include "Gamelogic/Main/Math/BXMatrix3.h"
#include "Gamelogic/Main/Math/BXVector3.h"

// A forward declaration is enough, because the class takes the struct only by reference.
struct AnimCueEnd_MsgData;

// Runs several states at once, one per layer, which share the targets, the phase values and the
// flags below. The second base adds only constants and types, so it brings the names into scope
// without adding any data.
class ExoDorrik : public BaseLogic, public ExoDorrikData {
public:
    // The values index the callback table filled by SetUpStates, so they must stay below
    // STATE_COUNT. They have gaps at 2 and 6.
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
        // Each ending follows its struggle by one, and the pair after phase 3 lies two above the
        // pair after phase 1: 9 and 10, then 11 and 12.
        STATE_WEBRUSH_END_AFTER_PHASE1 = 10,
        STATE_WEBRUSH_AFTER_PHASE3 = 11,
        STATE_WEBRUSH_END_AFTER_PHASE3 = 12,
        STATE_COUNT = 13,
    };
    // Every layer holds its own current state. The web rush shares layer 0 with STATE_MOVE, so
    // walking and the struggle exclude each other, while the phase layer is separate.
    enum Layers_e : uint32_t {
        LAYER_MOVE = 0,
        LAYER_SHOOTING = 1,
        LAYER_PHASE = 2,
        LAYER_ARMS = 3,
        LAYER_SAURIAN = 4,
        LAYER_COUNT = 5,
    };

    // Statics shared by every instance.
    static inline bool sbFlipSide = false;
    static constexpr float fMasterHeigth = 1.784f;

    explicit ExoDorrik(const BaseArgs* args);
    ~ExoDorrik() override;

    void Init() override;
    void PostInit() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
    uint32_t HandleAction(const ActionContext* context) override;

    // Needs Init to have run, and takes the Saurian's object handle. The start message and the
    // start action both end up here.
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
    // Can return kNoGameObjHandle, since the slots stay empty when the projectile template isn't
    // in the level.
    GameObjHandle GetProjectile(uint32_t index) const;
    GameObjHandle GetSaurian() const { return mhSaurian; }
    GameObjHandle GetNotify() const { return mhNotify; }
    uint32_t GetAttackCount() const { return muiAttackCount; }
    // Hands out a reference to the member, so the value can change as the fight goes on and is
    // valid only while the boss exists.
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
    // The tuning of the current phase, overwritten in place by ReadPhaseValues. The field types
    // must match the level data, because they decide how each 4-byte value is read.
    struct PhaseValues {
        float mfTurnRate;
        float mfPauseAnim;
        float mfSpeedMin;
        float mfSpeedMax;
        // An unsigned integer in the record, like muiRounds. Turning either into a float would
        // reinterpret the same bytes as a different number.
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
    // Attacks are numbered 0 to 6 and own four table entries each, hero, Saurian, boss and body.
    // Attack 3 owns entries 67 to 70, from 55 + 3 * 4.
    void PlayPhase4Attack(uint32_t n);
    void PlaceAtBoss(GameObjHandle object);

    // The web-rush struggle (layer 0).
    uint32_t HandleWebRushMessage(uint32_t id, void* data);
    bool IsOwnGhost(const void* data) const;
    bool HandleWebRushAnimEnd(ResourceHandle ended);
    bool InWebRushAfterPhase3() const;
    // Steps come from WebRushSet_e and characters from WebRushCharacter_e, both offsets within a
    // set. In the table, the boss's slow ending in set A lies at 19 + 12 + 2 = 33 and in set B at
    // 37 + 12 + 2 = 51.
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
    // This and the next two are called from HandleMessage when a message posted by the boss to
    // itself arrives, not by the state machine.
    void UpdatePostTorsoTracking();
    void UpdatePostArmsTracking();
    void UpdatePostRemoveArms();

    bool InPhase3() const;
    // The field is a byte offset into the argument record, one of the kArgActions constants.
    void FireActions(size_t field) const;
    float DrawShootingTime() const;
    // Sends no data along, so it suits only messages whose handler needs none, such as the three
    // bone-edit messages.
    void PostToSelf(uint32_t id) const;
    static void StopCue(GameObjHandle object, uint32_t cue);
    BXVector3 PosOf(GameObjHandle object) const;
    BXMatrix3 AxesOf(GameObjHandle object) const;
    void BoneFrame(uint32_t bone, BXMatrix3& axes, BXVector3& pos) const;

    ButtonMashingHelper mMash;
    // Keeps the pointer to this boss that Init gives it, which is why the destructor calls
    // LeaveHero before anything else.
    Vantor_ExoDorrikWebRush mWebRush;
    GameObjHandle mhSelf = kNoGameObjHandle;
    GameObjHandle mhBossCamera = kNoGameObjHandle;
    GameObjHandle mhHeroCameraObject = kNoGameObjHandle;
    GameObjHandle mhGhost = kNoGameObjHandle;
    GameObjHandle mhNotify = kNoGameObjHandle;
    GameObjHandle mhFinisherListener = kNoGameObjHandle;
    // Left without an initialiser, as are the projectile, cue and bone arrays; the constructor
    // fills all four with their empty values.
    GameObjHandle mahZones[2];
    // Copies owned by the boss, made in InitGameObjects and killed in the destructor.
    GameObjHandle mahProjectiles[kProjectileCount];
    // An index into mahProjectiles, so it must stay below 40. InitGameObjects and PostInit both
    // set it back to 0.
    uint32_t muiNextProjectile = 0;
    GameObjHandle mhSaurian = kNoGameObjHandle;
    // An index in the Saurian's skeleton, which must not be used with the boss's handle. The
    // constructor replaces the 0 with kNoBone, because 0 could be a real bone.
    uint32_t muiSaurianReferenceBone = 0;
    AnimTreeHelper mSaurianAnims;
    AnimTreeHelper mBodyAnims;
    AnimTreeHelper mHeroAnims;
    AnimTreeHelper mBossAnims;
    // Resolved handles in the order of Anims_e. A new cue needs its name at the same position in
    // skauiAnimNames and a matching kAnimCount.
    ResourceHandle mauiAnims[kAnimCount];
    GameObjHandle mhBodyTemplate = kNoGameObjHandle;
    // After InitBody this is the same object as mhBodyTemplate.
    GameObjHandle mhBody = kNoGameObjHandle;
    GameObjHandle mhProjectileTemplate = kNoGameObjHandle;
    GameObjHandle mhUnusedTemplate = kNoGameObjHandle;
    // Engine indices for the boss's skeleton, addressed by Bones_e. BONE_REFERENCE and
    // BONE_SAURIAN_REFERENCE share one name, and both are looked up on the boss.
    uint32_t mauiBones[BONE_COUNT];
    // Both this and mLookTarget start tied to the hero when the fight begins.
    PositionHelper mMoveTarget;
    PositionHelper mLookTarget;
    PositionHelper mHeroTarget;
    PositionHelper mSaurianTarget;
    BXVector3 mSaurianDestination;
    // Set once in the constructor to x 0, y 0, z 3000.
    BXVector3 mArenaCentre;
    float mfTorsoYaw = 0.0f;
    float mfWantedTorsoYaw = 0.0f;
    // Indexed by arm pair, 0 or 1, not by arm. Swing and lift each have a current array and a
    // wanted one.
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
    // The braces zero every field, and the constructor then sets the turn rate and pause value.
    // The remaining fields stay 0 until a record supplies them.
    PhaseValues mPhase{};
    bool mbStance = false;
    bool mbWantedStance = false;
    bool mbStanceChange = false;
    bool mbFire = false;
    bool mbArmSwap = false;
    // Can also be set from outside through SetRushInPhase3. It is separate from InPhase3, which
    // looks at the phase layer.
    bool mbRushInPhase3 = false;
    bool mbRoundReady = false;
    bool mbMashing = false;
    bool mbFinisherWindow = false;
    bool mbFinisherStart = false;
    bool mbFinisherPressed = false;
    bool mabArmPresent[kArmCount] = {};
    // Raised by HandleMessage when the boss's own cue of a phase-4 attack ends; the hero's,
    // Saurian's and body's cues don't raise it there.
    bool mbAttackReady = false;
    bool mbCameraTimer = false;
};

BaseObject* GLInstanciateExoDorrik(const BaseArgs* args, uint32_t* first, uint32_t* second);
