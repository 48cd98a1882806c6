/*
 * Turns a squad's wipe message into an action list. Init enters the object's handle and squad
 * number in the squad manager's static listener list, HandleMessage fires the actions, and the
 * destructor takes the entry out so that no dead handle stays listed.
 */
#include "Gamelogic/BaseEnemies/Objects/SquadDeathTrigger.h"

#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Gamelogic/BaseEnemies/Manager/SquadManager.h"
#include "Gamelogic/BaseGameplay/Manager/SendOrPost.h"
#include "Gamelogic/Main/GLInstanciate.h"

namespace {

constexpr unsigned int kActivateOff = 0;

} // namespace

BaseObject* GLInstanciateSquadDeathTrigger(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<SquadDeathTrigger>(args, first, second);
}

// The trigger only listens: its object never runs an update.
SquadDeathTrigger::SquadDeathTrigger(const BaseArgs* args) : BaseLogic(STATE_COUNT, args)
{
    GLAPIGameObj::Activate(GOGameObjMgrBC::kHandleCurrentLogic, nullptr, kActivateOff);
}

SquadDeathTrigger::~SquadDeathTrigger()
{
    auto& listeners = SquadManager::mSquadDeathListeners;
    for (unsigned i = 0; i < listeners.GetCount(); ++i) {
        if (listeners[i].mhListener != mhMyHandle)
            continue;
        // The last entry fills the gap, so the list's order is not kept.
        const unsigned last = listeners.GetCount() - 1;
        if (i != last)
            listeners[i] = listeners[last];
        listeners.Erase(last);
        return;
    }
}

void SquadDeathTrigger::Init()
{
    mhMyHandle = GLAPIGameObj::GetGameObj(GOGameObjMgrBC::kHandleCurrentLogic, nullptr);
    // A missing squad falls back to kSquadCount, one past the last valid number, so the check
    // below rejects it and the trigger stays unlisted.
    const uint32_t squad = GetArgs() != nullptr ? GetArgs()->ReadField<uint32_t>(kArgSquad, SquadManager::kSquadCount)
                                                : SquadManager::kSquadCount;
    if (squad >= SquadManager::kSquadCount || SquadManager::mSquadDeathListeners.IsFull())
        return;
    SquadManager::mSquadDeathListeners.PushBack({mhMyHandle, squad});
}

uint32_t SquadDeathTrigger::HandleMessage(uint32_t id, void* data)
{
    if (id == SquadManager::kMsgSquadWiped)
        ManagerMessaging::FireActionList(GetArgs(), kArgActions);
    // The base class also sees the wipe message.
    return BaseLogic::HandleMessage(id, data);
}
