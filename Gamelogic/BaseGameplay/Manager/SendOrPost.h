// Messages and action lists of the gameplay managers. A message that
// changes another object's registry is sent at once in the single-threaded
// part of the frame and posted for the next flush when made in a
// constructor, an initialisation, a destructor or on another thread.
#pragma once

#include <cstdint>

#include "Engine/GEEngineStates.h"
#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPIEngine.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Gamelogic/API/GLActionArgs.h"
#include "Gamelogic/Common/Base/TriggerDebugInfo.h"
#include "Gamelogic/Common/Base/TriggerUtil.h"

namespace ManagerMessaging {

inline bool ShouldPost(bool postFromDestructor)
{
    if (gpAPILogic == nullptr)
        return false;
    if (gpAPILogic->IsInConstructor() || gpAPILogic->IsInitializing())
        return true;
    if (postFromDestructor && gpAPILogic->IsInDestructor())
        return true;
    return !gpAPIEngine->IsInSingleThreadedState();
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

// Fires the action list at the offset of the manager's argument record; a
// list that does not fit the record is ignored.
inline void FireActionList(const BaseArgs* args, size_t offset)
{
    if (args == nullptr || !args->Covers(offset, sizeof(GLArgBlockArray<GLActionArgs>)))
        return;
    const auto* list =
        reinterpret_cast<const GLArgBlockArray<GLActionArgs>*>(reinterpret_cast<const uint8_t*>(args) + offset);
    TriggerUtil::SendActions(*args, *list, nullptr, TriggerDebugInfo{});
}

} // namespace ManagerMessaging
