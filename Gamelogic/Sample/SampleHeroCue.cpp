/*
 * Polls one pad slot per update and, when it answers, sends an optional message and then fires the
 * record's actions. The settings are read from the args record at each use; the object itself
 * keeps only a count of firings. IsPressed needs no instance, and Fire can be called without a
 * press.
 */
#include "Gamelogic/Sample/SampleHeroCue.h"

#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIInput.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Base/TriggerDebugInfo.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr uint32_t kWatchState = 0;
constexpr uint32_t kPad = 0;
constexpr uint32_t kAllMasks = 0xFFFFFFFFu;
constexpr uint32_t kNoSlot = 0xFFFFFFFFu;
constexpr uint32_t kNoName = 0xFFFFFFFFu;

} // namespace

SampleHeroCue::SampleHeroCue(const BaseArgs* args) : BaseLogic(1, args) {}

void SampleHeroCue::Init()
{
    BaseLogic::Init();
    SetStateFn(kWatchState, static_cast<StepFn>(&SampleHeroCue::Update), nullptr, nullptr, nullptr, nullptr, nullptr,
               kNoState);
    SetNextState(kWatchState, kExecutingSlot);
}

void SampleHeroCue::Update(float)
{
    const BaseArgs* args = GetArgs();
    const uint32_t slot = args != nullptr ? args->ReadField<uint32_t>(kSlotOffset, kNoSlot) : kNoSlot;
    if (IsPressed(slot))
        Fire();
}

bool SampleHeroCue::IsPressed(uint32_t slotWord)
{
    // This test must precede the carrying test, because kNoSlot has every bit set, the carrying
    // bit included.
    if (slotWord == kNoSlot || gpAPIInput == nullptr)
        return false;
    if ((slotWord & kWhileCarrying) != 0 && PlayerData::smPlayerInfo.mbBackPackOn == 0)
        return false;
    // The carrying bit is stripped to leave the plain slot: 0x102 asks for slot 2.
    return gpAPIInput->IsHWInputGamePadDown(kPad, slotWord & ~kWhileCarrying, kAllMasks);
}

void SampleHeroCue::Fire()
{
    const BaseArgs* args = GetArgs();
    if (args == nullptr)
        return;
    // Counts each firing that has a record, even if no message goes out.
    ++muiFired;
    const uint32_t message = args->ReadField<uint32_t>(kMessageOffset, kNoMessage);
    const uint32_t target = args->ReadField<uint32_t>(kTargetOffset, kNoName);
    if (message != kNoMessage && target != kNoName) {
        uint32_t word = args->ReadField<uint32_t>(kWordOffset, 0);
        const uint32_t payloadObject = args->ReadField<uint32_t>(kPayloadObjectOffset, kNoName);
        // A named payload object replaces the record's word with whatever the lookup returns.
        if (payloadObject != kNoName)
            word = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_ALL, payloadObject);
        const GameObjHandle object = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_ALL, target);
        // The payload is a local, so its address is good only until this block ends. A missing
        // target skips the message but not the actions.
        if (object != kNoGameObjHandle)
            gpAPILogic->SendMessage(object, nullptr, message, &word);
    }
    // A record too short to hold the list header stops here, with its message already sent.
    if (!args->Covers(kActionsOffset, sizeof(GLArgBlockArray<GLActionArgs>)))
        return;
    // The list is read in place inside the record, at byte 32, without a copy.
    const auto* list =
        reinterpret_cast<const GLArgBlockArray<GLActionArgs>*>(reinterpret_cast<const uint8_t*>(args) + kActionsOffset);
    ActionContext context(GLAPIGameObj::GetGameObj(kSelf, nullptr), 0);
    TriggerUtil::SendActions(*args, *list, &context, TriggerDebugInfo{});
}
