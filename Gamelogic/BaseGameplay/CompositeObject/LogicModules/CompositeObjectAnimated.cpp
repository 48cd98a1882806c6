/*
 * Plays animation cues on the owner's tree in answer to actions and sends a list of follow-up
 * actions when a cue ends. HandleAction stores the sender and passes a play record to
 * HandlePlayAnim, which starts the cue and remembers the record's end list.
 * HandleMessageWhenActive later matches the end message against the current cue and sends that
 * list once. The list is kept as a pointer into the play record, so the record must stay alive
 * until the cue ends. Stop, stop-looping, pause and resume address the cue through the id of the
 * last play.
 */
#include "Gamelogic/BaseGameplay/CompositeObject/LogicModules/CompositeObjectAnimated.h"

#include "Engine/Animation/ANParamRecords.h"
#include "Engine/GameLogic/GLAPIAnimation.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Gamelogic/BaseGameplay/CompositeObject/CompositeObject.h"
#include "Gamelogic/BaseGameplay/CompositeObject/CompositeObjectModuleInfo.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Base/TriggerDebugInfo.h"
#include "Gamelogic/Common/Base/TriggerUtil.h"
#include "Gamelogic/Common/Util/AnimUtil.h"
#include "Gamelogic/Main/Math/MathUtil.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

using Args = CompositeObjectAnimated::Args;
using PlayArgs = CompositeObjectAnimated::PlayArgs;
constexpr uint32_t kPassOn = 2;
// In a play record this value means no cue id was given, and kDefaultCue is used.
constexpr uint32_t kNoCue = 0xFFFFFFFFu;
constexpr uint32_t kNoTree = 0xFFFFFFFFu;
// A 15-bit draw of the shared generator as a fraction.
constexpr float kfRandFraction = 3.05185e-5f;
constexpr uint8_t kTransitionNone = 0;
constexpr uint8_t kTransitionBlend = 2;
constexpr uint32_t kPlayTransitionFlags = 3;
constexpr uint32_t kPlayWord = 5;

} // namespace

uint32_t CompositeObjectAnimatedCreate(uint8_t* buffer, const BaseArgs* args)
{
    return CompositeObjectCreate<CompositeObjectAnimated, Args>(buffer, args);
}

CompositeObjectAnimated::CompositeObjectAnimated(const Args* args)
    : CompositeObjectBaseModule(0, 0), mpArgs(args), mAnimTree(AnimTreeHelper::kOwnTree, kSelf)
{}

CompositeObject* CompositeObjectAnimated::Owner() const
{
    return static_cast<CompositeObject*>(GetOwner());
}

void CompositeObjectAnimated::OnModuleRegistered()
{
    // The default tree is loaded only when the object has none, so a tree set up earlier is kept.
    if (gpAPIAnimation->BlendTreeGetCRC(kSelf, nullptr) == kNoTree)
        gpAPIAnimation->TreeInitializeFromResourceID(
            kSelf, nullptr, gpAPIResource->FindResourceFromCRC(CM_RESOURCE_ANIM_TREE, kDefaultTree));
}

void CompositeObjectAnimated::HandlePlayAnim(const PlayArgs& record)
{
    // Forgets the end list of the previous play first, so a new play without one cannot trigger
    // old actions.
    mpEndActions = nullptr;
    mpEndRecord = nullptr;
    uint32_t flags = 0;
    // Looping takes precedence: with the loop field at 1, an end list in the same record is not
    // looked at.
    if (record.ReadField<uint32_t>(PlayArgs::kLoop, 0) == 1) {
        flags = AnimCueParams::kLoop;
    } else if (record.Covers(PlayArgs::kEndList, sizeof(GLArgBlockArray<GLActionArgs>))) {
        const auto* list = reinterpret_cast<const GLArgBlockArray<GLActionArgs>*>(
            reinterpret_cast<const uint8_t*>(&record) + PlayArgs::kEndList);
        // The end notice is requested only for a list with entries; an empty one leaves flags at 0
        // and mpEndActions null.
        if (list->GetCount(record) != 0) {
            flags = AnimCueParams::kNotifyEnd;
            mpEndActions = list;
            mpEndRecord = &record;
        }
    }
    muiCurrentAnim =
        gpAPIResource->FindResourceFromCRC(CM_RESOURCE_ANIMATION_CUE, record.ReadField<uint32_t>(PlayArgs::kAnim, 0));
    const uint32_t cue = record.ReadField<uint32_t>(PlayArgs::kCue, kNoCue);
    muiCueId = cue == kNoCue ? kDefaultCue : cue;

    float start = 0.0f;
    // Starts at a random point of the cue: a draw of 16384 times 3.05185e-5 is about 0.5, so a cue
    // of 2 seconds starts near 1 second.
    if (record.ReadField<uint32_t>(PlayArgs::kRandomStart, 0) == 1)
        start =
            static_cast<float>(MathUtil::smRandGen.Rand()) * AnimUtil::GetMinDuration(muiCurrentAnim) * kfRandFraction;
    const float blend = record.ReadField<float>(PlayArgs::kBlendTime, 0.0f);
    AnimCuePlayParams params;
    params.muiFlags = flags;
    params.muiCue = muiCurrentAnim;
    params.mfStartTime = start;
    params.mfSpeed = 1.0f;
    params.mfWeight = 1.0f;
    // A blend time of zero, also the default for a record without the field, starts the cue with
    // no transition.
    params.mucTransition = blend != 0.0f ? kTransitionBlend : kTransitionNone;
    params.mfTransitionTime = blend;
    params.muiTransitionFlags = kPlayTransitionFlags;
    params.muiWord = kPlayWord;
    params.muiBone = mAnimTree.muiPlayValue;
    mAnimTree.Play(muiCueId, params);

    // Without an owner the cue still plays; only the context count is left alone.
    if (CompositeObject* owner = Owner()) {
        if (record.ReadField<uint32_t>(PlayArgs::kMoveByAnimation, 0) != 0)
            owner->GetPhysicHelper().UseContext(kMoveByAnimationContext);
        else
            owner->GetPhysicHelper().ReleaseContext(kMoveByAnimationContext);
    }
}

