// The second destroyer's intro, phase 1 (lurking below the arena and
// surfacing to attack), the phase-2 interlude and its death.
#include <cmath>

#include "Engine/Animation/ANParamRecords.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIBSpline.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIInput.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Gamelogic/BaseGameplay/Trigger/TriggerHelper.h"
#include "Gamelogic/BaseNPC/Misc/BossUtil.h"
#include "Gamelogic/BaseNPC/NPC/Boss/Destroyer02/Destroyer02Mid.h"
#include "Gamelogic/Common/Cutscene/CutscenePlayer.h"
#include "Gamelogic/Common/Helper/HeightMapHelper.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/Math/MathUtil.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

// Below this length the direction from the warning's start to the followed point is treated as
// unusable, and the marker keeps the facing it has.
constexpr float kfMarkerTurnMin = 1e-6f;

float FlatDistance(const BXVector3& a, const BXVector3& b)
{
    return MathUtil::Flat(a - b).Length();
}

} // namespace

// Both fields are written before the state is requested, because UpdateP1Idle reads them to know
// when to leave and where to go. There is one slot for the follow-up state, so a second call
// during an idle replaces the first one's choice.
void Destroyer02Mid::IdleThen(uint32_t next, float duration)
{
    muiNextAfterIdle = next;
    mfIdleDuration = duration;
    SetSubState(STATE_P1_IDLE);
}

void Destroyer02Mid::FocusOnReferenceBone()
{
    FocusCamToPoint(ReferenceBonePos(), kfFocusRateNear);
}

// --- Intro, phase 2, death -------------------------------------------------------------------

void Destroyer02Mid::EnterIntro(uint32_t)
{
    FireActions(kArgIntroEnterActions);
}

// The whole position is read so that x and z can be written back unchanged; only the height is
// replaced.
void Destroyer02Mid::ExitIntro(uint32_t)
{
    FireActions(kArgIntroExitActions);
    BUVector3 position(0.0f, 0.0f, 0.0f);
    gpAPIGameObj->GetPos(kSelf, nullptr, nullptr, nullptr, nullptr, &position);
    position.y = kfIntroExitHeight;
    gpAPIGameObj->SetPos(kSelf, nullptr, nullptr, nullptr, &position);
}

// The hero's controls are switched off here with a byte of 0 and on again with a byte of 1 in
// ExitPhase2, so the two must stay paired. The first actions fire before the controls go off, the
// enter actions after.
void Destroyer02Mid::EnterPhase2(uint32_t)
{
    mBank.muiFlags &= static_cast<uint16_t>(~Bank::kFlagPhaseStarted);
    SetSubState(kNoState);
    gpAPI3dObj->AddChild(kSelf, nullptr, mhAttachment, nullptr, muiReferenceBone);
    FireActions(kArgPhase2FirstActions);
    const uint8_t off = 0;
    PostToHero(kMsgHeroControls, &off, sizeof(off));
    FireActions(kArgPhase2EnterActions);
}

void Destroyer02Mid::ExitPhase2(uint32_t)
{
    const uint8_t on = 1;
    PostToHero(kMsgHeroControls, &on, sizeof(on));
    FireActions(kArgPhase2ExitActions);
}

// The stage is set straight in the bank here, whereas DeliverCore reaches the same stage through
// WritePersistentStage.
void Destroyer02Mid::EnterBossDeath(uint32_t)
{
    mBank.muiProgressStage = kStageAllCores;
    FireActions(kArgDeathActions);
}

// --- Phase 1 ---------------------------------------------------------------------------------

void Destroyer02Mid::UpdatePhase1(float dt)
{
    // The test below looks at both the running and the queued sub-state, so a sub-state that has
    // been requested but not yet entered is not overwritten by STATE_P1_MOVING.
    mfPhaseTimer += dt;
    // The boss lurks below the arena until it surfaces under the hero.
    if (SubState() == kNoState && GetNextState(LAYER_SUB) == kNoState)
        SetSubState(STATE_P1_MOVING);
}

void Destroyer02Mid::PostUpdatePhase1(float) {}

void Destroyer02Mid::EnterP1Idle(uint32_t)
{
    mfSubTimer = 0.0f;
}

