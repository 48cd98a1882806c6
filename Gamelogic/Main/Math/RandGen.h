#pragma once

#include <cstdint>

// The game's random numbers: a linear congruential generator with a 15-bit
// draw. A run seeded alike that draws in the same order repeats exactly.
class RandGen {
public:
    static constexpr uint32_t kuiMultiplier = 214013u;
    static constexpr uint32_t kuiIncrement = 2531011u;

    RandGen() = default;
    explicit RandGen(uint32_t seed) : muiState(seed) {}

    void SetSeed(uint32_t seed) { muiState = seed; }
    uint32_t GetState() const { return muiState; }

    // Steps the state; the draw is bits 16 to 30 of the new state
    // (0 ... 32767).
    uint32_t Rand();
    // min + r (max - min) k with k just below 1/32767: in
    // [min, min + 0.9999996 (max - min)].
    float Randf(float min, float max);
    // The scale of a 15-bit draw into [0, 1).
    static float DrawScale();

private:
    uint32_t muiState = 0;
};
