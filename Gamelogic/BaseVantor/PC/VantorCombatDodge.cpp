// Dodges: the dodge press chooses between a counter (a dodge-attack move
// against the announced attacker), a roll away from it and a short whiff
// that can still become a roll; the roll's states with its window of not
// being hittable, its stop at a wall and its hand-over to wall crawling;
// and the dedicated dodge of mini bosses.
#include <cmath>

#include "Engine/Animation/ANParamRecords.h"
#include "Engine/GameLogic/GLAPIAnimation.h"
#include "Engine/GameLogic/GLAPIInput.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Gamelogic/BaseGameplay/Camera/InteractiveLookAt.h"
#include "Gamelogic/BaseGameplay/EmotionSystem/PlayerManager.h"
#include "Gamelogic/BaseGameplay/Helper/PlayerHelper.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/BaseVantor/PC/VantorCombat.h"
#include "Gamelogic/Common/Util/PhysicUtil.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr uint32_t kInputDodge = 80;
constexpr uint32_t kInputJump = 53;
constexpr uint32_t kCombatInputMask = 128;
constexpr float kfPadAtRest = 0.1f;
// The square of kfPadAtRest, for comparing with a squared length without taking a root.
constexpr float kfPadPushedSq = 0.010000001f;
constexpr float kfDegenerate = 0.000001f;
// The number of a ground move state, compared with that module's own current state and not with a
// combat state.
constexpr uint32_t kDefaultModuleWhiffState = 4;
// Hero combat flag 1: not hittable.
constexpr VNCombatStateFlag_e kCombatFlagNotHittable = VNCOMBATSTATEFLAG_NOHURT;
constexpr uint32_t kPhysicContextRoll = 7;
constexpr uint8_t kRollStarted = 1;
constexpr uint8_t kRollEnded = 0;
// The roll's plays: the fight's base animation carried with the hero, and
// its first section on the combat section.
constexpr uint32_t kRollBaseFlags = 0x200001;
constexpr uint32_t kSectionFlags = 24;
constexpr uint8_t kTransitionBlend = 2;
constexpr float kfRollBaseBlend = 0.2f;
constexpr float kfRollSectionBlend = 0.1f;
constexpr float kfWeight = 1.0f;
constexpr float kfSpeed = 1.0f;
constexpr float kfWhiffBlend = 0.0f;
// Cues of the dodge states by section 1, 2 and 4.
constexpr uint32_t kRollCues[3] = {0x9F6535F7, 0xC7217667, 0x2D464823};
constexpr uint32_t kWhiffCues[3] = {0x87B18AA1, 0x45315619, 0xAF56685D};
constexpr uint32_t kMiniBossDodgeCue = 0x9537C8E9;
// Matches the cue tables by position: the third cue of a table goes to section 4, not 3.
constexpr uint32_t kCueSections[3] = {1, 2, 4};
// The two wall rays of a roll.
constexpr float sfRollYOffset = 0.25f;
constexpr float sfRollRadius = 0.1f;
constexpr float sfRollDiffDist = 0.3f;
constexpr float kfRollRayLength = 1.5f;
constexpr uint32_t kEnvironmentMask = 1;
constexpr float kfMovingSq = 1e-12f;
// Compared with the summed frame times of a whiff; after this the pad can no longer turn it into a
// roll.
constexpr float sfWhiffRollLimit = 0.15f;
constexpr float sfWalkToWallLimit = 0.135f;
// A share of the animation's length, not a time: for an animation of 1.2 seconds the mark lies at
// 0.9.
constexpr float sfDodgeTime = 0.75f;
const BXVector3 kUp(0.0f, 1.0f, 0.0f);
// The still counter: nodes that put the enemy behind the hero, the point
// posted to it and the second section's transition.
constexpr uint32_t kDodgeStillBackNodes[] = {414, 418, 421, 426, 427};
constexpr uint32_t kMsgDodgeStillPoint = 0x56B68178;
constexpr uint8_t kDodgeStillTransition = 3;

