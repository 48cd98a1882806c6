// One keyed array of the state-array registry: state-slot arrays shared by
// every logic object that asks with the same key.
#pragma once

#include <cstdint>

#include "BaseUtils/Containers/BUPool.h"

class GLModuleStateArrayEntry {
    BU_DECLARE_POOL(GLModuleStateArrayEntry, 32)

public:
    uint32_t muiKey = 0;
    void* mpArray = nullptr;
    GLModuleStateArrayEntry* mpNext = nullptr;
};
