// Checks on values that come with play requests and time changes.
#pragma once

class ANValidation {
public:
    // Not finite: old; below 0: 0; past the duration: the duration.
    static float ValidateTime(float duration, float t, float old);
};
