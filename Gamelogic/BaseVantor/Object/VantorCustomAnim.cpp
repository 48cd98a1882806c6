/*
 * Hands a Vantor_CustomAnim module to the hero and starts or leaves its animations on request.
 * Both play paths go through StartAnimModule first; the action then sends a play message to the
 * hero, while the message calls the module directly. The module is created on the first request
 * and freed with this object.
 */
#include "Gamelogic/BaseVantor/Object/VantorCustomAnim.h"

#include <cstring>
#include <new>

#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Gamelogic/BaseGameplay/Trigger/TriggerHelper.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/BaseVantor/PC/Vantor_CustomAnim.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"
#include "Gamelogic/Main/Util/AllocUtil.h"

BaseObject* GLInstanciateVantorCustomAnim(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<VantorCustomAnim>(args, first, second);
}

VantorCustomAnim::VantorCustomAnim(const BaseArgs* args) : BaseLogic(kNoStates, args) {}

VantorCustomAnim::~VantorCustomAnim()
{
    if (mpModule == nullptr)
        return;
    // Placement new built the module, so it is destroyed by hand before its memory returns to
    // AllocUtil under the same tag.
    mpModule->~Vantor_CustomAnim();
    AllocUtil::MemFree(mpModule, kAllocTag);
    mpModule = nullptr;
}

void VantorCustomAnim::StartAnimModule()
{
    if (mpModule == nullptr) {
        void* memory = AllocUtil::MemAlloc(sizeof(Vantor_CustomAnim), kAllocTag, MEMALLOCTYPE_OBJECT);
        if (memory == nullptr)
            return;
        mpModule = new (memory) Vantor_CustomAnim();
    }
    // The owner and arguments are set before the hand-over on each request, also when the module
    // already exists.
    mpModule->SetOwner(GLAPIGameObj::GetGameObj(kSelf, nullptr), GetArgs());
    // The payload travels as an untyped pointer, so the address sent must be that of a real
    // BaseModule pointer, not of the derived one.
    BaseModule* module = mpModule;
    if (gpAPILogic != nullptr)
        gpAPILogic->SendMessage(PlayerData::smPlayerInfo.mhHero, nullptr, Vantor::kMsgHandModule, &module);
}

void VantorCustomAnim::Leave()
{
    if (mpModule != nullptr)
        mpModule->Leave();
}

uint32_t VantorCustomAnim::HandleAction(const ActionContext* context)
{
    switch (TriggerHelper::ActionId(context)) {
    case kActionPlay: {
        StartAnimModule();
        Vantor_CustomAnim::Play_MsgData play{TriggerHelper::ActionField(context, kActionIndexField, 0),
                                             context->mhSender};
        if (gpAPILogic != nullptr)
            gpAPILogic->SendMessage(PlayerData::smPlayerInfo.mhHero, nullptr, Vantor_CustomAnim::kMsgPlay, &play);
        return 1;
    }
    case kActionLeave:
        Leave();
        return 1;
    default:
        return BaseLogic::HandleAction(context);
    }
}

uint32_t VantorCustomAnim::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgPlayAnim: {
        uint32_t index = 0;
        if (data != nullptr)
            std::memcpy(&index, data, sizeof(index));
        StartAnimModule();
        // The module is still null if its allocation failed; the request is then answered without
        // playing. Without the logic API the sender is passed as kNoGameObjHandle.
        if (mpModule != nullptr)
            mpModule->Play(index, gpAPILogic != nullptr ? gpAPILogic->GetSender() : kNoGameObjHandle);
        return 1;
    }
    case kMsgLeave:
        Leave();
        return 1;
    default:
        return BaseLogic::HandleMessage(id, data);
    }
}
