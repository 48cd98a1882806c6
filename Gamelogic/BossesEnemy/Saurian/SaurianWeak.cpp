/*
 * Runs the Saurian's weak phase: it idles, flips away along a spline when the hero comes near or a
 * web shot is noted, and at the end of the weak time refills its health and finishes the phase
 * move. Activate looks up the spline and the second object and starts the float and the timer;
 * Deactivate undoes what has to be undone. Idle and evade alternate, with mucDirection carrying
 * the travel direction from one flip to the next, and the flip left playing tells idle which
 * landing to use. A scripted rush breaks off either state and hands over to the immobilised move.
 */
#include "Gamelogic/BossesEnemy/Saurian/SaurianWeak.h"

#include <algorithm>
#include <cmath>

#include "Engine/Animation/ANParamRecords.h"
#include "Engine/GameLogic/GLAPIBSpline.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Gamelogic/BaseGameplay/Manager/CombatTableManager.h"
#include "Gamelogic/BaseGameplay/Objects/WebshotTargetModule.h"
#include "Gamelogic/BaseVantor/PC/VantorModule.h"
#include "Gamelogic/BossesEnemy/Saurian/AnimMoveRatio.h"
#include "Gamelogic/BossesEnemy/Saurian/Saurian.h"
#include "Gamelogic/BossesEnemy/Saurian/SaurianHeroHold.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/Math/MathUtil.h"

static BXVector3 WeakPosOf(GameObjHandle object)
{
    BUVector3 pos(0.0f, 0.0f, 0.0f);
    GLAPIGameObj::GetPos(object, nullptr, nullptr, nullptr, nullptr, &pos);
    return BXVector3(pos);
}

static void WeakTellCombatTable(uint32_t id, GameObjHandle boss)
{
    if (gpAPILogic != nullptr)
        gpAPILogic->PostMessage(CombatTableManager::smhCombatTableManager, nullptr, id, &boss, sizeof(boss),
                                ENGINE_STATE_CURRENT_PHASE);
}

SaurianWeak::SaurianWeak() : BaseModule(STATE_COUNT, kLayerCount), mAnims(AnimTreeHelper::kOwnTree, kNoGameObjHandle)
{
    SetStateFn(STATE_IDLE, static_cast<StepFn>(&SaurianWeak::UpdateIdle),
               static_cast<TransitionFn>(&SaurianWeak::EnterIdle), static_cast<TransitionFn>(&SaurianWeak::ExitIdle),
               nullptr, nullptr, nullptr, kNoState);
    SetStateFn(STATE_EVADE, static_cast<StepFn>(&SaurianWeak::UpdateEvade),
               static_cast<TransitionFn>(&SaurianWeak::EnterEvade), nullptr, nullptr, nullptr, nullptr, kNoState);
    SetStateFn(STATE_REGEN_FINISH, static_cast<StepFn>(&SaurianWeak::UpdateRegenFinish),
               static_cast<TransitionFn>(&SaurianWeak::EnterRegenFinish), nullptr, nullptr, nullptr, nullptr, kNoState);
}

Saurian& SaurianWeak::Owner() const
{
    // The cast below is unchecked, so this module may be registered only with a Saurian.
    BU_ASSERT(GetOwner() != nullptr, "the weak move runs registered with its Saurian");
    return *static_cast<Saurian*>(GetOwner());
}

const BaseArgs* SaurianWeak::Phase1() const
{
    return Owner().GetBlock(Saurian::BLOCK_PHASE1);
}

ResourceHandle SaurianWeak::Anim(uint32_t index) const
{
    return Owner().GetAnim(index);
}

// --- Switching --------------------------------------------------------------------------------

void SaurianWeak::Activate(LogicModuleEnabled_MsgData&)
{
    Saurian& boss = Owner();
    const BaseArgs* phase1 = Phase1();
    const uint32_t second =
        phase1 != nullptr ? phase1->ReadField<uint32_t>(Saurian::kP1SecondObject, kNoGameObjHandle) : kNoGameObjHandle;
    mhSecondObject = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_BASE, second);
    // Switched on for the length of the weak move; Deactivate switches it off through the same
    // stored handle.
    GLAPIGameObj::Activate(mhSecondObject, nullptr, GLAPIGameObj::kActivateOn);
    // The constructor could only build a helper without an object, so the Saurian's own must be
    // taken over before a state plays anything.
    mAnims = boss.mAnimHelper;
    const uint32_t spline =
        phase1 != nullptr ? phase1->ReadField<uint32_t>(Saurian::kP1FleeSpline, kNoGameObjHandle) : kNoGameObjHandle;
    mhSpline = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_SPLINE, spline);
    mFloat.Start(boss.mhSelf);
    // The only place the timer is reset. Idle and evade both add to it, so time spent flipping
    // uses up the weak time too.
    mfTimer = 0.0f;
    SetNextState(STATE_IDLE, kMainLayer);
    WeakTellCombatTable(CombatTableManager::kMsgNotTargetable, boss.mhSelf);
    // The registration is renewed, not just dropped: the Saurian remains a webshot target while
    // the combat table treats it as not targetable.
    WebshotTargetModule::UnregisterTarget(boss.mhSelf);
    WebshotTargetModule::RegisterTarget(boss.mhSelf);
}

