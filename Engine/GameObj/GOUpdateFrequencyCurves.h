// The update-throttling curves as stored and as the throttling record
// evaluates them.
#pragma once

#include "Engine/GEUpdateFrequencyData.h"
#include "Engine/GameObj/GOUpdateFrequencyParams.h"

// A cut-off of 0 or less becomes none; a near point not before the middle
// one makes the middle point the average of the near and far points.
void ValidateUpdateFrequencyCurve(UpdateFrequencyCurve& curve);
void ToThrottleCurve(const UpdateFrequencyCurve& from, GEUpdateFrequencyData::Curve& to);
// Validates both curves in place and converts them; true when their delays
// do not sum to 0.
bool ApplyUpdateFrequencyParams(UpdateFrequencyParams& params, GEUpdateFrequencyData& data);