bool InputDown(uint32_t input)
{
    return gpAPIInput != nullptr && gpAPIInput->IsInputDown(input, kCombatInputMask);
}

// The flag is a bit number and not a mask: flag 3 would test the value 8.
bool IsHeroCombatFlagSet(VNCombatStateFlag_e flag)
{
    return (PlayerData::smHeroCombatStateFlags & (1u << flag)) != 0;
}

// Answers no when there is no look-at object, so a dodge is not held back by a prompt that cannot
// exist.
bool AskLookAt(uint32_t id)
{
    uint8_t answer = 0;
    if (InteractiveLookAt::smhMyHandle != kNoGameObjHandle && gpAPILogic != nullptr)
        gpAPILogic->SendMessage(InteractiveLookAt::smhMyHandle, nullptr, id, &answer);
    return answer != 0;
}

// The distance a roll ray runs before it meets the world, or -1.
float RollRayDistance(const BXVector3& start, const BXVector3& forward)
{
    if (gpAPIPhysic == nullptr)
        return -1.0f;
    PSRayIntersectionIn in;
    in.start = start;
    in.rayVector = forward * kfRollRayLength;
    in.radius = sfRollRadius;
    in.environmentMask = kEnvironmentMask;
    // The hero is left out, since the ray starts inside or close to its own body; without a hero
    // handle the calling object is ignored instead.
    in.ignoredObject = PlayerData::smPlayerInfo.mhHero != kNoGameObjHandle ? PlayerData::smPlayerInfo.mhHero
                                                                           : PSRayIntersectionIn::kCallingObject;
    PSRayIntersectionOut out;
    if (gpAPIPhysic->RayIntersect(in, out) == PSRayIntersectionOut::kResultNone)
        return -1.0f;
    // The result is a fraction of the ray: 0.4 gives 0.4 * 1.5 = 0.6. Hits are therefore zero or
    // more, which keeps -1 free for a miss.
    return out.fraction * kfRollRayLength;
}

} // namespace

// Stores just the handle and the attack kinds; the rest of the record is read when a dodge press
// needs it. The kinds stay a pointer into the announcer's data, which must live until the target
// is cleared.
void VantorCombat::SetDodgeTarget(const DodgeAttackData& target)
{
    mDodgeTargetData.mhTarget = target.mhAttacker;
    mpDodgeAttackKinds = target.mpAttackKinds;
}

void VantorCombat::ClearDodgeTarget()
{
    mDodgeTargetData.mhTarget = kNoGameObjHandle;
    mpDodgeAttackKinds = nullptr;
}

// Decides what a dodge press does, in this order: whiff or roll, combat jump, mini boss dodge,
// counter. True means that one of them took the input; the jump is checked even without a dodge
// press.
bool VantorCombat::CheckDodgeAttack(float dt)
{
    const uint32_t node = mCurrentMove.muiCombatNode;
    if (mbWebGrab != 0 || IsInMask(kVNCombatDodgeAttackNotAllowed, mCurrentMove.muiAttackType) ||
        kVNCombatIsWebGrabThrow.Has(node) || kVNCombatIsWebGrabSwirl.Has(node))
        return false;
    const bool pressed = InputDown(kInputDodge);
    // A running roll cannot be replaced until its move input is allowed again.
    if (IsMainModule() && GetCurrentState(0) == VNCOMBAT_DODGEROLL && mCombatHelper.mbMoveInputAllowed == 0)
        return false;
    float magnitude = 0.0f;
    BXVector3 input = GetInputDirectionRelativeToCam(&magnitude, nullptr, nullptr, 0.0f, 0.0f);
    if (CheckDodgeWhiff(pressed, input)) {
        // May replace the direction and the magnitude, so it has to run before the choice between
        // whiff and roll.
        CheckForceRoll(input, magnitude);
        Vantor* hero = GetVantor();
        // While the ground move is in its state 4, a pushed pad still gives the whiff and not the
        // roll.
        const bool defaultWhiff = hero != nullptr &&
                                  hero->GetCurrentModule(Vantor::kMainSlot) == &hero->GetGroundMove() &&
                                  hero->GetGroundMove().GetCurrentState(0) == kDefaultModuleWhiffState;
        uint32_t state = VNCOMBAT_DODGEATTACKWHIFF;
        if (magnitude > kfPadAtRest && !defaultWhiff) {
            // EnterDodgeRoll reads the direction from here, so it is stored before the state is
            // requested.
            mWantedDirection = input;
            state = VNCOMBAT_DODGEROLL;
        }
        SetupCombatModule(state, false);
        return true;
    }
    if (CheckCombatJump(dt))
        return true;
    // A jump press that did not become a combat jump is forgotten here, so it does not feed a
    // later move.
    if (InputDown(kInputJump)) {
        mCombatHelper.ClearMnemonics();
        mCombatHelper.ResetInputDurations();
    }
    if (!pressed)
        return false;
    if (StartPendingMiniBossDodge())
        return true;
    return CheckDodgeAttackOnTarget();
}

