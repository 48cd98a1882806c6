/*
 * Runs the stretch of the fight in which the Saurian is pulled to a wall, pinned there, and then
 * breaks out, leaps at the hero or plays the scene that closes phase 1. Entering a moving state
 * picks the animation and stores a start and an end frame, and the Saurian is then blended between
 * them. The pull and the breakout place him in their update; the leaps and the closing scene post
 * a message to his own object, and its handler places him and picks the next state. The outcome
 * flags in mucFlags choose between leap and closing scene.
 */
#include "Gamelogic/BossesEnemy/Saurian/SaurianImmobilized.h"

#include <cmath>

#include "Engine/Animation/ANParamRecords.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIInput.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/Physic/PSBody.h"
#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Gamelogic/BaseVantor/Manager/WebRushGhost.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/BaseVantor/PC/VantorWebRush.h"
#include "Gamelogic/BossesEnemy/Saurian/AnimMoveRatio.h"
#include "Gamelogic/BossesEnemy/Saurian/Saurian.h"
#include "Gamelogic/BossesEnemy/Saurian/SaurianFightCamera.h"
#include "Gamelogic/BossesEnemy/Saurian/SaurianHeroHold.h"
#include "Gamelogic/BossesEnemy/Saurian/StateRequest.h"
#include "Gamelogic/Common/HUD/HUDButtonPrompts.h"
#include "Gamelogic/Common/HUD/HUDManager.h"
#include "Gamelogic/Common/Manager/TimeScaleManager.h"
#include "Gamelogic/Common/Util/AnimUtil.h"
#include "Gamelogic/Common/Util/PlayerData.h"

// Activate puts the body in this state and Deactivate in kFreeBodyState; the state the body had
// before is not kept.
static constexpr PSBody::ActivationState kPinnedBodyState = PSBody::kStateOutside;
static constexpr PSBody::ActivationState kFreeBodyState = PSBody::kStateActive;

static BXVector3 PinnedPosOf(GameObjHandle object)
{
    BUVector3 pos(0.0f, 0.0f, 0.0f);
    GLAPIGameObj::GetPos(object, nullptr, nullptr, nullptr, nullptr, &pos);
    return BXVector3(pos);
}

static BXMatrix3 PinnedOriOf(GameObjHandle object)
{
    BUVector3 right(1.0f, 0.0f, 0.0f), up(0.0f, 1.0f, 0.0f), at(0.0f, 0.0f, 1.0f);
    GLAPIGameObj::GetPos(object, nullptr, &right, &up, &at, nullptr);
    return VantorModule::AxesOf(right, up, at);
}

// Upright, facing along the horizontal part of dir (fallback when it has
// none).
static BXMatrix3 PinnedFacing(BXVector3 dir, const BXVector3& fallback)
{
    // For example, dir (3, 5, 4) becomes (3, 0, 4) with length 5, so at is (0.6, 0, 0.8) and right
    // is (0.8, 0, -0.6), provided 5 is above kfMinLength.
    dir.y = 0.0f;
    const float length = std::sqrt(dir.SquaredLength());
    // The length test keeps the division away from zero. The fallback goes in unchanged, so the
    // result is upright and of unit scale only if the fallback is horizontal and of unit length.
    const BXVector3 at = length > SaurianImmobilized::kfMinLength ? dir * (1.0f / length) : fallback;
    BXMatrix3 ori;
    ori.SetRow(BXMatrix3::kRightRow, BXVector3(at.z, 0.0f, -at.x));
    ori.SetRow(BXMatrix3::kUpRow, BXVector3(0.0f, 1.0f, 0.0f));
    ori.SetRow(BXMatrix3::kAtRow, at);
    return ori;
}

// Without pos only the axes are handed over, which is how the closing scene turns objects without
// choosing a place for them.
static void PinnedSetFrame(GameObjHandle object, const BXMatrix3& ori, const BXVector3* pos)
{
    const BUVector3 up = ori.GetUp();
    const BUVector3 at = ori.GetAt();
    if (pos == nullptr) {
        GLAPIGameObj::SetPos(object, nullptr, &up, &at, nullptr);
        return;
    }
    const BUVector3 where = *pos;
    GLAPIGameObj::SetPos(object, nullptr, &up, &at, &where);
}

