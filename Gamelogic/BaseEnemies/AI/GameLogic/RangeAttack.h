// The ranged attack: the enemy aims at its target with five aim poses,
// waits for its range token, and fires bursts of projectiles copied from a
// template at its weapon's muzzle. Every shot is scattered a little and
// misses by a hit-chance model of distance and difficulty. A line attack
// walks a beam onto the target; a swipe attack sweeps the aim across it.
// In cover the enemy probes around itself and leaves cover when nothing
// shields it from the hero.
#pragma once

#include <cstdint>
#include <limits>

#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Resources/ResourceHandle.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/AttackModule.h"
#include "Gamelogic/BaseGameplay/Helper/AimHelper.h"
#include "Gamelogic/Common/Helper/AnimTreeHelper.h"
#include "Gamelogic/Common/Helper/MoveHelper.h"
#include "Gamelogic/Main/Math/BXVector3.h"
#include "Gamelogic/Main/Util/StaticArray.h"

// Runs an enemy's ranged combat as a state machine on top of AttackModule: combat, attack, line
// attack and burst cooldown each have an Enter, Update and Exit method. Definition records are
// read through numbered fields, and the weapon and the chosen attack leave their settings in
// members that the states share. The aim calculation leaves its point and its hit-or-miss result
// in members too, so it has to come before a shot that relies on them. Shot cues and ray results
// come in from outside, as messages or animation events, so work also happens between two updates.
class BaseEnemy;
struct PSRayIntersectionOut;

// Activation, messages, animation ends and animation events enter through the AttackModule
// overrides; the private methods do the work behind them. The public getters only read state, so
// calling them cannot disturb a running attack.
class RangeAttack : public AttackModule {
public:
    static constexpr uint32_t kStateCombat = 0;
    static constexpr uint32_t kStateAttack = 1;
    static constexpr uint32_t kStateAttackLine = 2;
    static constexpr uint32_t kStateHold = 3;
    static constexpr uint32_t kStateBurstCooldown = 4;
    // Ids run from 0 to 6, and five of them have names here. A table indexed by state id needs
    // this size, not five.
    static constexpr uint32_t kStateCount = 7;
    static constexpr uint32_t kLayerCount = 1;
    // All bits set marks an absent name or sound handle, so 0 does not count as empty. Compare
    // with this constant rather than testing for non-zero.
    static constexpr uint32_t kNoName = 0xFFFFFFFFu;
    static constexpr uint32_t kNoTingle = 0xFFFFFFFFu;
    // Capacity of maCoverHits, so at most eight hits can be held at a time.
    static constexpr uint32_t kMaxCoverProbes = 8;
    // Infinity marks an aim point that was not computed yet. It compares equal to itself, which
    // NaN would not, but arithmetic with it gives infinity or NaN, so test for it before using the
    // vector.
    static constexpr float kfUnset = std::numeric_limits<float>::infinity();

    // cos 10 deg: a probe hit this close to the hero's line shields the enemy.
    static constexpr float skfCoverAngleTolerance = 0.98481f;
    // tan 1 deg: length of the random scatter added to every shot.
    static constexpr float smfDispersionValue = 0.017455f;
    // Added to the target's half-extent for a miss beside another target.
    static constexpr float sfOffset = 0.15f;