// The first slot holds the animation announced by the mini boss; with none there is nothing to
// dodge. Pressing again during the dodge does not restart the state and just marks it pending.
bool VantorCombat::StartPendingMiniBossDodge()
{
    if (mahDodgeMiniBossAnims[0] == kNoResourceHandle)
        return false;
    if (!IsMainModule() || GetCurrentState(0) != VNCOMBAT_DODGEMINIBOSS)
        SetupCombatModule(VNCOMBAT_DODGEMINIBOSS, true);
    mbDodgeMiniBossPending = 1;
    return true;
}

// The dodge attacker's record read afresh; with clearance to it and a
// dodge-attack move that fits, the move's check decides.
bool VantorCombat::CheckDodgeAttackOnTarget()
{
    const GameObjHandle attacker = mDodgeTargetData.mhTarget;
    if (attacker == kNoGameObjHandle)
        return false;
    RetrieveEnemyData(attacker, mDodgeTargetData, true, 0);
    // Set after the refresh, so the move chooser sees the hero's flags as they are now.
    mDodgeTargetData.muiHeroStateFlags = PlayerData::smuiHeroStateFlags;
    const DodgeAttackData dodge{attacker, mpDodgeAttackKinds};
    // Clearance is tested first, so the chooser does not touch the current move when the way to
    // the attacker is blocked.
    if (!CheckClearanceToTarget(attacker, true) ||
        !mCombatHelper.CheckDodgeAttackMove(mCurrentMove, mDodgeTargetData, dodge, false))
        return false;
    const CheckCombatFn check = GetCheckCombatFunction(mCurrentMove.muiAttackType);
    // An attack type without a check function counts as success here, while
    // HandlePressWithoutCivilian counts it as failure.
    return check == nullptr || (this->*check)();
}

// True sends CheckDodgeAttack to the whiff or roll; false on a press leaves it to the jump, the
// mini boss dodge and the counter.
bool VantorCombat::CheckDodgeWhiff(bool pressed, const BXVector3& input)
{
    if (!pressed || (PlayerData::smuiHeroStateFlags & kStateFlagInAir) != 0)
        return false;
    // The press belongs to the prompt or the shown HUD while one of them is active.
    if (AskLookAt(InteractiveLookAt::kMsgIsShowingPrompt) || AskLookAt(InteractiveLookAt::kMsgIsApplying) ||
        PlayerHelper::smuiNbShowHudActive != 0)
        return false;
    const GameObjHandle miniBoss = GetDodgeMiniBoss();
    // A mini boss goes before the announced attacker.
    const GameObjHandle attacker = miniBoss != kNoGameObjHandle ? miniBoss : mDodgeTargetData.mhTarget;
    const bool hasState = IsMainModule() && GetCurrentState(0) != kNoState;
    // With nobody to counter, a dodge needs the hero to be on the ground and either free of a
    // combat state or in one that already allows move input.
    if (attacker == kNoGameObjHandle) {
        if ((PlayerData::smuiHeroStateFlags & kStateFlagAirborne) != 0)
            return false;
        return !hasState || mCombatHelper.mbMoveInputAllowed != 0;
    }
    // A blocked way rules out the counter, so the press becomes a whiff or roll.
    if (!CheckClearanceToTarget(attacker, true))
        return true;
    // The move still holds the input, so no whiff may break it off; the counter gets its chance
    // instead.
    if (attacker == mDodgeTargetData.mhTarget && hasState && mCombatHelper.mbMoveInputAllowed == 0)
        return false;
    return CheckRollTreshold(attacker, input);
}

