/*
 * Looks up its target handles once, at construction, and passes messages it does not consume
 * itself to the first target that is set. The primary and secondary are found by name id, the
 * third arrives as a ready handle, and a message can replace the primary later. With no target
 * set, messages fall through to BaseLogic.
 */
#include "Gamelogic/Common/Util/RedirectionObj.h"

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Gamelogic/Common/Util/AnimEventUtil.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr uint32_t kNoName = 0;

} // namespace

BaseObject* GLInstanciateRedirectionObj(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<RedirectionObj>(args, first, second);
}

RedirectionObj::RedirectionObj(const BaseArgs* args)
    : BaseLogic(0, args), mhPrimary(FindTarget(kArgPrimaryName)), mhSecondary(FindTarget(kArgSecondaryName)),
      mhSelf(GLAPIGameObj::GetGameObj(kSelf, nullptr)),
      mhThird(args != nullptr ? args->ReadField<GameObjHandle>(kArgThirdTarget, GOGameObj::kNoHandle)
                              : GOGameObj::kNoHandle)
{}

// Runs from the initialiser list, so it relies on BaseLogic, built first, to supply the arguments.
GameObjHandle RedirectionObj::FindTarget(size_t nameField) const
{
    const BaseArgs* args = GetArgs();
    if (args == nullptr)
        return GOGameObj::kNoHandle;
    return GLAPIGameObj::FindGameObjFromCRC(kTargetObjectType, args->ReadField<uint32_t>(nameField, kNoName));
}

uint32_t RedirectionObj::HandleMessage(uint32_t id, void* data)
{
    if (id == kMsgSetPrimary && data != nullptr) {
        mhPrimary = *static_cast<const GameObjHandle*>(data);
        return 1;
    }
    if (AnimEventUtil::CheckAnimEventForFxAndSound(mhSelf, nullptr, id, data) != 0)
        return 1;
    for (GameObjHandle target : {mhPrimary, mhSecondary, mhThird}) {
        if (target == GOGameObj::kNoHandle)
            continue;
        // The wrapper lives in this stack frame, so a receiver must not keep its address after
        // SendMessage returns.
        Redirected redirected{mhSelf, id, data};
        return gpAPILogic != nullptr ? gpAPILogic->SendMessage(target, nullptr, kMsgRedirected, &redirected) : 0;
    }
    return BaseLogic::HandleMessage(id, data);
}
