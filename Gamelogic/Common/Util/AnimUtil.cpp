/*
 * Answers timing and pose questions about animations through the global animation API, keeping no
 * state of its own. Timer windows come from scanning an animation's events and matching the id in
 * their parameter records. The cue queries ask for the animation count before fetching handles,
 * and the bone query builds on the cue's first animation.
 */
#include "Gamelogic/Common/Util/AnimUtil.h"

#include <algorithm>
#include <cfloat>

#include "Engine/Animation/Jobs/ANJobsKF.h"
#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPIAnimation.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Gamelogic/Main/Math/BXVector3.h"
#include "Gamelogic/Main/Util/AllocUtil.h"

namespace {

constexpr unsigned short kAllocTag = 1;

// The first field of the event's parameter record, or nothing.
bool EventField1(const AnimEvent_MsgData& event, uint32_t& value)
{
    // An event may have no record or one too short for the field; both end as false before
    // anything is read, and the caller skips the event.
    const BaseArgs* record = event.mpValue != nullptr ? event.mpValue->GetData() : nullptr;
    if (record == nullptr || !record->Covers(BaseArgs::kHeaderSize, sizeof(uint32_t)))
        return false;
    value = record->ReadField<uint32_t>(BaseArgs::kHeaderSize, 0);
    return true;
}

} // namespace

void AnimUtil::GetAnimTimer(ResourceHandle anim, unsigned int id, float& start, float& end)
{
    start = 0.0f;
    end = gpAPIAnimation->AnimationGetDuration(anim);
    const unsigned int count = gpAPIAnimation->GetAnimEventCount(anim);
    // Events are taken in index order, so a repeated bound keeps the last time. For a 2 s
    // animation whose only matching event is a start at 0.5, the window is 0.5 to 2.
    for (unsigned int i = 0; i < count; ++i) {
        AnimEvent_MsgData event{};
        uint32_t window = 0;
        if (!gpAPIAnimation->GetAnimEvent(anim, i, event) || !EventField1(event, window) || window != id)
            continue;
        if (event.muiId == kTimerStartEvent)
            start = event.mfTime;
        else if (event.muiId == kTimerEndEvent)
            end = event.mfTime;
    }
}

float AnimUtil::GetMinDuration(ResourceHandle cue)
{
    const unsigned int count = gpAPIAnimation->AnimCueResourceGetAnimsCount(cue);
    auto* anims = AllocUtil::NewTable<ResourceHandle>(count, MEMALLOCTYPE_WORKBUFFER);
    if (anims == nullptr)
        return 0.0f;
    // Taking the smaller number keeps the loop within the table even if the two API answers
    // differ.
    const unsigned int got = std::min(count, gpAPIAnimation->AnimCueResourceGetAnims(cue, count, anims));
    float shortest = FLT_MAX;
    for (unsigned int i = 0; i < got; ++i)
        shortest = std::min(shortest, gpAPIAnimation->AnimationGetDuration(anims[i]));
    AllocUtil::MemFree(anims, kAllocTag);
    // Without handles shortest is still FLT_MAX, which must not reach the caller as a duration.
    return got != 0 ? shortest : 0.0f;
}

ResourceHandle AnimUtil::GetCueFirstAnim(ResourceHandle cue)
{
    if (gpAPIAnimation->AnimCueResourceGetAnimsCount(cue) == 0)
        return kNoResourceHandle;
    ResourceHandle first = kNoResourceHandle;
    return gpAPIAnimation->AnimCueResourceGetAnims(cue, 1, &first) != 0 ? first : kNoResourceHandle;
}

void AnimUtil::AnimGetBoneFirstFramePosition(GameObjHandle object, GetObjParams* params, unsigned int bone,
                                             ResourceHandle cue, BXVector3* x, BXVector3* y, BXVector3* z,
                                             BXVector3* position)
{
    const ResourceHandle anim = GetCueFirstAnim(cue);
    if (anim != kNoResourceHandle)
        gpAPIAnimation->AnimGetBoneFirstFramePosition(object, params, bone, anim, x, y, z, position);
}
