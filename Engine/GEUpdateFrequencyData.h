// Distance-driven update throttling of an object: two curves (visible and
// invisible) of three (distance, delay) points each.
#pragma once

#include <cfloat>

class GEUpdateFrequencyData {
public:
    struct Curve {
        float mfDistance[3] = {0.0f, 0.0f, 0.0f};
        float mfDelay[3] = {0.0f, 0.0f, 0.0f};
    };

    // Fills both delays for the distance, with the same random jitter of
    // -10 % to +9.9 % applied to both. Main thread only (uses rand()).
    void ComputeDelays(float distance);

    Curve mCurveA;
    Curve mCurveB;
    // Longest time a throttled object waits between two updates, and the
    // time gathered since its last update.
    float mfTimeLimit = FLT_MAX;
    float mfAccumulatedTime = 0.0f;
    float mfDelayA = 0.0f;
    float mfDelayB = 0.0f;
    float mfLastDistance = 0.0f;

private:
    static float Evaluate(const Curve& curve, float distance);
};
