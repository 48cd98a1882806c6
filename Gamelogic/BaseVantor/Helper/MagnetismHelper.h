// Air magnetism: among the targets gathered for this step, picks the one
// the hero can reach in the direction the player pushes with a bounded
// extra horizontal acceleration, and bends the hero's velocity toward it.
// Works on the running logic's body (the hero's).
#pragma once

#include <cstdint>

#include "Gamelogic/BaseVantor/Helper/MagnetTargetInfo.h"
#include "Gamelogic/Main/Math/BXVector3.h"

class MagnetismHelper {
public:
    // The body's state and the player's input for one step.
    struct CommonData {
        // The body's physics position (its feet), not its centre of mass.
        BXVector3 mPos;
        BXVector3 mVel;
        BXVector3 mInputDir;
        float mfInputMagnitude;
        float mfDt;
    };

    static constexpr float kfMaxArrivalSpeed = 12.0f;
    static constexpr float kfMaxSteerAccel = 60.0f;
    static constexpr float kfMaxBrakeAccel = 180.0f;
    static constexpr float kfGravity = -30.0f;
    // Farthest a target may lie sideways of the input line.
    static constexpr float kfMaxSideDist = 1.5f;

    explicit MagnetismHelper(uint32_t capacity);
    ~MagnetismHelper();
    MagnetismHelper(const MagnetismHelper&) = delete;
    MagnetismHelper& operator=(const MagnetismHelper&) = delete;

    uint32_t GetCapacity() const { return muiCapacity; }
    uint32_t GetCount() const { return muiCount; }
    const MagnetTargetInfo& GetCurrentTarget() const { return mCurrent; }

    void ClearTargets() { muiCount = 0; }
    // No current target: its position invalid and no object; the modules
    // that leave the air call it so that no stale target lingers.
    void DropCurrentTarget();
    // Ignored when the array is full.
    void AddTarget(const MagnetTargetInfo& target);

    // Keeps or re-selects the current target and steers the body toward it;
    // false when no target steers this step.
    bool UpdateMagnetism(float dt, const BXVector3& inputDir, float inputMagnitude);

    // The held target with the lowest score (the first on ties) becomes the
    // current target; false when none is usable.
    bool GetBestTarget(const CommonData& data, MagnetTargetInfo& out, BXVector3& accel);
    // Lower is better; the largest float when the target is unusable.
    float GetTargetScore(const CommonData& data, const MagnetTargetInfo& target, BXVector3& accel) const;
    // The horizontal acceleration (with gravity as y) that lands the body on
    // target when it falls to the target's height; false when it cannot be
    // reached within the limits.
    bool GetNeededAccel(const CommonData& data, const BXVector3& target, const BXVector3& extra,
                        BXVector3& accel) const;
    // The body's velocity gains the horizontal part of accel over the step.
    void AdjustVelWithNeededAccel(const CommonData& data, const BXVector3& accel);

private:
    bool IsApexPathClear(const CommonData& data, const BXVector3& target, const BXVector3& accel) const;

    uint32_t muiCapacity;
    uint32_t muiCount;
    MagnetTargetInfo* mpTargets;
    MagnetTargetInfo mCurrent;
    float mfReselectTimer;
};
