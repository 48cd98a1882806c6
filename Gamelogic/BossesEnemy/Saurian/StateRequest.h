// Whether an object has asked for another state on a layer that it has not
// entered yet. Once a change is done the framework leaves the next state as
// the current one (or as none), so only a different next state is pending.
#pragma once

#include <cstdint>

#include "BaseUtils/Debug/BUAssert.h"
#include "Gamelogic/API/BaseObject.h"

namespace StateRequest {

inline bool IsPending(const BaseObject& object, uint32_t slot)
{
    BU_ASSERT(slot < object.GetSlotCount(), "state layer out of range");
    const uint32_t next = object.GetNextState(slot);
    return next != BaseObject::kNoState && next != object.GetCurrentState(slot);
}

} // namespace StateRequest
