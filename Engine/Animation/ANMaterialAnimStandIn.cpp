/*
 * Starts, stops and looks up a material animation: Play and Stop set only state and values, and
 * GetTime reads the track times.
 */
#include "Engine/Animation/ANMaterialAnimStandIn.h"

#include "Engine/Graphics/GRMaterial.h"

void ANMaterialAnim::Play(MaterialAnimHandle animation, unsigned flags, GameObjHandle target, GetObjParams* query)
{
    muiCurrent = animation;
    muiPlayFlags = flags;
    mhTarget = target;
    mpQuery = query;
    // A replay also unpauses; the other bits stay, so 0xA becomes 0x9.
    muiFlags = (muiFlags & ~kFlagPaused) | kFlagRunning;
    for (float& time : mafTimes)
        time = 0.0f;
}

void ANMaterialAnim::Stop(bool keepValues, bool)
{
    muiCurrent = kNoAnimation;
    muiFlags &= ~kFlagRunning;
    if (!keepValues)
        mValues = ANMaterialAnimResult{};
}

float ANMaterialAnim::GetTime() const
{
    float time = 0.0f;
    for (const float track : mafTimes)
        time = track > time ? track : time;
    return time;
}

const GRMaterialAnimation* ANMaterialAnim::GetMaterialAnimation(GRMaterial* const* materials, unsigned count) const
{
    if (muiCurrent == kNoAnimation)
        return nullptr;
    // Handle 0x00020005 selects animation 5 of material 2; a material index at or past count, or
    // an empty slot, gives null.
    const unsigned material = muiCurrent >> 16;
    if (material >= count || !materials[material])
        return nullptr;
    return materials[material]->GetAnimation(muiCurrent & 0xFFFF);
}