// Each state gets a step and an enter function; only the pinned loop and the leap have an exit
// function too. The animation helper starts without an object and is replaced by the Saurian's own
// in Activate.
SaurianImmobilized::SaurianImmobilized()
    : BaseModule(STATE_COUNT, kLayerCount), mAnims(AnimTreeHelper::kOwnTree, kNoGameObjHandle)
{
    SetStateFn(STATE_SYNC_WEB_RUSH, static_cast<StepFn>(&SaurianImmobilized::UpdateSyncWebRush),
               static_cast<TransitionFn>(&SaurianImmobilized::EnterSyncWebRush), nullptr, nullptr, nullptr, nullptr,
               kNoState);
    SetStateFn(STATE_LOOP_IMMOBILIZE, static_cast<StepFn>(&SaurianImmobilized::UpdateLoopImmobilize),
               static_cast<TransitionFn>(&SaurianImmobilized::EnterLoopImmobilize),
               static_cast<TransitionFn>(&SaurianImmobilized::ExitLoopImmobilize), nullptr, nullptr, nullptr, kNoState);
    SetStateFn(STATE_VANTOR_MASH, static_cast<StepFn>(&SaurianImmobilized::UpdateVantorMash),
               static_cast<TransitionFn>(&SaurianImmobilized::EnterVantorMash), nullptr, nullptr, nullptr, nullptr,
               kNoState);
    SetStateFn(STATE_GET_OUT, static_cast<StepFn>(&SaurianImmobilized::UpdateGetOut),
               static_cast<TransitionFn>(&SaurianImmobilized::EnterGetOut), nullptr, nullptr, nullptr, nullptr,
               kNoState);
    SetStateFn(STATE_LEAP, static_cast<StepFn>(&SaurianImmobilized::UpdateLeap),
               static_cast<TransitionFn>(&SaurianImmobilized::EnterLeap),
               static_cast<TransitionFn>(&SaurianImmobilized::ExitLeap), nullptr, nullptr, nullptr, kNoState);
    SetStateFn(STATE_LEAP_OUT, static_cast<StepFn>(&SaurianImmobilized::UpdateLeapOut),
               static_cast<TransitionFn>(&SaurianImmobilized::EnterLeapOut), nullptr, nullptr, nullptr, nullptr,
               kNoState);
    SetStateFn(STATE_END_PHASE1, static_cast<StepFn>(&SaurianImmobilized::UpdateEndPhase1),
               static_cast<TransitionFn>(&SaurianImmobilized::EnterEndPhase1), nullptr, nullptr, nullptr, nullptr,
               kNoState);
    SetStateFn(STATE_WAIT_BEFORE_LEAP, static_cast<StepFn>(&SaurianImmobilized::UpdateWaitBeforeLeap),
               static_cast<TransitionFn>(&SaurianImmobilized::EnterWaitBeforeLeap), nullptr, nullptr, nullptr, nullptr,
               kNoState);
}

// The cast is unchecked, so this module may only be registered with a Saurian. HandleMessage tests
// the owner before it gets here, since a message can come without one.
Saurian& SaurianImmobilized::Owner() const
{
    BU_ASSERT(GetOwner() != nullptr, "the immobilised move runs registered with its Saurian");
    return *static_cast<Saurian*>(GetOwner());
}

const BaseArgs* SaurianImmobilized::Phase1() const
{
    return Owner().GetBlock(Saurian::BLOCK_PHASE1);
}

GameObjHandle SaurianImmobilized::FindInPhase1(uint32_t offset, GameObjectTypes_e type) const
{
    const BaseArgs* phase1 = Phase1();
    if (phase1 == nullptr)
        return kNoGameObjHandle;
    // The block holds a CRC and not a handle, so each call searches for the object anew.
    return GLAPIGameObj::FindGameObjFromCRC(type, phase1->ReadField<uint32_t>(offset, kNoGameObjHandle));
}

ResourceHandle SaurianImmobilized::Anim(uint32_t index) const
{
    return Owner().GetAnim(index);
}

// Called before the mash module is handed out and again on activation, so that mMash knows its
// owner by the time a hero runs it.
void SaurianImmobilized::RefreshFocus()
{
    Saurian& boss = Owner();
    mhFocus = FindInPhase1(Saurian::kP1FocusObject, GAMEOBJ_BASE);
    mMash.SetOwner(&boss, boss.mhSelf);
}

// The hero's tree, through the hero running the mash module.
AnimTreeHelper SaurianImmobilized::HeroAnims() const
{
    if (Vantor* hero = mMash.GetVantor())
        return hero->GetAnimTree();
    return AnimTreeHelper(AnimTreeHelper::kOwnTree, PlayerData::smPlayerInfo.mhHero);
}

