// The hero's head-tracking requests: look at a place until released. The
// place is a plain position helper, so the record can be sent or posted.
#pragma once

#include <cstdint>

#include "Gamelogic/Common/Helper/PositionHelper.h"

namespace HeadTrackMsg {
// HeadTrackOverride_MsgData to the hero: look there.
inline constexpr uint32_t kOverride = 0x682FC6F3;
// No payload: back to the hero's own head tracking.
inline constexpr uint32_t kRelease = 0xECC5E51B;
// The limits callers pass when the hero's own ones apply.
inline constexpr float kDefaultLimit = -1.0f;
} // namespace HeadTrackMsg

// Payload of HeadTrackMsg::kOverride: the target and its two limits.
struct HeadTrackOverride_MsgData {
    PositionHelper mTarget;
    float mfFirst;
    float mfSecond;
};
