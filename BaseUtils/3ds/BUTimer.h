// Stopwatch over the system tick, used by value inside other objects.
#pragma once

#include <cstdint>

#include "BaseUtils/BUTimerBC.h"

class BUTimer : public BUTimerBC {
public:
    BUTimer() = default;

    // Starts from zero.
    void Start();
    // Pauses: the ticks so far are kept.
    void Stop();
    // Runs again after Stop, adding to the ticks kept.
    void Resume();
    // Zero again, still running (or started).
    void Restart();
    // Returns the elapsed ticks and starts counting again from now.
    int64_t Lap();

    bool IsRunning() const { return (muiFlags & kRunning) != 0; }
    int64_t GetElapsedTicks() const;
    float GetElapsedSeconds() const;
    static float TicksToSeconds(int64_t ticks) { return static_cast<float>(ticks) * sfInvFrequency; }

private:
    static constexpr uint32_t kRunning = 1;

    int64_t mStartTick = 0;
    uint32_t muiFlags = 0;
    int64_t mAccumulated = 0;
    int64_t mResumeTick = 0;
};
