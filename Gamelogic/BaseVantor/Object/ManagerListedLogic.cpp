/*
 * Tells a manager when an object should be on or off its list. Init in derived classes, the
 * engine's activation notice, the two actions and the destructor all lead to Register, which turns
 * a change of state into one posted message.
 */
#include "Gamelogic/BaseVantor/Object/ManagerListedLogic.h"

#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameObj/GOAutoDeactivationMgr.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Util/Managers.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr unsigned int kActivateOff = 0;

} // namespace

ManagerListedLogic::ManagerListedLogic(uint32_t stateCount, const BaseArgs* args, const Listing& listing)
    : BaseLogic(stateCount, args), mhSelf(GLAPIGameObj::GetGameObj(kSelf, nullptr)), mListing(listing)
{}

ManagerListedLogic::~ManagerListedLogic()
{
    // MayRegister is not reached with false, so no virtual call into a destroyed derived class
    // happens here.
    Register(false);
}

void ManagerListedLogic::PostToManager(uint32_t id) const
{
    if (gpAPILogic == nullptr)
        return;
    GameObjHandle object = mhSelf;
    gpAPILogic->PostMessage(Managers::smManagers[mListing.managerSlot], nullptr, id, &object, sizeof(object),
                            ENGINE_STATE_CURRENT_PHASE);
}

// The flag filters repeats: a second Register(true) in a row posts nothing.
void ManagerListedLogic::Register(bool on)
{
    if (on && !mbRegistered && MayRegister())
        PostToManager(mListing.registerMsg);
    else if (!on && mbRegistered)
        PostToManager(mListing.unregisterMsg);
    mbRegistered = on;
}

uint32_t ManagerListedLogic::HandleMessage(uint32_t id, void* data)
{
    // The first data byte is the new active state; the base class still gets the message and gives
    // the result.
    if (id == GOAutoDeactivationMgr::kMsgAutoDeactivation && data != nullptr)
        Register(*static_cast<const uint8_t*>(data) != 0);
    return BaseLogic::HandleMessage(id, data);
}

uint32_t ManagerListedLogic::HandleAction(const ActionContext* context)
{
    if (context == nullptr || context->mpAction == nullptr)
        return 0;
    switch (context->mpAction->muiTypeId) {
    case kActionActivate:
        GLAPIGameObj::Activate(mhSelf, nullptr, GLAPIGameObj::kActivateOn);
        // If activation has already listed the object through the notice, this call posts nothing
        // more.
        Register(true);
        return 1;
    case kActionDeactivate:
        GLAPIGameObj::Activate(mhSelf, nullptr, kActivateOff);
        Register(false);
        return 1;
    default:
        return 0;
    }
}
