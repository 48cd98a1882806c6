/*
 * Lets an object react to hits with animations and actions while its hit points run down. A hit
 * message goes through OnHit, which requests the hurt state, takes the damage off, fires the hit
 * actions and then those of the thresholds the loss crossed. The hurt animation's end message
 * leads back to idle, while a separate timer clears the hurt flag, so state and flag can end at
 * different times. Animations play inside a tree that SetUpTree creates on the object, and the
 * enable and disable actions switch the group bit for being hit.
 */
#include "Gamelogic/BaseGameplay/CompositeObject/LogicModules/CompositeObjectHittable.h"

#include <algorithm>
#include <cstddef>

#include "Engine/Animation/ANParamRecords.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Engine/GameObj/GOTimer.h"
#include "Engine/Resources/CMResourceTypes.h"
#include "Gamelogic/BaseGameplay/CompositeObject/CompositeObjectModuleInfo.h"
#include "Gamelogic/BaseGameplay/HealthSystem/HitData.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Base/TriggerDebugInfo.h"
#include "Gamelogic/Common/Base/TriggerUtil.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

using Args = CompositeObjectHittable::Args;
constexpr uint32_t kNoAnimName = 0;
constexpr uint32_t kMsgAnimEnd = 0;
constexpr uint32_t kPassOn = 2;
constexpr uint8_t kTimerHandled = 1;

// Where the argument record keeps each field.
constexpr size_t kArgHitPoints = 12;
constexpr size_t kArgHitActions = 16;
constexpr size_t kArgThresholds = 20;
constexpr size_t kArgHurtAnim = 24;
constexpr size_t kArgHitAnim = 28;
constexpr size_t kArgIdleAnim = 32;
constexpr size_t kArgSetUpTree = 36;

// Play settings shared by every animation of the module.
constexpr float kfPlayStart = 0.0f;
constexpr float kfPlaySpeed = 1.0f;
constexpr float kfPlayWeight = 1.0f;
constexpr uint32_t kPlayLastWord = AnimCueParams::kDefaultTransitionFlags;
constexpr uint32_t kModeTree = 1;
constexpr uint32_t kModeHit = 0;
// Hurt asks for an end notice because that message is what brings the module back to idle; idle
// loops and needs none.
constexpr uint32_t kModeHurt = AnimCueParams::kNotifyEnd;
constexpr uint32_t kModeIdle = AnimCueParams::kLoop;
constexpr uint8_t kTransitionTree = 1;
constexpr uint8_t kTransitionHit = 1;
constexpr uint8_t kTransitionState = 2;
constexpr float kfBlendState = 0.2f;
constexpr float kfBlendHit = 0.0f;

ResourceHandle FindAnim(uint32_t name)
{
    // Both the zero name and the invalid handle value mean no animation, and neither reaches the
    // resource lookup.
    if (name == kNoAnimName || name == kNoResourceHandle)
        return kNoResourceHandle;
    return gpAPIResource->FindResourceFromCRC(CM_RESOURCE_ANIMATION_CUE, name);
}

// Keeps the sort key next to its entry, so the crossed thresholds can be ordered without moving
// anything in the argument record.
struct Crossed {
    uint32_t muiThreshold;
    const ParamDescBlocks::CompositeObjectHittableThresholdArgs* mpEntry;
};

} // namespace

uint32_t CompositeObjectHittableCreate(uint8_t* buffer, const BaseArgs* args)
{
    return CompositeObjectCreate<CompositeObjectHittable, Args>(buffer, args);
}

// Field reads mpArgs, so mpArgs has to be initialized before the members that are filled through
// it; the order of declaration in the class decides that. Hit points are loaded here.
CompositeObjectHittable::CompositeObjectHittable(const Args* args)
    : CompositeObjectBaseModule(STATE_COUNT, 1), mpArgs(args), muiHurtAnim(FindAnim(Field(kArgHurtAnim))),
      muiHitAnim(FindAnim(Field(kArgHitAnim))), muiIdleAnim(FindAnim(Field(kArgIdleAnim))),
      mAnimTree(AnimTreeHelper::kOwnTree, kSelf), muiTimer(gpAPIGameObj->TimerCreate(kSelf, nullptr, 0)),
      muiHitPoints(Field(kArgHitPoints))
{
    gpAPIGameObj->TimerSetInterval(muiTimer, kfHurtTime);
    SetStateFn(STATE_IDLE, nullptr, static_cast<TransitionFn>(&CompositeObjectHittable::EnterIdle), nullptr, nullptr,
               nullptr, nullptr, BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_HURT, nullptr, static_cast<TransitionFn>(&CompositeObjectHittable::EnterHurt), nullptr, nullptr,
               nullptr, nullptr, BaseObjectStateEntry::kNoParent);
}

