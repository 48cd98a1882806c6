// Passes a firing on to its action list, unless the level has disabled it.
// Its object stays inactive: it only answers actions and messages.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Gamelogic/Common/Base/BaseLogic.h"

struct BaseArgs;

class RelayTrigger : public BaseLogic {
public:
    // Argument record.
    static constexpr size_t kListOffset = 12;           // action list
    static constexpr size_t kStartsDisabledOffset = 16; // u32, exactly 1: starts disabled
    static constexpr uint32_t kStartsDisabled = 1;

    static constexpr uint32_t kActionFire = 0x5F01CCC8;
    static constexpr uint32_t kMsgSendActions = 0xEEAE0224;

    explicit RelayTrigger(const BaseArgs* args);

    void Init() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
    uint32_t HandleAction(const ActionContext* context) override;

    bool IsDisabled() const { return muiDisabled != 0; }

private:
    void Fire() const;

    uint32_t muiDisabled = 0;
};

BaseObject* GLInstanciateRelayTrigger(const BaseArgs* args, uint32_t* first, uint32_t* second);
