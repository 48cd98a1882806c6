// Vehicle-suspension module: at the end of each step casts one ray per
// wheel from its mount point along the suspension, pushes the chassis up
// with a spring-damper force where the ray meets ground, takes out the
// sideways slide with a friction impulse and moves each wheel's bone to the
// suspension length so that the wheels follow the ground.
#pragma once

#include <cstdint>

#include "BaseUtils/Math/BUVector3.h"
#include "Engine/Physic/PSModule.h"
#include "Engine/Physic/PSWheelData.h"

class PSRigidBody;

struct PSVehicleSuspensionParams {
    static constexpr uint32_t kTag = 0x4E3F0010;

    uint32_t tag = kTag;
    uint32_t size = sizeof(PSVehicleSuspensionParams);
    uint32_t wheelCount = 0;
    // wheelCount records, read only during SetParams.
    const PSWheelData* wheels = nullptr;
};

// A wheel's state: its record, then where it is and what it touches.
struct PSWheel {
    PSWheelData data;
    // The bone's rest position in the owner's frame.
    BUVector3 mountPoint{0.0f, 0.0f, 0.0f};
    BUVector3 localDirection{0.0f, -1.0f, 0.0f};
    BUVector3 worldMountPoint{0.0f, 0.0f, 0.0f};
    BUVector3 worldDirection{0.0f, -1.0f, 0.0f};
    BUVector3 contactNormal{0.0f, 1.0f, 0.0f};
    BUVector3 contactPoint{0.0f, 0.0f, 0.0f};
    float suspensionLength = 0.0f;
    float relativeVelocity = 0.0f;
    float clipFactor = 1.0f;
    float force = 0.0f;
    // The world's static body for the environment, an object's body, or null.
    PSRigidBody* touched = nullptr;
    // The bone is one of the owner's skeleton.
    bool boneValid = false;
};

// The largest suspension force applied per wheel.
extern float fMaxSuspensionForce;

class PSVehicleSuspension : public PSModule {
public:
    static constexpr uint32_t kCreationMask = 0x10000000;
    // The ray starts this far above the mount point.
    static constexpr float kMountRaise = 0.2f;
    // A contact this close to edge-on (normal . direction in [-0.1, 0])
    // gets a fixed clip factor and no relative velocity.
    static constexpr float kEdgeOnDot = -0.1f;
    static constexpr float kEdgeOnClipFactor = 10.0f;
    // Below this squared length the slide has no direction of its own.
    static constexpr float kMinSlideSq = 1e-7f;

    PSVehicleSuspension() : PSModule(PSMODULE_VEHICLE_SUSPENSION, kCreationMask) {}
    ~PSVehicleSuspension() override;
    // CreateWheels from the record; null means no wheels.
    void SetParams(const void* params) override;
    // The record is write-only.
    void GetParams(void*) override {}
    uint32_t GetActiveFlags() const override { return kActiveFinal; }
    void FinalUpdate(float step) override;

    // Keeps the array when the count is unchanged, else replaces it (no
    // wheels when memory runs out); copies the records and takes each
    // mount point from its bone's rest pose. Returns the wheel count.
    unsigned CreateWheels(unsigned count, const PSWheelData* wheels);
    void UpdateWheelPosition();
    void UpdateRayCast(float step);
    void UpdateFriction(float step);
    void ApplyTransform(float step);

    unsigned GetWheelCount() const { return muiWheelCount; }
    const PSWheel* GetWheels() const { return mpWheels; }
    PSWheel* GetWheels() { return mpWheels; }

private:
    void CastWheel(PSWheel& wheel) const;
    void ComputeForce(PSWheel& wheel) const;
    void ApplyFriction(PSWheel& wheel, float step) const;
    void MountFromRestPose(PSWheel& wheel) const;

    PSWheel* mpWheels = nullptr;
    unsigned muiWheelCount = 0;
};
