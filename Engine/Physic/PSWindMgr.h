// The winds of the physics world: one global wind and a list of winds that
// game code creates and removes by identifier.
#pragma once

#include <cstdint>

#include "BaseUtils/Containers/BUArray.h"
#include "Engine/Physic/PSWind.h"

class PSWindMgr {
public:
    static constexpr unsigned kInitialCapacity = 2;
    static constexpr unsigned kGrowthStep = 1;

    // Every wind once, the global one first; run every frame with the scaled
    // frame time, steps or not.
    void UpdateWinds(float dt);
    // The first listed wind with the identifier (never the global wind), or null.
    PSWind* GetWind(uint32_t identifier);
    // The new wind's identifier; kNoIdentifier when no room can be had.
    uint32_t CreateWind(const PSWindParams& params);
    // Nothing for an unknown identifier.
    void RemoveWind(uint32_t identifier);

    PSWind& GetGlobalWind() { return mGlobalWind; }
    unsigned GetWindCount() const { return mWinds.GetCount(); }

private:
    PSWind mGlobalWind;
    BUArray<PSWind> mWinds{kInitialCapacity, kGrowthStep, false};
    uint32_t muiNextIdentifier = 0;
};
