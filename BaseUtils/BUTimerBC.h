// Tick frequency of the engine's stopwatches, shared by every timer.
#pragma once

class BUTimerBC {
public:
    // Ticks per second of the system tick, and its inverse (seconds per tick).
    static float sfFrequency;
    static float sfInvFrequency;

    // Sets both statics from one frequency.
    static void SetFrequency(float ticksPerSecond);
};
