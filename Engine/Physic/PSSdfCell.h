// One cell of the sparse distance-field table, chained in its bucket and
// aged out by the frame it was last used in.
#pragma once

#include <cstdint>

#include "BaseUtils/Containers/BUPool.h"

struct PSSdfCell {
    BU_DECLARE_POOL(PSSdfCell, 16)

public:
    PSSdfCell* next = nullptr;
    uint32_t lastUseFrame = 0;
};
