// Messages to another object that may be missing: nothing is sent to no
// object, or while the logic interface is not there (0 answered).
#pragma once

#include <cstdint>

#include "Engine/GEEngineStates.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameObj/GameObjHandle.h"

namespace MessageUtil {

inline uint32_t Send(GameObjHandle to, uint32_t id, void* data)
{
    if (gpAPILogic == nullptr || to == kNoGameObjHandle)
        return 0;
    return gpAPILogic->SendMessage(to, nullptr, id, data);
}

// Posted for the current phase.
inline void Post(GameObjHandle to, uint32_t id, const void* data, uint32_t size)
{
    if (gpAPILogic != nullptr && to != kNoGameObjHandle)
        gpAPILogic->PostMessage(to, nullptr, id, data, size, ENGINE_STATE_CURRENT_PHASE);
}

} // namespace MessageUtil