void SaurianWeak::Deactivate(LogicModuleDisabled_MsgData&)
{
    const GameObjHandle boss = Owner().mhSelf;
    // Pairs with the Start in Activate, so each activation has to be followed by a deactivation.
    mFloat.End(boss);
    WebshotTargetModule::UnregisterTarget(boss);
    WeakTellCombatTable(CombatTableManager::kMsgTargetable, boss);
    WebshotTargetModule::RegisterTarget(boss);
    GLAPIGameObj::Activate(mhSecondObject, nullptr, GLAPIGameObj::kActivateOffUnregister);
}

uint32_t SaurianWeak::HandleMessageWhenActive(uint32_t id, void* data)
{
    switch (id) {
    case kMsgScriptedRush: {
        Saurian& boss = Owner();
        // The module leaves its own states first, then the immobilised move is queued for the main
        // layer, so the two do not both drive the Saurian.
        SetNextState(kFirstSpecialState, kMainLayer);
        boss.SetNextModule(&boss.mImmobilized, kMainLayer);
        return 1;
    }
    case kMsgAnimEnd:
        return HandleAnimEnd(static_cast<AnimCueEnd_MsgData*>(data));
    default:
        return BaseModule::HandleMessageWhenActive(id, data);
    }
}

// Every animation that ends is followed by the idle one.
uint32_t SaurianWeak::HandleAnimEnd(AnimCueEnd_MsgData* end)
{
    if (end == nullptr)
        return 1;
    end->muiNextCue = Anim(kAnimIdle);
    // Idle is not played as a loop: it asks for a notice at its end, and that notice leads back
    // here and starts it again.
    end->muiFlags = AnimCueParams::kNotifyEnd;
    end->mucTransition = AnimCueParams::kTransitionBlendEnded;
    end->mfTransitionTime = kfIdleBlend;
    return 1;
}

// --- Idle -------------------------------------------------------------------------------------

void SaurianWeak::EnterIdle(uint32_t)
{
    // The flip is held at its end, so after an evade it is still the playing cue and tells which
    // landing fits. The tests against an empty handle keep a silent layer from matching a flip
    // that has no table entry.
    const unsigned int playing = mAnims.GetPlaying(Saurian::kSaurianLayer);
    uint32_t landing = kAnimIdle;
    if (playing != kNoResourceHandle && playing == Anim(kAnimFlipBack))
        landing = kAnimLandBack;
    else if (playing != kNoResourceHandle && playing == Anim(kAnimFlipForward))
        landing = kAnimLandForward;
    // The landing requests an end notice as well, which is how HandleAnimEnd brings in the idle
    // animation after it.
    mAnims.Play(Saurian::kSaurianLayer, SaurianHeroHold::Play(Anim(landing), AnimCueParams::kNotifyEnd,
                                                              AnimCueParams::kTransitionBlendEnded, kfIdleBlend));
    Owner().mbHeadTracking = 1;
}

void SaurianWeak::UpdateIdle(float dt)
{
    mfTimer += dt;
    const BaseArgs* phase1 = Phase1();
    // Without a phase-1 block the weak time is zero and the first idle update already ends the
    // move.
    const float weakTime = phase1 != nullptr ? phase1->ReadField<float>(Saurian::kP1WeakTime, 0.0f) : 0.0f;
    // Checked before the evade test, so a hero who stays close cannot prolong the weak time. It is
    // checked only in idle, so a flip in progress when the time runs out is completed first.
    if (mfTimer >= weakTime) {
        SetNextState(STATE_REGEN_FINISH, kMainLayer);
        return;
    }
    const BXVector3 gap = WeakPosOf(PlayerData::smPlayerInfo.mhHero) - WeakPosOf(Owner().mhSelf);
    if (mucWebShot != 0 || gap.SquaredLength() < kfKeepAwaySq)
        SetNextState(STATE_EVADE, kMainLayer);
}

void SaurianWeak::ExitIdle(uint32_t)
{
    // Head tracking belongs to idle alone; the flip turns the whole body itself.
    Owner().mbHeadTracking = 0;
}