// A field the record is too short for reads 0.
uint32_t CompositeObjectHittable::Field(size_t offset) const
{
    return mpArgs != nullptr ? mpArgs->ReadField<uint32_t>(offset, 0) : 0;
}

bool CompositeObjectHittable::HasAnyAnim() const
{
    return muiHurtAnim != kNoResourceHandle || muiHitAnim != kNoResourceHandle || muiIdleAnim != kNoResourceHandle;
}

// Each switch-on starts the reactions from Idle.
void CompositeObjectHittable::Activate(LogicModuleEnabled_MsgData& data)
{
    CompositeObjectBaseModule::Activate(data);
    // Tree and group bit are set up only when there is an animation to play and the record asks
    // for it. Otherwise the enable action can still do it later. Hit points are not refilled by
    // switching the module on again.
    if (HasAnyAnim() && Field(kArgSetUpTree) != 0) {
        gpAPIGameObj->AddGroupMask(kSelf, nullptr, kGroupCanBeHit);
        SetUpTree();
    }
    mucHurt = 0;
    SetNextState(STATE_IDLE, 0);
}

void CompositeObjectHittable::Deactivate(LogicModuleDisabled_MsgData& data)
{
    CompositeObjectBaseModule::Deactivate(data);
    gpAPIGameObj->RemoveGroupMask(kSelf, nullptr, kGroupCanBeHit);
}

void CompositeObjectHittable::SetUpTree()
{
    // The tree cue is played on the object's own tree, and the handle it returns becomes the
    // target of all later PlayAnim calls. It has to run before hurt, hit or idle animations are
    // meant to show in that tree.
    AnimTreeHelper setUp(AnimTreeHelper::kOwnTree, kSelf);
    const AnimTreeHandle tree =
        setUp.Play(kCueTree, gpAPIResource->FindResourceFromCRC(CM_RESOURCE_ANIMATION_CUE, kTreeAnim), kModeTree,
                   kTransitionTree, kfBlendState, kfPlayStart, kfPlaySpeed, kfPlayWeight, kPlayLastWord);
    mAnimTree = AnimTreeHelper(tree, kSelf);
}

void CompositeObjectHittable::PlayAnim(uint32_t cue, ResourceHandle anim, uint32_t mode, uint8_t transition,
                                       float blend)
{
    mAnimTree.Play(cue, anim, mode, transition, blend, kfPlayStart, kfPlaySpeed, kfPlayWeight, kPlayLastWord);
}

void CompositeObjectHittable::EnterIdle(uint32_t)
{
    // Idle plays on the same cue as hurt, which makes the two alternatives of one slot, while the
    // hit animation has a cue of its own.
    if (muiIdleAnim != kNoResourceHandle)
        PlayAnim(kCueHurt, muiIdleAnim, kModeIdle, kTransitionState, kfBlendState);
}

void CompositeObjectHittable::EnterHurt(uint32_t)
{
    // With no hurt animation no end message would ever bring the module back, so it returns to
    // idle at once, without raising the flag or starting the timer.
    if (muiHurtAnim == kNoResourceHandle) {
        SetNextState(STATE_IDLE, 0);
        return;
    }
    mucHurt = 1;
    // The timer is reset before it starts, so each entry gets the full hurt time.
    gpAPIGameObj->TimerReset(muiTimer);
    gpAPIGameObj->TimerStart(muiTimer);
    PlayAnim(kCueHurt, muiHurtAnim, kModeHurt, kTransitionState, kfBlendState);
}

// Dereferences mpArgs without a test, so callers must have made sure that there is a record.
void CompositeObjectHittable::FireList(const GLArgBlockArray<GLActionArgs>& list) const
{
    TriggerUtil::SendActions(*mpArgs, list, nullptr, TriggerDebugInfo{});
}

// Only a positive damage costs hit points: a negative one would heal.
void CompositeObjectHittable::OnHit(int32_t damage)
{
    // The state is read before the change is requested, because the choice of the hit animation
    // below depends on how the object stood when the hit came in.
    const bool idle = GetCurrentState(0) == STATE_IDLE;
    if (idle)
        SetNextState(STATE_HURT, 0);
    if (damage > 0 && muiHitPoints != 0 && mpArgs != nullptr) {
        // The loss is capped at what is left, so the unsigned count cannot wrap: 30 damage on 20
        // points costs 20. At zero points no more actions fire, but the animations still react.
        const uint32_t lost = std::min(static_cast<uint32_t>(damage), muiHitPoints);
        muiHitPoints -= lost;
        if (mpArgs->Covers(kArgHitActions, sizeof(mpArgs->mHitActions)))
            FireList(mpArgs->mHitActions);
        HandleLifeLost(lost);
    }
    // A first hit from idle with the flag clear shows the hurt animation alone. A further hit
    // during the hurt state, or before the timer has cleared the flag, plays the hit animation on
    // its own cue.
    if ((!idle || mucHurt != 0) && muiHitAnim != kNoResourceHandle)
        PlayAnim(kCueHit, muiHitAnim, kModeHit, kTransitionHit, kfBlendHit);
}

