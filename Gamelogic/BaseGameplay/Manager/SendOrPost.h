// A message that changes another object's registry: sent at once in the
// single-threaded part of the frame, posted for the next flush when made in
// a constructor, an initialisation, a destructor or on another thread.
#pragma once

#include <cstdint>

#include "Engine/GEEngineStates.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Gamelogic/API/GLAPIStandIn.h"

namespace ManagerMessaging {

inline bool ShouldPost(bool postFromDestructor)
{
    if (gpAPILogic == nullptr)
        return false;
    if (gpAPILogic->IsInConstructor() || gpAPILogic->IsInitializing())
        return true;
    if (postFromDestructor && gpAPILogic->IsInDestructor())
        return true;
    return !GLAPIStandIn::EngineIsInSingleThreadedState();
}

inline void SendOrPost(GameObjHandle target, uint32_t id, const void* data, uint32_t size,
                       bool postFromDestructor = true)
{
    if (gpAPILogic == nullptr)
        return;
    if (ShouldPost(postFromDestructor)) {
        gpAPILogic->PostMessage(target, nullptr, id, data, size, ENGINE_STATE_CURRENT_PHASE);
        return;
    }
    gpAPILogic->SendMessage(target, nullptr, id, const_cast<void*>(data));
}

} // namespace ManagerMessaging