void Destroyer02Mid::UpdateP1Idle(float dt)
{
    mfSubTimer += dt;
    // The duration comes from IdleThen. With 0 the idle still lasts until its first update, since
    // nothing leaves it on entry.
    if (mfSubTimer >= mfIdleDuration)
        SetSubState(muiNextAfterIdle);
}

// The boss can be hurt just for the length of this state. HandleAnimEndPhase1 ends it when the
// scream's cue ends, and ExitP1Scream restores invulnerability whichever way the state is left.
void Destroyer02Mid::EnterP1Scream(uint32_t)
{
    PlayBodyAnim(kArgScreamAnim, kPlayDefault, kTransitionBlend, kfBlendDefault);
    Invulnerable(false);
}

void Destroyer02Mid::UpdateP1Scream(float)
{
    FocusOnReferenceBone();
}

void Destroyer02Mid::ExitP1Scream(uint32_t)
{
    Invulnerable(true);
}

// Below the arena the boss heads for the hero and surfaces again.
void Destroyer02Mid::UpdateP1Moving(float)
{
    // Left on its first update; the real work of this state is in ExitP1Moving, which gets the
    // boss ready for the next attack.
    SetSubState(STATE_P1_COME_OUT_WARNING);
}

void Destroyer02Mid::ExitP1Moving(uint32_t)
{
    ResetHierarchy(kSelf);
    ShowBody(true);
    for (uint32_t i = 0; i < muiDeactivationCount; ++i)
        gpAPILogic->SendMessage(mahDeactivationList[i], nullptr, kMsgDeActivate, nullptr);
}

// Fixes the point that the whole warning is measured from: the hero's position with its height set
// to zero. UpdateP1ComeOutWarning uses it for the give-up distance and for the marker's facing.
void Destroyer02Mid::EnterP1ComeOutWarning(uint32_t)
{
    EnableTingle(true);
    muiFlags &= ~kFlagDodged;
    mWarningStart = PlayerData::smHeroPos.GetTranslation();
    mWarningStart.y = 0.0f;
    const BUVector3 up(0.0f, 1.0f, 0.0f);
    const BUVector3 facing = PlayerData::smHeroPos.GetRow(BXMatrix3::kAtRow);
    gpAPIGameObj->SetPos(mhWarningMarker, nullptr, &up, &facing, &mWarningStart);
    // A dodge input already held on entry must not count as a dodge, so it is remembered here and
    // has to be released first.
    const bool held = gpAPIInput->GetInput(kDodgeInput, kDodgeInputMask) != 0.0f;
    muiFlags = held ? (muiFlags | kFlagDodgeHeld) : (muiFlags & ~kFlagDodgeHeld);
    FireActions(kArgWarningEnterActions);
    mfSubTimer = 0.0f;
}