// True when the pad is pushed away from the attacker. With the attacker at (0, 0, 4) from the
// hero, an input of (0, 0, -0.5) has a product of -0.5 and passes if the threshold is below 0.5.
// Since the input is not normalized, a light push counts for less.
bool VantorCombat::CheckRollTreshold(GameObjHandle attacker, const BXVector3& input) const
{
    BXVector3 d = GetObjPos(attacker) - PlayerData::smHeroPos.GetTranslation();
    // Standing on the attacker's spot gives no direction to compare, so no roll is chosen.
    if (d.TryNormalize() < kfDegenerate)
        return false;
    return input.SquaredLength() > kfPadPushedSq && input * d < -skfRollInputThreshold;
}

// With a forced roll set and the pad at rest, supplies the input the player did not give. A pushed
// pad keeps its own direction.
void VantorCombat::CheckForceRoll(BXVector3& input, float& magnitude)
{
    if (mbForcedRoll == 0 || magnitude >= kfPadAtRest)
        return;
    // The candidates are gathered anew before FirstCandidate is asked, so the roll leads away from
    // a current enemy.
    GetCombatTargets();
    const BXVector3 hero = PlayerData::smHeroPos.GetTranslation();
    const GameObjHandle first = FirstCandidate();
    // Away from the first candidate, or backwards when there is none.
    input = first != kNoGameObjHandle ? hero - GetObjPos(first) : -PlayerData::smHeroPos.GetRow(BXMatrix3::kAtRow);
    // Lifts the value over kfPadAtRest, the test with which both callers decide for a roll.
    magnitude = 1.0f;
}

// The part of CheckDodgeAttack that applies during a whiff: the mini boss dodge and the counter,
// without starting another whiff.
bool VantorCombat::CheckDodgeAttackDuringWhiff(float)
{
    if (mbWebGrab != 0)
        return false;
    if (StartPendingMiniBossDodge())
        return true;
    if (IsInMask(kVNCombatDodgeAttackNotAllowed, mCurrentMove.muiAttackType))
        return false;
    return CheckDodgeAttackOnTarget();
}

// Turns the chosen counter into a state. Nodes where the enemy comes to the hero use the still
// variant; the sync with the dodge attacker is set up before the module change.
bool VantorCombat::CheckDodgeAttackGeneric()
{
    PlayerManager::LogEvent(PlayerManager::EVENTTYPE_7, nullptr);
    SetupCombatSync(mDodgeTargetData, nullptr);
    SetupCombatModule(kVNCombatEnemyReachHero.Has(mCurrentMove.muiCombatNode) ? VNCOMBAT_DODGEATTACKSTILL
                                                                              : VNCOMBAT_DODGEATTACK,
                      false);
    return true;
}

// A hit from anyone else leaves the announced attack standing. The attacker is told before its
// handle is dropped.
void VantorCombat::CheckDodgeAttackerWhenHit(GameObjHandle attacker)
{
    if (attacker == kNoGameObjHandle || attacker != mDodgeTargetData.mhTarget)
        return;
    if (gpAPILogic != nullptr)
        gpAPILogic->SendMessage(attacker, nullptr, kMsgDodgeAttackerHit, nullptr);
    ClearDodgeTarget();
}

