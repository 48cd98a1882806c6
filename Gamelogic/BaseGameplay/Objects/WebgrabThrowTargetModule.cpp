/*
 * Turns an owner into a throw target and back purely by messages, keeping no state of its own.
 * Activate posts a registration and then a series of mask changes to the combat table, and relies
 * on their order. Deactivate takes back more than Activate set up, since it also clears the owner
 * from the web-shot list, which Activate never touches.
 */
#include "Gamelogic/BaseGameplay/Objects/WebgrabThrowTargetModule.h"

#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Gamelogic/BaseGameplay/Manager/CombatTableManager.h"
#include "Gamelogic/BaseGameplay/Manager/SendOrPost.h"
#include "Gamelogic/BaseGameplay/Objects/WebshotTargetModule.h"
#include "Gamelogic/BaseGameplay/Trigger/TriggerHelper.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

using Flag = CombatTableManager::CombatTableTargetingFlag_e;
constexpr Flag kClearedFlags[] = {CombatTableManager::TARGETINGFLAG_0, CombatTableManager::TARGETINGFLAG_1,
                                  CombatTableManager::TARGETINGFLAG_2};

void PostToTable(uint32_t id, const void* data, uint32_t size)
{
    gpAPILogic->PostMessage(CombatTableManager::smhCombatTableManager, nullptr, id, data, size,
                            ENGINE_STATE_CURRENT_PHASE);
}

} // namespace

WebgrabThrowTargetModule::~WebgrabThrowTargetModule()
{
    // This also runs for a module that was never activated or is already deactivated, so removals
    // can go out for an unlisted owner.
    Deactivate();
}

// Registered, every targeting flag cleared, then the throw-target flag set.
void WebgrabThrowTargetModule::Activate()
{
    if (gpAPILogic == nullptr)
        return;
    const GameObjHandle owner = GLAPIGameObj::GetGameObj(kSelf, nullptr);
    PostToTable(CombatTableManager::kMsgRegister, &owner, sizeof(owner));
    // One record is altered and posted several times, which relies on PostMessage copying its
    // bytes during the call.
    CombatTableManager::SetBit_MsgData bit{0, 0, 0, owner};
    for (const Flag flag : kClearedFlags) {
        bit.muiBit = flag;
        PostToTable(CombatTableManager::kMsgSetMaskBit, &bit, sizeof(bit));
    }
    // This has to follow the clearing loop: if the flag is among those cleared, it still ends up
    // on.
    bit.muiBit = kThrowTargetFlag;
    bit.mbOn = 1;
    PostToTable(CombatTableManager::kMsgSetMaskBit, &bit, sizeof(bit));
}

void WebgrabThrowTargetModule::Deactivate()
{
    if (gpAPILogic == nullptr)
        return;
    const GameObjHandle owner = GLAPIGameObj::GetGameObj(kSelf, nullptr);
    WebshotTargetModule::UnregisterTarget(owner);
    // An owner that is being destroyed or is inactive isn't told, but is still taken out of both
    // lists.
    if (!gpAPILogic->IsInDestructor() && GLAPIGameObj::IsActive(kSelf, nullptr))
        gpAPILogic->SendMessage(kSelf, nullptr, kMsgTargetRemoved, nullptr);
    ManagerMessaging::SendOrPost(CombatTableManager::smhCombatTableManager, CombatTableManager::kMsgUnregister, &owner,
                                 sizeof(owner), false);
}
