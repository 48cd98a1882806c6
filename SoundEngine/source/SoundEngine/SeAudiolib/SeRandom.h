// The sound engine's one random generator. The audio thread seeds it when it
// starts; only the audio thread draws from it, so no lock guards it.
#pragma once

#include <cstdint>

namespace SERANDOM {

extern uint32_t g_uiRandom;

// Largest value of a draw.
inline constexpr uint32_t kRandomMax = 0x7FFF;

// Advances the state and returns a value from 0 to kRandomMax.
inline uint32_t Rand()
{
    constexpr uint32_t kMultiplier = 214013;
    constexpr uint32_t kIncrement = 2531011;
    constexpr uint32_t kShift = 16;
    g_uiRandom = g_uiRandom * kMultiplier + kIncrement;
    return (g_uiRandom >> kShift) & kRandomMax;
}

} // namespace SERANDOM
