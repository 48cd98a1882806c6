// Counts up and down on the level's actions and fires the lists of the
// thresholds it reaches, optionally wrapping around between 0 and its
// highest threshold. The value may be kept across checkpoints.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Gamelogic/Common/Base/BaseLogic.h"

struct BaseArgs;

class CounterTrigger : public BaseLogic {
public:
    // Argument record.
    static constexpr size_t kIncrementListOffset = 12; // action list
    static constexpr size_t kDecrementListOffset = 16; // action list
    static constexpr size_t kThresholdsOffset = 20;    // sub-records, see below
    static constexpr size_t kLoopingOffset = 24;       // u32
    static constexpr size_t kPersistOffset = 28;       // u32: keep the value at checkpoints
    // Threshold record.
    static constexpr size_t kThresholdValueOffset = 12;     // i32
    static constexpr size_t kThresholdListOffset = 16;      // action list
    static constexpr size_t kThresholdDirectionOffset = 20; // u32, Direction_e

    enum Direction_e : uint32_t { DIRECTION_ANY = 0, DIRECTION_UP = 1, DIRECTION_DOWN = 2 };

    static constexpr uint32_t kActionIncrement = 0x0E8886D1;
    static constexpr uint32_t kActionDecrement = 0x9B4C1749;
    static constexpr uint32_t kActionReset = 0x7029A723;
    // The highest threshold value without any threshold.
    static constexpr int32_t kNoThreshold = -1;

    explicit CounterTrigger(const BaseArgs* args);

    void Init() override;
    void PostInit() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
    uint32_t HandleAction(const ActionContext* context) override;

    void AdjustCounter(int32_t delta);

    int32_t GetCounter() const { return miCounter; }

private:
    bool Persists() const;

    int32_t miCounter = 0;
    int32_t miHighestThreshold = kNoThreshold;
    bool mbLooping = false;
};

BaseObject* GLInstanciateCounterTrigger(const BaseArgs* args, uint32_t* first, uint32_t* second);
