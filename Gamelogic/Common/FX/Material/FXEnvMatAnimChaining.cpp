/*
 * Puts an FXMatAnimChain behind a level object's messages and actions, playing on the materials of
 * one environment. Init and the reset message both run Reset, which looks the environment up by
 * its hash and rebuilds the chain's table. Start and stop then work on that table without
 * rebuilding it, so a Reset must have run first.
 */
#include "Gamelogic/Common/FX/Material/FXEnvMatAnimChaining.h"

#include "Engine/GameLogic/GLAPIEnvironment.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"

FXEnvMatAnimChaining::FXEnvMatAnimChaining(const BaseArgs* args) : BaseLogic(STATE_COUNT, args)
{
    SetStateFn(STATE_IDLE, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, BaseObjectStateEntry::kNoParent);
    GLAPIGameObj::AddGroupMask(kSelf, nullptr, FXMatAnimChain::kMaskMaterialChaining);
}

void FXEnvMatAnimChaining::Init()
{
    Reset();
}

void FXEnvMatAnimChaining::Reset()
{
    const BaseArgs* args = GetArgs();
    EnvironmentHandle environment = GLAPIEnvironment::kNoEnvironment;
    if (args != nullptr && gpAPIEnvironment != nullptr)
        environment = gpAPIEnvironment->FindEnvironmentFromCRC(args->ReadField<uint32_t>(kArgEnvironment, 0));
    // Without its environment the chain has nothing to play on.
    mChain.Reset(environment != GLAPIEnvironment::kNoEnvironment ? args : nullptr, kArgEntries,
                 FXMatAnimChain::kEnvironmentLayout, environment);
}

uint32_t FXEnvMatAnimChaining::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case FXMatAnimChain::kMsgReset:
        Reset();
        return FXMatAnimChain::kHandledPassOn;
    case FXMatAnimChain::kMsgStart:
        mChain.Start();
        return FXMatAnimChain::kHandledPassOn;
    // Deactivation is a soft stop: the chain kills its timer and plays the outros instead of
    // cutting the animations off.
    case kMsgDeActivate:
        mChain.Stop();
        return FXMatAnimChain::kHandledPassOn;
    default:
        break;
    }
    // The chain returns 0 for what is not its own, such as a timer whose id carries none of its
    // bits, and only then does BaseLogic get the message.
    const uint32_t result = mChain.HandleMessage(id, data);
    return result != 0 ? result : BaseLogic::HandleMessage(id, data);
}

uint32_t FXEnvMatAnimChaining::HandleAction(const ActionContext* context)
{
    if (context != nullptr && context->mpAction != nullptr) {
        if (context->mpAction->muiTypeId == FXMatAnimChain::kActionStart) {
            mChain.Start();
            return 1;
        }
        if (context->mpAction->muiTypeId == FXMatAnimChain::kActionStop) {
            mChain.Stop();
            return 1;
        }
    }
    return BaseLogic::HandleAction(context);
}

BaseObject* GLInstanciateFXEnvMatAnimChaining(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<FXEnvMatAnimChaining>(args, first, second);
}
