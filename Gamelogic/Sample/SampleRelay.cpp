/*
 * Turns a cue into one message to another object, as set out in the object's argument record,
 * which is read by byte offset. The cue comes in through HandleMessage or HandleAction, and both
 * lead to Fire, which finds the target, builds the payload and sends it. A relay cued by kCueStart
 * posts that message to itself in PostInit, so it takes the same path as any other message cue.
 */
#include "Gamelogic/Sample/SampleRelay.h"

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLArgArray.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Engine/GameObj/GameObjectTypes.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr uint32_t kNoStates = 0;
// Engine messages (timers, animation notices, ...) have small ids; the
// game's own are name hashes.
constexpr uint32_t kLastEngineMessage = 0xFFFF;

const GLArgArray<uint32_t>* ArrayAt(const BaseArgs* args, size_t offset)
{
    // The record must hold the whole array header at this offset; a shorter one counts as having
    // no array.
    if (args == nullptr || !args->Covers(offset, sizeof(GLArgArray<uint32_t>)))
        return nullptr;
    return reinterpret_cast<const GLArgArray<uint32_t>*>(reinterpret_cast<const uint8_t*>(args) + offset);
}

} // namespace

SampleRelay::SampleRelay(const BaseArgs* args) : BaseLogic(kNoStates, args) {}

uint32_t SampleRelay::Arg(size_t offset, uint32_t fallback) const
{
    const BaseArgs* args = GetArgs();
    return args != nullptr ? args->ReadField<uint32_t>(offset, fallback) : fallback;
}

void SampleRelay::PostInit()
{
    BaseLogic::PostInit();
    if (Arg(kCueOffset, kCueAction) == kCueStart)
        gpAPILogic->PostMessage(kSelf, nullptr, kCueStart, nullptr, 0, ENGINE_STATE_CURRENT_PHASE);
}

uint32_t SampleRelay::HandleMessage(uint32_t id, void* data)
{
    // Tested before the counting below, so a cue never shows up among the received messages.
    if (id == Arg(kCueOffset, kCueAction)) {
        Fire();
        return 1;
    }
    if (id > kLastEngineMessage && id != kMsgDoAction) {
        ++muiReceived;
        muiLastReceived = id;
    }
    return BaseLogic::HandleMessage(id, data);
}

uint32_t SampleRelay::HandleAction(const ActionContext* context)
{
    // Activate and deactivate go to the base class even when any action is the cue, so switching
    // the relay on or off does not fire it.
    if (Arg(kCueOffset, kCueAction) == kCueAction && context != nullptr && context->mpAction != nullptr &&
        context->mpAction->muiTypeId != kActionActivate && context->mpAction->muiTypeId != kActionDeactivate) {
        Fire();
        return 1;
    }
    return BaseLogic::HandleAction(context);
}

void SampleRelay::Fire()
{
    if (Arg(kOnceOffset, 0) != 0 && muiFired != 0)
        return;
    // Counted before the message and target are checked, so a cue that finds no target also uses
    // up a relay that fires only once.
    ++muiFired;
    const uint32_t message = Arg(kMessageOffset, kNoName);
    const GameObjHandle target = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_ALL, Arg(kTargetOffset, kNoName));
    if (message == kNoName || target == kNoGameObjHandle)
        return;
    const BaseArgs* args = GetArgs();
    // Managers read the payload in place and may look past what was
    // written: the rest of the room reads as zeros.
    alignas(8) uint32_t payload[kMaxPayloadWords] = {};
    const GLArgArray<uint32_t>* words = ArrayAt(args, kPayloadOffset);
    const unsigned count = words != nullptr ? words->GetCount(*args) : 0;
    for (unsigned i = 0; i < count && i < kMaxPayloadWords; ++i)
        payload[i] = words->Get(i);
    if (const GLArgArray<uint32_t>* named = ArrayAt(args, kNamedWordsOffset)) {
        for (unsigned i = 0; i < named->GetCount(*args); ++i) {
            const uint32_t index = named->Get(i);
            if (index >= kMaxPayloadWords)
                continue;
            // The word is replaced in place, name hash by handle, so an index should be listed
            // once: a second pass would look up the handle as if it were a name.
            payload[index] = payload[index] == kSelfName
                                 ? GLAPIGameObj::GetGameObj(kSelf, nullptr)
                                 : GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_ALL, payload[index]);
        }
    }
    // The payload lives on the stack and is gone when Fire returns.
    gpAPILogic->SendMessage(target, nullptr, message, payload);
}
