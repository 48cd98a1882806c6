// Counts a duration down while active, fires timed events on the way and a
// list when the time is up, optionally starting over with a new duration.
// Its state and remaining time are kept across checkpoints.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Gamelogic/Common/Base/BaseLogic.h"

struct BaseArgs;

class TimerTrigger : public BaseLogic {
public:
    enum State_e : uint32_t { STATE_STOPPED = 0, STATE_ACTIVE = 1, STATE_DONE = 2, STATE_COUNT = 3 };

    // Argument record.
    static constexpr size_t kTimeUpListOffset = 12;  // action list
    static constexpr size_t kStoppedListOffset = 16; // action list
    static constexpr size_t kRandomOffset = 20;      // u32: duration drawn between +24 and +28
    static constexpr size_t kDurationOffset = 24;    // f32 seconds (the minimum when random)
    static constexpr size_t kMaxDurationOffset = 28; // f32 seconds
    static constexpr size_t kTimedEventsOffset = 32; // sub-records {+12 f32 seconds since start, +16 action list}
    static constexpr size_t kLoopOffset = 40;        // u32
    static constexpr size_t kStartedListOffset = 44; // action list
    static constexpr size_t kEventTimeOffset = 12;
    static constexpr size_t kEventListOffset = 16;

    static constexpr uint32_t kActionStart = 0xD506FB60;
    static constexpr uint32_t kActionStop = 0x86C26F84;
    static constexpr uint32_t kActionFinish = 0xDC049251;
    static constexpr uint32_t kActionReset = 0xC85F7615;
    static constexpr uint32_t kMsgGetTime = 0xF683CCB0; // {f32 out}

    // Saved at checkpoints: {u32 next state, f32 remaining}.
    static constexpr uint32_t kSavedSize = 8;

    explicit TimerTrigger(const BaseArgs* args);

    void PostInit() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
    uint32_t HandleAction(const ActionContext* context) override;

    float GetRemaining() const { return mfRemaining; }
    float GetTotal() const { return mfTotal; }

private:
    void EnterStopped(uint32_t previous);
    void EnterActive(uint32_t previous);
    void UpdateActive(float step);
    void EnterDone(uint32_t previous);

    // A new duration, drawn when the record asks for one.
    float RollDuration() const;
    void Restart();
    bool IsActiveState() const { return GetNextState(kExecutingSlot) == STATE_ACTIVE; }
    bool Loops() const;
    void Save() const;

    float mfRemaining = 0.0f;
    float mfTotal = 0.0f;
};

BaseObject* GLInstanciateTimerTrigger(const BaseArgs* args, uint32_t* first, uint32_t* second);
