// Turns motion-trail events into timed control of the running object's mesh
// trails: the listed trails are enabled and unpaused at once, paused when
// the pause timer fires and disabled when the disable timer fires. The
// helper owns its two timers.
#pragma once

#include <cstdint>

struct AnimEvent_MsgData;
namespace ParamDescBlocks {
struct FXAdvanceMotionTrailArgs;
}

class MotionTrailHelper {
public:
    // Trails are numbered from 1 in the events; one mask bit per trail.
    static constexpr uint32_t kMaxTrails = 32;

    MotionTrailHelper(unsigned int disableTimerId, unsigned int pauseTimerId);
    virtual ~MotionTrailHelper();
    MotionTrailHelper(const MotionTrailHelper&) = delete;
    MotionTrailHelper& operator=(const MotionTrailHelper&) = delete;

    // Takes the timer message (message 5) of either timer and answers 0.
    uint32_t HandleMessage(void* timerMessage);
    void HandleMotionTrailAnimEvent(AnimEvent_MsgData* event);
    void StartMotionTrails(const ParamDescBlocks::FXAdvanceMotionTrailArgs* args);

    uint32_t GetEnabledMask() const { return muiEnabled; }
    uint32_t GetPausedMask() const { return muiPaused; }

private:
    unsigned int mhDisableTimer;
    unsigned int mhPauseTimer;
    uint32_t muiEnabled = 0;
    uint32_t muiPaused = 0;
};
