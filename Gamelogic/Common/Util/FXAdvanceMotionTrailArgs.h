// The parameter record of a motion-trail event: whether to leave the trails
// as they are, the pause and disable delays in seconds, and the 1-based
// numbers of the trails to start.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLArgArray.h"

namespace ParamDescBlocks {

struct FXAdvanceMotionTrailArgs : BaseArgs {
    static constexpr size_t kKeepOffset = 12;
    static constexpr size_t kPauseDelayOffset = 16;
    static constexpr size_t kDisableDelayOffset = 20;
    static constexpr size_t kTrailsOffset = 24;

    uint32_t muiKeep;
    float mfPauseDelay;
    float mfDisableDelay;
    GLArgArray<uint32_t> mTrails;
};

static_assert(sizeof(FXAdvanceMotionTrailArgs) == FXAdvanceMotionTrailArgs::kTrailsOffset + 4);

} // namespace ParamDescBlocks
