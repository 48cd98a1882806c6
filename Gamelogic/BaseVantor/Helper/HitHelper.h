// The objects hit most recently in one collision window, as a ring: an
// object in the ring is not hit again; the ring overwrites its oldest entry
// once full. Hits go out as the hit message, at once or delayed.
#pragma once

#include <cstdint>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/MsgTimeDelayTypes.h"
#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/BaseGameplay/HealthSystem/HitData.h"

template <uint32_t N>
class HitHelper {
    static_assert(N > 0, "a hit ring holds at least one target");

public:
    HitHelper() { Reset(); }

    void Reset()
    {
        for (GameObjHandle& target : mahTargets)
            target = kNoGameObjHandle;
        muiNext = 0;
    }

    bool Contains(GameObjHandle target) const
    {
        if (target == kNoGameObjHandle)
            return false;
        for (GameObjHandle hit : mahTargets)
            if (hit == target)
                return true;
        return false;
    }

    // Remembers the target and sends it the hit: after delay seconds when
    // above 0, otherwise at once when the target can be hit.
    void ApplySingleHit(GameObjHandle target, const HitData& hit, float delay)
    {
        BU_ASSERT(muiNext < N, "hit ring index past the ring");
        mahTargets[muiNext] = target;
        muiNext = (muiNext + 1) % N;
        if (delay > 0.0f) {
            HitData copy = hit;
            gpAPILogic->PostDelayedMessage(target, nullptr, HitData::kMsgHit, &copy, sizeof(copy), 0,
                                           MSG_TIME_DELAY_STEP, delay, 0);
            return;
        }
        HitData::PostHit(target, hit);
    }

    GameObjHandle Get(uint32_t index) const { return index < N ? mahTargets[index] : kNoGameObjHandle; }

private:
    GameObjHandle mahTargets[N];
    uint32_t muiNext = 0;
};