// --- Messages ---------------------------------------------------------------------------------

// A web rush moving out to the focus object gets the mash module; the
// move arms itself for it unless it already runs.
uint32_t SaurianImmobilized::HandleMessage(uint32_t id, void* data)
{
    if (id != kMsgCustomModule || GetOwner() == nullptr)
        return BaseModule::HandleMessage(id, data);
    RefreshFocus();
    auto* record = static_cast<VantorWebRush::CustomModule_MsgData*>(data);
    // A rush to another object still counts as handled, but its record stays untouched and so gets
    // no module from here.
    if (record == nullptr || record->mpGhost == nullptr || mhFocus == kNoGameObjHandle ||
        record->mpGhost->Register.Object != mhFocus)
        return 1;
    // The record receives a pointer to a member, so this object has to outlive the hero's use of
    // the module.
    record->mpModule = &mMash;
    // The flag is used up by the next Activate, which then starts in STATE_WAIT_BEFORE_LEAP
    // instead of the pull. If the move is already running, kMsgStarted leads it to
    // STATE_VANTOR_MASH.
    if (Owner().GetCurrentModule(kMainLayer) != this)
        mucFlags |= kFlagArmed;
    return 1;
}

uint32_t SaurianImmobilized::HandleMessageWhenActive(uint32_t id, void* data)
{
    switch (id) {
    case Vantor_SaurianMash::kMsgStarted:
        // In the waiting state the timer picks the next state, so the start of the mash must not
        // pull the move out of it.
        if (GetCurrentState(kMainLayer) != STATE_WAIT_BEFORE_LEAP)
            SetNextState(STATE_VANTOR_MASH, kMainLayer);
        return 1;
    case kMsgPostAnimFixOri:
        // The order matters: the first call writes position and facing along the channel, the
        // second then replaces the facing inside the turn window. Swapped, the turn would be
        // overwritten.
        UpdatePostAnimLeap();
        UpdatePostFixOri();
        return 1;
    case kMsgPostAnimLeap:
        UpdatePostAnimLeap();
        return 1;
    default:
        return BaseModule::HandleMessageWhenActive(id, data);
    }
}

// --- Switching --------------------------------------------------------------------------------

void SaurianImmobilized::Activate(LogicModuleEnabled_MsgData&)
{
    Saurian& boss = Owner();
    // Clears the outcome of an earlier run, which would otherwise send UpdateGetOut or
    // UpdateWaitBeforeLeap straight to the old result. The armed flag is kept for the test below.
    mucFlags &= static_cast<uint8_t>(~(kFlagTimeOut | kFlagSuccess));
    mAnims = boss.mAnimHelper;
    mFloat.Start(boss.mhSelf);
    if (gpAPIPhysic != nullptr)
        gpAPIPhysic->SetBodyActivationState(boss.mhSelf, nullptr, kPinnedBodyState);
    if ((mucFlags & kFlagArmed) != 0) {
        mucFlags &= static_cast<uint8_t>(~kFlagArmed);
        SetNextState(STATE_WAIT_BEFORE_LEAP, kMainLayer);
    } else {
        SetNextState(STATE_SYNC_WEB_RUSH, kMainLayer);
    }
    RefreshFocus();
}

void SaurianImmobilized::Deactivate(LogicModuleDisabled_MsgData&)
{
    const GameObjHandle boss = Owner().mhSelf;
    // Gives back what mFloat.Start saved in Activate; without that call it would write whatever
    // the members last held.
    mFloat.End(boss);
    if (gpAPIPhysic != nullptr)
        gpAPIPhysic->SetBodyActivationState(boss, nullptr, kFreeBodyState);
}

// Full health, the state machine stopped, event 20 over.
void SaurianImmobilized::End()
{
    Saurian& boss = Owner();
    boss.mHealth.muiCurrent = boss.mHealth.muiMaximum;
    SetNextState(kFirstSpecialState, kMainLayer);
    boss.CatchEventEnd(Saurian::kEventPhaseMove);
}

// --- Moves ------------------------------------------------------------------------------------

void SaurianImmobilized::PlaySaurian(uint32_t index, uint32_t flags, uint8_t transition, float blend)
{
    mAnims.Play(Saurian::kSaurianLayer, SaurianHeroHold::Play(Anim(index), flags, transition, blend));
}

