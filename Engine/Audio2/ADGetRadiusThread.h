// The "Audio MaxRadius Update" thread: once a second it asks the sound
// engine for the audible radius of every object with playing sounds and
// publishes the answer for the main thread, which never asks the sound
// engine itself.
#pragma once

#include <cstdint>
#include <vector>

#include "BaseUtils/Multithread/3ds/BUThreadImp.h"
#include "BaseUtils/Multithread/BUCriticalSection.h"

class ADGetRadiusThread : public BUThreadImp {
public:
    static constexpr int kPriority = 17;
    static constexpr unsigned kStackSize = 16 * 1024;
    static constexpr float kNoRadius = 1e18f;
    static constexpr int64_t kPeriodMs = 1000;

    struct Radius {
        uint32_t object;
        float radius;
    };

    int MainThreadEntryFn() override;
    // One query, published (the thread's loop body; tests call it directly).
    void Query();
    // The published radii.
    std::vector<Radius> Take();
    bool WasStarted() const { return mbStarted; }
    void MarkStarted() { mbStarted = true; }

private:
    BUCriticalSection mLock; // the published list
    std::vector<Radius> mRadii;
    bool mbStarted = false;
};

static_assert(sizeof(ADGetRadiusThread::Radius) == 8);
