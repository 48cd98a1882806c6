/*
 * Keeps an object's table of state handlers and its slots, and records in a slot which state or
 * module should run next. Requests only fill the slot's next fields and notify gpAPILogic; nothing
 * here calls a handler or changes the current state. Memory comes through the gNewFn and gDeleteFn
 * hooks, and a missing hook or a failed allocation leaves the object with fewer slots or no table,
 * which the accessors check for.
 */
#include "Gamelogic/API/BaseObject.h"

#include <new>

#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLLogicNewFn.h"

namespace {

// Takes raw memory from the hook and constructs each element in place, so the array has to go back
// through gDeleteFn, not delete[].
template <class T>
T* NewArray(uint32_t count)
{
    void* memory = gNewFn ? gNewFn(static_cast<uint32_t>(count * sizeof(T))) : nullptr;
    if (memory == nullptr)
        return nullptr;
    T* array = static_cast<T*>(memory);
    for (uint32_t i = 0; i < count; ++i)
        new (&array[i]) T;
    return array;
}

} // namespace

BaseObject::BaseObject(uint32_t stateCount, const BaseArgs* args, bool isModule, uint32_t slotCount)
    : mpArgs(args), muiFlags(isModule ? kFlagModule : 0), muiStateCount(static_cast<uint16_t>(stateCount))
{
    if (stateCount != 0) {
        // A module allocates its own table, while other objects use entries handed out by
        // gpAPILogic; the destructor therefore frees the table only for modules.
        if (isModule)
            mpStateTable = NewArray<BaseObjectStateEntry>(stateCount);
        else if (gpAPILogic)
            mpStateTable = gpAPILogic->GetStatePointers(stateCount);
    }
    if (slotCount < 2)
        return;
    // Without memory for the array the object keeps its one inline slot.
    if (BaseObjectStateInfo* slots = NewArray<BaseObjectStateInfo>(slotCount)) {
        // The count changes only together with the pointer, so an index below muiSlotCount is
        // valid for either storage.
        mpSlots = slots;
        muiSlotCount = static_cast<uint8_t>(slotCount);
    }
}

BaseObject::~BaseObject()
{
    // The inline slot is part of the object itself and must not reach gDeleteFn.
    if (mpSlots != &mSlot && gDeleteFn)
        gDeleteFn(mpSlots);
    if (IsModule() && mpStateTable && gDeleteFn)
        gDeleteFn(mpStateTable);
}

uint32_t BaseObject::HandleMessage(uint32_t, void*)
{
    return 0;
}

void BaseObject::SetStateFn(uint32_t state, StepFn update, TransitionFn enter, TransitionFn exit, StepFn postLogic,
                            StepFn preUpdate, StepFn postUpdate, uint32_t parent)
{
    if (mpStateTable == nullptr || state >= muiStateCount)
        return;
    BaseObjectStateEntry& entry = mpStateTable[state];
    entry.mEnter = enter;
    entry.mExit = exit;
    entry.mPreUpdate = preUpdate;
    entry.mUpdate = update;
    entry.mPostUpdate = postUpdate;
    entry.mPostLogic = postLogic;
    entry.muiParent = parent;
}

BaseObjectStateInfo* BaseObject::GetStateInfo(uint32_t slot)
{
    return const_cast<BaseObjectStateInfo*>(static_cast<const BaseObject*>(this)->GetStateInfo(slot));
}

const BaseObjectStateInfo* BaseObject::GetStateInfo(uint32_t slot) const
{
    // Here a one-slot object ignores the index, so even slot 3 yields its only slot.
    if (muiSlotCount == 1)
        return mpSlots;
    if (slot == kExecutingSlot)
        slot = muiExecutingSlot;
    return slot < muiSlotCount ? &mpSlots[slot] : nullptr;
}

const BaseObjectStateEntry* BaseObject::GetStateEntry(uint32_t state) const
{
    return mpStateTable && state < muiStateCount ? &mpStateTable[state] : nullptr;
}

uint32_t BaseObject::GetCurrentState(uint32_t slot) const
{
    const BaseObjectStateInfo* info = GetStateInfo(slot);
    return info ? info->muiCurrentState : kNoState;
}

uint32_t BaseObject::GetNextState(uint32_t slot) const
{
    const BaseObjectStateInfo* info = GetStateInfo(slot);
    return info ? info->muiNextState : kNoState;
}

BaseObject* BaseObject::GetCurrentModule(uint32_t slot) const
{
    const BaseObjectStateInfo* info = GetStateInfo(slot);
    return info ? info->mpCurrentModule : nullptr;
}

BaseObject* BaseObject::GetNextModule(uint32_t slot) const
{
    const BaseObjectStateInfo* info = GetStateInfo(slot);
    return info ? info->mpNextModule : nullptr;
}

BaseObjectStateInfo* BaseObject::RequestedSlot(uint32_t slot)
{
    // Stricter than GetStateInfo: on a one-slot object, index 3 gives null here, so the request is
    // dropped.
    if (slot == kExecutingSlot)
        return &mpSlots[muiSlotCount == 1 ? 0 : muiExecutingSlot];
    return slot < muiSlotCount ? &mpSlots[slot] : nullptr;
}

void BaseObject::SetNextState(uint32_t state, uint32_t slot)
{
    // With 10 states, 0 to 9 pass, 10 to 254 are dropped, and 255 and up pass as special requests.
    if (state >= muiStateCount && state < kFirstSpecialState)
        return;
    BaseObjectStateInfo* info = RequestedSlot(slot);
    if (info == nullptr)
        return;
    // A slot holds one pending request, so a state request clears a pending module and the latest
    // call wins.
    info->muiNextState = static_cast<uint16_t>(state);
    info->mpNextModule = nullptr;
    NotifyStateChange();
}

void BaseObject::SetNextModule(BaseObject* module, uint32_t slot)
{
    BaseObjectStateInfo* info = RequestedSlot(slot);
    if (info == nullptr)
        return;
    info->mpNextModule = module;
    // Clears any pending state, the mirror of SetNextState.
    info->muiNextState = kNoState;
    NotifyStateChange();
}

void BaseObject::NotifyStateChange()
{
    if (gpAPILogic)
        gpAPILogic->NotifyObjStateChange();
}