// Fills sections 1, 2 and 4 and leaves the others as they were. Without a resource API the three
// are set to no resource, so no cue of an earlier move remains in them.
void VantorCombat::LoadDodgeCues(const uint32_t (&cues)[3])
{
    for (uint32_t i = 0; i < 3; ++i)
        mahSectionAnims[kCueSections[i]] = gpAPIResource != nullptr
                                               ? gpAPIResource->FindResourceFromCRC(CM_RESOURCE_ANIMATION_CUE, cues[i])
                                               : kNoResourceHandle;
}

// The listener is the hero's ground camera object, told 1 at the start and 0 at the end of a roll.
void VantorCombat::TellRollListener(uint8_t started) const
{
    Vantor* hero = GetVantor();
    const GameObjHandle listener = hero != nullptr ? hero->GetCameraHandle(Vantor::VNCAMERA_GROUND) : kNoGameObjHandle;
    if (listener != kNoGameObjHandle && gpAPILogic != nullptr)
        gpAPILogic->SendMessage(listener, nullptr, kMsgRollListener, &started);
}

// A whiff has no opponent, so the current move and the main target's data are dropped; the old
// target's handle is kept as the previous one.
void VantorCombat::EnterDodgeAttackWhiff(uint32_t)
{
    mfWhiffTimer = 0.0f;
    mhPreviousTarget = mhMainTarget;
    mCurrentMove = CombatData();
    mMainTargetData.Reset();
    mCombatHelper.ClearMnemonics();
    mCombatHelper.ResetInputDurations();
    InitAnimTree();
    ActivateGravity(false);
    ResetCombatCollisions();
    SetCombatDisableCollisionFlag(false);
    if (gpAPIPhysic != nullptr)
        gpAPIPhysic->SetLinearVelocity(kSelf, nullptr, BXVector3());
    LoadDodgeCues(kWhiffCues);
    if (Vantor* hero = GetVantor(); hero != nullptr)
        SectionTree().Play(kCombatSectionCue, mahSectionAnims[kSectionStart], kSectionFlags, kTransitionBlend,
                           kfWhiffBlend, 0.0f, kfSpeed, kfWeight, AnimCueParams::kDefaultTransitionFlags);
}

void VantorCombat::UpdateDodgeAttackWhiff(float dt)
{
    mfWhiffTimer += dt;
    // Counted from the state's start: at 30 frames a second the fourth update (0.133) can still
    // become a roll, the fifth (0.167) cannot.
    if (mfWhiffTimer <= sfWhiffRollLimit) {
        float magnitude = 0.0f;
        BXVector3 input = GetInputDirectionRelativeToCam(&magnitude, nullptr, nullptr, 0.0f, 0.0f);
        CheckForceRoll(input, magnitude);
        if (magnitude > kfPadAtRest) {
            const GameObjHandle attacker = mDodgeTargetData.mhTarget;
            // With an attacker, a push that does not lead away from it is a try at the counter; if
            // that fails, the whiff goes on. Without an attacker, any push over the rest value
            // rolls.
            if (attacker != kNoGameObjHandle && !CheckRollTreshold(attacker, input)) {
                if (CheckDodgeAttackDuringWhiff(dt))
                    return;
            } else {
                mWantedDirection = input;
                SetNextState(VNCOMBAT_DODGEROLL, 0);
                return;
            }
        }
    }
    UpdateDodgeTransitions(dt);
}

// Gives back the gravity that the entry switched off.
void VantorCombat::ExitDodgeAttackWhiff(uint32_t)
{
    ActivateGravity(true);
}