    // Leaf block fields.
    static constexpr uint32_t kLeafAnimBlock = 16;
    // The leaf, list, entry and animation-set numbers belong to different records and overlap: 16
    // is the leaf's animation block, an entry's animation set and a set's shoot animation. A field
    // constant is meaningful only with a record of its own kind.
    static constexpr uint32_t kLeafAttackListBlock = 20;
    static constexpr uint32_t kLeafWeaponBlock = 24;
    static constexpr uint32_t kLeafStartActionsBlock = 28;
    // Attack list and entry fields.
    static constexpr uint32_t kListEntries = 12;
    static constexpr uint32_t kEntryAnimSet = 16;
    static constexpr uint32_t kEntryFightingStyle = 24;
    static constexpr uint32_t kEntryUsable = 32;
    static constexpr uint32_t kAnimSetStart = 12;
    static constexpr uint32_t kAnimSetShoot = 16;
    static constexpr uint32_t kAnimSetEnd = 20;
    static constexpr uint32_t kActionsList = 12;
    // RangeCombatAnimArgs fields.
    static constexpr uint32_t kAnimStand = 12;
    static constexpr uint32_t kAnimRecover = 16;
    // The numbering jumps from 16 to 28 here, so a Cue_e index does not convert to a field by a
    // fixed step. CUE_AIM_NEG90 is index 2, and 12 + 2 * 4 would give 20, not 28.
    static constexpr uint32_t kAnimAimNeg90 = 28;
    static constexpr uint32_t kAnimAimPos90 = 32;
    static constexpr uint32_t kAnimAimFront = 36;
    static constexpr uint32_t kAnimAimNeg45 = 40;
    static constexpr uint32_t kAnimAimPos45 = 44;
    // Weapon definition fields.
    static constexpr uint32_t kWeaponAccuracy = 12;
    static constexpr uint32_t kWeaponBurst = 16;
    static constexpr uint32_t kWeaponObject = 20;
    static constexpr uint32_t kWeaponMuzzleBone = 24;
    // Names the source of the projectile template. HasWeapon() tests that template and not the
    // weapon object.
    static constexpr uint32_t kWeaponProjectile = 28;
    static constexpr uint32_t kWeaponGripBone = 32;
    static constexpr uint32_t kWeaponAimBone = 36;
    static constexpr uint32_t kWeaponAttackMode = 40;
    static constexpr uint32_t kWeaponModeArgs = 44;
    static constexpr uint32_t kWeaponShotSounds = 48;
    static constexpr uint32_t kWeaponHoldAfterAttack = 52;
    static constexpr uint32_t kWeaponRecoverSpeed = 56;
    static constexpr uint32_t kWeaponLoopShotSound = 60;
    // A shot-sound entry's audio event.
    static constexpr uint32_t kShotSoundEvent = 12;
    // Burst block fields.
    static constexpr uint32_t kBurstsPerAttack = 12;
    static constexpr uint32_t kShotsPerBurst = 16;
    static constexpr uint32_t kBurstCooldown = 20;
    static constexpr uint32_t kBurstSound = 24;
    // Attack-mode fields.
    static constexpr uint32_t kModeConvergeTime = 12;
    static constexpr uint32_t kModeWidth = 16;
    static constexpr uint32_t kModeDuration = 20;
    static constexpr uint32_t kModeStartActions = 24;
    static constexpr uint32_t kModeEndActions = 28;
    // Weapon geometry block fields.
    static constexpr uint32_t kGeoMuzzleBone = 12;
    // The geometry block has its own muzzle bone field, 12, apart from the weapon definition's
    // kWeaponMuzzleBone, 24. The two numbers are not interchangeable.
    static constexpr uint32_t kGeoSightObject = 16;
    static constexpr uint32_t kGeoBeamObject = 20;
    static constexpr uint32_t kGeoLineStart = 24;
    static constexpr uint32_t kGeoLineLoop = 28;
    static constexpr uint32_t kGeoLineEnd = 32;
    // Accuracy block fields (three values by difficulty each).
    static constexpr uint32_t kAccFarDistance = 12;
    static constexpr uint32_t kAccNearDistance = 16;
    // The order flips here: the far distance (12) comes before the near one (16), but the near
    // chance (20) comes before the far one (24). Pair them by name, not by position.
    static constexpr uint32_t kAccNearChance = 20;
    static constexpr uint32_t kAccFarChance = 24;
    static constexpr uint32_t kAccFirstShotFactor = 28;
    static constexpr uint32_t kAccChanceSelector = 32;
    // Follows the selector at 32 with a gap of eight instead of the usual four, so this number
    // cannot be derived by counting on from the field before.
    static constexpr uint32_t kAccChanceFactorA = 40;
    static constexpr uint32_t kAccChanceFactorB = 44;
    // The range limit in the enemy's combat parameters.
    static constexpr uint32_t kCombatRangeLimit = 52;

