// Tick frequency of the engine's stopwatches, shared by every timer.
#pragma once

// Seconds in one millisecond and milliseconds in one second.
inline constexpr float kSecondsPerMs = 0.001f;
inline constexpr float kMsPerSecond = 1000.0f;

class BUTimerBC {
public:
    // Ticks per second of the system tick, and its inverse (seconds per tick).
    static float sfFrequency;
    static float sfInvFrequency;

    // Sets both statics from one frequency.
    static void SetFrequency(float ticksPerSecond);
};
