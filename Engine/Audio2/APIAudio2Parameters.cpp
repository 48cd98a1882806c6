/*
 * Defines the request records' pool and the fade rule.
 */
#include "Engine/Audio2/APIAudio2Parameters.h"

BUPool<APIAudio2Parameters, 16> APIAudio2Parameters::sPool;

void ADNormaliseCurve(float& fadeTime, ADAPICurveInterpolation& curve)
{
    // Either value decides: 2.0 with AD_CURVE_CONSTANT becomes 0.0.
    if (fadeTime == 0.0f || curve == AD_CURVE_CONSTANT) {
        fadeTime = 0.0f;
        curve = AD_CURVE_CONSTANT;
    }
}
