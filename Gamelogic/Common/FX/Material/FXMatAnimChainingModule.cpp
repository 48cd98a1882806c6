/*
 * Runs an FXMatAnimChain on the materials of the own 3D object, as a module of another object.
 * SetParams must supply the block before there is anything to play; a null block leaves the chain
 * empty. Every Start rebuilds the table from the block first, so materials and animations are
 * looked up afresh, while Stop works on the table as it stands.
 */
#include "Gamelogic/Common/FX/Material/FXMatAnimChainingModule.h"

#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Main/SelfHandle.h"

FXMatAnimChainingModule::FXMatAnimChainingModule() : BaseModule(STATE_COUNT)
{
    SetStateFn(STATE_ACTIVE, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, BaseObjectStateEntry::kNoParent);
    GLAPIGameObj::AddGroupMask(kSelf, nullptr, FXMatAnimChain::kMaskMaterialChaining);
}

void FXMatAnimChainingModule::SetParams(BaseObject* owner, const BaseArgs* block)
{
    mpBlock = block;
    // SetParams may be called again with another block; the registration happens once, the rebuild
    // each time.
    if (owner != nullptr && !IsRegisteredWithOwner())
        RegisterOwner(owner, nullptr, kSelf);
    Reset();
}

void FXMatAnimChainingModule::Reset()
{
    mChain.Reset(mpBlock, kArgEntries, FXMatAnimChain::kObjectLayout, GLAPIEnvironment::kNoEnvironment);
}

void FXMatAnimChainingModule::Start()
{
    Reset();
    mChain.Start();
}

uint32_t FXMatAnimChainingModule::HandleMessageWhenActive(uint32_t id, void* data)
{
    // Reset and start are taken here because they need the block, which the chain does not keep;
    // stop, end and timer messages go on to the chain.
    if (id == FXMatAnimChain::kMsgReset) {
        Reset();
        return FXMatAnimChain::kHandledPassOn;
    }
    if (id == FXMatAnimChain::kMsgStart) {
        Start();
        return FXMatAnimChain::kHandledPassOn;
    }
    const uint32_t result = mChain.HandleMessage(id, data);
    return result != 0 ? result : BaseModule::HandleMessageWhenActive(id, data);
}

uint32_t FXMatAnimChainingModule::HandleAction(const ActionContext* context)
{
    if (context != nullptr && context->mpAction != nullptr) {
        if (context->mpAction->muiTypeId == FXMatAnimChain::kActionStart) {
            Start();
            return 1;
        }
        if (context->mpAction->muiTypeId == FXMatAnimChain::kActionStop) {
            mChain.Stop();
            return 1;
        }
    }
    return BaseModule::HandleAction(context);
}
