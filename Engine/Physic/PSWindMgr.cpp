/*
 * Owns the world's winds and advances them together. Listed winds are found by a linear search on
 * identifiers that CreateWind hands out in rising order.
 */
#include "Engine/Physic/PSWindMgr.h"

#include "Engine/Physic/PSArrayUtils.h"

void PSWindMgr::UpdateWinds(float dt)
{
    mGlobalWind.Update(dt);
    for (unsigned i = 0; i < mWinds.GetCount(); ++i)
        mWinds[i].Update(dt);
}

PSWind* PSWindMgr::GetWind(uint32_t identifier)
{
    for (unsigned i = 0; i < mWinds.GetCount(); ++i) {
        if (mWinds[i].muiIdentifier == identifier)
            return &mWinds[i];
    }
    return nullptr;
}

uint32_t PSWindMgr::CreateWind(const PSWindParams& params)
{
    PSWind wind;
    wind.SetWindParams(params);
    wind.muiIdentifier = muiNextIdentifier;
    if (!PSArrayAppend(mWinds, wind))
        return PSWind::kNoIdentifier;
    // The counter moves on only after a successful append, so a failed creation uses up no
    // identifier.
    return muiNextIdentifier++;
}

void PSWindMgr::RemoveWind(uint32_t identifier)
{
    PSWind* wind = GetWind(identifier);
    if (wind == nullptr)
        return;
    *wind = mWinds[mWinds.GetCount() - 1];
    // The last wind has filled the gap, so list order changes and pointers from GetWind may now
    // show another wind.
    mWinds.SetCount(mWinds.GetCount() - 1);
}