// The thresholds crossed by the loss fire from the lowest up.
void CompositeObjectHittable::HandleLifeLost(uint32_t lost)
{
    if (!mpArgs->Covers(kArgThresholds, sizeof(mpArgs->mThresholds)))
        return;
    // The points are already reduced here, so adding the loss gives the count before the hit. From
    // 50 points a loss of 20 covers 30 up to but not including 50: a threshold of 30 fires now,
    // while one of 50 belongs to the loss that reached 50. This half-open range keeps successive
    // hits from firing one threshold twice.
    const uint64_t low = muiHitPoints;
    const uint64_t high = low + lost;
    Crossed crossed[kMaxThresholds];
    uint32_t count = 0;
    const unsigned entries = mpArgs->mThresholds.GetCount(*mpArgs);
    // Collection stops at kMaxThresholds matches, taken in record order before the sort. Entries
    // that do not lie inside the record are skipped.
    for (unsigned i = 0; i < entries && count < kMaxThresholds; ++i) {
        const auto* entry = mpArgs->mThresholds.Get(i);
        if (!mpArgs->Contains(entry, sizeof(*entry)))
            continue;
        if (entry->muiThreshold >= low && entry->muiThreshold < high)
            crossed[count++] = {entry->muiThreshold, entry};
    }
    // Being stable, the sort leaves entries with equal thresholds in their record order.
    std::stable_sort(crossed, crossed + count,
                     [](const Crossed& a, const Crossed& b) { return a.muiThreshold < b.muiThreshold; });
    for (uint32_t i = 0; i < count; ++i)
        FireList(crossed[i].mpEntry->mActions);
}

uint32_t CompositeObjectHittable::HandleMessage(uint32_t id, void* data)
{
    if (id == GOTimer::kMsgTimerFired && data != nullptr) {
        auto* timer = static_cast<GOTimer::Message*>(data);
        // Only the module's own timer clears the flag. The state is not touched, since leaving
        // hurt is up to the animation's end message.
        if (timer->handle == muiTimer)
            mucHurt = 0;
        timer->reply = kTimerHandled;
        return 1;
    }
    return CompositeObjectBaseModule::HandleMessage(id, data);
}

uint32_t CompositeObjectHittable::HandleMessageWhenActive(uint32_t id, void* data)
{
    if (data == nullptr)
        return CompositeObjectBaseModule::HandleMessageWhenActive(id, data);
    switch (id) {
    case HitData::kMsgHit:
        OnHit(static_cast<const HitData*>(data)->damage);
        return kPassOn;
    case kMsgAnimEnd:
        // The end message is compared with the hurt animation, so the end of another cue does not
        // cut hurt short. The second test keeps an invalid handle from matching when there is no
        // hurt animation.
        if (static_cast<const AnimCueEnd_MsgData*>(data)->muiCue == muiHurtAnim && muiHurtAnim != kNoResourceHandle)
            SetNextState(STATE_IDLE, 0);
        return kPassOn;
    default:
        return CompositeObjectBaseModule::HandleMessageWhenActive(id, data);
    }
}

uint32_t CompositeObjectHittable::HandleAction(const ActionContext* context)
{
    if (context == nullptr || context->mpAction == nullptr)
        return CompositeObjectBaseModule::HandleAction(context);
    switch (context->mpAction->muiTypeId) {
    case kActionEnable:
        // Enabling adds the group bit even without animations and without looking at the record's
        // set-up flag; the animations only decide whether a tree is built.
        gpAPIGameObj->AddGroupMask(kSelf, nullptr, kGroupCanBeHit);
        SetNextState(STATE_IDLE, 0);
        if (HasAnyAnim())
            SetUpTree();
        return 1;
    case kActionDisable:
        // Disabling removes just the group bit; state, timer, hurt flag and hit points stay as
        // they are.
        gpAPIGameObj->RemoveGroupMask(kSelf, nullptr, kGroupCanBeHit);
        return 1;
    default:
        return CompositeObjectBaseModule::HandleAction(context);
    }
}
