// The state-machine object every game logic class and module derives from:
// a state table (enter, exit and update handlers per state, with a parent
// state) and one or more concurrent state slots, each running a state or a
// module. The object records state and module requests; the logic runtime
// carries them out.
#pragma once

#include <cstdint>

#include "Gamelogic/API/BaseObjectStateEntry.h"
#include "Gamelogic/API/BaseObjectStateInfo.h"

struct BaseArgs;

class BaseObject {
public:
    static constexpr uint32_t kFlagActive = 0x1;     // a module that a slot runs
    static constexpr uint32_t kFlagRegistered = 0x2; // registered as a module
    static constexpr uint32_t kFlagModule = 0x4;     // owns its state table
    static constexpr uint32_t kFlagInTransition = 0x8;

    static constexpr uint32_t kExecutingSlot = 0xFFFFFFFF;
    static constexpr uint32_t kNoState = BaseObjectStateInfo::kNoState;
    // State ids from here up are requests (leave the state), not states.
    static constexpr uint32_t kFirstSpecialState = 255;

    using TransitionFn = BaseObjectStateEntry::TransitionFn;
    using StepFn = BaseObjectStateEntry::StepFn;
    using CallFn = void (BaseObject::*)();

    BaseObject(uint32_t stateCount, const BaseArgs* args, bool isModule, uint32_t slotCount);
    virtual ~BaseObject();
    BaseObject(const BaseObject&) = delete;
    BaseObject& operator=(const BaseObject&) = delete;

    virtual void Init() {}
    virtual void PostInit() {}
    virtual void OnModuleRegistered() {}
    virtual void OnModuleUnregistered() {}
    // 0 not handled, 1 handled, 2 handled and passed on to the modules.
    virtual uint32_t HandleMessage(uint32_t id, void* data);

    // Writes a state's table entry. The argument order is not the order of
    // the entry's fields. States outside the table are ignored.
    void SetStateFn(uint32_t state, StepFn update, TransitionFn enter, TransitionFn exit, StepFn postLogic,
                    StepFn preUpdate, StepFn postUpdate, uint32_t parent);

    // slot -1: the slot being executed; with one slot any index is that slot.
    uint32_t GetCurrentState(uint32_t slot) const;
    uint32_t GetNextState(uint32_t slot) const;
    BaseObject* GetCurrentModule(uint32_t slot) const;
    BaseObject* GetNextModule(uint32_t slot) const;

    // Requests a state (255 and up: leave the current state) or a module for
    // a slot (-1: the slot being executed) and tells the runtime. States
    // from the state count up to 254 and slots outside the object are
    // ignored.
    void SetNextState(uint32_t state, uint32_t slot);
    void SetNextModule(BaseObject* module, uint32_t slot);

    // What the logic runtime reads and writes.
    const BaseArgs* GetArgs() const { return mpArgs; }
    uint32_t GetFlags() const { return muiFlags; }
    bool HasFlags(uint32_t flags) const { return (muiFlags & flags) != 0; }
    void AddFlags(uint32_t flags) { muiFlags |= flags; }
    void RemoveFlags(uint32_t flags) { muiFlags &= ~flags; }
    bool IsModule() const { return HasFlags(kFlagModule); }
    uint32_t GetStateCount() const { return muiStateCount; }
    uint32_t GetSlotCount() const { return muiSlotCount; }
    uint32_t GetExecutingSlot() const { return muiExecutingSlot; }
    void SetExecutingSlot(uint32_t slot) { muiExecutingSlot = static_cast<uint8_t>(slot); }
    // The slot record (-1: the executing slot; one slot: any index); null
    // for a slot outside the object.
    BaseObjectStateInfo* GetStateInfo(uint32_t slot);
    const BaseObjectStateInfo* GetStateInfo(uint32_t slot) const;
    // The state's table entry; null without a table or outside it.
    const BaseObjectStateEntry* GetStateEntry(uint32_t state) const;

private:
    // The slot a request names, or null when the request is to be ignored.
    BaseObjectStateInfo* RequestedSlot(uint32_t slot);
    static void NotifyStateChange();

    const BaseArgs* mpArgs;
    BaseObjectStateEntry* mpStateTable = nullptr;
    uint32_t muiFlags;
    uint16_t muiStateCount;
    uint8_t muiSlotCount = 1;
    uint8_t muiExecutingSlot = 0;
    BaseObjectStateInfo mSlot;             // the slot of a one-slot object
    BaseObjectStateInfo* mpSlots = &mSlot; // the slot array otherwise
};
