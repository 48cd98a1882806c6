/*
 * Vets the numbers and resources of a play request before they are used. Number checks clamp into
 * range and fall back on the caller's old value when the input is not finite. Resource checks take
 * a reference, then either return it or release it and give null. The cue check picks an animation
 * and passes it to the type check, which for a tree goes through the tree's cues and so may come
 * back to the cue check.
 */
#include "Engine/Animation/ANValidation.h"

#include <cmath>

#include "Engine/Animation/ANAnimationHandler.h"
#include "Engine/Animation/AnimPlayInfo.h"
#include "Engine/Animation/AnimType/ANAnimKFData.h"
#include "Engine/Animation/ANParamRecords.h"
#include "Engine/Resources/RZAnimTree.h"
#include "Engine/Resources/RZAnimationCue.h"
#include "Engine/Resources/RZCutScene.h"
#include "Engine/Resources/RZHAnim.h"
#include "Engine/Resources/RZHierarchy.h"
#include "Engine/Resources/RZResourceMgrBC.h"

namespace {

constexpr uint16_t kAnimAdditive = 0x1;

// The cue resource passes over its no-repeat entry by the name of the
// animation played before.
uint32_t PreviousName(ResourceHandle previous)
{
    if (previous == kNoResourceHandle)
        return kNoResourceHandle;
    RZResource* resource = RZResourceMgrBC::GetRes(previous, false);
    if (resource == nullptr)
        return kNoResourceHandle;
    // The name is read before the release, since the resource may go with its last reference.
    const uint32_t name = resource->GetNameCRC();
    resource->Release();
    return name;
}

} // namespace

float ANValidation::ValidateSpeed(float x, float old)
{
    // The finite test comes first: NaN fails x > 0 and would otherwise turn into 0 instead of old.
    if (!std::isfinite(x))
        return old;
    return x > 0.0f ? x : 0.0f;
}

float ANValidation::ValidateAdditiveFactor(float x, float old)
{
    if (!std::isfinite(x))
        return old;
    if (x < 0.0f)
        return 0.0f;
    return x <= 1.0f ? x : 1.0f;
}

float ANValidation::ValidateTime(float duration, float t, float old)
{
    if (!std::isfinite(t))
        return old;
    if (t < 0.0f)
        return 0.0f;
    return t > duration ? duration : t;
}

unsigned int ANValidation::ValidateAnimFlags(unsigned int flags)
{
    // Flags 0x9, loop and hold, become 0x1.
    return (flags & AnimCueParams::kLoop) ? flags & ~AnimCueParams::kHold : flags;
}

bool ANValidation::ValidateBone(ANAnimationHandler& handler, unsigned int bone)
{
    const RZHierarchy* hierarchy = handler.GetHierarchy();
    // With 60 nodes, bones 0 to 59 pass; a negative index converted to unsigned is too large and
    // fails.
    return hierarchy != nullptr && bone < hierarchy->GetNodeCount();
}

RZResource* ANValidation::ValidateResourceLoaded(ANAnimationHandler&, ResourceHandle handle)
{
    RZResource* resource = RZResourceMgrBC::GetRes(handle, false);
    if (resource == nullptr || resource->IsResLoaded(false))
        return resource;
    resource->Release();
    return nullptr;
}

RZResource* ANValidation::ValidateResourceType(ANAnimationHandler& handler, ResourceHandle handle, bool cutsceneKeys,
                                               float& duration, bool& additive)
{
    RZResource* resource = ValidateResourceLoaded(handler, handle);
    if (resource == nullptr)
        return nullptr;
    switch (resource->GetType()) {
    case CM_RESOURCE_HANIM: {
        auto* animation = static_cast<RZHAnim*>(resource);
        ANAnimKFData data;
        // The duration test is a negated comparison, so NaN is refused along with zero and
        // negative lengths.
        if (!data.Init(handler, *animation, cutsceneKeys) || !(animation->GetDuration() > 0.0f))
            break;
        duration = animation->GetDuration();
        additive = (animation->GetHeaderFlags() & kAnimAdditive) != 0;
        return resource;
    }
    case CM_RESOURCE_ANIM_TREE:
        ValidateAnimTreeResource(handler, static_cast<RZAnimTree*>(resource), duration, additive);
        return resource;
    case CM_RESOURCE_ANIM_PROC:
        // Duration and additive are left as the caller set them.
        return resource;
    default:
        break;
    }
    resource->Release();
    return nullptr;
}

bool ANValidation::ValidateAnimTreeResource(ANAnimationHandler& handler, RZAnimTree* tree, float& duration,
                                            bool& additive)
{
    float longest = 0.0f;
    bool fixed = false;
    bool anyValid = false;
    bool allAdditive = true;
    const RZAnimTree::CueRecord* cues = tree->GetCues();
    for (uint32_t i = 0; i < tree->GetCueCount(); ++i) {
        RZAnimationCue* cueResource = tree->GetCueResource(i);
        if (cueResource == nullptr)
            continue;
        AnimPlayInfo info;
        // Lets the destructor of info release the chosen animation at the end of each pass.
        info.mbOwns = true;
        if (!ValidateAnimCueResource(handler, cueResource, info))
            continue;
        anyValid = true;
        allAdditive = allAdditive && info.mbAdditive;
        // Additivity counts over every valid cue, so the loop goes on after the duration is fixed
        // and skips only the length.
        if (fixed)
            continue;
        // The first valid cue with this flag decides the duration alone: after cues of 2 s and 3
        // s, a flagged cue of 1.5 s gives 1.5.
        if (cues[i].muiFlags & RZAnimTree::kCueGivesDuration) {
            longest = info.mfDuration;
            fixed = true;
            continue;
        }
        const float cueDuration = (cues[i].muiFlags & RZAnimTree::kCueLoop) ? ANValidation::kEndlessDuration : info.mfDuration;
        longest = cueDuration > longest ? cueDuration : longest;
    }
    duration = anyValid ? longest : 0.0f;
    additive = anyValid && allAdditive;
    return true;
}

bool ANValidation::ValidateAnimCueResource(ANAnimationHandler& handler, RZAnimationCue* cue, AnimPlayInfo& info)
{
    // The index, previous handle and flags of info are inputs and must be set before the call.
    const ResourceHandle chosen = cue->AnimationGetRandom(info.muiAnimIndex, PreviousName(info.muiPrevious));
    if (chosen == kNoResourceHandle)
        return false;
    float duration = 0.0f;
    bool additive = false;
    RZResource* animation =
        ValidateResourceType(handler, chosen, (info.muiFlags & AnimCueParams::kCutsceneKeys) != 0, duration, additive);
    // The old animation is released whatever mbOwns says, so info must hold a reference on it;
    // this happens only after the new one is fetched.
    if (info.mpAnimation != nullptr)
        info.mpAnimation->Release();
    info.mpAnimation = animation;
    info.mfDuration = animation != nullptr ? duration : 0.0f;
    info.mbAdditive = animation != nullptr && additive;
    return animation != nullptr;
}

RZCutScene* ANValidation::ValidateCutsceneResource(ResourceHandle handle)
{
    RZResource* resource = RZResourceMgrBC::GetRes(handle, false);
    if (resource == nullptr || resource->GetType() == CM_RESOURCE_CUTSCENE)
        return static_cast<RZCutScene*>(resource);
    resource->Release();
    return nullptr;
}
