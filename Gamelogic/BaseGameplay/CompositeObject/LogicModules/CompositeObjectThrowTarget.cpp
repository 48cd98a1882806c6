/*
 * Switches an owned throw-target module on and off, driven by activation, deactivation and two
 * actions. Each route ends in Enable or Disable, which return early when mbEnabled already
 * matches, so a repeated request sends no second action list. Arguments are read by byte offset
 * from mpArgs, and with no argument block the module starts disabled and sends nothing.
 */
#include "Gamelogic/BaseGameplay/CompositeObject/LogicModules/CompositeObjectThrowTarget.h"

#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Gamelogic/API/GLActionArgs.h"
#include "Gamelogic/BaseGameplay/CompositeObject/CompositeObjectModuleInfo.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Base/TriggerDebugInfo.h"
#include "Gamelogic/Common/Base/TriggerUtil.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

using Args = CompositeObjectThrowTarget::Args;

} // namespace

uint32_t CompositeObjectThrowTargetCreate(uint8_t* buffer, const BaseArgs* args)
{
    return CompositeObjectCreate<CompositeObjectThrowTarget, Args>(buffer, args);
}

CompositeObjectThrowTarget::CompositeObjectThrowTarget(const Args* args) : CompositeObjectBaseModule(0, 1), mpArgs(args)
{}

void CompositeObjectThrowTarget::Fire(size_t list) const
{
    // list is a byte offset into the argument block, not an index, so Covers must confirm that the
    // array object fits before the cast below.
    if (mpArgs == nullptr || !mpArgs->Covers(list, sizeof(GLArgBlockArray<GLActionArgs>)))
        return;
    const auto* actions =
        reinterpret_cast<const GLArgBlockArray<GLActionArgs>*>(reinterpret_cast<const uint8_t*>(mpArgs) + list);
    TriggerUtil::SendActions(*mpArgs, *actions, nullptr, TriggerDebugInfo{});
}

void CompositeObjectThrowTarget::OnModuleRegistered()
{
    mTarget.RegisterOwner(this, nullptr, kSelf);
}

void CompositeObjectThrowTarget::Enable()
{
    if (mbEnabled)
        return;
    if (!mbOn) {
        // The on list goes out before mTarget is activated and put in its layer; Disable keeps the
        // same order with the off list.
        Fire(kArgOnList);
        mTarget.Activate();
        SetNextModule(&mTarget, kTargetLayer);
        mbOn = true;
    }
    mbEnabled = true;
}

void CompositeObjectThrowTarget::Disable()
{
    if (!mbEnabled)
        return;
    if (mbOn) {
        Fire(kArgOffList);
        mTarget.Deactivate();
        SetNextModule(nullptr, kTargetLayer);
        mbOn = false;
    }
    mbEnabled = false;
}

void CompositeObjectThrowTarget::Activate(LogicModuleEnabled_MsgData& data)
{
    CompositeObjectBaseModule::Activate(data);
    // With mbEnabled already false the Disable branch does nothing; it matters when an enable
    // action came before activation.
    if (mpArgs != nullptr && mpArgs->ReadField<uint32_t>(kArgEnableAtActivation, 0) != 0)
        Enable();
    else
        Disable();
}

void CompositeObjectThrowTarget::Deactivate(LogicModuleDisabled_MsgData& data)
{
    CompositeObjectBaseModule::Deactivate(data);
    Disable();
}

uint32_t CompositeObjectThrowTarget::HandleAction(const ActionContext* context)
{
    if (context != nullptr && context->mpAction != nullptr) {
        switch (context->mpAction->muiTypeId) {
        case kActionEnable:
            Enable();
            return 1;
        case kActionDisable:
            Disable();
            return 1;
        default:
            break;
        }
    }
    return CompositeObjectBaseModule::HandleAction(context);
}
