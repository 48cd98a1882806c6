/*
 * Puts fog on the player's lens while its object is in the fog state. Start activates the object
 * and requests STATE_FOG; entering that state sends the fog settings to PostFXManager, and leaving
 * it clears them with a blend. Messages and actions both lead to starting and stopping, and an
 * object without a name is killed on stopping, while a named one is kept for another start.
 */
#include "Gamelogic/Common/Camera/FXFogUtil.h"

#include <cstddef>

#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Camera/PostFXManager.h"
#include "Gamelogic/Common/Camera/PostFXUtil.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"

BaseObject* GLInstanciateFXFogUtil(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<FXFogUtil>(args, first, second);
}

FXFogUtil::FXFogUtil(const BaseArgs* args) : BaseLogic(STATE_COUNT, args)
{
    // Only the enter and exit hooks are set: the fog is requested once on entry and cleared on
    // exit, with no per-frame step.
    SetStateFn(STATE_FOG, nullptr, static_cast<TransitionFn>(&FXFogUtil::EnterFog),
               static_cast<TransitionFn>(&FXFogUtil::ExitFog), nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    GLAPIGameObj::AddGroupMask(kSelf, nullptr, kGroupMask);
    GLAPIGameObj::SetGroupId(kSelf, nullptr, kGroupId);
}

// Read the same way for SetupFog and ClearFog, so the clear names the priority the request was
// made with.
uint32_t FXFogUtil::Priority() const
{
    const BaseArgs* args = GetArgs();
    return args != nullptr ? args->ReadField<uint32_t>(FXFogUtilArgs::kPriorityAt, 0) : 0;
}

void FXFogUtil::RequestFog() const
{
    const BaseArgs* args = GetArgs();
    if (args == nullptr)
        return;
    PostFx_Fog fog;
    fog.values[0] = args->ReadField<float>(FXFogUtilArgs::kStartAt, 0.0f);
    fog.values[1] = args->ReadField<float>(FXFogUtilArgs::kEndAt, 0.0f);
    // Slots 0 and 1 hold start and end; the four colour floats fill slots 2 to 5.
    for (uint32_t c = 0; c < 4; ++c)
        fog.values[2 + c] = args->ReadField<float>(FXFogUtilArgs::kColourAt + c * sizeof(float), 0.0f);
    // Any nonzero flag becomes mode 1.
    fog.mode = args->ReadField<uint32_t>(FXFogUtilArgs::kFlagAt, 0) != 0 ? 1 : 0;
    fog.gamma = PostFXManager::kFogFactor;
    PostFXManager::SetupFog(PostFXUtil::GetPlayerLense(), fog, Priority(),
                            args->ReadField<float>(FXFogUtilArgs::kBlendInAt, 0.0f));
}

void FXFogUtil::EnterFog(uint32_t)
{
    RequestFog();
}

void FXFogUtil::ExitFog(uint32_t)
{
    const BaseArgs* args = GetArgs();
    const float blendOut = args != nullptr ? args->ReadField<float>(FXFogUtilArgs::kBlendOutAt, 0.0f) : 0.0f;
    PostFXManager::ClearFog(PostFXUtil::GetPlayerLense(), Priority(), false, blendOut);
}

void FXFogUtil::Start()
{
    GLAPIGameObj::Activate(kSelf, nullptr, GLAPIGameObj::kActivateOn);
    SetNextState(STATE_FOG, kExecutingSlot);
}

void FXFogUtil::Stop()
{
    if (GLAPIGameObj::GetGameObjCRC(kSelf, nullptr) == kUnnamed)
        GLAPIGameObj::Kill(kSelf, nullptr);
    else
        GLAPIGameObj::Activate(kSelf, nullptr, 0);
}

uint32_t FXFogUtil::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgReadArgs:
        // Sends the fog again with freshly read arguments, without a state change.
        RequestFog();
        return 1;
    case kMsgActivate:
    case kMsgStart:
        Start();
        return 1;
    case kMsgStop:
        // Unlike Stop, this path moves a named object out of the fog state without deactivating
        // it.
        if (GLAPIGameObj::GetGameObjCRC(kSelf, nullptr) == kUnnamed)
            GLAPIGameObj::Kill(kSelf, nullptr);
        else
            SetNextState(kFirstSpecialState, kExecutingSlot);
        return 1;
    case kMsgDeActivate:
    case kMsgDeActivateToo:
        Stop();
        return 1;
    default:
        return BaseLogic::HandleMessage(id, data);
    }
}

// Actions are told apart by type id; a missing context or action goes to the base class.
uint32_t FXFogUtil::HandleAction(const ActionContext* context)
{
    const BaseArgs* action = context != nullptr ? context->mpAction : nullptr;
    if (action == nullptr)
        return BaseLogic::HandleAction(context);
    switch (action->muiTypeId) {
    case kActionStart:
        Start();
        return 1;
    case kActionStop:
        Stop();
        return 1;
    default:
        return BaseLogic::HandleAction(context);
    }
}