    // Attack modes.
    static constexpr uint32_t kModeLine = 1;
    // A value of muiAttackMode, unlike kModeWidth and its neighbours, which are field numbers
    // despite the shared prefix. The mode starts as 0, which is neither line nor swipe.
    static constexpr uint32_t kModeSwipe = 2;
    // Fighting styles.
    static constexpr uint32_t kStyleOpen = 1;
    static constexpr uint32_t kStyleCover = 2;
    // Line sub-states.
    static constexpr uint32_t kLineStarting = 0;
    static constexpr uint32_t kLineLooping = 1;
    static constexpr uint32_t kLineEnding = 2;
    // The first three sub-states have the same numbers as the WeaponCue_e entries. This one equals
    // WEAPONCUE_COUNT, so it must never index mahWeaponCues, whose last element is 2.
    static constexpr uint32_t kLineNoWeaponCues = 3;

    // Enemy bank flags read here.
    static constexpr uint32_t kBankMayAttack = 0x8;
    // Each bank flag is a single separate bit (3, 9, 12, 13 and 16 here), so they combine freely
    // and have to be tested with a mask, not with equality.
    static constexpr uint32_t kBankEngaged = 0x200;
    static constexpr uint32_t kBankInCover = 0x1000;
    static constexpr uint32_t kBankLookAtCover = 0x2000;
    static constexpr uint32_t kBankAttackForbidden = 0x10000;

    // Animation slots.
    static constexpr uint32_t kShootSlot = 0x822DFA06;
    static constexpr uint32_t kAimSlot = 0x36255629;
    static constexpr uint32_t kStandSlot = 0x567ABF0A;
    static constexpr uint32_t kWeaponSlot = 0x5E26D394;
    static constexpr uint32_t kCombatIdleCue = 0xD57D7595;
    static constexpr uint32_t kWeaponTree = 0xAC0AE35E;
    // Animation kinds of the cover stand and recover animations.
    static constexpr uint32_t kAnimKindCoverStand = 49;
    // Cover and open kinds go in pairs, 49 with 46 for standing and 50 with 91 for recovering. The
    // differences are not the same, so a switch has to pick the constant and cannot add an offset.
    static constexpr uint32_t kAnimKindOpenStand = 46;
    static constexpr uint32_t kAnimKindCoverRecover = 50;
    static constexpr uint32_t kAnimKindOpenRecover = 91;

    // Messages handled.
    static constexpr uint32_t kMsgShotEvent = 0x3AB1025C;       // GameObjHandle emitter or -1
    static constexpr uint32_t kMsgOffsetShotEvent = 0x244CDF03; // u32 count
    static constexpr uint32_t kMsgRayResult = 127;              // PSRayIntersectionOut
    static constexpr uint32_t kMsgArmBurstSound = 0xA8EC78E4;
    static constexpr uint32_t kMsgEndRangedAttack = 0xA8B3EBEB;
    static constexpr uint32_t kMsgIsAttacking = 0x53620370; // u8 out
    static constexpr uint32_t kMsgConsumed = 0x0901F3CE;
    // Messages sent.
    static constexpr uint32_t kMsgMayAttack = 0xDDFB7EB4; // u8 answer, preset 1
    static constexpr uint32_t kMsgSquadDisengage = 0xF5856B15;
    static constexpr uint32_t kMsgWeaponLater = 0xE6B3083F;
    static constexpr uint32_t kMsgLineLoopStarts = 0xB8528D2F;
    static constexpr uint32_t kMsgSetSpeed = 0x34118131; // f32
    // Animation events.
    static constexpr uint32_t kEventShot = 0x10D10E62;
    // An animation event id, a separate number from kMsgOffsetShotEvent. The two arrive through
    // different handlers, HandleAnimEvent and the message handlers.
    static constexpr uint32_t kEventOffsetShot = 0x03002B67;
    // The line prompt for enemies of this combat kind.
    static constexpr uint32_t kLinePromptKind = 8;
    static constexpr uint32_t kLinePromptPriority = 1;
    static constexpr uint32_t kLinePromptText = 0xE9C30FAE;
    static constexpr uint32_t kLinePromptSecondText = 0xC6DF8CBC;