void Destroyer02Mid::UpdateP1ComeOutWarning(float dt)
{
    mfSubTimer += dt;
    const BXVector3 followed = mWarningFollow.GetPos();
    // The allowed distance grows with time: after 2 seconds it is the base plus twice the speed. A
    // followed point that outruns this limit sends the boss back to STATE_P1_MOVING to start over.
    if (FlatDistance(mWarningStart, followed) > kfWarningGiveUpBase + kfWarningGiveUpSpeed * mfSubTimer) {
        SetSubState(STATE_P1_MOVING);
        return;
    }
    // Without a height map the ground counts as low: the marker follows.
    HeightMapHelper* heights = PlayerData::smpHeightMapHelper;
    const bool low = heights == nullptr || !heights->IsInitialized() ||
                     heights->GetHeightAtPosition(followed, 0.0f) < kfWarningGroundHeight;
    if (low) {
        const BXVector3 toFollowed = MathUtil::Flat(followed - mWarningStart);
        const BUVector3 up(0.0f, 1.0f, 0.0f);
        if (toFollowed.Length() > kfMarkerTurnMin) {
            const BUVector3 facing = MathUtil::UnitOrZero(toFollowed);
            gpAPIGameObj->SetPos(mhWarningMarker, nullptr, &up, &facing, &followed);
        } else {
            gpAPIGameObj->SetPos(mhWarningMarker, nullptr, nullptr, nullptr, &followed);
        }
    }
    // The marker is read back because it was left where it stood if the ground was not low. In
    // that case the followed point can move away from it, and too large a gap restarts the attack.
    BUVector3 marker(0.0f, 0.0f, 0.0f);
    gpAPIGameObj->GetPos(mhWarningMarker, nullptr, nullptr, nullptr, nullptr, &marker);
    if (MathUtil::Flat(followed - BXVector3(marker)).SquaredLength() > kfWarningMarkerMaxSq) {
        SetSubState(STATE_P1_MOVING);
        return;
    }
    // Detects a fresh press. If the input was held on entry, the first update that sees it
    // released clears kFlagDodgeHeld, and a later press then counts as the dodge.
    const bool down = gpAPIInput->GetInput(kDodgeInput, kDodgeInputMask) != 0.0f;
    if ((muiFlags & kFlagDodgeHeld) != 0) {
        if (!down)
            muiFlags &= ~kFlagDodgeHeld;
    } else if (down) {
        muiFlags |= kFlagDodged;
        SetSubState(STATE_P1_COME_OUT_UNDER_VN);
        return;
    }
    // Dodge and timeout lead to the same state; kFlagDodged is what tells them apart afterwards.
    if (mfSubTimer >= kfWarningDuration)
        SetSubState(STATE_P1_COME_OUT_UNDER_VN);
}

void Destroyer02Mid::ExitP1ComeOutWarning(uint32_t)
{
    EnableTingle(false);
    FireActions(kArgWarningExitActions);
}

void Destroyer02Mid::UpdateP1ComeOutUnderVN(float dt)
{
    mfSubTimer += dt;
}

void Destroyer02Mid::EnterP1OutIdle(uint32_t)
{
    mfSubTimer = 0.0f;
    PlayBodyAnim(kArgOutIdleAnim, kPlayOnce, kTransitionNone, 0.0f);
    gpAPI3dObj->AddChild(kSelf, nullptr, mhCobraFocus, nullptr, muiReferenceBone);
    ActivateObject(mhCobraFocus, true);
}

void Destroyer02Mid::ExitP1OutIdle(uint32_t)
{
    gpAPIGameObj->LeaveParent(mhCobraFocus, nullptr);
    ActivateObject(mhCobraFocus, false);
}

void Destroyer02Mid::EnterP1InCobra(uint32_t)
{
    FireActions(kArgCobraEnterActions);
    // The index must be checked before it is used on the spline arguments and on maCobraAnchors.
    // Without a spline the attack is dropped, although its enter actions have already fired.
    const uint32_t best = FindBestSpline();
    if (best == kNoIndex) {
        SetSubState(STATE_P1_MOVING);
        return;
    }
    muiCobraSpline = best;
    mhSpline = gpAPIGameObj->FindGameObjFromCRC(GAMEOBJ_SPLINE, ArgArrayWord(kArgCobraSplines, best));
    const float length = mhSpline != kNoGameObjHandle ? gpAPIBSpline->GetLength(mhSpline, nullptr) : 0.0f;
    // Scales the speed to the spline's length: one twice as long as kfCobraRunLength gives 0.5. A
    // missing or empty spline gives 0 instead of a division by zero.
    mfCobraSpeedFactor = length > 0.0f ? kfCobraRunLength / length : 0.0f;
    mfSubTimer = 0.0f;
    const BUVector3 up(0.0f, 1.0f, 0.0f);
    const BUVector3 at(0.0f, 0.0f, 1.0f);
    gpAPIGameObj->SetPos(mhCobraFocus, nullptr, &up, &at, &maCobraAnchors[best]);
    ActivateObject(mhCobraFocus, true);
}

void Destroyer02Mid::EnterP1OutCobra(uint32_t)
{
    FireActions(kArgCobraExitActions);
    gpAPIGameObj->LeaveParent(mhCobraFocus, nullptr);
    ActivateObject(mhCobraFocus, false);
    mfSubTimer = 0.0f;
}

void Destroyer02Mid::ExitP1OutCobra(uint32_t)
{
    ResetHierarchy(kSelf);
}

