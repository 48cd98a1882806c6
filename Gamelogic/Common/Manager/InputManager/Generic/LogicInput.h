// One of the game's logic inputs: up to four bindings of hardware inputs,
// the contexts in which it is read, and the stored value that forcing and
// latching report.
#pragma once

#include <cstdint>

// Consecutive records of the shared hardware-input pool, kept by index.
struct Binding {
    uint16_t muiFirst = 0;
    uint8_t mucCount = 0;
};

struct LogicInput {
    static constexpr uint32_t kMaxBindings = 4;
    // Report the stored value instead of the bindings.
    static constexpr uint16_t kFlagConstant = 0x1;
    static constexpr uint16_t kFlagForcedOnce = 0x2;
    static constexpr uint16_t kFlagForcedTimed = 0x4;
    // The bindings add up instead of the largest magnitude winning.
    static constexpr uint16_t kFlagBindingsAdd = 0x8;
    // Negated when the player's invert flag is set.
    static constexpr uint16_t kFlagInvertible = 0x10;
    // Keeps reporting the last computed value while no context applies.
    static constexpr uint16_t kFlagLatch = 0x20;

    Binding maBindings[kMaxBindings];
    float mfValue = 0.0f;
    float mfForceTimer = 0.0f;
    uint32_t muiContextMask = 0;
    uint16_t muiFlags = 0;
    uint8_t mucForceFrames = 0;
    uint8_t mucBindingCount = 0;
};

struct LogicInputMap {
    LogicInput* mpLogicInputs = nullptr;
};
