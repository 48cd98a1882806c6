// Light falloff shared by the selection and the affecting-lights query.
#pragma once

#include <algorithm>

// 1 at the range start, falling linearly to 0 at the range end; a range of
// no width is a step at its end.
inline float GRRangeFactor(float distance, float start, float end)
{
    if (end <= start)
        return distance < end ? 1.0f : 0.0f;
    return std::clamp((end - distance) / (end - start), 0.0f, 1.0f);
}

// 1 inside the inner cone, falling linearly in the cosine to 0 at the outer
// cone; cones of one angle are a step there.
inline float GRConeFactor(float cosine, float innerCos, float outerCos)
{
    if (innerCos <= outerCos)
        return cosine >= innerCos ? 1.0f : 0.0f;
    return std::clamp((cosine - outerCos) / (innerCos - outerCos), 0.0f, 1.0f);
}
