// Wave module: moves its body back and forth between two points with a
// trapezoid speed profile (accelerate, cruise, brake), by setting the
// velocity that reaches the profile's point within the step.
#pragma once

#include <cstdint>

#include "BaseUtils/Math/BUVector3.h"
#include "Engine/Physic/PSModule.h"

struct PSWaveParams {
    static constexpr uint32_t kTag = 0x4E3F0002;
    // flags
    static constexpr uint32_t kFlagRunning = 0x1;
    // direction
    static constexpr uint32_t kFromAToB = 1;
    static constexpr uint32_t kFromBToA = 0;

    uint32_t tag = kTag;
    uint32_t size = sizeof(PSWaveParams);
    uint32_t flags = kFlagRunning;
    float maxSpeed = 1.0f;
    float accelerationTime = 1.0f;
    BUVector3 pointA{0.0f, 0.0f, 0.0f};
    BUVector3 pointB{0.0f, 0.0f, 0.0f};
    uint32_t direction = kFromAToB;
    // The phase of the motion, 0 to the period.
    float time = 0.0f;
};
static_assert(sizeof(PSWaveParams) == 52);

class PSWave : public PSModule {
public:
    static constexpr uint32_t kCreationMask = 0x10000000;
    // Points closer than this are one point: the body is held there.
    static constexpr float kMinDistance = 1e-6f;

    PSWave();
    // Stores the record and precomputes the profile; a peak the distance
    // does not leave room for shortens the acceleration time.
    void SetParams(const void* params) override;
    void GetParams(void* out) override { WriteRecord(out, mParams); }
    uint32_t GetActiveFlags() const override { return kActivePre; }
    void PreUpdate(float step) override;

    float GetPeriod() const { return mfPeriod; }
    float GetPeakSpeed() const { return mfPeakSpeed; }

private:
    // Distance travelled from the start point at time t of the period.
    float Travelled(float t) const;

    PSWaveParams mParams;
    float mfDistance = 0.0f;
    float mfAcceleration = 0.0f;
    float mfRampDistance = 0.0f;
    float mfPeakSpeed = 0.0f;
    float mfPeriod = 0.0f;
};
