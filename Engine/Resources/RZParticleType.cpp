/*
 * Turns the key curves of a particle type into line segments that can be evaluated as start +
 * slope x time. Load and SetDesc change the keys through the base class and must then call
 * UpdatePrecalc, or the segments would still describe the old curves. GetCurveRows lays the
 * segments out for the shader.
 */
#include "Engine/Resources/RZParticleType.h"

BUPool<RZParticleType, 16> RZParticleType::sPool;

void RZParticleType::Load(LDChunk& chunk, BUStream& stream)
{
    RZParticleTypeBC::Load(chunk, stream);
    UpdatePrecalc();
}

void RZParticleType::SetDesc(const ParticleTypeDesc* desc)
{
    TakeDesc(*desc);
    UpdatePrecalc();
}

// This order, scales at 0 and 1, colour at 2 to 5, value at 6, also fixes the row order in
// GetCurveRows.
void RZParticleType::KeyComponents(unsigned key, float out[kCurveComponents]) const
{
    out[0] = mafKeyPairs[key][0];
    out[1] = mafKeyPairs[key][1];
    for (unsigned c = 0; c < 4; ++c)
        out[2 + c] = mafKeyColours[key][c];
    out[6] = mafKeyValues[key];
}

// Three segments between the keys and a flat one after the last.
void RZParticleType::UpdatePrecalc()
{
    float values[kKeys][kCurveComponents];
    for (unsigned k = 0; k < kKeys; ++k)
        KeyComponents(k, values[k]);
    for (unsigned s = 0; s < kKeys; ++s) {
        Segment& segment = maSegments[s];
        // The last key has no successor, so its interval is set to 0 and values[s + 1] is never
        // read.
        const bool last = s + 1 == kKeys;
        const float from = GetKeyTime(s);
        const float interval = last ? 0.0f : GetKeyTime(s + 1) - from;
        for (unsigned c = 0; c < kCurveComponents; ++c) {
            if (interval > RZParticleTypeBC::kKeyIntervalMin) {
                segment.slope[c] = (values[s + 1][c] - values[s][c]) / interval;
                // Start is the line's value at time 0, not at the key. From 2 at 0.25 to 4 at
                // 0.75, the slope is 4 and the start 1; at 0.75 that gives 1 + 3 = 4.
                segment.start[c] = values[s][c] - segment.slope[c] * from;
            } else {
                segment.slope[c] = 0.0f;
                segment.start[c] = values[s][c];
            }
        }
    }
}

// The caller provides kCurveRows rows. Column s belongs to segment s; component 3, for example,
// fills rows 7 and 8.
void RZParticleType::GetCurveRows(float (*rows)[kKeys]) const
{
    for (unsigned k = 0; k < kKeys; ++k)
        rows[0][k] = GetKeyTime(k);
    for (unsigned c = 0; c < kCurveComponents; ++c) {
        for (unsigned s = 0; s < kKeys; ++s) {
            rows[1 + 2 * c][s] = maSegments[s].start[c];
            rows[2 + 2 * c][s] = maSegments[s].slope[c];
        }
    }
}