void SaurianImmobilized::ReadWindow(uint32_t index, float& start, float& end) const
{
    // With no animation both ends stay 0, and MoveAlongWindow then gives ratio 1 from time 0 on,
    // so the Saurian stands at the end frame at once.
    start = 0.0f;
    end = 0.0f;
    const ResourceHandle anim = Anim(index);
    if (anim != kNoResourceHandle)
        AnimUtil::GetAnimTimer(anim, kEventWindow, start, end);
}

void SaurianImmobilized::ReadChannel(uint32_t index)
{
    // An index of -1 marks a missing channel, and UpdatePostAnimLeap then moves by plain animation
    // progress. The last sample stays 0 in that case, so the leap ends exactly at the hero's
    // position.
    miChannel = -1;
    mfChannelFirst = 0.0f;
    mfChannelLast = 0.0f;
    mChannel = AnimChannelHelper();
    const ResourceHandle channels = Owner().GetAnimChannel(index);
    if (channels == kNoResourceHandle)
        return;
    mChannel.Initialize(channels);
    miChannel = mChannel.FindIndexById(kMoveChannel);
    if (miChannel < 0)
        return;
    mfChannelFirst = mChannel.GetByIndexFromTime(miChannel, 0.0f);
    mfChannelLast = mChannel.GetByIndexFromTime(miChannel, mChannel.GetDuration());
}

// Takes the Saurian's present frame as the start of the next blend. EnterGetOut and EnterLeap work
// out their end frame from mStartPos, so they must call this first.
void SaurianImmobilized::StartFromSaurian()
{
    const GameObjHandle boss = Owner().mhSelf;
    mStartPos = PinnedPosOf(boss);
    mStartOri = PinnedOriOf(boss);
}

float SaurianImmobilized::SaurianTime()
{
    return mAnims.GetTime(Saurian::kSaurianLayer);
}

bool SaurianImmobilized::SaurianAnimEnded()
{
    return AnimMoveRatio::Progress(SaurianTime(), mAnims.GetDuration(Saurian::kSaurianLayer)) >= 1.0f;
}

void SaurianImmobilized::MoveAlongWindow()
{
    const float time = SaurianTime();
    // Before the window the ratio is 0, after it 1. With a window from 0.5 to 1.5, time 0.75 gives
    // 0.25, so a move from x 2 to x 6 stands at 3. The division is reached only when start <= time
    // < end, so the divisor is above zero.
    float ratio = 1.0f;
    if (time < mfWindowStart)
        ratio = 0.0f;
    else if (time < mfWindowEnd)
        ratio = (time - mfWindowStart) / (mfWindowEnd - mfWindowStart);
    const BXVector3 pos = mStartPos + (mEndPos - mStartPos) * ratio;
    BXMatrix3 ori;
    ori.Slerp(mStartOri, mEndOri, ratio);
    const GameObjHandle boss = Owner().mhSelf;
    PinnedSetFrame(boss, ori, &pos);
    // The frame is set directly, so leftover velocity would carry the body away from it.
    SaurianFloat::StopMoving(boss);
}

// The move along the channel of the running leap or closing scene; its end
// leads on.
void SaurianImmobilized::UpdatePostAnimLeap()
{
    // The message comes through the queue and may arrive when another state is running; the stored
    // frames then belong to something else.
    const uint32_t state = GetCurrentState(kMainLayer);
    if (state != STATE_LEAP && state != STATE_LEAP_OUT && state != STATE_END_PHASE1)
        return;
    const float progress = AnimMoveRatio::Progress(SaurianTime(), mAnims.GetDuration(Saurian::kSaurianLayer));
    float ratio = progress;
    if (miChannel >= 0) {
        // Progress is scaled to the channel's own duration, so the channel need not be as long as
        // the animation: progress 0.5 in a channel of 2 seconds samples at 1 second.
        const float sample = mChannel.GetByIndexFromTime(miChannel, progress * mChannel.GetDuration());
        ratio = AnimMoveRatio::Channel(sample, mfChannelFirst, mfChannelLast, progress);
    }
    const BXVector3 pos = mStartPos + (mEndPos - mStartPos) * ratio;
    BXMatrix3 ori;
    ori.Slerp(mStartOri, mEndOri, ratio);
    PinnedSetFrame(Owner().mhSelf, ori, &pos);
    // The message is posted on each step, so once the animation is over it can arrive again before
    // the requested state is entered. The pending test keeps the ending from running twice.
    if (progress < 1.0f || StateRequest::IsPending(*this, kMainLayer))
        return;
    if (state == STATE_LEAP) {
        HUDManager::RemoveContextualAction(kContextualPriority);
        SetNextState(STATE_LEAP_OUT, kMainLayer);
        return;
    }
    if (state == STATE_LEAP_OUT) {
        mMash.SetFlag(Vantor_SaurianMash::kFlagLeapToGround);
        End();
        return;
    }
    // The flag tells the mash module which way the scene went. End comes before GotoPhase2, so the
    // health is full and the event closed when phase 2 begins.
    mMash.SetFlag(Vantor_SaurianMash::kFlagLeapOntoBack);
    End();
    Owner().GotoPhase2();
}