    explicit RangeAttack(Enums::EnemyCombatModule_e kind);
    ~RangeAttack() override;

    // The id decides what data points to, as noted beside the message constants. A cast to another
    // type would read or write the wrong memory; kMsgIsAttacking, for one, expects a single byte
    // to be written back.
    uint32_t HandleMessage(uint32_t id, void* data) override;
    void Activate(LogicModuleEnabled_MsgData& data) override;
    void Deactivate(LogicModuleDisabled_MsgData& data) override;
    uint32_t HandleMessageWhenActive(uint32_t id, void* data) override;
    void InitData(const BaseArgs* args) override;
    bool CanNavigate() override;
    bool HandleAnimEnd(AnimCueEnd_MsgData* data) override;
    bool HandleAnimEvent(AnimEvent_MsgData* data) override;

    void InitWeapon(uint32_t name);
    // The style is kStyleOpen or kStyleCover, matched against the entries of the attack list. The
    // result has to be checked, because a list may hold no fitting entry.
    bool ChooseAttack(uint32_t style);
    // The hit-chance model: aims at the target and, on a miss, beside it.
    void CalculateAimPoint();
    // The hit chance (percent) at distance d for the accuracy values now.
    float ComputeHitChance(float distance) const;
    // A vector of length tan 1 deg laid across a unit direction tilts it by one degree, which is
    // about 0.17 m of deviation at 10 m.
    BXVector3 ComputeOffsetVector() const;
    void ShootBullet();
    void ShootOffsetBullet(uint32_t count);
    void DoAttack();
    void SetAttackComplete();
    void SetCombatComplete();
    bool HeroIsOutOfRange() const;
    bool IsHeroInCoverRange() const;
    void UpdateAimAnim(float dt);

    // For the owner and tests.
    const BaseArgs* GetChosenAttack() const { return mpChosenAttack; }
    // Returns a reference to the live member, so a kept reference changes with the next aim
    // calculation. The components are infinite until a point has been set.
    const BXVector3& GetAimPoint() const { return mvAimPoint; }
    bool IsMiss() const { return mbMiss; }
    uint32_t GetShotCount() const { return muiShotCount; }
    uint32_t GetBurstCount() const { return muiBurstCount; }
    float GetAimAngle() const { return mfAimAngle; }
    ResourceHandle GetAimPose() const { return mhAimPose; }
    GameObjHandle GetSwipeSpline() const { return mhSwipeSpline; }
    // Counts the stored hits, not the rays sent out.
    uint32_t GetCoverProbeCount() const { return maCoverHits.GetCount(); }
    uint32_t GetShotSound() const { return muiShotSound; }
    // True once a projectile template exists, whatever the state of mhWeapon, since shots are
    // copied from the template.
    bool HasWeapon() const { return mhProjectileTemplate != kNoGameObjHandle; }

private:
    // CUE_COUNT sizes mahCues, so new cues go before it. The aim poses are not sorted by angle
    // (-90, 90, front, -45, 45), so neighbouring indices are not neighbouring poses.
    enum Cue_e : uint32_t {
        CUE_STAND,
        CUE_RECOVER,
        CUE_AIM_NEG90,
        CUE_AIM_POS90,
        CUE_AIM_FRONT,
        CUE_AIM_NEG45,
        CUE_AIM_POS45,
        CUE_COUNT,
    };
    // Start, loop and end follow the order of the geometry fields 24, 28 and 32, and
    // WEAPONCUE_COUNT sizes mahWeaponCues.
    enum WeaponCue_e : uint32_t {
        WEAPONCUE_LINE_START,
        WEAPONCUE_LINE_LOOP,
        WEAPONCUE_LINE_END,
        WEAPONCUE_COUNT,
    };