// The hero leaves the ground of the fight along the wanted direction and
// is not hittable until the roll may be cancelled.
void VantorCombat::StartRoll(const BXVector3& direction)
{
    Vantor* hero = GetVantor();
    PlayerData::SetHeroCombatFlagState(kCombatFlagNotHittable, true);
    ActivateGravity(true);
    if (gpAPIPhysic != nullptr) {
        gpAPIPhysic->SetLinearVelocity(kSelf, nullptr, BXVector3());
        gpAPIPhysic->SetContext(kSelf, nullptr, kPhysicContextRoll);
    }
    if (hero != nullptr)
        PhysicUtil::SetMoveByAnimResidualVelocity(GetMoveByAnimModule(), nullptr, nullptr);
    SetStandardMoveByAnimValue();
    // Closes the volumes of the move the roll breaks off, so they do not hit during the roll.
    ResetCombatCollisions();
    mCombatHelper.mbMoveInputAllowed = 0;
    mCombatHelper.ClearMnemonics();
    mCombatHelper.ResetInputDurations();
    // The play position and orientation are stored as members and then given to PlayAndMove, which
    // starts the roll from the hero's spot along the wanted direction.
    mPlayPos = PlayerData::smHeroPos.GetTranslation();
    mPlayOri.FromAtAndWantedUp(direction, kUp);
    mbAnimTreeStarted = 1;
    if (hero != nullptr) {
        AnimCuePlayParams base;
        base.muiCue = mhCombatResource;
        base.muiFlags = kRollBaseFlags;
        base.mucTransition = kTransitionBlend;
        base.mfTransitionTime = kfRollBaseBlend;
        base.mfSpeed = kfSpeed;
        base.mfWeight = kfWeight;
        mAnimTree.PlayAndMove(kHeroBaseLayer, base, mPlayPos, mPlayOri, false, nullptr, 1);
        SectionTree().Play(kCombatSectionCue, mahSectionAnims[kSectionStart], kSectionFlags, kTransitionBlend,
                           kfRollSectionBlend, 0.0f, kfSpeed, 0.0f, AnimCueParams::kDefaultTransitionFlags);
        // Lets the crawl module know that a roll is running; the exits of both states that use
        // StartRoll take it back.
        hero->GetCrawl().SetDodgeRollActive(true);
    }
    mfRollTimer = 0.0f;
    TellRollListener(kRollStarted);
}

// The cues go first, because StartRoll plays the start section from the table they fill.
void VantorCombat::EnterDodgeRoll(uint32_t)
{
    LoadDodgeCues(kRollCues);
    StartRoll(mWantedDirection);
}

void VantorCombat::UpdateDodgeRoll(float dt)
{
    BUVector3 velocity(0.0f, 0.0f, 0.0f);
    if (gpAPIPhysic != nullptr)
        gpAPIPhysic->GetLinearVelocity(kSelf, nullptr, velocity);
    // Without movement there is no wall to run into, so the two rays are saved.
    if (BXVector3(velocity).SquaredLength() > kfMovingSq)
        CheckWallForDodgeRoll();
    mfRollTimer += dt;
    Vantor* hero = GetVantor();
    // Early in the roll the crawl module may take over at a wall; the rest of the update is then
    // skipped, so no second transition competes with it.
    if (mfRollTimer <= sfWalkToWallLimit && hero != nullptr && hero->GetCrawl().CheckWalkToWall(dt))
        return;
    // The protection ends when the roll may be cancelled, not when it is over. Testing the flag
    // avoids clearing it again in later frames.
    if (mCombatHelper.mbMoveInputAllowed != 0 && IsHeroCombatFlagSet(kCombatFlagNotHittable))
        PlayerData::SetHeroCombatFlagState(kCombatFlagNotHittable, false);
    UpdateDodgeTransitions(dt);
}

