/*
 * Turns a two-point motion record into a speed profile and steers the owning body along it by
 * velocity. SetParams derives acceleration, ramp length, peak speed and period from the record;
 * PreUpdate advances the phase, asks Travelled how far along the leg that phase lies, and sets the
 * velocity that closes the gap. The derived fields are valid only for the stored record, so the
 * two must change together.
 */
#include "Engine/Physic/PSWave.h"

#include <cmath>

#include "Engine/Physic/PSRigidBody.h"

namespace {

constexpr float kHalf = 0.5f;

}  // namespace

PSWave::PSWave() : PSModule(PSMODULE_WAVE, kCreationMask)
{
    SetParams(nullptr);
}

void PSWave::SetParams(const void* params)
{
    mParams = PSWaveParams();
    if (params != nullptr)
        ReadRecord(params, mParams);
    mfDistance = (mParams.pointB - mParams.pointA).Length();
    const float speed = mParams.maxSpeed;
    float accelerationTime = mParams.accelerationTime > 0.0f ? mParams.accelerationTime : 0.0f;
    mfAcceleration = accelerationTime > 0.0f ? speed / accelerationTime : 0.0f;
    mfRampDistance = speed * accelerationTime * kHalf;
    mfPeakSpeed = speed;
    // Two ramps longer than the leg leave no room to cruise, so they shrink to meet halfway:
    // distance 0.25 with speed 1 and time 1 gives an acceleration time of 0.5, a peak of 0.5 and a
    // period of 1.
    if (mfRampDistance > mfDistance * kHalf) {
        accelerationTime = mfAcceleration > 0.0f ? std::sqrt(mfDistance / mfAcceleration) : 0.0f;
        mfPeakSpeed = mfAcceleration * accelerationTime;
        mfPeriod = 2.0f * accelerationTime;
        mfRampDistance = mfDistance * kHalf;
    } else {
        mfPeriod = speed > 0.0f ? (mfDistance - 2.0f * mfRampDistance) / speed + 2.0f * accelerationTime : 0.0f;
    }
    // Travelled takes its ramp time from the record, so a shortened ramp has to be written back.
    mParams.accelerationTime = accelerationTime;
    if (mParams.time > mfPeriod) {
        mParams.time = 0.0f;
        mParams.direction = mParams.direction == PSWaveParams::kFromAToB ? PSWaveParams::kFromBToA
                                                                          : PSWaveParams::kFromAToB;
    }
}

float PSWave::Travelled(float t) const
{
    const float ramp = mParams.accelerationTime;
    if (t < ramp)
        return mfAcceleration * t * t * kHalf;
    // Braking mirrors the start, measured back from the end: distance 4, speed 1 and ramp 1 make a
    // period of 5, and t = 4.5 gives 4 - 0.125 = 3.875.
    if (t >= mfPeriod - ramp) {
        const float left = mfPeriod - t;
        return mfDistance - mfAcceleration * left * left * kHalf;
    }
    return mfRampDistance + (t - ramp) * mfPeakSpeed;
}

void PSWave::PreUpdate(float step)
{
    PSRigidBody* body = GetOwner();
    const float h = step * EngineTimeScale();
    // The negated comparison also turns away a NaN step; h must be positive for the division at
    // the end.
    if (!(mParams.flags & PSWaveParams::kFlagRunning) || !(h > 0.0f))
        return;
    BUVector3 target = mParams.pointA;
    if (mfDistance >= kMinDistance) {
        mParams.time += h;
        if (mParams.time > mfPeriod) {
            // The excess carries over into the return leg, so the turn loses no time.
            mParams.time -= mfPeriod;
            mParams.direction = mParams.direction == PSWaveParams::kFromAToB ? PSWaveParams::kFromBToA
                                                                              : PSWaveParams::kFromAToB;
        }
        const float fraction = Travelled(mParams.time) / mfDistance;
        const bool forward = mParams.direction == PSWaveParams::kFromAToB;
        const BUVector3& from = forward ? mParams.pointA : mParams.pointB;
        const BUVector3& to = forward ? mParams.pointB : mParams.pointA;
        target = from + (to - from) * fraction;
    }
    // Measured from the body's actual position, so an earlier deviation is corrected instead of
    // adding up.
    body->mLinearVelocity = (target - body->GetPosition()) * (1.0f / h);
    WakeOwner();
}
