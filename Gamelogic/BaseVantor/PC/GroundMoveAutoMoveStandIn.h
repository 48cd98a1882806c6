// Stand-in: ground movement's automatic walk to a target transform, until
// that entry point lands on VantorGroundMove. Records each request.
#pragma once

#include <cstdint>

#include "Gamelogic/Main/Math/BXMatrix4.h"

class VantorGroundMove;
class VantorModule;

// One request as the stand-in keeps it.
struct GroundMoveAutoMoveRequest {
    BXMatrix4 mTarget;
    bool mbSlow = false;
    VantorModule* mpNext = nullptr;
    float mfEndDist = 0.0f;
};

class GroundMoveAutoMoveStandIn {
public:
    using Request = GroundMoveAutoMoveRequest;

    static void AutoMove(VantorGroundMove&, const BXMatrix4& target, bool slow, VantorModule* next, float endDist)
    {
        smLast = {target, slow, next, endDist};
        ++smuiCalls;
    }
    static void Reset()
    {
        smLast = {};
        smuiCalls = 0;
    }

    static inline Request smLast;
    static inline uint32_t smuiCalls = 0;
};
