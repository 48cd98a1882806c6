/*
 * Manages the slot array and the shadow texture reference, and carries settings from one source
 * info to another. The destructor and Copy both change shadow parameters through SetShadowParams,
 * so the texture's reference count follows the pointer. Copy also reuses SetUpdateFrequencyParams
 * and then overwrites part of its result, which makes the order of those steps matter.
 */
#include "Engine/GameObj/GO3dObjSourceInfo.h"

#include <new>

#include "Engine/Animation/ANAnimationHandler.h"
#include "Engine/GameObj/GO3dObj.h"
#include "Engine/GameObj/GOUpdateFrequencyCurves.h"
#include "Engine/Resources/RZTexture.h"

BUPool<GO3dObjSourceInfo, 32> GO3dObjSourceInfo::sPool;

GO3dObjSourceInfo::~GO3dObjSourceInfo()
{
    SetShadowParams(GOShadowSourceParams{});
    delete[] geomInfos;
}

bool GO3dObjSourceInfo::ResizeGeomInfos(unsigned count)
{
    if (count == geomCount)
        return true;
    // Allocated before the old array is deleted, so a failure leaves the slots usable.
    auto* resized = new (std::nothrow) GO3dObjGeomInfo[count];
    if (!resized)
        return false;
    for (unsigned i = 0; i < count && i < geomCount; ++i)
        resized[i] = geomInfos[i];
    delete[] geomInfos;
    geomInfos = resized;
    // The stored count has 16 bits, so callers must stay within 65535.
    geomCount = static_cast<uint16_t>(count);
    return true;
}

void GO3dObjSourceInfo::SetUpdateFrequencyParams(const UpdateFrequencyParams& params)
{
    updateFrequencyParams = params;
    const bool delays = ApplyUpdateFrequencyParams(updateFrequencyParams, updateFrequency);
    updateFrequency.mfAccumulatedTime = 0.0f;
    updateFrequencyFlags &= ~kFrequencyKept;
    updateFrequencyFlags =
        delays ? (updateFrequencyFlags | kFrequencyDelays) : (updateFrequencyFlags & ~kFrequencyDelays);
    updateFrequency.ComputeDelays(updateFrequency.mfLastDistance);
}

void GO3dObjSourceInfo::SetShadowParams(const GOShadowSourceParams& params)
{
    // The new reference is taken before the old one is released; when both are the same texture,
    // releasing first could drop its last reference.
    if (params.texture)
        params.texture->Get();
    if (shadowParams.texture)
        shadowParams.texture->Release();
    shadowParams = params;
}

void GO3dObjSourceInfo::Copy(GO3dObj* target, GO3dObjSourceInfo& into) const
{
    into.animDistanceLimit = animDistanceLimit;
    into.SetShadowParams(shadowParams);
    for (unsigned i = 0; i < kLodOverrides; ++i)
        into.lodDistanceOverrides[i] = lodDistanceOverrides[i];
    if (animHandler && into.animHandler)
        into.animHandler->Copy(*animHandler);
    // With a target, the throttling state goes to the source info the target returns, which need
    // not be the one passed as into.
    GO3dObjSourceInfo* writable = target ? target->GetSourceInfo() : &into;
    if (!writable)
        return;
    writable->SetUpdateFrequencyParams(updateFrequencyParams);
    // The setter has just derived delays from the destination's own last distance; the source's
    // values replace them.
    writable->updateFrequency.mfDelayA = updateFrequency.mfDelayA;
    writable->updateFrequency.mfDelayB = updateFrequency.mfDelayB;
    writable->updateFrequency.mfLastDistance = updateFrequency.mfLastDistance;
    // Set last because SetUpdateFrequencyParams clears kFrequencyKept.
    writable->updateFrequencyFlags |= kFrequencyStarted | kFrequencyKept;
}