// The boss sinks back below the arena; its animation's end picks what comes
// next.
void Destroyer02Mid::EnterP1PullBackIn(uint32_t)
{
    PlayBodyAnim(kArgPullBackAnim, kPlayDefault, kTransitionBlend, kfBlendDefault);
}

// No time limit ends this state; HandleAnimEndPhase1 does, when the pull-back cue ends. The timer
// is not reset on entry, so it runs on from the state before.
void Destroyer02Mid::UpdateP1PullBackIn(float dt)
{
    mfSubTimer += dt;
    FocusOnReferenceBone();
}

void Destroyer02Mid::EnterP1Hurt(uint32_t)
{
    PlayBodyAnim(kArgHurtAnim, kPlayDefault, kTransitionBlend, kfBlendDefault);
    mfSubTimer = 0.0f;
}

void Destroyer02Mid::UpdateP1Hurt(float dt)
{
    mfSubTimer += dt;
    FocusOnReferenceBone();
}

// Saves the laser bone's world frame and position so that ExitP1Laser can put the bone back where
// it was. The boss is armed and open to damage until then.
void Destroyer02Mid::EnterP1Laser(uint32_t)
{
    FireActions(kArgLaserEnterActions);
    BUVector3 right(1.0f, 0.0f, 0.0f), up(0.0f, 1.0f, 0.0f), at(0.0f, 0.0f, 1.0f), position(0.0f, 0.0f, 0.0f);
    gpAPI3dObj->BoneGetWorldPos(kSelf, nullptr, muiLaserBone, &right, &up, &at, &position);
    mLaserFrame.SetRow(BXMatrix3::kRightRow, right);
    mLaserFrame.SetRow(BXMatrix3::kUpRow, up);
    mLaserFrame.SetRow(BXMatrix3::kAtRow, at);
    mLaserPosition = position;
    mfLaserTimer = 0.0f;
    Invulnerable(false);
    SetGhostPhase(GHOSTS_LASER);
    muiFlags |= kFlagArmed;
}

void Destroyer02Mid::ExitP1Laser(uint32_t)
{
    muiFlags &= ~kFlagArmed;
    Invulnerable(true);
    const BUVector3 up = mLaserFrame.GetUp();
    const BUVector3 at = mLaserFrame.GetAt();
    gpAPI3dObj->BoneSetWorldPos(kSelf, nullptr, muiLaserBone, &up, &at, &mLaserPosition);
    SetGhostPhase(GHOSTS_IDLE);
}

void Destroyer02Mid::EnterP1Finale(uint32_t)
{
    WritePersistentStage(kStagePhase2);
    FireActions(kArgPhase1FinaleActions);
    gpAPILogic->SendMessage(mhCutscene, nullptr, CutscenePlayer::kMsgPlay, nullptr);
    mfSubTimer = 0.0f;
}

void Destroyer02Mid::ExitP1Finale(uint32_t)
{
    SetGhostPhase(GHOSTS_IDLE);
}

void Destroyer02Mid::HandleAnimEndPhase1(const AnimCueEnd_MsgData& end)
{
    // A cue without a resource is dropped before the comparisons, so it cannot match an animation
    // argument that resolves to no resource either.
    const ResourceHandle ended = BossUtil::EndedCue(end);
    if (ended == kNoResourceHandle)
        return;
    // With a limit of 3 and 2 laser hits, the boss idles and then moves if a weak spot was hit, or
    // goes into the cobra attack if none was. At 3 hits it idles and then enters the finale.
    if (ended == ArgAnimation(kArgPullBackAnim)) {
        ResetHierarchy(kSelf);
        if (mBank.muiLaserHits < mBank.muiLaserHitLimit)
            IdleThen(AnyWeakSpotHit() ? STATE_P1_MOVING : STATE_P1_IN_COBRA, kfPullBackIdle);
        else
            IdleThen(STATE_P1_FINALE, kfFinaleIdle);
        return;
    }
    if (ended == ArgAnimation(kArgHurtAnim) || ended == ArgAnimation(kArgScreamAnim))
        SetSubState(STATE_P1_PULL_BACK_IN);
}
