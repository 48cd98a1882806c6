// Stand-in: one collision primitive until physics lands: its flag word
// (bit 0: follows its owner's frame), its position, and counters of the
// transform refreshes asked of it.
#pragma once

#include <cstdint>

#include "BaseUtils/Math/BUMatrix.h"

class PSObjColPrim {
public:
    static constexpr uint32_t kFlagFollowsFrame = 0x1;

    // Recomputes the primitive from a world matrix: it takes its translation.
    void PrecalcColPrim(const BUMatrix* world)
    {
        mPosition = world->GetRow(3);
        ++muiPrecalcCount;
    }
    void UpdateTransform() { ++muiTransformUpdateCount; }

    uint32_t muiFlags = 0;
    BUVector3 mPosition{0.0f, 0.0f, 0.0f};
    unsigned muiPrecalcCount = 0;
    unsigned muiTransformUpdateCount = 0;
};