    AnimTreeHelper& CombatAnims() const;
    GameObjHandle Target() const;
    bool IsTargetHero() const;
    // The target's central bone (or its position raised 0.75 m).
    BXVector3 TargetPoint() const;
    BXVector3 TargetCentralBone() const;
    float Accuracy(uint32_t field) const;
    bool IsSwipe() const { return muiAttackMode == kModeSwipe; }
    float SwipeDuration() const;
    bool IsPlayingOnShootSlot(ResourceHandle cue) const;
    void StopShootSlot();
    void PlayOnShootSlot(ResourceHandle cue, float blend, float speed);
    void PlayAttackAnim();
    void PlayAimPose(ResourceHandle pose);
    void ComputeAimAngles();
    void FireList(const BaseArgs* record, uint32_t field) const;
    void GiveBackToken();
    // Takes the handle by reference, so the stored copy can be reset to kNoName together with the
    // sound. Pass the member itself, not a temporary copy.
    void StopSound(uint32_t& handle);
    // Returns the handle of the playing sound, which is not the sound id passed in. Whoever may
    // need to stop the sound has to keep it.
    uint32_t PlaySound(uint32_t sound, GameObjHandle object) const;
    bool CheckClearanceToTarget() const;
    // Only gives an answer: being const, it leaves the state change and any cleanup to its caller.
    bool MustStopAttack() const;
    void LookAtCover(float dt);
    void StartTingle();
    void StopTingle();
    void ActivateObject(GameObjHandle object, bool on) const;
    void UpdateLaserPos(GameObjHandle object, uint32_t bone);
    void ClearBeam();
    void CreateSwipeSpline();
    void UpdateSwipe(float dt);
    void SetCoverAnims(bool inCover);
    void CoverDetection();
    // Takes one ray's answer, delivered as kMsgRayResult, so cover results are gathered over
    // several calls and not returned by CoverDetection.
    void HandleRayResult(PSRayIntersectionOut& result);
    void HandleShotEvent(GameObjHandle emitter);
    void HandleRangeMidAnim();
    void BackToCombat();
    // One projectile towards point; flags and aim object as the shot kind asks.
    GameObjHandle LaunchShot(const BXVector3& point, bool aimAtTarget, uint32_t flags, bool setSpeed);
    void ShotSoundOnce();
    BXVector3 MuzzlePosition(BXVector3* up) const;
    uint8_t AnswerTokenOffer() const;
    ResourceHandle FindCue(uint32_t crc) const;

    // Enter methods receive the state being left and Exit methods the state that follows, so setup
    // and cleanup can differ by transition, such as attack to burst cooldown as against attack to
    // combat.
    void EnterCombat(uint32_t previous);
    void UpdateCombat(float dt);
    void ExitCombat(uint32_t next);
    void EnterAttack(uint32_t previous);
    void UpdateAttack(float dt);
    void ExitAttack(uint32_t next);
    void EnterAttackLine(uint32_t previous);
    void UpdateAttackLine(float dt);
    void ExitAttackLine(uint32_t next);
    void EnterBurstCooldown(uint32_t previous);
    void UpdateBurstCooldown(float dt);
    void ExitBurstCooldown(uint32_t next);