void VantorCombat::ExitDodgeRoll(uint32_t)
{
    // Cleared here too, since the roll can be left before move input was allowed and the hero
    // would otherwise stay unhittable.
    PlayerData::SetHeroCombatFlagState(kCombatFlagNotHittable, false);
    ActivateGravity(true);
    if (Vantor* hero = GetVantor(); hero != nullptr)
        hero->GetCrawl().SetDodgeRollActive(false);
    TellRollListener(kRollEnded);
}

void VantorCombat::EnterDodgeMiniBoss(uint32_t)
{
    BXVector3 facing = GetObjPos(mhMainTarget) - PlayerData::smHeroPos.GetTranslation();
    // Keeps the facing level: a boss at (3, 2, 4) from the hero gives (3, 0, 4) and then (0.6, 0,
    // 0.8).
    facing.y = 0.0f;
    facing.Normalize();
    // The attacker's pending animation stays first; the dodge's own is kept
    // second, where its end leaves the state.
    mahDodgeMiniBossAnims[1] = gpAPIResource != nullptr
                                   ? gpAPIResource->FindResourceFromCRC(CM_RESOURCE_ANIMATION_CUE, kMiniBossDodgeCue)
                                   : kNoResourceHandle;
    // StartRoll plays the start section, so the dodge's cue has to be there before the call.
    mahSectionAnims[kSectionStart] = mahDodgeMiniBossAnims[1];
    StartRoll(facing);
}

void VantorCombat::UpdateDodgeMiniBoss(float dt)
{
    if (gpAPIAnimation != nullptr && IsHeroCombatFlagSet(kCombatFlagNotHittable)) {
        AnimCueGetParams cue;
        cue.muiTree = SectionTree().GetTree();
        cue.muiNameCRC = kCombatSectionCue;
        const float time = gpAPIAnimation->AnimCueGetTime(kSelf, nullptr, cue);
        const float length = gpAPIAnimation->AnimCueGetDuration(kSelf, nullptr, cue, CM_RESOURCE_HANIM);
        // The length test comes first and keeps an animation that is not playing from causing a
        // division by zero.
        if (length > 0.0f && time / length >= sfDodgeTime)
            PlayerData::SetHeroCombatFlagState(kCombatFlagNotHittable, false);
    }
    UpdateDodgeTransitions(dt);
}

void VantorCombat::ExitDodgeMiniBoss(uint32_t)
{
    // Covers a dodge left before the animation reached the share at which the update clears the
    // flag.
    PlayerData::SetHeroCombatFlagState(kCombatFlagNotHittable, false);
    if (Vantor* hero = GetVantor(); hero != nullptr)
        hero->GetCrawl().SetDodgeRollActive(false);
}

// Shared by the whiff, the roll and the mini boss dodge. The hurt check runs only when no module
// change was made, so one update does not ask for both.
void VantorCombat::UpdateDodgeTransitions(float dt)
{
    if (CheckModuleTransition(dt))
        return;
    if (Vantor* hero = GetVantor(); hero != nullptr)
        hero->CheckTransition(Vantor::CHECK_COMBAT_HURT, dt);
}

// Tells a wall from a slope or step with two rays, 0.25 and 0.5 above the hero's position, and
// stops the hero only at a wall.
void VantorCombat::CheckWallForDodgeRoll()
{
    const BXVector3 forward = PlayerData::smHeroPos.GetRow(BXMatrix3::kAtRow);
    const BXVector3 start = PlayerData::smHeroPos.GetTranslation() + kUp * sfRollYOffset;
    const float low = RollRayDistance(start, forward);
    if (low < 0.0f)
        return;
    const float high = RollRayDistance(start + kUp * sfRollYOffset, forward);
    // Hits at 0.8 and 0.9 differ by 0.1 and count as a wall; hits at 0.5 and 1.0 differ by 0.5, so
    // the surface leans away and the roll goes on.
    if (high < 0.0f || std::fabs(high - low) > sfRollDiffDist)
        return;
    // The movement from the animation and the physics velocity are both stopped, since either one
    // alone could still push the hero on.
    ApplyWantedMoveByAnimScale(BXVector3());
    if (gpAPIPhysic != nullptr)
        gpAPIPhysic->SetLinearVelocity(kSelf, nullptr, BXVector3());
}

