// Timed action lists of an effect emitter: actions when an emission period
// starts, at given times into it, and when it ends.
#pragma once

#include <cstdint>

#include "Engine/GameLogic/BaseArgs.h"
#include "Gamelogic/Common/FX/FXEmitterModule.h"

class FXEmitterModuleEvents : public FXEmitterModule {
public:
    // Argument offsets: the timed events (ascending time), the start and
    // the end actions.
    static constexpr uint32_t kArgEvents = 12;
    static constexpr uint32_t kArgStartActions = 16;
    static constexpr uint32_t kArgEndActions = 20;
    // Event record: time into the period (s), then its actions.
    static constexpr uint32_t kEventTime = 12;
    static constexpr uint32_t kEventActions = 16;
    static constexpr uint32_t kEventRecordSize = 20;

    FXEmitterModuleEvents();

    void InitWithParamBlock(BaseObject* owner, const BaseArgs& args);
    void Start();
    // Fires the end actions; events still due fire on later updates.
    void Stop();
    void UpdateActive(float dt);

    uint32_t GetNextEvent() const { return muiNextEvent; }

private:
    enum State_e : uint32_t { STATE_ACTIVE = 0, STATE_COUNT = 1 };

    void Fire(uint32_t offset, const BaseArgs& within) const;

    const BaseArgs* mpArgs = nullptr;
    float mfElapsed = 0.0f;
    uint32_t muiNextEvent = 0;
};
