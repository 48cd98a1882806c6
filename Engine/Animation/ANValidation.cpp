#include "Engine/Animation/ANValidation.h"

#include <cmath>

float ANValidation::ValidateTime(float duration, float t, float old)
{
    if (!std::isfinite(t))
        return old;
    if (t < 0.0f)
        return 0.0f;
    return t > duration ? duration : t;
}
