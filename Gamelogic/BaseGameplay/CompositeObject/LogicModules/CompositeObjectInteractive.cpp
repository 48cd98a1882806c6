/*
 * Runs an interactive object module in layer 1 and drives it by messages. Registration attaches
 * the module, while its Init waits for a message the object posts to itself. Activation makes the
 * object hittable if its arguments ask for it, and a qualifying hit forces the interaction and
 * ends that.
 */
#include "Gamelogic/BaseGameplay/CompositeObject/LogicModules/CompositeObjectInteractive.h"

#include "Engine/GEEngineStates.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Gamelogic/BaseGameplay/CompositeObject/CompositeObjectModuleInfo.h"
#include "Gamelogic/BaseGameplay/HealthSystem/HitData.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

using Args = CompositeObjectInteractive::Args;

} // namespace

uint32_t CompositeObjectInteractiveCreate(uint8_t* buffer, const BaseArgs* args)
{
    return CompositeObjectCreate<CompositeObjectInteractive, Args>(buffer, args);
}

CompositeObjectInteractive::CompositeObjectInteractive(const Args* args)
    : CompositeObjectBaseModule(0, kLayerCount), mpArgs(args)
{}

void CompositeObjectInteractive::OnModuleRegistered()
{
    mModule.RegisterOwner(this, nullptr, kSelf);
    SetNextModule(&mModule, kModuleLayer);
    gpAPILogic->PostMessage(kSelf, nullptr, kMsgInitModule, nullptr, 0, ENGINE_STATE_CURRENT_PHASE);
}

void CompositeObjectInteractive::Activate(LogicModuleEnabled_MsgData& data)
{
    CompositeObjectBaseModule::Activate(data);
    if (mpArgs != nullptr && mpArgs->ReadField<uint32_t>(kArgHittable, 0) != 0)
        gpAPIGameObj->AddGroupMask(kSelf, nullptr, kGroupCanBeHit);
}

void CompositeObjectInteractive::Deactivate(LogicModuleDisabled_MsgData& data)
{
    CompositeObjectBaseModule::Deactivate(data);
    // Removed without reading the argument, since a forcing hit may already have taken the object
    // out of the group.
    gpAPIGameObj->RemoveGroupMask(kSelf, nullptr, kGroupCanBeHit);
}

uint32_t CompositeObjectInteractive::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgInitModule:
        mModule.Init(mpArgs, nullptr);
        return 1;
    case HitData::kMsgHit: {
        if (data == nullptr)
            return 0;
        const HitData& hit = *static_cast<const HitData*>(data);
        // The source is tested for null before its group is asked for, so a hit without a source
        // object never forces anything.
        if (hit.source != kNoGameObjHandle && hit.attacker == PlayerData::smPlayerInfo.mhHero &&
            gpAPIGameObj->GetGroupId(hit.source, nullptr) == kForcingSourceGroup) {
            mModule.TryForceStartInteraction();
            // One forcing hit is enough; the next Activate can add the group again.
            gpAPIGameObj->RemoveGroupMask(kSelf, nullptr, kGroupCanBeHit);
        }
        // Hits that force nothing also count as handled and do not reach the base module.
        return 1;
    }
    default:
        return CompositeObjectBaseModule::HandleMessage(id, data);
    }
}
