#include "Gamelogic/BaseEnemies/NPC/BaseEnemyModule.h"

#include "Engine/Animation/Jobs/ANJobsKF.h"
#include "Engine/GEEngineStates.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"

BaseEnemyModule::BaseEnemyModule(uint32_t stateCount, uint32_t slotCount) : BaseModule(stateCount, slotCount) {}

uint32_t BaseEnemyModule::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgInitSFXHandle:
        InitSFXHandle();
        return 0;
    case kMsgInitAnimHandle:
        InitAnimHandle();
        return 0;
    default:
        return BaseModule::HandleMessage(id, data);
    }
}

uint32_t BaseEnemyModule::HandleMessageWhenActive(uint32_t id, void* data)
{
    switch (id) {
    case kMsgPostAnimEvent:
        return HandlePostAnimEvent(static_cast<AnimEvent_MsgData*>(data)) ? 1 : 0;
    case kMsgAnimEnd:
        return HandleAnimEnd(static_cast<AnimCueEnd_MsgData*>(data)) ? 1 : 0;
    case kMsgAnimEvent: {
        auto* event = static_cast<AnimEvent_MsgData*>(data);
        if (HandleAnimEvent(event))
            return 1;
        // The whole record, so that the event's parameter pointer survives.
        if (event != nullptr && gpAPILogic != nullptr)
            gpAPILogic->PostMessage(GOGameObjMgrBC::kHandleCurrentLogic, nullptr, kMsgPostAnimEvent, event,
                                    sizeof(AnimEvent_MsgData), ENGINE_STATE_CURRENT_PHASE);
        return 0;
    }
    default:
        return 0;
    }
}

bool BaseEnemyModule::HandleAnimEnd(AnimCueEnd_MsgData*)
{
    return false;
}

bool BaseEnemyModule::HandleAnimEvent(AnimEvent_MsgData*)
{
    return false;
}

bool BaseEnemyModule::HandlePostAnimEvent(AnimEvent_MsgData*)
{
    return false;
}
