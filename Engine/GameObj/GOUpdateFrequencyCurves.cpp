/*
 * Repairs the two stored throttling curves in place, then splits each into the separate distance
 * and delay arrays of the throttling record.
 */
#include "Engine/GameObj/GOUpdateFrequencyCurves.h"

#include <cfloat>

void ValidateUpdateFrequencyCurve(UpdateFrequencyCurve& curve)
{
    if (curve.cutOffDistance <= 0.0f)
        curve.cutOffDistance = FLT_MAX;
    // With near 50, middle 20 and far 100, the middle distance becomes 75 and its delay the mean
    // of the outer delays.
    if (curve.nearDistance < curve.middleDistance)
        return;
    curve.middleDistance = (curve.nearDistance + curve.farDistance) * 0.5f;
    curve.middleDelay = (curve.nearDelay + curve.farDelay) * 0.5f;
}

void ToThrottleCurve(const UpdateFrequencyCurve& from, GEUpdateFrequencyData::Curve& to)
{
    to.mfDistance[0] = from.nearDistance;
    to.mfDistance[1] = from.middleDistance;
    to.mfDistance[2] = from.farDistance;
    to.mfDelay[0] = from.nearDelay;
    to.mfDelay[1] = from.middleDelay;
    to.mfDelay[2] = from.farDelay;
}

bool ApplyUpdateFrequencyParams(UpdateFrequencyParams& params, GEUpdateFrequencyData& data)
{
    float delaySum = 0.0f;
    for (UpdateFrequencyCurve& curve : params.curves) {
        ValidateUpdateFrequencyCurve(curve);
        // Summed after validation, so a recomputed middle delay counts.
        delaySum += curve.nearDelay + curve.middleDelay + curve.farDelay;
    }
    ToThrottleCurve(params.curves[0], data.mCurveA);
    ToThrottleCurve(params.curves[1], data.mCurveB);
    return delaySum != 0.0f;
}