    // These records are referenced and not copied, so they must outlive their use here. All five
    // pointers start as null.
    const BaseArgs* mpAttackList = nullptr;
    const BaseArgs* mpChosenAttack = nullptr;
    const BaseArgs* mpStartActions = nullptr;
    const BaseArgs* mpAccuracy = nullptr;
    const BaseArgs* mpModeArgs = nullptr;
    GameObjHandle mhSight = kNoGameObjHandle;
    uint32_t muiSightBone = 0;
    GameObjHandle mhBeam = kNoGameObjHandle;
    uint32_t muiBeamBone = 0;
    uint32_t muiAttackMode = 0;
    float mfModeDuration = 0.0f;
    float mfModeWidth = 0.0f;
    // A speed, whereas the definition gives a time in kModeConvergeTime, so the field's value
    // cannot be stored here unconverted.
    float mfConvergeSpeed = 0.0f;
    uint32_t muiShotCount = 0;
    uint32_t muiBurstCount = 0;
    bool mbFirstShot = true;
    bool mbMiss = false;
    uint32_t muiShotsPerBurst = 0;
    uint32_t muiBurstsPerAttack = 0;
    float mfBurstCooldown = 0.0f;
    uint32_t muiBurstSound = kNoName;
    // The playing instance, while muiBurstSound is the sound to play. The shot sound is split the
    // same way into muiShotSound and mhShotSound.
    uint32_t mhBurstSound = kNoName;
    // Starts armed, so no kMsgArmBurstSound is needed beforehand.
    bool mbBurstSoundArmed = true;
    float mfAimAngle = 0.0f;
    // Kept apart from mfAimAngle, so the angle in use can trail the wanted one instead of jumping
    // to it.
    float mfTargetAimAngle = 0.0f;
    float mfAimPitch = 0.0f;
    BXVector3 mvAimPoint{kfUnset, kfUnset, kfUnset};
    // Separate from mvAimPoint, so the beam's point can differ from the point the aim calculation
    // chose.
    BXVector3 mvBeamAimPoint{kfUnset, kfUnset, kfUnset};
    float mfCooldownTimer = 0.0f;
    GameObjHandle mhProjectileTemplate = kNoGameObjHandle;
    GameObjHandle mhWeapon = kNoGameObjHandle;
    uint32_t muiMuzzleBone = 0;
    // Starts at 1, the neutral playback speed; 0 would hold an animation still.
    float mfRecoverSpeed = 1.0f;
    bool mbHoldAfterAttack = false;
    ResourceHandle mahWeaponCues[WEAPONCUE_COUNT];
    bool mbWeaponCues = false;
    AnimTreeHelper mWeaponAnims;
    ResourceHandle mahCues[CUE_COUNT];
    ResourceHandle mhStartCue = kNoResourceHandle;
    ResourceHandle mhShootCue = kNoResourceHandle;
    ResourceHandle mhEndCue = kNoResourceHandle;
    ResourceHandle mhAimPose = kNoResourceHandle;
    uint32_t muiLineState = kLineStarting;
    float mfLineTimer = 0.0f;
    float mfLineStartDuration = 0.0f;
    float mfLineRemaining = 0.0f;
    float mfLineOffsetLength = 0.0f;
    BXVector3 mvLineOffset;
    uint32_t muiSavedContext = 0;
    float mfBeamFraction = 0.0f;
    GameObjHandle mhSwipeSpline = kNoGameObjHandle;
    BXVector3 mvSwipeStart;
    BXVector3 mvSwipeEnd;
    uint32_t muiWeaponName = kNoName;
    float mfSwipeTimer = 0.0f;
    uint32_t muiAimBone = 0;
    uint32_t muiShotSound = kNoName;
    bool mbLoopShotSound = false;
    uint32_t mhShotSound = kNoName;
    uint32_t muiTingle = kNoTingle;
    bool mbLinePrompt = false;
    MoveHelper mLook;
    AimHelper mAim;
    // Fixed storage inside the module, so gathering hits allocates nothing, but the count has to
    // stay within kMaxCoverProbes.
    StaticArray<BXVector3, kMaxCoverProbes> maCoverHits;
};
