// Sends a message to groups of objects at set times after it is activated:
// each interval of the argument record has a time and a list of target
// names, and when the running time reaches that time every target gets the
// message once. A respawn re-arms every interval and stops the run.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Gamelogic/Common/Base/BaseLogic.h"

struct BaseArgs;

class IntervalActivator : public BaseLogic {
public:
    static constexpr uint32_t kMsgActivate = 0x705598E1;
    static constexpr uint32_t kMsgDeActivate = 0xF5A9CE6C;
    // {u32 message}: the message sent from now on.
    static constexpr uint32_t kMsgSetMessage = 0x3D3627E4;
    static constexpr uint32_t kNoOverride = 0xFFFFFFFF;

    // Argument record: the intervals, each {f32 time, u32 target names}.
    static constexpr size_t kArgIntervals = 12;
    static constexpr size_t kIntervalTime = 12;
    static constexpr size_t kIntervalTargets = 16;

    enum State_e : uint32_t { STATE_IDLE = 0, STATE_RUNNING = 1, STATE_COUNT = 2 };

    explicit IntervalActivator(const BaseArgs* args, uint32_t stateCount = STATE_COUNT);
    ~IntervalActivator() override;

    void Init() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;

    virtual uint32_t GetActivateMessage();
    // The payload sent with the message, its size written to size.
    virtual const void* GetActivateMessageData(unsigned int& size);

    uint32_t GetIntervalCount() const { return muiIntervalCount; }
    float GetRunningTime() const { return mfRunningTime; }

private:
    void Reset();
    void UpdateActive(float dt);
    // The interval's record, null when the record does not hold it.
    const BaseArgs* Interval(uint32_t index) const;
    void Fire(const BaseArgs& interval);

    float mfRunningTime = 0.0f;
    uint32_t muiOverride = kNoOverride;
    uint32_t muiIntervalCount = 0;
    bool* mpbFired = nullptr;
};
