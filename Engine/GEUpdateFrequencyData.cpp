/*
 * Turns a distance into two update delays by linear interpolation over each curve's three points,
 * then scales both by one random factor.
 */
#include "Engine/GEUpdateFrequencyData.h"

#include <cstdlib>

float GEUpdateFrequencyData::Evaluate(const Curve& curve, float x)
{
    const float* d = curve.mfDistance;
    const float* t = curve.mfDelay;
    if (x <= d[0])
        return t[0];
    if (x >= d[2])
        return t[2];
    if (x < d[1]) {
        if (d[1] == 0.0f)
            return 0.0f;
        return t[0] + (t[1] - t[0]) * (x - d[0]) / (d[1] - d[0]);
    }
    if (d[2] == 0.0f)
        return 0.0f;
    // With distances 10, 20, 40 and delays 0, 0.1, 0.5, x = 30 gives 0.1 + 0.4 * 10 / 20 = 0.3.
    return t[1] + (t[2] - t[1]) * (x - d[1]) / (d[2] - d[1]);
}

void GEUpdateFrequencyData::ComputeDelays(float distance)
{
    mfDelayA = Evaluate(mCurveA, distance);
    mfDelayB = Evaluate(mCurveB, distance);
    mfLastDistance = distance;
    const int jitter = (std::rand() % 200) - 100;
    const float factor = 1.0f + static_cast<float>(jitter) * 0.001f;
    mfDelayA *= factor;
    mfDelayB *= factor;
}
