// Turns an effect emitter's collision primitives on while it emits and
// fires actions (and optionally stops the emitter) on the first contact of
// each activation.
#pragma once

#include <cstdint>

#include "Engine/GameLogic/BaseArgs.h"
#include "Gamelogic/Common/FX/FXEmitterModule.h"

class FXEmitterModulePhysics : public FXEmitterModule {
public:
    static constexpr uint32_t kArgContactActions = 12;
    static constexpr uint32_t kArgStopOnContact = 16;
    // Contacts with another object and with the static environment.
    static constexpr uint32_t kMsgContactObject = 7;
    static constexpr uint32_t kMsgContactEnvironment = 32;
    static constexpr uint32_t kEnvironmentCollisionFlag = 0x1;
    static constexpr uint32_t kPrimitiveFlags = 0x51;

    FXEmitterModulePhysics();

    void InitWithParamBlock(BaseObject* owner, const BaseArgs& args);
    void Start();
    void Stop();
    // A new activation may fire again.
    void Reset() { mucTriggered = 0; }
    uint32_t HandleMessageWhenActive(uint32_t id, void* data) override;

    bool IsTriggered() const { return mucTriggered != 0; }

private:
    enum State_e : uint32_t { STATE_ACTIVE = 0, STATE_COUNT = 1 };

    const BaseArgs* mpArgs = nullptr;
    uint8_t mucTriggered = 0;
};
