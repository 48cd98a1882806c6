// A relay with several action lists: the level picks the current one and
// fires it. The current index is kept across checkpoints.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Gamelogic/Common/Base/BaseLogic.h"

struct BaseArgs;

class ComplexRelayTrigger : public BaseLogic {
public:
    // Argument record.
    static constexpr size_t kInitialIndexOffset = 12; // i32
    static constexpr size_t kListsOffset = 16;        // sub-records, each with its action list at +12
    static constexpr size_t kListRecordListOffset = 12;

    static constexpr uint32_t kActionSetIndex = 0x059FF3BD; // {+12 u32 index}
    static constexpr size_t kSetIndexField = 12;
    static constexpr uint32_t kActionFire = 0x5F01CCC8;

    explicit ComplexRelayTrigger(const BaseArgs* args);

    void Init() override;
    void PostInit() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
    uint32_t HandleAction(const ActionContext* context) override;

    uint32_t GetIndex() const { return muiIndex; }

private:
    // Fires nothing while the index lies outside the lists.
    void Fire() const;
    void Save() const;

    uint32_t muiIndex = 0;
};

BaseObject* GLInstanciateComplexRelayTrigger(const BaseArgs* args, uint32_t* first, uint32_t* second);
