/*
 * Read access to the vibration slots: it counts those whose job is not free and returns one by
 * index, answering an out-of-range index with slot 0.
 */
#include "Gamelogic/Common/Manager/ControllerRumble/ControllerRumble.h"

#include "BaseUtils/Debug/BUAssert.h"

uint32_t ControllerRumble::GetActiveJobCount() const
{
    uint32_t active = 0;
    for (const RumbleSequenceJob& job : maJobs)
        active += job.IsFree() ? 0 : 1;
    return active;
}

const RumbleSequenceJob& ControllerRumble::GetJob(uint32_t i) const
{
    BU_ASSERT(i < kJobCount, "rumble job index out of range");
    return maJobs[i < kJobCount ? i : 0];
}
