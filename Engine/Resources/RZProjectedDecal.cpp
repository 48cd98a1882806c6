/*
 * Loads a projected decal's value and material, and passes sub-resource requests on to the
 * material. The material pointer may be null, before loading or after a load that stopped early,
 * so the methods here test it before use. This object holds the material until Unload releases it.
 */
#include "Engine/Resources/RZProjectedDecal.h"

#include "BaseUtils/Stream/BUStream.h"
#include "Engine/Graphics/GRMaterial.h"
#include "Engine/Loading/LDChunk.h"
#include "Engine/Resources/CMResourceTypes.h"

namespace {

// The renderer may still draw with the material for this many frames.
constexpr int16_t kDeleteDelayFrames = 3;
constexpr unsigned int kValueSize = 4;

} // namespace

RZProjectedDecal::RZProjectedDecal(unsigned int nameCRC) : RZResource(CM_RESOURCE_PROJECTED_DECAL, nameCRC, false)
{
    msDeleteDelay = kDeleteDelayFrames;
}

void RZProjectedDecal::Load(LDChunk& chunk, BUStream& stream)
{
    // Releases the previous material first, as its pointer is overwritten below.
    Unload();
    LDChunk sub;
    if (!chunk.ReadSub(sub, stream))
        return;
    if (sub.GetSize() >= kValueSize)
        muiValue = stream.ReadInt32();
    // A stream that broke on the value is not used to read a material.
    if (stream.Fail() || !chunk.ReadSub(sub, stream))
        return;
    mpMaterial = GRMaterial::LoadMaterial(stream, sub);
}

void RZProjectedDecal::Unload()
{
    if (mpMaterial == nullptr)
        return;
    GRMaterial::ReleaseMaterial(mpMaterial, false);
    mpMaterial = nullptr;
}

void RZProjectedDecal::RequestSpecificSubResourcesLoad(RZResDiscardablePriority_e priority)
{
    if (mpMaterial != nullptr)
        mpMaterial->RequestSubResourcesLoad(priority, true);
}

void RZProjectedDecal::RequestSpecificSubResourcesUnload()
{
    if (mpMaterial != nullptr)
        mpMaterial->RequestSubResourcesUnload(true);
}

bool RZProjectedDecal::IsSpecificSubResourcesLoaded(bool)
{
    // Without a material there is nothing to wait for, so the decal counts as loaded. The argument
    // has no effect.
    return mpMaterial == nullptr || mpMaterial->IsAllResPreloaded();
}