// --- The flip ---------------------------------------------------------------------------------

BXVector3 SaurianWeak::SplinePos(float distance, float length, BXVector3* dir) const
{
    // The direction starts as forward, so callers get a usable one even without the spline
    // interface.
    BUVector3 pos(0.0f, 0.0f, 0.0f), along(0.0f, 0.0f, 1.0f);
    // Callers may pass a distance beyond either end; the upper limit is a share of the length, not
    // the full length.
    if (gpAPIBSpline != nullptr)
        gpAPIBSpline->GetPosAtDistance(mhSpline, nullptr, std::clamp(distance, 0.0f, kfSplineEndRatio * length), &pos,
                                       &along, nullptr);
    if (dir != nullptr)
        *dir = BXVector3(along);
    return BXVector3(pos);
}

// Steps of 7.5 along the spline from the Saurian's nearest point, turning
// back at its ends, and on while the point is within 10 of the hero; the
// walk away from him stops after as many steps as the spline holds, at the
// last point reached. A little aside of the spline, facing the hero.
void SaurianWeak::FindEvadeTarget()
{
    const float length =
        gpAPIBSpline != nullptr && mhSpline != kNoGameObjHandle ? gpAPIBSpline->GetLength(mhSpline, nullptr) : 0.0f;
    // Without a usable spline the target is the start itself, so the Saurian flips on the spot.
    if (!(length > 0.0f)) {
        mEndPos = mStartPos;
        mEndOri = mStartOri;
        return;
    }
    const BXVector3 hero = WeakPosOf(PlayerData::smPlayerInfo.mhHero);
    auto nearHero = [&hero](const BXVector3& p) { return (p - hero).SquaredLength() < kfKeepAwaySq; };

    // The nearest point comes back as a share of the spline, and the length turns it into a
    // distance.
    const float start = gpAPIBSpline->GetNearestPoint(mhSpline, nullptr, 0, mStartPos, nullptr, nullptr) * length;
    float step = mucDirection != 0 ? kfFlipStep : -kfFlipStep;
    // With a length of 30 and a start at 5, a backward step would reach -2.5, so the step becomes
    // +7.5 and the first candidate lies at 12.5. The direction bit must turn along with the step,
    // because EnterEvade picks the flip animation from it.
    if (start + step >= length || start + step <= 0.0f) {
        step = -step;
        mucDirection ^= 1;
    }
    float distance = start + step;
    BXVector3 point = SplinePos(distance, length, nullptr);
    while (nearHero(point)) {
        distance += step;
        if (distance <= 0.0f || distance >= length) {
            // Takes back the step that left the spline, so distance again matches point, which was
            // not updated. The walk below then sets off the other way from there.
            distance -= step;
            step = -step;
            mucDirection ^= 1;
            break;
        }
        point = SplinePos(distance, length, nullptr);
    }
    // The limit is needed because the clamp can pin the distance near an end while the hero stands
    // there, and the loop would never finish. A length of 30 allows 4 + 1 = 5 steps.
    const uint32_t most = static_cast<uint32_t>(std::ceil(length / kfFlipStep)) + 1;
    for (uint32_t i = 0; i < most && nearHero(point); ++i) {
        distance = std::clamp(distance + step, kfSplineMargin, length - kfSplineMargin);
        point = SplinePos(distance, length, nullptr);
    }

    BXVector3 side;
    SplinePos(distance, length, &side);
    side.y = 0.0f;
    const float sideLength = std::sqrt(side.SquaredLength());
    // A spline running straight up or down has no horizontal direction, so a fixed one stands in.
    side = sideLength < kfMinLength ? BXVector3(0.0f, 0.0f, 1.0f) : side * (1.0f / sideLength);
    // A quarter turn in the ground plane: a spline heading (0, 0, 1) gives the side (1, 0, 0).
    side = BXVector3(side.z, 0.0f, -side.x);
    // The random draw varies the landing spot, so repeated flips to the same spline point need not
    // end in the same place.
    const float draw = static_cast<float>(MathUtil::smRandGen.Rand()) / kfRandTop;
    point = point + side * (kfSideSpread * draw);

    BXVector3 front = hero - point;
    front.y = 0.0f;
    const float frontLength = std::sqrt(front.SquaredLength());
    // If the hero is right above or below the point there is no direction to face, and the start
    // facing is kept.
    front = frontLength < kfMinLength ? mStartOri.GetAt() : front * (1.0f / frontLength);
    mEndPos = point;
    mEndOri.SetRow(BXMatrix3::kRightRow, BXVector3(front.z, 0.0f, -front.x));
    mEndOri.SetRow(BXMatrix3::kUpRow, BXVector3(0.0f, 1.0f, 0.0f));
    mEndOri.SetRow(BXMatrix3::kAtRow, front);
}