// The closing scene's facing: within its window from the end frame to the
// final one, after it the final one, for the Saurian, the antidote and the
// hero.
void SaurianImmobilized::UpdatePostFixOri()
{
    if (GetCurrentState(kMainLayer) != STATE_END_PHASE1)
        return;
    const float time = SaurianTime();
    // Before the window the facing set by UpdatePostAnimLeap stands.
    if (time < mfEndWindowStart)
        return;
    BXMatrix3 ori = mFinalOri;
    // With a window from 2 to 4, time 3 gives 0.5, halfway between the two facings. As in
    // MoveAlongWindow, the divisor cannot be zero here.
    if (time < mfEndWindowEnd)
        ori.Slerp(mEndOri, mFinalOri, (time - mfEndWindowStart) / (mfEndWindowEnd - mfEndWindowStart));
    PinnedSetFrame(Owner().mhSelf, ori, nullptr);
    PinnedSetFrame(mhAntidote, ori, nullptr);
    PinnedSetFrame(PlayerData::smPlayerInfo.mhHero, ori, nullptr);
}

// --- The pull against the wall ----------------------------------------------------------------

void SaurianImmobilized::DetectWall()
{
    const GameObjHandle boss = Owner().mhSelf;
    const BXVector3 pos = PinnedPosOf(boss);
    const BXVector3 front = PinnedOriOf(boss).GetAt();
    PSRayIntersectionIn ray;
    ray.start = pos + BXVector3(0.0f, kfRayLift, 0.0f);
    // The negative factor sends the ray out behind the Saurian, since he is pulled backwards to
    // the wall.
    ray.rayVector = front * -kfRayLength;
    // The ray starts at the Saurian's own position, so his body could otherwise be the first thing
    // it meets.
    ray.ignoredObject = boss;
    PSRayIntersectionOut out;
    if (gpAPIPhysic != nullptr && gpAPIPhysic->RayIntersect(ray, out) != 0) {
        mWallPoint = BXVector3(out.point);
        mWallNormal = BXVector3(out.normal);
    } else {
        mWallPoint = pos + front * kfWallOffset;
        mWallNormal = front;
    }
    mWallPoint.y -= kfRayLift;
    // He ends up facing along the wall's normal, away from it, and upright even when the wall
    // leans.
    mEndOri = PinnedFacing(mWallNormal, front);
    // Keeps him kfWallOffset in front of the wall point. With an offset of 2, a point at x 10 and
    // a normal along +x, he would stand at x 12.
    mEndPos = mWallPoint + mEndOri.GetAt() * kfWallOffset;
}

void SaurianImmobilized::EnterSyncWebRush(uint32_t)
{
    // DetectWall supplies the end frame and StartFromSaurian the start frame; UpdateSyncWebRush
    // needs both, and the window, from its first step.
    DetectWall();
    PlaySaurian(kAnimPull, AnimCueParams::kHold, AnimCueParams::kTransitionBlendEnded, kfBlend);
    ReadWindow(kAnimPull, mfWindowStart, mfWindowEnd);
    StartFromSaurian();
}

void SaurianImmobilized::UpdateSyncWebRush(float)
{
    MoveAlongWindow();
    if (SaurianAnimEnded())
        SetNextState(STATE_LOOP_IMMOBILIZE, kMainLayer);
}

