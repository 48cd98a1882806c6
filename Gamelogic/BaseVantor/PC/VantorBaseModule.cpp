/*
 * Bridges the generic logic module and the hero that owns it, chiefly at destruction, where the
 * owner pointer must stay valid until unregistering is done.
 */
#include "Gamelogic/BaseVantor/PC/VantorBaseModule.h"

#include "Gamelogic/API/BaseObjectStateInfo.h"
#include "Gamelogic/API/LogicModuleDisabled_MsgData.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"

VantorBaseModule::VantorBaseModule(uint32_t stateCount, uint32_t slotCount) : BaseModule(stateCount, slotCount) {}

// A module still owned and running switches itself off, then leaves every
// slot of its owner that names it and unregisters.
VantorBaseModule::~VantorBaseModule()
{
    BaseObject* owner = GetOwner();
    if (owner == nullptr)
        return;
    if (HasFlags(kFlagActive)) {
        LogicModuleDisabled_MsgData disabled{nullptr};
        smbDestroyingModule = true;
        // The derived part is already destroyed here, so virtual calls stop at this class: a
        // derived Deactivate does not run.
        HandleMessage(LogicModuleDisabled_MsgData::kMsgId, &disabled);
        smbDestroyingModule = false;
    }
    for (uint32_t slot = 0; slot < owner->GetSlotCount(); ++slot) {
        BaseObjectStateInfo* info = owner->GetStateInfo(slot);
        if (info->mpCurrentModule == this)
            info->mpCurrentModule = nullptr;
        if (info->mpNextModule == this)
            info->mpNextModule = nullptr;
    }
    UnregisterOwner(GetVantor()->GetHandle());
}

Vantor* VantorBaseModule::GetVantor() const
{
    // Unchecked cast: a module's owner must be a Vantor.
    return static_cast<Vantor*>(GetOwner());
}
