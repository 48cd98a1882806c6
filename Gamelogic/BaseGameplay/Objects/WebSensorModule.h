// An interactive object that also keeps a short table of values keyed by
// name hash: level actions change them by key, the hero's web sensor reads
// them by index. The keys and first values come from the owner's first
// parameter block.
#pragma once

#include <cstdint>

#include "Gamelogic/BaseGameplay/Objects/InteractiveObjectModule.h"

class WebSensorModule : public InteractiveObjectModule {
public:
    static constexpr uint32_t kMaxValues = 8;
    // Action {value, key}: sets the value of the first entry with the key.
    static constexpr uint32_t kActionSetValue = 0x1568D5B8;
    // Message {u32 index}: the handler's result is the value at index.
    static constexpr uint32_t kMsgGetValue = 0x48EB36D5;
    // The owner's parameter block: the entries' array, and in each entry
    // the key and the value.
    static constexpr size_t kBlockEntries = 12;
    static constexpr size_t kEntryKey = 12;
    static constexpr size_t kEntryValue = 16;
    // The action's own fields.
    static constexpr size_t kActionValue = 12;
    static constexpr size_t kActionKey = 16;

    WebSensorModule() = default;

    using InteractiveObjectModule::Init;
    virtual void Init(const BaseArgs* args, bool enabled);

    uint32_t HandleMessage(uint32_t id, void* data) override;
    uint32_t HandleAction(const ActionContext* context) override;

    uint32_t GetValueCount() const { return muiValueCount; }
    // The value at index; 0 at or past the values used.
    uint32_t GetValue(uint32_t index) const;

private:
    static const BaseArgs* OwnerBlock();

    uint32_t maValues[kMaxValues] = {};
    uint32_t muiValueCount = 0;
};