void SaurianWeak::EnterEvade(uint32_t)
{
    // Clearing the mark on entry makes one web shot cause one flip; a mark set during the flip
    // triggers another after the return to idle.
    mucWebShot = 0;
    const GameObjHandle boss = Owner().mhSelf;
    BUVector3 right(1.0f, 0.0f, 0.0f), up(0.0f, 1.0f, 0.0f), at(0.0f, 0.0f, 1.0f), pos(0.0f, 0.0f, 0.0f);
    GLAPIGameObj::GetPos(boss, nullptr, &right, &up, &at, &pos);
    mStartPos = BXVector3(pos);
    mStartOri = VantorModule::AxesOf(right, up, at);
    // Must come before mucDirection is read, since the search may reverse it.
    FindEvadeTarget();

    const bool forward = mucDirection != 0;
    const uint32_t flip = forward ? kAnimFlipForward : kAnimFlipBack;
    // Played with hold and no end notice, so HandleAnimEnd does not swap in idle before EnterIdle
    // has seen which flip was playing.
    mAnims.Play(Saurian::kSaurianLayer, SaurianHeroHold::Play(Anim(flip), AnimCueParams::kHold,
                                                              AnimCueParams::kTransitionBlendEnded, kfFlipBlend));
    // Reset before the early returns below, so a flip without channel data does not reuse the
    // previous one's. An index of -1 makes UpdateEvade move by plain animation progress.
    miChannel = -1;
    mfChannelFirst = 0.0f;
    mfChannelLast = 0.0f;
    mChannel = AnimChannelHelper();
    const ResourceHandle channels = Owner().GetAnimChannel(flip);
    if (channels == kNoResourceHandle)
        return;
    mChannel.Initialize(channels);
    miChannel = mChannel.FindIndexById(forward ? kChannelFlipForward : kChannelFlipBack);
    if (miChannel < 0)
        return;
    // The first and last samples give the channel's range, against which UpdateEvade sets each
    // current sample.
    mfChannelFirst = mChannel.GetByIndexFromTime(miChannel, 0.0f);
    mfChannelLast = mChannel.GetByIndexFromTime(miChannel, mChannel.GetDuration());
}

void SaurianWeak::UpdateEvade(float dt)
{
    mfTimer += dt;
    const float progress =
        AnimMoveRatio::Progress(mAnims.GetTime(Saurian::kSaurianLayer), mAnims.GetDuration(Saurian::kSaurianLayer));
    float ratio = progress;
    if (miChannel >= 0) {
        // Progress is scaled to the channel's own duration, so animation and channel may differ in
        // length: at half the animation, half the channel is read.
        const float sample = mChannel.GetByIndexFromTime(miChannel, progress * mChannel.GetDuration());
        ratio = AnimMoveRatio::Channel(sample, mfChannelFirst, mfChannelLast, progress);
    }
    // The place is computed afresh from the fixed start and end, so errors do not add up. A ratio
    // of 0.25 on a move from 0 to 8 along x gives 2.
    const BUVector3 pos = mStartPos + (mEndPos - mStartPos) * ratio;
    BXMatrix3 ori;
    ori.Slerp(mStartOri, mEndOri, ratio);
    const BUVector3 up = ori.GetUp();
    const BUVector3 at = ori.GetAt();
    const GameObjHandle boss = Owner().mhSelf;
    GLAPIGameObj::SetPos(boss, nullptr, &up, &at, &pos);
    // The flip sets positions directly, so physics velocity is cleared each time to keep it from
    // adding movement of its own.
    SaurianFloat::StopMoving(boss);
    // Progress decides the end, not the ratio, so a channel that reaches its last value early does
    // not cut the flip short.
    if (progress >= 1.0f)
        SetNextState(STATE_IDLE, kMainLayer);
}

// --- The end ----------------------------------------------------------------------------------

void SaurianWeak::EnterRegenFinish(uint32_t)
{
    Saurian& boss = Owner();
    // The refill happens on entry, before the phase move is reported as ended, so whatever follows
    // finds full health.
    boss.mHealth.muiCurrent = boss.mHealth.muiMaximum;
    SetNextState(kFirstSpecialState, kMainLayer);
    boss.CatchEventEnd(Saurian::kEventPhaseMove);
}

// Nothing is left to do per update, as EnterRegenFinish does all the work and already requests the
// next state.
void SaurianWeak::UpdateRegenFinish(float) {}
