// A critical section that game code creates through the logic API, reached
// by a CriticalSectionHandle: (slot << 16) | serial, 0 for none.
#pragma once

#include <cstdint>

#include "BaseUtils/Containers/BUPool.h"
#include "BaseUtils/Multithread/BUCriticalSection.h"

using CriticalSectionHandle = uint32_t;

class GLCriticalSection : public BUCriticalSection {
    BU_DECLARE_POOL(GLCriticalSection, 16)
};
