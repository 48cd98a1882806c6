// How far an animation-driven move has come, kept finite: a move follows an
// animation's time over its length, or a motion channel's value between its
// first and last frames on one axis.
#pragma once

#include <algorithm>
#include <cmath>

namespace AnimMoveRatio {

// Below this a channel does not move on an axis, or an animation has no
// length.
inline constexpr float kfFlatRange = 1e-6f;

// Time over duration within [0, 1]; 1 without a duration, so a move whose
// animation is missing ends at once.
inline float Progress(float time, float duration)
{
    if (!(duration > kfFlatRange))
        return 1.0f;
    return std::clamp(time / duration, 0.0f, 1.0f);
}

// The channel's ratio on one axis within [0, 1]; the time progress where
// the channel does not move on that axis.
inline float Channel(float value, float first, float last, float progress)
{
    const float range = last - first;
    const float ratio = std::fabs(range) <= kfFlatRange ? progress : (value - first) / range;
    return std::clamp(ratio, 0.0f, 1.0f);
}

} // namespace AnimMoveRatio
