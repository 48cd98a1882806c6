// The hero's steering in the air: nine tuning numbers and one operation
// that turns the camera-relative stick into a change of the horizontal
// velocity for one physics step (acceleration growing with speed, a speed
// cap, braking on release or against the motion, decay above the cap).
#pragma once

#include <cstdint>

class BXVector3;

class AirControlHelper {
public:
    static constexpr uint32_t kNoBlock = 0xFFFFFFFFu;

    AirControlHelper();
    // The defaults, then the block's fields when the name resolves.
    explicit AirControlHelper(const unsigned int& blockName);

    void SetDefaultValues();
    // Reads the eight block fields from an air-control block's data.
    void ReadBlock(const uint8_t* data, uint32_t size);
    void InterpolateTo(const AirControlHelper& target, float dt, float rate);
    // velocity null: the hero's own body's velocity.
    void AdjustInAirVelocity(float dt, const BXVector3& inputDir, float inputMag, BXVector3* velocity) const;

    float mfHighSpeedAccel;
    float mfMaxSpeed;
    float mfReleaseDrag;
    float mfOverSpeedDrag;
    float mfReverseCos;
    float mfBrakeMinSpeed;
    float mfLowSpeedAccel;
    float mfLowSpeedThreshold;
    float mfHighSpeedThreshold;
};
