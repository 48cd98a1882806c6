// Time base of a delayed logic message: what its remaining time loses each
// frame.
#pragma once

enum MsgTimeDelayTypes_e : int {
    MSG_TIME_DELAY_FRAMES_ONLY = 0,         // nothing: only the frame count matters
    MSG_TIME_DELAY_STEP = 1,                // the simulation step
    MSG_TIME_DELAY_SCALED_FRAME_TIME = 2,   // the measured frame time x time scale
    MSG_TIME_DELAY_UNSCALED_STEP = 3,       // the simulation step / time scale
    MSG_TIME_DELAY_UNSCALED_FRAME_TIME = 4, // the measured frame time, without the time scale
};