uint32_t CompositeObjectAnimated::HandleMessage(uint32_t id, void* data)
{
    if (id == CompositeObject::kMsgPhysicsMask) {
        // ORs its bit in so that bits other modules have set survive;
        // CompositeObjectPhysicHelper::InitializeModules tests the same bit to create the
        // move-by-animation module.
        if (data != nullptr)
            *static_cast<uint32_t*>(data) |= CompositeObjectPhysicHelper::kNeedMoveByAnimation;
        return kPassOn;
    }
    return CompositeObjectBaseModule::HandleMessage(id, data);
}

uint32_t CompositeObjectAnimated::HandleMessageWhenActive(uint32_t id, void* data)
{
    if (id == kMsgAnimEnd) {
        const auto* end = static_cast<const AnimCueEnd_MsgData*>(data);
        // An end message for a cue that a newer play has replaced does not match muiCurrentAnim
        // and is ignored, so it cannot set off the newer play's actions.
        if (end == nullptr || end->muiCue != muiCurrentAnim || mpEndActions == nullptr)
            return 0;
        if (!gpAPIGameObj->IsKilled(mhSender, nullptr)) {
            // The members are copied and cleared before sending, so the list goes out once. If the
            // actions start a new play on this module, the list it stores is not wiped afterwards.
            const GLArgBlockArray<GLActionArgs>* actions = mpEndActions;
            const PlayArgs* record = mpEndRecord;
            mpEndActions = nullptr;
            mpEndRecord = nullptr;
            mhSender = kNoGameObjHandle;
            TriggerUtil::SendActions(*record, *actions, nullptr, TriggerDebugInfo{});
        }
        return kPassOn;
    }
    return CompositeObjectBaseModule::HandleMessageWhenActive(id, data);
}

uint32_t CompositeObjectAnimated::HandleAction(const ActionContext* context)
{
    if (context == nullptr || context->mpAction == nullptr)
        return CompositeObjectBaseModule::HandleAction(context);
    // While no cue id is known, stop, pause and resume still report the action as handled but
    // touch nothing.
    const bool known = muiCueId != AnimTreeHelper::kNoId;
    AnimCueGetParams cue = mAnimTree.GetCueQuery();
    cue.muiNameCRC = muiCueId;
    switch (context->mpAction->muiTypeId) {
    case kActionPlay:
        // Stored before the play because the end message checks whether this sender has been
        // killed before it sends the actions.
        mhSender = context->mhSender;
        HandlePlayAnim(static_cast<const PlayArgs&>(*context->mpAction));
        return 1;
    case kActionStop:
        if (known)
            gpAPIAnimation->AnimCueStop(mAnimTree.GetObject(), nullptr, cue);
        return 1;
    case kActionStopLooping:
        // Passes flags of 0, without kLoop, rather than stopping the cue.
        if (known)
            gpAPIAnimation->AnimCueChangeFlags(mAnimTree.GetObject(), nullptr, cue, 0);
        return 1;
    case kActionPause:
    case kActionResume:
        // Both actions share one call; its last argument is true for pause and false for resume.
        if (known)
            gpAPIAnimation->AnimCuePause(mAnimTree.GetObject(), nullptr, cue,
                                         context->mpAction->muiTypeId == kActionPause);
        return 1;
    default:
        return CompositeObjectBaseModule::HandleAction(context);
    }
}