void SaurianImmobilized::EnterLoopImmobilize(uint32_t)
{
    // Undoes the last step of DetectWall to get the wall point back, because the pinned loop is
    // placed at the wall and not at the offset position.
    const BXVector3 wall = mEndPos - mEndOri.GetAt() * kfWallOffset;
    mAnims.PlayAndMove(
        Saurian::kSaurianLayer,
        SaurianHeroHold::Play(Anim(kAnimPinned), AnimCueParams::kLoop, AnimCueParams::kTransitionBlendEnded, kfBlend),
        wall, mEndOri, false, nullptr, 0);
    mfTimer = 0.0f;
    Owner().SetFocusTarget(Saurian::FOCUS_PHASE1_OBJECT);
}

void SaurianImmobilized::UpdateLoopImmobilize(float dt)
{
    mfTimer += dt;
    const BaseArgs* phase1 = Phase1();
    const float pinned = phase1 != nullptr ? phase1->ReadField<float>(Saurian::kP1PinnedTime, 0.0f) : 0.0f;
    // Without the phase block the limit is 0, so the first step with a positive dt already leads
    // to the breakout.
    if (mfTimer > pinned)
        SetNextState(STATE_GET_OUT, kMainLayer);
}

void SaurianImmobilized::ExitLoopImmobilize(uint32_t) {}

// Nothing is played on entry, so the Saurian's animation from the state before goes on during the
// mash.
void SaurianImmobilized::EnterVantorMash(uint32_t) {}

void SaurianImmobilized::UpdateVantorMash(float)
{
    // Both outcomes lead through the same breakout; UpdateGetOut tells them apart afterwards.
    if ((mucFlags & (kFlagTimeOut | kFlagSuccess)) != 0)
        SetNextState(STATE_GET_OUT, kMainLayer);
}

// --- Getting out ------------------------------------------------------------------------------

void SaurianImmobilized::EnterGetOut(uint32_t)
{
    Owner().SetFocusTarget(Saurian::FOCUS_POINT_OF_INTEREST);
    PlaySaurian(kAnimGetOut, AnimCueParams::kHold, AnimCueParams::kTransitionBlendEnded, kfBlend);
    ReadWindow(kAnimGetOut, mfWindowStart, mfWindowEnd);
    StartFromSaurian();
    // Start and end position are the same, so during the window he only turns towards the hero. If
    // the hero is straight above or below, he keeps his own facing.
    mEndPos = mStartPos;
    mEndOri = PinnedFacing(PinnedPosOf(PlayerData::smPlayerInfo.mhHero) - mStartPos, mStartOri.GetAt());
}

void SaurianImmobilized::UpdateGetOut(float)
{
    MoveAlongWindow();
    if (!SaurianAnimEnded())
        return;
    // The animation ends one step further forward, so the tree is moved by that step before the
    // next state reads the Saurian's frame.
    mEndPos = mEndPos + mEndOri.GetAt() * kfGetOutStep;
    mAnims.PauseAndMove(Saurian::kSaurianLayer, mEndPos, mEndOri, false, nullptr, 0);
    // Success is tested first and wins if both flags are set.
    if ((mucFlags & kFlagSuccess) != 0) {
        mMash.SetFlag(Vantor_SaurianMash::kFlagLeave);
        SetNextState(STATE_END_PHASE1, kMainLayer);
        return;
    }
    if ((mucFlags & kFlagTimeOut) != 0) {
        mMash.SetFlag(Vantor_SaurianMash::kFlagLeave);
        SetNextState(STATE_LEAP, kMainLayer);
        return;
    }
    // Neither flag is set when the pinned time ran out without a mash, so no scene follows and the
    // move simply ends.
    End();
}

void SaurianImmobilized::EnterWaitBeforeLeap(uint32_t)
{
    mfTimer = kfWaitBeforeLeap;
}

void SaurianImmobilized::UpdateWaitBeforeLeap(float dt)
{
    mfTimer -= dt;
    if (mfTimer > 0.0f)
        return;
    mMash.SetFlag(Vantor_SaurianMash::kFlagLeave);
    // Only success leads to the closing scene; a time-out and a mash still undecided when the wait
    // is over both lead to the leap.
    SetNextState((mucFlags & kFlagSuccess) != 0 ? STATE_END_PHASE1 : STATE_LEAP, kMainLayer);
}

// --- The leap at the hero ---------------------------------------------------------------------

