// Stand-in: the staged-event hero module (37), until it lands: it takes over web ropes.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/BaseVantor/PC/VantorModule.h"

class VantorRopeTakeoverStandIn : public VantorModule {
public:
    static constexpr uint32_t kMaxRopes = 2;

    explicit VantorRopeTakeoverStandIn(uint32_t type) : VantorModule(1, 1), muiType(type) {}
    uint32_t GetModuleType() const override { return muiType; }

    // Keeps the ropes handed over (at most kMaxRopes).
    void GiveWebRopesOwnership(const GameObjHandle* ropes, uint32_t count)
    {
        muiRopeCount = count < kMaxRopes ? count : kMaxRopes;
        for (uint32_t i = 0; i < muiRopeCount; ++i)
            mahRopes[i] = ropes[i];
    }
    uint32_t GetRopeCount() const { return muiRopeCount; }
    GameObjHandle GetRope(uint32_t i) const { return mahRopes[i]; }

private:
    uint32_t muiType;
    uint32_t muiRopeCount = 0;
    GameObjHandle mahRopes[kMaxRopes] = {kNoGameObjHandle, kNoGameObjHandle};
};
