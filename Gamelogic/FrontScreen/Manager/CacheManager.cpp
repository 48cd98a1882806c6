/*
 * Registers an idle and an active state, starts in idle, and lets either of two messages request
 * the active one.
 */
#include "Gamelogic/FrontScreen/Manager/CacheManager.h"

#include "Gamelogic/Main/GLInstanciate.h"

BaseObject* GLInstanciateCacheManager(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<CacheManager>(args, first, second);
}

CacheManager::CacheManager(const BaseArgs* args) : BaseLogic(STATE_COUNT, args)
{
    SetStateFn(STATE_IDLE, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_ACTIVE, static_cast<StepFn>(&CacheManager::UpdateActive), nullptr, nullptr, nullptr, nullptr,
               nullptr, BaseObjectStateEntry::kNoParent);
    SetNextState(STATE_IDLE, 0);
}

// A request is not consumed here: it still goes on to BaseLogic, whose result is returned.
uint32_t CacheManager::HandleMessage(uint32_t id, void* data)
{
    if (id == kMsgRequestA || id == kMsgRequestB)
        SetNextState(STATE_ACTIVE, 0);
    return BaseLogic::HandleMessage(id, data);
}
