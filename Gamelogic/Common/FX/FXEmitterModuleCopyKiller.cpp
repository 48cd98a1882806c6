/*
 * Decides whether a kill broadcast is meant for this copy and carries it out. The copy's instance
 * id comes in a message of its own and is kept in muiInstanceId, so it has to arrive before a kill
 * that compares ids. HandleMessage copies each payload into local storage, and Matches then checks
 * the name, group, source and id in that order.
 */
#include "Gamelogic/Common/FX/FXEmitterModuleCopyKiller.h"

#include <cstddef>
#include <cstring>

#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Gamelogic/Common/FX/FXEmitter.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

// The payload's bytes: three words and two flag bytes.
constexpr size_t kKillPayloadSize = offsetof(FXCopyKill_MsgData, mucRemove) + sizeof(uint8_t);

} // namespace

FXEmitterModuleCopyKiller::FXEmitterModuleCopyKiller() : FXEmitterModule(STATE_COUNT) {}

void FXEmitterModuleCopyKiller::InitWithParamBlock(BaseObject* owner, const BaseArgs& args)
{
    mpArgs = &args;
    RegisterEmitterModuleOwner(owner);
}

bool FXEmitterModuleCopyKiller::Matches(const FXCopyKill_MsgData& kill) const
{
    if (mpArgs == nullptr || GLAPIGameObj::GetGameObjCRC(kSelf, nullptr) != kNoName)
        return false;
    // A record without a group reads as kNoInstance, so only a kill carrying that same value as
    // its group reaches such a copy.
    if (kill.muiGroupId != mpArgs->ReadField<uint32_t>(kArgGroupId, kNoInstance))
        return false;
    if (kill.mhSource != kNoGameObjHandle && kill.mhSource != GLAPIGameObj::GetSourceGameObj(kSelf, nullptr))
        return false;
    return kill.mucMatchInstance == 0 || kill.muiInstanceId == muiInstanceId;
}

uint32_t FXEmitterModuleCopyKiller::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgInstanceId:
        if (data == nullptr)
            return FXEmitterModule::HandleMessage(id, data);
        std::memcpy(&muiInstanceId, data, sizeof(muiInstanceId));
        return kResultPassOn;
    case kMsgCopyKill: {
        if (data == nullptr)
            return 1;
        FXCopyKill_MsgData kill{};
        // The copy ends at mucRemove: a sender need not supply the struct's trailing padding.
        std::memcpy(&kill, data, kKillPayloadSize);
        if (!Matches(kill))
            return 1;
        if (kill.mucRemove != 0)
            GLAPIGameObj::KillWithChildren(kSelf, nullptr);
        else if (gpAPILogic != nullptr)
            gpAPILogic->SendMessage(kSelf, nullptr, FXEmitter::kMsgDeActivate, nullptr);
        return 1;
    }
    default:
        return FXEmitterModule::HandleMessage(id, data);
    }
}
