/*
 * Polls the watched inputs on each update and sends their events to the listeners in slot order.
 * Add and remove messages edit the slot array, and that array also decides whether the helper's
 * single state runs: adding a listener starts it, emptying the last slot stops it. Update refills
 * the accept mask, runs down each input's cool-down and calls Broadcast, which clears mask bits as
 * listeners decline. Init must come first, because the slots and the watched inputs have no
 * default values.
 */
#include "Gamelogic/Common/Util/InputEventHelper.h"

#include <algorithm>
#include <cmath>

#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIInput.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr uint32_t kUpdateState = 0;
constexpr uint16_t kAcceptAll = 0xFFFF;

} // namespace

const uint32_t InputEventHelper::suiInputsToListen[kWatchedInputCount] = {14, 15, 10, 11, 17, 18, 22,
                                                                          21, 20, 19, 0,  0,  0};
const uint32_t InputEventHelper::suiRepeatableInputs[kRepeatableInputCount] = {10, 11};

BaseObject* GLInstanciateInputEventHelper(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<InputEventHelper>(args, first, second);
}

InputEventHelper::InputEventHelper(const BaseArgs* args) : BaseLogic(1, args)
{
    SetStateFn(kUpdateState, static_cast<StepFn>(&InputEventHelper::Update), nullptr, nullptr, nullptr, nullptr,
               nullptr, kNoState);
}

void InputEventHelper::Init()
{
    std::fill(std::begin(mhListeners), std::end(mhListeners), GOGameObj::kNoHandle);
    for (uint32_t i = 0; i < kWatchedInputCount; ++i) {
        const uint32_t input = suiInputsToListen[i];
        const bool repeat = std::find(std::begin(suiRepeatableInputs), std::end(suiRepeatableInputs), input) !=
                            std::end(suiRepeatableInputs);
        mInputs[i] = {input, 0.0f, static_cast<uint8_t>(repeat)};
    }
    GLAPIGameObj::SetPackagePausableMask(kSelf, nullptr, 0);
}

uint32_t InputEventHelper::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgAddListener:
        if (data != nullptr)
            AddListener(*static_cast<const GameObjHandle*>(data));
        return 1;
    case kMsgRemoveListener:
        if (data != nullptr)
            RemoveListener(*static_cast<const GameObjHandle*>(data));
        return 1;
    default:
        return BaseLogic::HandleMessage(id, data);
    }
}

void InputEventHelper::AddListener(GameObjHandle listener)
{
    // A listener added twice takes two slots and gets each event twice. With all ten slots taken
    // the handle is dropped, and HandleMessage still answers 1.
    GameObjHandle* freeSlot = std::find(std::begin(mhListeners), std::end(mhListeners), GOGameObj::kNoHandle);
    if (freeSlot != std::end(mhListeners))
        *freeSlot = listener;
    GLAPIGameObj::Activate(kSelf, nullptr, 1);
    SetNextState(kUpdateState, kExecutingSlot);
}

void InputEventHelper::RemoveListener(GameObjHandle listener)
{
    std::replace(std::begin(mhListeners), std::end(mhListeners), listener, GOGameObj::kNoHandle);
    const bool anyLeft = std::any_of(std::begin(mhListeners), std::end(mhListeners),
                                     [](GameObjHandle slot) { return slot != GOGameObj::kNoHandle; });
    if (!anyLeft)
        SetNextState(kNoState, kExecutingSlot);
}

void InputEventHelper::Update(float dt)
{
    // Killed listeners are dropped before anything is sent. RemoveListener only overwrites slots,
    // so this walk stays valid. If it empties the last slot, the rest of this update still runs
    // and Broadcast finds nobody to send to.
    for (GameObjHandle listener : mhListeners) {
        if (listener != GOGameObj::kNoHandle && GLAPIGameObj::IsKilled(listener, nullptr))
            RemoveListener(listener);
    }
    muiAcceptMask = kAcceptAll;
    if (gpAPIInput == nullptr)
        return;
    for (WatchedInput& watched : mInputs) {
        // Clamped to exactly 0, which the == test below relies on. With steps of 0.125 a press
        // sets 0.3, which falls to 0.175, 0.05 and 0, so a held input repeats on the third update;
        // then 0.15 falls to 0.025 and 0, giving a repeat on every second one.
        watched.mfCoolDown = std::max(watched.mfCoolDown - dt, 0.0f);
        if (gpAPIInput->IsInputDown(watched.muiInput, kInputMask)) {
            watched.mfCoolDown = kPressCoolDown;
            Broadcast(watched.muiInput, gpAPIInput->GetInput(watched.muiInput, kInputMask));
            continue;
        }
        const float value = gpAPIInput->GetInput(watched.muiInput, kInputMask);
        if (watched.mbRepeat && std::fabs(value) > kRepeatThreshold && watched.mfCoolDown == 0.0f) {
            watched.mfCoolDown = kRepeatCoolDown;
            Broadcast(watched.muiInput, value);
        }
    }
}

void InputEventHelper::Broadcast(uint32_t input, float value)
{
    if (gpAPILogic == nullptr)
        return;
    for (uint32_t slot = 0; slot < kListenerCount; ++slot) {
        const uint16_t bit = static_cast<uint16_t>(1u << slot);
        if (mhListeners[slot] == GOGameObj::kNoHandle || (muiAcceptMask & bit) == 0)
            continue;
        // Built anew for each listener, so a change one listener makes to the event does not reach
        // the next.
        Event event{input, value, 1};
        gpAPILogic->SendMessage(mhListeners[slot], nullptr, kMsgInputEvent, &event);
        if (!event.mbContinue)
            muiAcceptMask &= static_cast<uint16_t>(~bit);
    }
}