void SaurianImmobilized::EnterLeap(uint32_t)
{
    mhCamera = SaurianFightCamera::Find();
    SaurianFightCamera::Register(mhCamera);
    SaurianFightCamera::Step(mhCamera, true);
    const AnimCuePlayParams heroPlay = SaurianHeroHold::Play(Anim(kAnimHeroLeap), AnimCueParams::kHold,
                                                             AnimCueParams::kTransitionBlendEnded, kfLeapBlend);
    HeroAnims().Play(Saurian::kHeroLayer, heroPlay);
    PlaySaurian(kAnimLeap, AnimCueParams::kHold, AnimCueParams::kTransitionBlendEnded, kfLeapBlend);
    // Has to come before the end position is worked out, which uses the channel's last sample as a
    // distance.
    ReadChannel(kAnimLeap);
    StartFromSaurian();
    const GameObjHandle hero = PlayerData::smPlayerInfo.mhHero;
    mEndOri = PinnedOriOf(hero);
    mEndPos = PinnedPosOf(hero);
    const BXVector3 toSaurian = mStartPos - mEndPos;
    const float length = std::sqrt(toSaurian.SquaredLength());
    // Stops the leap short of the hero, on the Saurian's side. With the hero at x 0, the Saurian
    // at x 10 and a last sample of 2, the end is x 2. When the two almost coincide, the division
    // is skipped and the hero's position stays the end.
    if (length >= kfMinLength)
        mEndPos = mEndPos + toSaurian * (mfChannelLast / length);
    // The answer of an earlier leap would otherwise keep the prompt from showing and decide this
    // one.
    mucFlags &= static_cast<uint8_t>(~(kFlagRightButton | kFlagWrongButton));
}

// The four buttons of this frame, in table order: the right one answers
// right, another wrong; a wrong press of the first is forgiven, and a wrong
// press beats a right one.
void SaurianImmobilized::ReadAnswer()
{
    if (gpAPIInput == nullptr)
        return;
    const BaseArgs* phase1 = Phase1();
    const uint32_t right = phase1 != nullptr ? phase1->ReadField<uint32_t>(Saurian::kP1RightButton, 0) : 0;
    // A button number outside the table falls back to the first entry, so the index is always
    // valid.
    const uint32_t rightIndex = right < Saurian::kMashInputCount ? right : 0;
    // With entry 2 as the right one, pressing 0 and 2 counts as right, while pressing 2 and 3 sets
    // both flags and ends as wrong.
    for (uint32_t i = 0; i < Saurian::kMashInputCount; ++i) {
        if (!gpAPIInput->IsInputDown(Saurian::smkMashInputToLogicInputTable[i], Saurian::kPlayerInputMask))
            continue;
        if (i == rightIndex)
            mucFlags |= kFlagRightButton;
        else if (i != 0)
            mucFlags |= kFlagWrongButton;
    }
    // Leaves at most one of the two flags set, so EnterLeapOut needs to test only the right one.
    if ((mucFlags & kFlagWrongButton) != 0)
        mucFlags &= static_cast<uint8_t>(~kFlagRightButton);
}

void SaurianImmobilized::UpdateLeap(float)
{
    const Saurian& boss = Owner();
    SaurianFloat::StopMoving(boss.mhSelf);
    const uint8_t answered = kFlagRightButton | kFlagWrongButton;
    // The prompt is added again on each step after kfPromptTime until an answer is in; from then
    // on the buttons are no longer read, so the first answer stands.
    if (SaurianTime() > kfPromptTime && (mucFlags & answered) == 0) {
        HUDButtonPromptData prompt;
        prompt.priority = kPromptPriority;
        prompt.kind = HUDButtonPrompts::KIND_PUSH;
        prompt.text = HUDButtonPrompts::FindStringFromCRC(kPromptText);
        prompt.secondText = HUDButtonPrompts::FindStringFromCRC(kPromptSecondText);
        HUDButtonPrompts::AddAction(prompt);
        ReadAnswer();
        if ((mucFlags & answered) != 0) {
            HUDButtonPrompts::RemoveAction(kPromptPriority);
            TimeScaleManager::StopTimeScale(boss.mhSelf, kfTimeScaleBlend);
        }
    }
    // The update only stops the body; the placing and the change to STATE_LEAP_OUT happen in
    // UpdatePostAnimLeap when this message arrives.
    if (gpAPILogic != nullptr)
        gpAPILogic->PostMessage(boss.mhSelf, nullptr, kMsgPostAnimLeap, nullptr, 0, ENGINE_STATE_FLUSH_PHASE_1);
}