// The counter states: the dodge attacker is the target of a dodge-attack
// move; the still variant plays it where the hero stands.
void VantorCombat::StartDodgeAttack(uint32_t previous)
{
    muiPreviousState = previous;
    // Kept before InitCombatMoveData sets up the new move, so the former target is still known
    // afterwards.
    mhPreviousTarget = mhMainTarget;
    mWantedDirection = BXVector3();
    InitCombatMoveData(kNoCombatState);
    PlayOnBothSides(kSectionStart);
}

void VantorCombat::EnterDodgeAttack(uint32_t previous)
{
    StartDodgeAttack(previous);
    FireActionList(ACTIONS_DODGE_ATTACK);
}

// As the dodge attack without its action list, then played in place.
void VantorCombat::EnterDodgeAttackStill(uint32_t previous)
{
    StartDodgeAttack(previous);
    InitAnimTree();
    SetStandardMoveByAnimValue();
    ApplyPlayAndMoveOnAnim(kSectionStart);
}

// Does what belongs to the full counter, the camera and the notice of a target switch, and then
// shares the clean-up of the still variant.
void VantorCombat::ExitDodgeAttack(uint32_t next)
{
    ClearOverrideCamera();
    NotifyTargetSwitch(next);
    ExitDodgeAttackStill(next);
}

void VantorCombat::ExitDodgeAttackStill(uint32_t)
{
    // Reset empties the record, but the attack kinds are a separate member, which ClearDodgeTarget
    // drops.
    mDodgeTargetData.Reset();
    ClearDodgeTarget();
}

// The still counter's first section over, the enemy is sent to where the
// second one puts it, in front of or behind the hero by node.
bool VantorCombat::HandleDodgeStillAnimEnd(AnimCueEnd_MsgData* end)
{
    // An end without a cue does not count as the first section, even if that section's own cue was
    // not found. The message itself is read untested, so it must not be null.
    const bool first = end->muiCue != kNoResourceHandle && end->muiCue == mahSectionAnims[kSectionStart];
    const uint32_t section = first ? kSectionWindUp : kSectionRecover;
    SetStandardMoveByAnimValue();
    if (first) {
        const BXVector3 forward = PlayerData::smHeroPos.GetRow(BXMatrix3::kAtRow);
        // The distance comes from the second section's animation, so hero and enemy fit together
        // when it starts.
        const float distance = GetWantedDistanceToHero(mahSectionAnims[kSectionWindUp]);
        const uint32_t node = mCurrentMove.muiCombatNode;
        bool behind = false;
        for (uint32_t backNode : kDodgeStillBackNodes)
            behind = behind || node == backNode;
        // With the hero at the origin facing (0, 0, 1) and a distance of 2, the enemy is sent to
        // (0, 0, 2), or to (0, 0, -2) for the listed nodes.
        const BXVector3 point = PlayerData::smHeroPos.GetTranslation() + forward * (behind ? -distance : distance);
        if (gpAPILogic != nullptr)
            gpAPILogic->PostMessage(mhMainTarget, nullptr, kMsgDodgeStillPoint, &point, sizeof(point),
                                    ENGINE_STATE_CURRENT_PHASE);
        PlayFollowUp(end, kSectionWindUp, kDodgeStillTransition, kfSpeed);
    } else {
        PlayCombatAnimation(kSectionRecover);
    }
    // The enemy is told the same section the hero now plays, so both sides stay in step; this
    // applies to the wind-up and to the recovery.
    if (gpAPILogic != nullptr)
        gpAPILogic->PostMessage(mhMainTarget, nullptr, kMsgPlayCombatAnimation, &section, sizeof(section),
                                ENGINE_STATE_CURRENT_PHASE);
    return true;
}