void SaurianImmobilized::ExitLeap(uint32_t)
{
    // Covers a leap that ends without an answer, where UpdateLeap has not taken the prompt away.
    HUDButtonPrompts::RemoveAction(kPromptPriority);
}

void SaurianImmobilized::EnterLeapOut(uint32_t)
{
    // No answer at all counts as a wrong one, since only the right flag is looked at.
    const bool right = (mucFlags & kFlagRightButton) != 0;
    const uint32_t saurianAnim = right ? kAnimLeapOutRight : kAnimLeapOutWrong;
    HeroAnims().Play(Saurian::kHeroLayer,
                     SaurianHeroHold::Play(Anim(right ? kAnimHeroLeapOutRight : kAnimHeroLeapOutWrong),
                                           AnimCueParams::kHold, 0, 0.0f));
    PlaySaurian(saurianAnim, AnimCueParams::kHold, 0, 0.0f);
    ReadChannel(saurianAnim);
    // Carries on from the planned end of the leap. Both copies must be made before the end frame
    // is overwritten with the hero's present one.
    mStartPos = mEndPos;
    mStartOri = mEndOri;
    const GameObjHandle hero = PlayerData::smPlayerInfo.mhHero;
    mEndOri = PinnedOriOf(hero);
    mEndPos = PinnedPosOf(hero);
}

void SaurianImmobilized::UpdateLeapOut(float)
{
    const GameObjHandle boss = Owner().mhSelf;
    SaurianFloat::StopMoving(boss);
    if (gpAPILogic != nullptr)
        gpAPILogic->PostMessage(boss, nullptr, kMsgPostAnimLeap, nullptr, 0, ENGINE_STATE_FLUSH_PHASE_1);
}

// --- The closing scene of phase 1 -------------------------------------------------------------

void SaurianImmobilized::EnterEndPhase1(uint32_t)
{
    const GameObjHandle hero = PlayerData::smPlayerInfo.mhHero;
    const BXVector3 heroPos = PinnedPosOf(hero);
    const BXMatrix3 heroOri = PinnedOriOf(hero);
    mhAntidote = FindInPhase1(Saurian::kP1Antidote, GAMEOBJ_3DOBJ);
    mhSecond = FindInPhase1(Saurian::kP1ClosingObject, GAMEOBJ_3DOBJ);
    // The antidote is put into the hero's frame before it is activated, so it does not show up at
    // its old place first.
    PinnedSetFrame(mhAntidote, heroOri, &heroPos);
    GLAPIGameObj::Activate(mhAntidote, nullptr, GLAPIGameObj::kActivateOn);
    HeroAnims().Play(Saurian::kHeroLayer, SaurianHeroHold::Play(Anim(kAnimEndHero), AnimCueParams::kHold, 0, 0.0f));
    AnimTreeHelper(AnimTreeHelper::kOwnTree, mhAntidote)
        .Play(Saurian::kObjectLayer, SaurianHeroHold::Play(Anim(kAnimEndAntidote), AnimCueParams::kHold, 0, 0.0f));
    AnimTreeHelper(AnimTreeHelper::kOwnTree, mhSecond)
        .Play(Saurian::kObjectLayer, SaurianHeroHold::Play(Anim(kAnimEndSecond), AnimCueParams::kHold, 0, 0.0f));
    PlaySaurian(kAnimEndSaurian, AnimCueParams::kHold, 0, 0.0f);
    ReadChannel(kAnimEndSaurian);
    // The channel drives the move to the hero's frame and the window the later turn to mFinalOri,
    // so the two can overlap.
    ReadWindow(kAnimEndSaurian, mfEndWindowStart, mfEndWindowEnd);
    StartFromSaurian();
    mEndPos = heroPos;
    mEndOri = heroOri;
    // Faces away from the second object: with the hero at x 5 and the object at x 1, the direction
    // is +x. If they share a place on the ground, the hero's facing is kept.
    mFinalOri = PinnedFacing(mEndPos - PinnedPosOf(mhSecond), heroOri.GetAt());
}

void SaurianImmobilized::UpdateEndPhase1(float)
{
    const GameObjHandle boss = Owner().mhSelf;
    SaurianFloat::StopMoving(boss);
    // Posts the other message, whose handler places the Saurian and then turns him, the antidote
    // and the hero.
    if (gpAPILogic != nullptr)
        gpAPILogic->PostMessage(boss, nullptr, kMsgPostAnimFixOri, nullptr, 0, ENGINE_STATE_FLUSH_PHASE_1);
}
